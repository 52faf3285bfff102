// The registry of formats: probing files, offering targets, and converting through the
// model of GPS data: the source read into it, the target built from it, written,
// checked and given its name.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "core/FollowingReadBack.h"
#include "core/GPSFile.h"
#include "platform/FileImage.h"

// What opening a file found: whether it could be read at all (and why not), which
// format took it, and that format's report (why it refused the file, or what a
// partial read left out). For a file no format took, parse holds the refusal of the
// format its extension names, when that format saw something wrong (a .gpx file that
// is not well-formed XML), so that a person learns more than "unknown".
struct OpenReport {
    platform::ReadResult read = platform::ReadResult::Ok;
    platform::ReadFailure readFailure;  // why read is not Ok
    const CGPSFile* format = nullptr;   // the prototype that recognised the file
    ParseReport parse;

    // Read, and taken by a format, but refused as damaged.
    bool Damaged() const { return format != nullptr && static_cast<bool>(parse.refusal); }
};

// The step at which a conversion stopped; Done when its output has its name (or has
// been sent whole to its stream). Send: the checked output could not be sent to its
// stream (saveError.error tells why: EPIPE when the reader went away).
enum class ConvertStep { Done, NoRoute, Import, Save, Check, Send };

// What a conversion did: where it stopped, why its save failed (for Save), and what
// the imports along its route had to leave out.
struct ConvertOutcome {
    ConvertStep step = ConvertStep::Done;
    platform::SaveError saveError;
    std::vector<ConversionLoss> losses;
    // How many waypoints the target was built with: the source's, less those it
    // could not hold (a loss), plus those a target adds to carry its routes (every
    // MapSource route point is a waypoint of the file). The read-back must find as many.
    int32_t wayPointsWritten = 0;
    // The import or the check ran out of memory (a save that did says so in saveError).
    bool outOfMemory = false;
    // For Check: what reading the written file back found, and its waypoints (-1 when
    // no format read it).
    OpenReport readBack;
    int32_t wayPointsReadBack = -1;
};

// A stream that a checked output is sent to in place of a file: standard output.
class IOutputStream {
public:
    virtual ~IOutputStream() = default;
    // Takes all of bytes: 0, or the errno of the write that failed (EPIPE when the
    // reader went away before the end).
    [[nodiscard]] virtual int Send(std::span<const uint8_t> bytes) = 0;
};

// Where a staged conversion puts its output once the output has passed its check.
struct ConvertDestination {
    // A file of that name (a plain path converts to this). One that exists already
    // stays as it is and fails the save (Never), or is replaced in one step (Replace).
    ConvertDestination(std::string outputPath, platform::ReplacePolicy replace = platform::ReplacePolicy::Never)
        : path(std::move(outputPath)), policy(replace) {}
    // A stream: the output goes to a temporary file in the temporary folder ($TMPDIR,
    // else /tmp) that never has a name, is checked there and then sent; nothing is
    // left in the folder.
    explicit ConvertDestination(IOutputStream& output) : stream(&output) {}

    std::string path;
    platform::ReplacePolicy policy = platform::ReplacePolicy::Never;
    IOutputStream* stream = nullptr;
};

// A staged conversion's output from WriteConverted to PublishWritten: written and
// flushed to a temporary file that no other program can see, with the format it was
// written as and where it is to go. Dropped or abandoned before it is published, it
// leaves nothing anywhere.
class PendingOutput {
public:
    // The temporary file's descriptor while the output is pending, else -1.
    int Descriptor() const { return file_.Descriptor(); }
    void Abandon() { file_.Abandon(); }

private:
    friend class CGPSFileManager;
    platform::AtomicFileWriter file_;
    const CGPSFile* format_ = nullptr;  // the prototype of the format written
    IOutputStream* stream_ = nullptr;   // where it goes in place of a name, or null
};

class CGPSFileManager {
public:
    static constexpr int32_t kMaxFormats = 16;

    // Registers the given prototypes (at most kMaxFormats) in the order given, which
    // is the registry order; the program passes CreateFormatPrototypes() and
    // kCollectFormatIndex. The collection of waypoints saves into the format at
    // collectFormatIndex.
    explicit CGPSFileManager(std::vector<std::unique_ptr<CGPSFile>> prototypes, int32_t collectFormatIndex = 0);
    CGPSFileManager(const CGPSFileManager&) = delete;
    CGPSFileManager& operator=(const CGPSFileManager&) = delete;

