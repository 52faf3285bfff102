// The interface every file format implements.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "core/ConversionLoss.h"
#include "core/GpsData.h"
#include "core/ParseReport.h"
#include "platform/AtomicFile.h"
#include "platform/CodePage.h"
#include "platform/CodePageDetection.h"

class ByteSink;
class CGPSFile;

// Sees a file's bytes as a save writes them, block by block and in order, once each
// block is in the temporary file and before the file is flushed: a read-back that
// follows the writer (on a second core, while a large file is written) takes them here.
class IWriteObserver {
public:
    virtual ~IWriteObserver() = default;
    // The temporary file is open, empty, at descriptor (the writer's: a reader that
    // follows makes a descriptor of its own, since the writer closes this one when it
    // is done or fails).
    virtual void OnBegun(int /*descriptor*/) {}
    virtual void OnWritten(std::span<const uint8_t> bytes) = 0;
};

// A format's reader fed a file's bytes in order, piece by piece, as they come (from
// a file being written): what it returns at the end is exactly what Parse returns for
// the same bytes whole, however they were cut.
class IIncrementalParse {
public:
    virtual ~IIncrementalParse() = default;
    // The next bytes of the file. False once the reader has stopped (the bytes are not
    // this format, or are damaged): more bytes would change nothing.
    [[nodiscard]] virtual bool Feed(std::span<const uint8_t> bytes) = 0;
    // The file ends here: Parse's object and report for every byte fed.
    [[nodiscard]] virtual std::unique_ptr<CGPSFile> Finish(ParseReport& report) = 0;
};

// Bit patterns of the single-precision values that mark an unset height or depth.
constexpr uint32_t kUnknownHeightBits = 0x69045951;     // 1.0e25
constexpr uint32_t kUnknownHeightBitsAlt = 0x69030681;  // 9.9e24
// The marker as the single-precision value the eTrex and GTM files store.
constexpr float kUnknownHeight = std::bit_cast<float>(kUnknownHeightBits);

bool IsUnknownHeightBits(uint32_t floatBits);
// Narrows to single precision (round to nearest) and tests for the two markers.
bool IsUnknownHeight(double height);

// What a format can hold of GPS data, as it reads and as it writes files.
struct DataKinds {
    bool waypoints = false;
    bool routes = false;
    bool tracks = false;
    bool mapSets = false;
    bool operator==(const DataKinds&) const = default;
};
struct FormatAbilities {
    DataKinds reads;
    DataKinds writes;
};

// How much of each kind a file or a model holds: what a written file must read back
// as, kind by kind.
struct DataCounts {
    int64_t waypoints = 0;
    int64_t routes = 0;
    int64_t routePoints = 0;
    int64_t tracks = 0;
    int64_t segments = 0;
    int64_t trackPoints = 0;
    // Routes kept as the bytes of a layout no reader decodes (among routes): a file
    // that holds them is read "in part" by design.
    int64_t opaqueRoutes = 0;
    bool operator==(const DataCounts&) const = default;
};
DataCounts CountModel(const gps::Data& data);

// What a person chose of how a target is written, beyond its format. Each format
// takes what concerns it and ignores the rest.
struct WriteOptions {
    // FIT: a course (a route, or a track, to follow) or an activity (a recorded track
    // with laps and a session). Automatic writes an activity of a track with times and
    // a course of anything else.
    enum class FitKind { Automatic, Course, Activity };
    FitKind fitKind = FitKind::Automatic;
    bool operator==(const WriteOptions&) const = default;
};

// Base of every format. Every operation has a default, so a format overrides only
// what it has. Failures are null objects or zero results; nothing throws.
//
// An object is either a registry prototype (used for Load, CreateNew, GetExtension,
// GetDescription) or holds one file's contents. Formats meet only in
// the model of GPS data: a conversion reads the source into it (ToModel) and builds
// the target from it (FromModel).
class CGPSFile {
public:
    explicit CGPSFile(int32_t id = 0) : formatId(id) {}
    CGPSFile(const CGPSFile&) = delete;
    CGPSFile& operator=(const CGPSFile&) = delete;

    virtual ~CGPSFile();
    virtual std::unique_ptr<CGPSFile> CreateNew() const;
    // Lower-case extension without the dot (program text).
    virtual std::string GetExtension() const;
    // Description shown in file filters and the target list (program text, UTF-8).
    virtual std::string GetDescription() const;
    // Adds the file's structure as a new top-level item; returns it (0 when nothing added).
    virtual TreeItem FillTree(ITreeView& tree) const;
    virtual int32_t GetWayPointCount() const;
    virtual int32_t GetTrackCount() const;
    virtual int32_t GetTrackPointCount() const;
    virtual int32_t GetRouteCount() const;
    virtual int32_t GetMapCount() const;

