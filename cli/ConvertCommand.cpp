#include "cli/ConvertCommand.h"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <ostream>
#include <span>

#include <unistd.h>

#include "app/logic/BatchConvert.h"
#include "cli/CliInput.h"
#include "cli/CliSupport.h"
#include "cli/CliText.h"
#include "cli/ConvertReport.h"
#include "cli/TransformOptions.h"
#include "core/Conversion.h"
#include "formats/FormatRegistry.h"
#include "platform/FileSystem.h"

const char kConvertUsage[] =
    "usage: wayfold-cli convert --to EXT [--new-folder NAME] [OPTIONS] FILE...\n"
    "       wayfold-cli convert [--to EXT] --output OUT [--force] [--from EXT] [OPTIONS] FILE\n"
    "\n"
    "Converts every FILE to the format with extension EXT (see 'wayfold-cli formats').\n"
    "Each output is named after its input with the extension replaced, written beside it\n"
    "or into the folder NAME (relative to the input's folder, or absolute), read back and\n"
    "checked. Existing outputs are never overwritten; a file whose format cannot reach\n"
    "EXT is skipped. Files of one folder form one batch, which ends at the first failure.\n"
    "The log shows one line per file; why a conversion failed goes to standard error.\n"
    "\n"
    "With --output, the one FILE is converted to OUT (its extension may stand for --to),\n"
    "which is checked before it takes its name and replaces an existing file only with\n"
    "--force. FILE '-' is standard input (its format told by --from, or recognised from\n"
    "its bytes); OUT '-' is standard output, and the log then goes to standard error.\n"
    "\n"
    "options:\n"
    "  --json            one JSON object per file instead of the log\n"
    "  --quiet           print only errors\n"
    "  --verbose         say what was read and written, and every loss in detail\n"
    "  --codepage NAME   the code page of the texts of 8-bit formats (default cp950)\n"
    "  --jobs N          convert N files of a batch at once (default: one per core;\n"
    "                    1 converts one after the other); the log is the same\n"
    "  --accept-partial  a FILE read only in part (damaged or cut) still succeeds, and\n"
    "                    with --force may replace an existing OUT\n"
    "  --fit-type activity|course\n"
    "                    what a FIT output is: a recorded activity (laps, a session) or\n"
    "                    a course to follow (default: an activity of a track with times,\n"
    "                    a course of anything else)\n"
    "  --merge           with --output: every FILE, in the order given, into one OUT\n"
    "                    (the same waypoint once)\n"
    "\n"
    "transforms, applied in this order whatever order they are given:\n"
    "  --only waypoints,routes,tracks   keep only these kinds\n"
    "  --crop S,W,N,E                   keep what lies inside the box (degrees)\n"
    "  --privacy LAT,LON,METRES         remove every point within the circle (repeatable)\n"
    "  --time-shift \xC2\xB1SECONDS|\xC2\xB1HH:MM[:SS]  move every time\n"
    "  --split-tracks day|gap=MINUTES   a new track each local day (TZ), or after a gap\n"
    "  --reverse                        routes and tracks run backwards\n"
    "  --simplify COUNT                 at most COUNT points a track or route\n"
    "  --simplify-error METRES          drop points that stay within METRES of the line\n"
    "  --tracks-to-routes[=COUNT]       each track a route of at most COUNT points (50)\n"
    "  --routes-to-tracks               each route a track\n"
    "\n"
    "A FILE read only in part is converted as far as it was read, but never replaces an\n"
    "existing OUT (even with --force) and makes the exit status 1, unless\n"
    "--accept-partial is given.\n"
    "\n"
    "Exit status: 0 done; 1 a file failed or was refused, a FILE that could not be read\n"
    "or was read only in part among them (the batch still runs to its end); 2 wrong use.\n";