    int32_t GetFormatCount() const { return static_cast<int32_t>(formats_.size()); }

    // The code page the texts of the 8-bit formats are read and written in; every
    // object the registry reads or makes gets it. CP950 unless set.
    void SetCodePage(const platform::CodePage& page) {
        codePage_ = &page;
        automaticCodePage_ = false;
    }
    // Or no code page chosen: each file read gets the one found from the bytes of its
    // texts, else fallback (the locale's), and each target one that holds its texts
    // (see core/TextCodePage.h). CodePage() is then fallback.
    void SetAutomaticCodePage(const platform::CodePage& fallback) {
        codePage_ = &fallback;
        automaticCodePage_ = true;
    }
    bool AutomaticCodePage() const { return automaticCodePage_; }
    const platform::CodePage& CodePage() const { return *codePage_; }
    // The prototype at a registry index, or null.
    const CGPSFile* GetFormat(int32_t index) const;


    // The extension picks the prototype asked first; the content decides. A prototype
    // that recognises the header but fails on the rest ends the probing with null.
    // report (when given) tells why null came back or what a partial read left out.
    // Map is for a file this program has just written and reads back.
    std::unique_ptr<CGPSFile> OpenFile(const std::string& path, OpenReport* report = nullptr,
                                       platform::FileAccess access = platform::FileAccess::Read) const;
    // The probing of OpenFile over bytes already in memory; extension (without the
    // dot, any case) picks the prototype asked first.
    // passedBytes (when given) is handed to every reader (see ParseReport).
    std::unique_ptr<CGPSFile> ParseFile(std::span<const uint8_t> bytes, const std::string& extension,
                                        OpenReport& report,
                                        const std::function<void(uint64_t)>& passedBytes = {}) const;
    // The registry indexes of the formats offered for source, in registry order:
    // every other format that can hold something of what source holds.
    std::vector<int32_t> Targets(const CGPSFile& source) const;
    // True when Convert writes source as the format at targetIndex: any format that
    // can hold something of what source holds, its own too (a batch of files of
    // several formats into one), though only other formats are offered.
    bool CanConvert(const CGPSFile& source, int32_t targetIndex) const;
    // Writes source as the format at targetIndex; an existing file is never replaced.
    // The outcome (when asked for) tells which step stopped it: no route (or no such
    // format), the import, or the save; and what was left out.
    int Convert(const CGPSFile& source, int32_t targetIndex, const std::string& outputPath,
                ConvertOutcome* outcome = nullptr) const;