    // The byte entry point of Load: reads a whole file image as this format. Sets
    // report.recognised once the bytes are taken as this format, and tells why they
    // were refused or what was left out. The base recognises nothing.
    [[nodiscard]] virtual std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes,
                                                          ParseReport& report) const;
    // The byte entry point of Save: writes the whole file to out. The base writes
    // nothing and fails.
    [[nodiscard]] virtual bool Serialize(ByteSink& out) const;

    // A reader of this format for bytes that come piece by piece, or null for a format
    // that reads a whole file image only. Running out of memory throws std::bad_alloc
    // from it, from Feed and from Finish.
    [[nodiscard]] virtual std::unique_ptr<IIncrementalParse> BeginParse() const;

    // Parse with running out of memory reported as a refusal instead of thrown.
    [[nodiscard]] std::unique_ptr<CGPSFile> ParseBytes(std::span<const uint8_t> bytes, ParseReport& report) const;
    // Save through a temporary file that takes the name only when complete (see
    // platform/AtomicFile.h); tells which step failed. Running out of memory fails
    // the save at its writing step.
    [[nodiscard]] platform::SaveError SaveFile(const std::string& path, platform::ReplacePolicy policy) const;
    // The first half of SaveFile: begins file for path and policy, writes this object
    // into it and flushes it to the disk, without giving it its name. The caller may
    // check the bytes through file.Descriptor(), then Publish or Abandon it; dropped,
    // it is gone. observer (when given) sees the bytes as they are written.
    [[nodiscard]] platform::SaveError WriteUnpublished(const std::string& path, platform::ReplacePolicy policy,
                                                       platform::AtomicFileWriter& file,
                                                       IWriteObserver* observer = nullptr) const;

    // The first half of WriteUnpublished for a file the caller has begun already
    // (file.Begin, or BeginNeverNamed for a stream): writes this object into it and
    // flushes it.
    [[nodiscard]] platform::SaveError WriteInto(platform::AtomicFileWriter& file,
                                                IWriteObserver* observer = nullptr) const;

    // ---- The model of GPS data (core/GpsData.h) -----------------------------------
    // The file's contents as GPS data, texts decoded with TextCodePage(). Running out
    // of memory throws std::bad_alloc (the registry catches it); nothing else fails.
    // The base holds no data.
    virtual gps::Data ToModel() const;
    // ToModel for a caller that is done with this object: a format may let its records
    // go as they move into the model (tracks are most of a large file), so that the
    // file and its model are not held whole side by side. The object is left
    // unusable but for destruction.
    virtual gps::Data TakeModel() { return ToModel(); }
    // Fills this empty object from data by this format's rules, noting on this object
    // (NoteLoss) what the format cannot hold. Odd values (NaN, coordinates out of
    // range, empty or very long names) are clamped or left out and noted, never a
    // failure; false only when nothing can be built. The base builds nothing.
    [[nodiscard]] virtual bool FromModel(const gps::Data& data);
    // FromModel for a model the caller is done with: a format may let the model's
    // tracks go as it builds its own from them. data is left unusable but for
    // destruction.
    [[nodiscard]] virtual bool BuildFromModel(gps::Data&& data) { return FromModel(data); }
    // Whether this format can be built from what source holds at all (a FIT course
    // needs a route or a track); a prototype is asked before a conversion starts.
    virtual bool CanBuildFrom(const CGPSFile& source) const;
    // The counts of what this object holds, as its model would count them: the
    // check of a written file compares the target's with its read-back's. The base
    // makes the model to count it; a format that knows its counts says them cheaper.
    // Running out of memory throws std::bad_alloc.
    [[nodiscard]] virtual DataCounts CountContents() const;
    virtual FormatAbilities Abilities() const;

    // The code page of the texts of the 8-bit formats (ignored by formats whose texts
    // are UTF-8): how ToModel and FillTree decode them and FromModel encodes them.
    // The registry gives every object it makes the one the person chose.
    void SetTextCodePage(const platform::CodePage& page) { codePage_ = &page; }
    const platform::CodePage& TextCodePage() const { return *codePage_; }
    // The same with where the page came from: chosen, found from the file's texts,
    // the locale's, or no text of the file is in a code page (the summary, the CLI
    // and the batch log say which).
    void SetTextCodePage(const platform::CodePage& page, platform::CodePageOrigin origin) {
        codePage_ = &page;
        codePageOrigin_ = origin;
    }
    platform::CodePageOrigin TextCodePageOrigin() const { return codePageOrigin_; }

    // How FromModel builds this object (see WriteOptions); the registry gives every
    // target it makes the options of its conversion.
    void SetWriteOptions(const WriteOptions& options) { writeOptions_ = options; }
    const WriteOptions& GetWriteOptions() const { return writeOptions_; }

    // The raw bytes of the texts this object read in its code page (names, comments,
    // descriptions), one text a line, for finding the code page a file was written in;
    // empty for the formats whose texts are UTF-8.
    virtual std::string CodePageTextBytes() const { return {}; }

    // What building this object from the model (or an import) had to leave out.
    const std::vector<ConversionLoss>& Losses() const { return losses_; }
    void NoteLoss(LossKind kind, uint64_t count, const std::string& subject = {}) {
        AddLoss(losses_, kind, count, subject);
    }
    // The Texts loss in the words of this object's code page.
    void NoteTextsLacking(uint64_t count) { NoteLoss(LossKind::Texts, count, ShownCodePageName()); }

    const int32_t formatId;

private:
    std::string ShownCodePageName() const;

    std::vector<ConversionLoss> losses_;
    WriteOptions writeOptions_;
    const platform::CodePage* codePage_ = &platform::DefaultCodePage();
    platform::CodePageOrigin codePageOrigin_ = platform::CodePageOrigin::Chosen;
};


// ToModel, with running out of memory as no model rather than thrown.
std::optional<gps::Data> ReadModel(const CGPSFile& file);
// TakeModel, the same way.
std::optional<gps::Data> TakeModel(CGPSFile& file);