namespace {

constexpr char kToOption[] = "--to";
constexpr char kOutputOption[] = "--output";
constexpr char kNewFolderOption[] = "--new-folder";
constexpr char kForceFlag[] = "--force";
constexpr char kJsonFlag[] = "--json";
constexpr char kQuietFlag[] = "--quiet";
constexpr char kVerboseFlag[] = "--verbose";
constexpr char kJobsOption[] = "--jobs";
constexpr char kAcceptPartialFlag[] = "--accept-partial";
constexpr char kFitTypeOption[] = "--fit-type";
constexpr char kMergeFlag[] = "--merge";
// More files at once than this gain nothing on any computer this runs on, and each
// holds a temporary file open.
constexpr size_t kMostJobs = 64;

struct ConvertSettings {
    int32_t targetIndex = -1;
    bool json = false;
    Detail detail = Detail::Normal;
    bool force = false;
    bool acceptPartial = false;
    std::string output;  // empty for a batch
    size_t jobs = 0;     // files of a batch converted at once; 0: one per core
    bool createNewFolder = false;
    std::string newFolderName;
    std::string fromExtension;
    WriteOptions writeOptions;
    gps::transforms::Options transforms;
    bool merge = false;
};

// ---- one file to --output -----------------------------------------------------------

// Standard output as the stream a checked output is sent to.
class DescriptorStream : public IOutputStream {
public:
    explicit DescriptorStream(int fd) : fd_(fd) {}
    int Send(std::span<const uint8_t> bytes) override {
        const uint8_t* data = bytes.data();
        size_t size = bytes.size();
        while (size > 0) {
            ssize_t written = ::write(fd_, data, size);
            if (written < 0 && errno == EINTR) continue;
            // A write that takes nothing would repeat forever; count it as a full disk.
            if (written <= 0) return written < 0 ? errno : ENOSPC;
            data += written;
            size -= static_cast<size_t>(written);
        }
        return 0;
    }

private:
    int fd_;
};

// Why the conversion to output failed, in English, after the output's name in a
// message: the stream's own words for a standard output that could not take the
// file, the save's for a file that could not be written, the batch's for the rest.
std::string FailureReason(const CGPSFileManager& manager, const ConvertSettings& settings,
                          const ConvertOutcome& outcome) {
    bool toStandardOutput = settings.output == kStandardStream;
    if (outcome.step == ConvertStep::Send) {
        if (outcome.saveError.error == EPIPE) return "closed before the whole file was sent";
        return std::string("cannot be written (") + platform::SystemErrorMessage(outcome.saveError.error) + ")";
    }
    if (outcome.step == ConvertStep::Save && toStandardOutput) {
        const platform::SaveError& error = outcome.saveError;
        return "cannot write its temporary file in the temporary folder ($TMPDIR, else /tmp): " +
               (error.error != 0 ? platform::SystemErrorMessage(error.error) : platform::DescribeSaveError(error));
    }
    if (outcome.step == ConvertStep::Save) return platform::DescribeSaveError(outcome.saveError);
    return ConversionFailureReason(outcome, manager.GetFormat(settings.targetIndex), settings.output,
                                   Language::English);
}

// Converts source to the output settings name through a Conversion: written to a
// temporary file, checked there, then given its name or sent to standard output. file
// tells what came of it.
void ConvertChecked(const CGPSFileManager& manager, const ConvertSettings& settings, std::unique_ptr<CGPSFile> source,
                    std::optional<gps::Data> merged, CliStreams& io, BatchFileResult& file) {
    DescriptorStream standardOutput(io.outputFd);
    ConversionRequest request;
    request.targetIndex = settings.targetIndex;
    request.destination =
        settings.output == kStandardStream
            ? ConvertDestination(standardOutput)
            : ConvertDestination(settings.output,
                                 settings.force ? platform::ReplacePolicy::Replace : platform::ReplacePolicy::Never);
    request.acceptPartial = settings.acceptPartial;
    request.writeOptions = settings.writeOptions;
    request.transforms = settings.transforms;
    Conversion conversion(manager, std::move(request));
    // The source goes with the conversion: its memory is left to the check. Merged
    // inputs come as their model.
    bool done = (merged ? conversion.BuildFromModel(std::move(*merged), SourceReadInPart(file.read))
                        : conversion.Build(std::move(source), SourceReadInPart(file.read))) &&
                conversion.Write();
    file.transforms = conversion.Outcome().transforms;
    file.losses = conversion.Outcome().losses;
    file.wayPointsWritten = conversion.Outcome().wayPointsWritten;
    if (done) done = conversion.Check();
    if (done) {
        // What the stream holds goes out before the file.
        io.out.flush();
        done = conversion.Publish();
    }
    const ConvertOutcome& outcome = conversion.Outcome();
    if (done) {
        file.outcome = BatchFileOutcome::Converted;
    } else if (outcome.step == ConvertStep::Save && outcome.saveError.step == platform::SaveStep::AlreadyExists) {
        file.outcome = BatchFileOutcome::Exists;
    } else if (outcome.step == ConvertStep::Worsens) {
        file.outcome = BatchFileOutcome::Failed;
        file.reason = "kept as it is: " + ShownInput(file.sourcePath) +
                      " was read only in part, and its conversion would replace a file made from all of it; "
                      "add --accept-partial to replace it anyway";
    } else {
        file.outcome = outcome.step == ConvertStep::Check ? BatchFileOutcome::CheckFailed : BatchFileOutcome::Failed;
        file.reason = FailureReason(manager, settings, outcome);
    }
}

int ConvertToOutput(const CGPSFileManager& manager, const ConvertSettings& settings, const std::string& path,
                    CliStreams& io) {
    bool toStandardOutput = settings.output == kStandardStream;
    ConvertReport report(*manager.GetFormat(settings.targetIndex), settings.json, settings.detail,
                         toStandardOutput ? io.err : io.out, io.err);
    BatchFileResult file;
    file.sourcePath = path;
    std::unique_ptr<CGPSFile> source;
    try {
        source = OpenInput(manager, InputSource{path, settings.fromExtension}, io.inputFd, file.read);
    } catch (const std::bad_alloc&) {
        file.read.parse.refusal = ReadProblem{ProblemKind::OutOfMemory, RecordKind::File, 0, 0};
    }
    if (!source) {
        file.outcome = BatchFileOutcome::NotOpened;
        report.SingleFile(path, file);
        return kExitFailed;
    }
    file.counts = CountsOf(*source);
    if (!manager.CanConvert(*source, settings.targetIndex)) {
        file.outcome = BatchFileOutcome::CannotReach;
    } else {
        file.outputPath = settings.output;
        // A look before any work; the save refuses the name again should it be taken
        // meanwhile.
        if (!toStandardOutput && !settings.force && platform::KindOfName(settings.output) == platform::FileKind::Regular) {
            file.outcome = BatchFileOutcome::Exists;
        } else {
            ConvertChecked(manager, settings, std::move(source), std::nullopt, io, file);
        }
    }
    report.SingleFile(path, file);
    if (file.outcome != BatchFileOutcome::Converted) return kExitFailed;
    // What the source held beyond its damage is not in the output.
    return SourceReadInPart(file.read) && !settings.acceptPartial ? kExitFailed : kExitOk;
}

// ---- batches ----------------------------------------------------------------------

// Files grouped by folder, folders in the order first named; "./" for a bare name.
struct FolderBatch {
    std::string folder;
    std::vector<std::string> names;
    std::vector<std::string> paths;  // as given, beside their names
};

std::vector<FolderBatch> GroupByFolder(const std::vector<std::string>& paths) {
    std::vector<FolderBatch> batches;
    for (const std::string& path : paths) {
        size_t slash = path.find_last_of('/');
        std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        auto found = std::find_if(batches.begin(), batches.end(),
                                  [&folder](const FolderBatch& batch) { return batch.folder == folder; });
        if (found == batches.end()) {
            batches.push_back({folder, {}, {}});
            found = batches.end() - 1;
        }
        found->names.push_back(name);
        found->paths.push_back(path);
    }
    return batches;
}

// Hands each file of a folder's batch to the report, under the name it was given.
class BatchFileReporter : public IBatchProgress {
public:
    BatchFileReporter(ConvertReport& report, const FolderBatch& batch) : report_(report), batch_(batch) {}
    void OnBatchStep(size_t, size_t, BatchStep) override {}
    void OnFileDone(size_t fileIndex, const BatchFileResult& file) override {
        report_.BatchFile(batch_.paths.at(fileIndex), file);
    }

private:
    ConvertReport& report_;
    const FolderBatch& batch_;
};

// One BatchConvert per folder. The log is printed as it grows (not with --json, whose
// objects take its place); with --json and --verbose each file is reported as the
// batch finishes it. A batch that ends early or leaves a file it could not read fails
// the run.
int RunBatches(const CGPSFileManager& manager, const ConvertSettings& settings,
               const std::vector<std::string>& paths, CliStreams& io) {
    NullSettingsStore store;
    bool verbose = settings.detail == Detail::Verbose;
    StreamLog log(settings.json ? nullptr : &io.out, io.err, settings.detail == Detail::Quiet, verbose && !settings.json);
    ConvertReport report(*manager.GetFormat(settings.targetIndex), settings.json, settings.detail, io.out, io.err);
    int status = kExitOk;
    for (const FolderBatch& batch : GroupByFolder(paths)) {
        BatchFileReporter reporter(report, batch);
        BatchRequest request;
        request.sourceFolder = batch.folder;
        request.fileNames = batch.names;
        request.targetIndex = settings.targetIndex;
        request.createNewFolder = settings.createNewFolder;
        request.newFolderName = settings.newFolderName;
        request.workers = settings.jobs;
        request.acceptPartial = settings.acceptPartial;
        request.writeOptions = settings.writeOptions;
        request.transforms = settings.transforms;
        BatchResult result;
        if (!BatchConvert(manager, request, log, store, &reporter, &result)) status = kExitFailed;
        // What a source held beyond its damage is in no output.
        if (result.readInPart > 0 && !settings.acceptPartial) status = kExitFailed;
        log.EndLine();
    }
    return status;
}

// The options convert takes: its own and the transforms'.
OptionSpec ConvertOptions() {
    OptionSpec spec{{kToOption, kOutputOption, kNewFolderOption, kFromOption, kCodePageOption, kJobsOption, kFitTypeOption},
                    {kForceFlag, kJsonFlag, kQuietFlag, kVerboseFlag, kAcceptPartialFlag, kMergeFlag},
                    {}};
    for (const TransformOption& option : TransformOptions()) {
        switch (option.value) {
        case TransformValue::Required: spec.withValue.push_back(option.name); break;
        case TransformValue::Optional: spec.optionalValue.push_back(option.name); break;
        case TransformValue::None: spec.flags.push_back(option.name); break;
        }
    }
    return spec;
}

bool IsTransformOption(const std::string& name) {
    for (const TransformOption& option : TransformOptions()) {
        if (name == option.name) return true;
    }
    return false;
}

// Reads every input of --merge, in order, into one model. A file that cannot be read
// fails the merge (nothing is written); one read only in part is merged as far as it
// was read, and read says so.
std::optional<gps::Data> ReadMerged(const CGPSFileManager& manager, const ConvertSettings& settings,
                                    const std::vector<std::string>& paths, CliStreams& io, BatchFileResult& file) {
    std::vector<gps::Data> inputs;
    for (const std::string& path : paths) {
        OpenReport read;
        std::unique_ptr<CGPSFile> source;
        try {
            source = OpenInput(manager, InputSource{path, settings.fromExtension}, io.inputFd, read);
        } catch (const std::bad_alloc&) {
            read.parse.refusal = ReadProblem{ProblemKind::OutOfMemory, RecordKind::File, 0, 0};
        }
        std::optional<gps::Data> model = source ? TakeModel(*source) : std::nullopt;
        if (!model) {
            file.sourcePath = path;
            file.read = read;
            return std::nullopt;
        }
        // The first input read in part speaks for the merge.
        if (SourceReadInPart(read) && !SourceReadInPart(file.read)) file.read = read;
        inputs.push_back(std::move(*model));
    }
    return gps::transforms::Merge(std::move(inputs));
}

int MergeToOutput(const CGPSFileManager& manager, const ConvertSettings& settings,
                  const std::vector<std::string>& paths, CliStreams& io) {
    bool toStandardOutput = settings.output == kStandardStream;
    ConvertReport report(*manager.GetFormat(settings.targetIndex), settings.json, settings.detail,
                         toStandardOutput ? io.err : io.out, io.err);
    BatchFileResult file;
    std::optional<gps::Data> merged = ReadMerged(manager, settings, paths, io, file);
    if (!merged) {
        file.outcome = BatchFileOutcome::NotOpened;
        report.SingleFile(file.sourcePath, file);
        return kExitFailed;
    }
    file.sourcePath = paths.front();
    file.counts.waypoints = static_cast<int32_t>(merged->waypoints.size());
    file.counts.routes = static_cast<int32_t>(merged->routes.size());
    file.counts.tracks = static_cast<int32_t>(merged->tracks.size());
    file.counts.trackPoints = static_cast<int32_t>(std::min<size_t>(merged->TrackPointCount(), INT32_MAX));
    file.counts.maps = static_cast<int32_t>(merged->mapSets.size());
    file.outputPath = settings.output;
    if (!toStandardOutput && !settings.force && platform::KindOfName(settings.output) == platform::FileKind::Regular) {
        file.outcome = BatchFileOutcome::Exists;
    } else {
        ConvertChecked(manager, settings, nullptr, std::move(merged), io, file);
    }
    report.SingleFile(file.sourcePath, file);
    if (file.outcome != BatchFileOutcome::Converted) return kExitFailed;
    return SourceReadInPart(file.read) && !settings.acceptPartial ? kExitFailed : kExitOk;
}

}  // namespace

