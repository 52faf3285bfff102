// The batch conversion: every file of a list into one target format, each through a
// Conversion (core/Conversion.h: written privately, read back and checked, then
// named), one log line per file. Its words are in BatchTexts, its names in
// OutputNaming.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/logic/BatchTexts.h"
#include "app/logic/BatchWorkers.h"
#include "app/logic/OutputNaming.h"
#include "app/logic/Settings.h"
#include "core/GPSFileManager.h"
#include "core/transforms/Transforms.h"

class ILogSink {
public:
    virtual ~ILogSink() = default;
    // Appends text (program text, UTF-8) at the end of the log.
    virtual void AppendLog(const std::string& text) = 0;
    // A line of its own under a file's line that says more about that file (why its
    // conversion failed). The log shows it indented; a front end that keeps messages
    // apart from the log (the CLI's standard error) may send it there instead.
    virtual void AppendNote(const std::string& line);
    // A note that warns of something the file's line does not show (a source read
    // only in part, something the target could not take). The log shows line, the
    // program's own text; a front end that speaks English to its user (the CLI) shows
    // english instead.
    virtual void AppendWarning(const std::string& line, const std::string& english);
    // A warning of something the target could not take: AppendWarning, unless a front
    // end shows losses its own way (the CLI's --verbose, from the file's result).
    virtual void AppendLossWarning(const ConversionLoss& loss, const std::string& line, const std::string& english);
};

// What a file holds, kept apart from the file so that it can be reported after the
// file has gone.
struct FileCounts {
    int32_t waypoints = 0;
    int32_t routes = 0;
    int32_t tracks = 0;
    int32_t trackPoints = 0;
    int32_t maps = 0;
};
FileCounts CountsOf(const CGPSFile& file);

// What became of one file of a batch.
enum class BatchFileOutcome {
    Converted,
    Exists,       // a file has the output's name: skipped
    CannotReach,  // its format cannot become the target: skipped
    NotOpened,    // unreadable, damaged or of no known format: read says which
    Failed,       // no output was made (reason says why)
    CheckFailed,  // the written file did not read back as built, and is gone
};

// One file of a batch, for a front end that reports files one by one (the CLI's
// --json and --verbose); the log tells the same in its own words.
struct BatchFileResult {
    BatchFileOutcome outcome = BatchFileOutcome::Failed;
    std::string sourcePath;  // as the log shows it
    // What opening the source found; read.format is the format that took it, or that
    // refused it as damaged.
    OpenReport read;
    FileCounts counts;       // what the source holds, once opened
    std::string outputPath;  // empty until the output has a name
    std::vector<ConversionLoss> losses;  // what the target could not take
    gps::transforms::Report transforms;  // what the transform stage changed
    int32_t wayPointsWritten = 0;        // and read back, when converted
    std::string reason;                  // why it failed, in English; empty otherwise
};

// A batch converts several files at once, but tells of them one after another: every
// call comes on the thread that called BatchConvert, and in the files' order, as if
// one file were converted after the other. A front end needs no locks.
class IBatchProgress {
public:
    virtual ~IBatchProgress() = default;
    // fileIndex counts from 0; called before the step starts, or, for a file that
    // was worked on beside an earlier one, once that file is done.
    virtual void OnBatchStep(size_t fileIndex, size_t fileCount, BatchStep step) = 0;
    // Asked between files, and before a file is begun beside the one under way:
    // true ends the batch after the file under way, so that no file is left half
    // converted. Files begun beside it are dropped unseen (nothing of them is logged
    // or named), so the batch ends where it would have ended converting one file at
    // a time. The log then says where it stopped.
    virtual bool StopRequested() { return false; }
    // After the file's log line and what follows it.
    virtual void OnFileDone(size_t /*fileIndex*/, const BatchFileResult& /*file*/) {}
};

// What a batch came to, beyond its log.
struct BatchResult {
    // False when a failed conversion or check ended the batch before its last file.
    bool ranToEnd = true;
    size_t converted = 0;
    // Outputs that exist already, and files whose format cannot reach the target.
    size_t skipped = 0;
    // Read, but of no known format or damaged.
    size_t notRecognised = 0;
    // Sources that could not be read (missing, no permission, locked, empty, too
    // large, not a regular file), and output names taken by something that is not a
    // regular file.
    size_t failed = 0;
    // Sources read only in part (whatever became of them after): what they held
    // beyond the damage is not in their outputs.
    size_t readInPart = 0;

    bool Succeeded() const { return ranToEnd && failed == 0; }
};

// What a batch is asked to do.
struct BatchRequest {
    std::string sourceFolder;  // ends with '/'
    std::vector<std::string> fileNames;
    int32_t targetIndex = -1;
    bool createNewFolder = false;
    std::string newFolderName;
    Language language = Language::TraditionalChinese;  // of the log
    // Files converted at once, each on a thread of its own (0: one per core; never
    // more than there are files).
    size_t workers = 0;
    // An output made from a source read only in part may replace an existing file (a
    // batch never replaces one today: this is handed to each file's conversion, so a
    // front end's checkbox means the same wherever it is asked).
    bool acceptPartial = false;
    WriteOptions writeOptions;
    gps::transforms::Options transforms;
};

// Files whose format cannot reach the target are skipped; the batch ends at the first
// failed conversion or check, whose log line is followed by a note with the reason.
// Every output is written to a temporary file, read back from it and checked, and
// given its name only when the check holds. The new folder is made when the first
// file goes into it. A stop asked for through progress ends the batch between two
// files. Returns result.Succeeded(): false when the batch ended early or a file
// failed; result (when given) tells more.
//
// Whatever the number of workers, the log, the outputs, the skips and where the batch
// ends are those of converting one file after the other: each file's lines are logged
// once it and every file before it are done, outputs take their names in the files'
// order, and files begun beside one that ends the batch leave nothing behind. Files
// whose outputs or sources could meet (the same name, or one's output the other's
// source) are never converted at once.
bool BatchConvert(const CGPSFileManager& manager, const BatchRequest& request, ILogSink& log,
                  ISettingsStore& settings, IBatchProgress* progress = nullptr, BatchResult* result = nullptr);

// How many files a batch of fileCount files converts at once when asked for
// requested (0: one per core, as the system counts them): at least 1, at most
// fileCount.
size_t BatchWorkerCount(size_t requested, size_t fileCount);

