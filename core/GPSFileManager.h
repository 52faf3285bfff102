// The registry of formats: probing files, offering targets, and building a target
// from the model of GPS data (core/Conversion.h writes, checks and names it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "core/GPSFile.h"
#include "core/transforms/Transforms.h"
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
// stream (saveError.error tells why: EPIPE when the reader went away). Worsens: the
// source was read only in part and the output would have replaced an existing file,
// which a person did not allow (ConversionRequest::acceptPartial).
enum class ConvertStep { Done, NoRoute, Import, Save, Check, Send, Worsens };

// What a conversion did: where it stopped, why its save failed (for Save), and what
// the imports along its route had to leave out.
struct ConvertOutcome {
    ConvertStep step = ConvertStep::Done;
    platform::SaveError saveError;
    std::vector<ConversionLoss> losses;
    // What the transform stage changed of the model before the target was built.
    gps::transforms::Report transforms;
    // How many waypoints the target was built with: the source's, less those it
    // could not hold (a loss), plus those a target adds to carry its routes (every
    // MapSource route point is a waypoint of the file). The read-back must find as many.
    int32_t wayPointsWritten = 0;
    // Everything the target was built with, kind by kind: the read-back must find
    // every count the same.
    DataCounts written;
    // The import or the check ran out of memory (a save that did says so in saveError).
    bool outOfMemory = false;
    // For Check: what reading the written file back found, and its waypoints (-1 when
    // no format read it).
    OpenReport readBack;
    int32_t wayPointsReadBack = -1;
    DataCounts readBackCounts;  // when wayPointsReadBack is not -1
    // The check was decided from what the read-back that followed the writer read,
    // not from a second reading of the whole file.
    bool checkedWhileWritten = false;

    // The read-back was read only in part or with a warning: damage, whatever it counts.
    // A read-back whose only word is that it kept routes it cannot decode, as many as
    // the target was given to keep so, was read whole.
    bool ReadBackDamaged() const {
        const ReadProblem& leftOut = readBack.parse.leftOut;
        if (leftOut.kind == ProblemKind::Undecoded && readBack.parse.ignoredBytes == 0 &&
            static_cast<int64_t>(leftOut.value) == written.opaqueRoutes && readBackCounts.opaqueRoutes == written.opaqueRoutes) {
            return false;
        }
        return readBack.parse.ReadInPart();
    }
};

// A kind of record whose count a read-back may get wrong, in the order they are checked.
enum class CountedKind { Waypoints, Routes, RoutePoints, Tracks, Segments, TrackPoints };
// The first kind whose counts differ, or nothing.
std::optional<CountedKind> FirstDifference(const DataCounts& written, const DataCounts& readBack);
int64_t CountOf(const DataCounts& counts, CountedKind kind);

// A stream that a checked output is sent to in place of a file: standard output.
class IOutputStream {
public:
    virtual ~IOutputStream() = default;
    // Takes all of bytes: 0, or the errno of the write that failed (EPIPE when the
    // reader went away before the end).
    [[nodiscard]] virtual int Send(std::span<const uint8_t> bytes) = 0;
};

// Where a conversion puts its output once the output has passed its check.
struct ConvertDestination {
    ConvertDestination() = default;
    // A file of that name (a plain path converts to this). One that exists already
    // stays as it is and fails the save (Never), or is replaced in one step (Replace).
    ConvertDestination(std::string outputPath, platform::ReplacePolicy replace = platform::ReplacePolicy::Never)
        : path(std::move(outputPath)), policy(replace) {}
    ConvertDestination(const char* outputPath) : path(outputPath) {}
    // A stream: the output goes to a temporary file in the temporary folder ($TMPDIR,
    // else /tmp) that never has a name, is checked there and then sent; nothing is
    // left in the folder.
    explicit ConvertDestination(IOutputStream& output) : stream(&output) {}

    std::string path;
    platform::ReplacePolicy policy = platform::ReplacePolicy::Never;
    IOutputStream* stream = nullptr;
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
    // Writes source as the format at targetIndex through a Conversion (core/Conversion.h:
    // built, written privately, checked, then named); an existing file is never
    // replaced. The outcome (when asked for) tells which step stopped it and what was
    // left out. For tests and tools that want one call; the front ends use Conversion.
    [[nodiscard]] int Convert(const CGPSFile& source, int32_t targetIndex, const std::string& outputPath,
                ConvertOutcome* outcome = nullptr) const;
    // The same from the model of a source already read.
    [[nodiscard]] int ConvertModel(const gps::Data& data, int32_t targetIndex, const std::string& outputPath,
                     ConvertOutcome* outcome = nullptr) const;
    // A new empty object of the format at index, with the registry's code page; null
    // for no such format.
    std::unique_ptr<CGPSFile> CreateNew(int32_t index) const;
    // Fills target from source through the model; what target left out is added to
    // losses, when given.
    [[nodiscard]] int Import(const CGPSFile& source, CGPSFile& target, std::vector<ConversionLoss>* losses = nullptr) const;
    // The target of a conversion built from data, with outcome's step (NoRoute or
    // Import when null), losses and counts set.
    [[nodiscard]] std::unique_ptr<CGPSFile> BuildTargetFromModel(const gps::Data& data, int32_t targetIndex,
                                                                 ConvertOutcome& outcome) const;
    // The same for a model the caller is done with, the target given options first.
    // sourcePage (when known) is the code page of the source's texts, which an 8-bit
    // target keeps where its texts fit it.
    [[nodiscard]] std::unique_ptr<CGPSFile> BuildTargetFromModel(gps::Data&& data, int32_t targetIndex,
                                                                 const WriteOptions& options,
                                                                 ConvertOutcome& outcome,
                                                                 const platform::CodePage* sourcePage = nullptr) const;
    // A new empty object of the format the collection saves into, and that format.
    std::unique_ptr<CGPSFile> CreateCollectTarget() const;
    const CGPSFile* CollectFormat() const;
    int32_t CollectFormatIndex() const { return collectFormatIndex_; }

private:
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