int ConvertCommand(const std::vector<std::string>& args, CliStreams& io) {
    ParsedArgs parsed = ParseArgs(args, ConvertOptions());
    if (parsed.help) {
        io.out << kConvertUsage;
        return kExitOk;
    }
    if (!parsed.error.empty()) return WrongUse(io.err, parsed.error, kConvertUsage);
    if (parsed.files.empty()) return WrongUse(io.err, "", kConvertUsage);

    ConvertSettings settings;
    settings.json = parsed.Has(kJsonFlag);
    settings.force = parsed.Has(kForceFlag);
    settings.acceptPartial = parsed.Has(kAcceptPartialFlag);
    settings.output = parsed.Value(kOutputOption);
    settings.createNewFolder = parsed.Has(kNewFolderOption);
    settings.newFolderName = parsed.Value(kNewFolderOption);
    settings.fromExtension = parsed.Value(kFromOption);
    settings.merge = parsed.Has(kMergeFlag);
    for (const auto& [name, value] : parsed.given) {
        if (!IsTransformOption(name)) continue;
        std::string problem;
        if (!ApplyTransformOption(name, value, settings.transforms, problem)) {
            return WrongUse(io.err, problem, kConvertUsage);
        }
    }
    if (parsed.Has(kFitTypeOption)) {
        const std::string kind = parsed.Value(kFitTypeOption);
        if (kind == "activity") {
            settings.writeOptions.fitKind = WriteOptions::FitKind::Activity;
        } else if (kind == "course") {
            settings.writeOptions.fitKind = WriteOptions::FitKind::Course;
        } else {
            return WrongUse(io.err, "--fit-type takes activity or course, not '" + EscapeControls(kind) + "'",
                            kConvertUsage);
        }
    }
    if (settings.merge && !parsed.Has(kOutputOption)) {
        return WrongUse(io.err, "--merge writes one output: name it with --output", kConvertUsage);
    }
    if (parsed.Has(kQuietFlag) && parsed.Has(kVerboseFlag)) {
        return WrongUse(io.err, "--quiet and --verbose exclude each other", kConvertUsage);
    }
    if (parsed.Has(kQuietFlag)) settings.detail = Detail::Quiet;
    if (parsed.Has(kVerboseFlag)) settings.detail = Detail::Verbose;
    if (parsed.Has(kJobsOption)) {
        const std::string& jobs = parsed.Value(kJobsOption);
        size_t count = 0;
        auto [end, error] = std::from_chars(jobs.data(), jobs.data() + jobs.size(), count);
        if (jobs.empty() || error != std::errc() || end != jobs.data() + jobs.size() || count < 1 ||
            count > kMostJobs) {
            return WrongUse(io.err,
                            "--jobs takes a number of files from 1 to " + std::to_string(kMostJobs) + ", not '" +
                                EscapeControls(jobs) + "'",
                            kConvertUsage);
        }
        settings.jobs = count;
    }

    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    if (std::string problem = StandardInputProblem(parsed, manager); !problem.empty()) {
        return WrongUse(io.err, problem, kConvertUsage);
    }
    bool readsStandardInput =
        std::find(parsed.files.begin(), parsed.files.end(), std::string(kStandardStream)) != parsed.files.end();
    if (parsed.Has(kOutputOption)) {
        if (settings.output.empty()) return WrongUse(io.err, "--output needs a name, or '-'", kConvertUsage);
        if (parsed.files.size() != 1 && !settings.merge) {
            return WrongUse(io.err,
                            "--output names the output of one FILE; give one FILE, or leave out --output to "
                            "convert several into files named after them",
                            kConvertUsage);
        }
        if (settings.createNewFolder) {
            return WrongUse(io.err, "--new-folder goes with a batch, not with --output", kConvertUsage);
        }
        if (parsed.Has(kJobsOption)) {
            return WrongUse(io.err, "--jobs goes with a batch, not with --output", kConvertUsage);
        }
    } else {
        if (readsStandardInput) {
            return WrongUse(io.err, "standard input ('-') has no name to name an output after; add --output",
                            kConvertUsage);
        }
        if (settings.force) {
            return WrongUse(io.err, "--force goes with --output: a batch never replaces a file", kConvertUsage);
        }
    }

    if (!ApplyCodePage(parsed, manager, io.err)) return kExitUsage;

    if (parsed.Has(kToOption)) {
        settings.targetIndex = FindFormatIndex(manager, parsed.Value(kToOption));
        if (settings.targetIndex < 0) {
            return WrongUse(io.err,
                            "no format with the extension '" + EscapeControls(parsed.Value(kToOption)) +
                                "' (known: " + KnownExtensions(manager) + ")",
                            kConvertUsage);
        }
    } else if (parsed.Has(kOutputOption) && settings.output != kStandardStream) {
        settings.targetIndex = FindFormatIndex(manager, FileExtension(settings.output));
        if (settings.targetIndex < 0) {
            return WrongUse(io.err,
                            "the extension of " + EscapeControls(settings.output) +
                                " names no format; say which with --to EXT",
                            kConvertUsage);
        }
    } else {
        return WrongUse(io.err, "", kConvertUsage);
    }

    int status = settings.merge                  ? MergeToOutput(manager, settings, parsed.files, io)
                 : parsed.Has(kOutputOption) ? ConvertToOutput(manager, settings, parsed.files[0], io)
                                             : RunBatches(manager, settings, parsed.files, io);
    return FinishOutput(io, status);
}