    // Convert in stages, for a caller that checks the output before anyone can see it
    // (the batch, the command line), and may let the source go in between:
    //  1. WriteConverted imports source into a new object of the format at
    //     targetIndex and writes it into output: a temporary file beside the
    //     destination's path (or in the temporary folder, for a stream), flushed to
    //     the disk, with no name yet (the object is gone when it returns). A file
    //     destination that exists is refused here already, unless it may be replaced;
    //  2. CheckWritten reads output back through its descriptor, never by a name, as
    //     the format it was written as, and compares its waypoints with
    //     outcome.wayPointsWritten;
    //  3. PublishWritten gives output its name (AlreadyExists when another program
    //     took the name meanwhile and it may not be replaced), or sends its bytes to
    //     the stream and drops the file. An output dropped before that never had the
    //     name and was never sent.
    // Each returns false with outcome telling the step and why; observer (when given)
    // sees the bytes as they are written.
    [[nodiscard]] bool WriteConverted(const CGPSFile& source, int32_t targetIndex, const ConvertDestination& destination,
                                      PendingOutput& output, ConvertOutcome& outcome,
                                      IWriteObserver* observer = nullptr) const;
    // The same for a source the caller is done with (see BuildTarget).
    [[nodiscard]] bool WriteConverted(std::unique_ptr<CGPSFile>&& source, int32_t targetIndex,
                                      const ConvertDestination& destination, PendingOutput& output,
                                      ConvertOutcome& outcome, IWriteObserver* observer = nullptr) const;
    // WriteConverted from the model of a source already read, so that the caller may
    // let the source go before the target is built.
    [[nodiscard]] bool WriteConvertedModel(const gps::Data& data, int32_t targetIndex,
                                           const ConvertDestination& destination, PendingOutput& output,
                                           ConvertOutcome& outcome, IWriteObserver* observer = nullptr) const;
    [[nodiscard]] bool CheckWritten(const PendingOutput& output, ConvertOutcome& outcome) const;
    // WriteConverted of a target BuildTarget built, so that the caller may let the
    // source go before the target is written (and a read-back that follows the
    // writer has the room the source took).
    [[nodiscard]] bool WriteBuilt(const CGPSFile& target, int32_t targetIndex, const ConvertDestination& destination,
                                  PendingOutput& output, ConvertOutcome& outcome,
                                  IWriteObserver* observer = nullptr) const;
    // CheckWritten for an output that follower followed as it was written: the same
    // check, passed from what the follower read when that is every byte of the file
    // as the format the output was written as. Otherwise the file is read again whole
    // by CheckWritten, which tells why it fails as it always does.
    [[nodiscard]] bool CheckFollowed(const PendingOutput& output, FollowingReadBack& follower,
                                     ConvertOutcome& outcome) const;
    [[nodiscard]] bool PublishWritten(PendingOutput& output, ConvertOutcome& outcome) const;
    // Convert from the model of a source already read (so that the caller may let
    // the source go first): the format at targetIndex built from data and saved.
    int ConvertModel(const gps::Data& data, int32_t targetIndex, const std::string& outputPath,
                     ConvertOutcome* outcome = nullptr) const;
    // A new empty object of the format at index, with the registry's code page; null
    // for no such format.
    std::unique_ptr<CGPSFile> CreateNew(int32_t index) const;
    // Fills target from source through the model; what target left out is added to
    // losses, when given.
    int Import(const CGPSFile& source, CGPSFile& target, std::vector<ConversionLoss>* losses = nullptr) const;
    // The target of a conversion, built from source's model or from data, with
    // outcome's step (NoRoute or Import when null), losses and waypoint count set.
    std::unique_ptr<CGPSFile> BuildTarget(const CGPSFile& source, int32_t targetIndex, ConvertOutcome& outcome) const;
    // The same for a source the caller is done with: it is let go as its model is
    // made, and the model as the target is built, so that a large file's source, model
    // and target never sit in memory whole side by side.
    std::unique_ptr<CGPSFile> BuildTarget(std::unique_ptr<CGPSFile>&& source, int32_t targetIndex,
                                          ConvertOutcome& outcome) const;
    std::unique_ptr<CGPSFile> BuildTargetFromModel(const gps::Data& data, int32_t targetIndex,
                                                   ConvertOutcome& outcome) const;
    // A new empty object of the format the collection saves into, and that format.
    std::unique_ptr<CGPSFile> CreateCollectTarget() const;
    const CGPSFile* CollectFormat() const;

private:
    bool WriteTarget(const CGPSFile& target, int32_t targetIndex, const ConvertDestination& destination,
                     PendingOutput& output, ConvertOutcome& outcome, IWriteObserver* observer) const;
    bool SendWritten(PendingOutput& output, ConvertOutcome& outcome) const;
    // A new object of the format at targetIndex, filled by build, with outcome as
    // BuildTargetFromModel sets it.
    std::unique_ptr<CGPSFile> BuildTargetWith(int32_t targetIndex, ConvertOutcome& outcome,
                                              const std::function<bool(CGPSFile&)>& build) const;

    std::vector<std::unique_ptr<CGPSFile>> formats_;
    int32_t collectFormatIndex_ = 0;
    const platform::CodePage* codePage_ = &platform::DefaultCodePage();
    bool automaticCodePage_ = false;
};

// The extension of a path's file-name part (after its last dot), or empty.
std::string FileExtension(const std::string& path);
// Whether a file's extension is a format's extension: ASCII letters match without
// regard to case ("MPS" is "mps"), as OpenFile matches them.
bool ExtensionsMatch(const std::string& fileExtension, const std::string& formatExtension);
