// The interface every file format implements, and the two summary records that
// carry waypoints and tracks out to the dialogs.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/Controls.h"
#include "core/ConversionLoss.h"
#include "core/ParseReport.h"
#include "platform/AtomicFile.h"

class ByteSink;

// One waypoint's summary. Texts are zero-terminated CP950 file text.
struct GPSWayPointInfo {
    char name[64];
    int32_t longitude;  // units of 360/2^32 degree, east positive
    int32_t latitude;   // same unit, north positive
    double height;      // metres; 1.0e25 or 9.9e24 marks an unknown height
    char description[128];
};

// One track's summary.
struct GPSTrackInfo {
    char name[32];
    int32_t pointCount;
    int32_t reserved;  // always 0
};

// Bit patterns of the single-precision values that mark an unset height or depth.
constexpr uint32_t kUnknownHeightBits = 0x69045951;     // 1.0e25
constexpr uint32_t kUnknownHeightBitsAlt = 0x69030681;  // 9.9e24
// The marker as the single-precision value the eTrex and GTM files store.
constexpr float kUnknownHeight = std::bit_cast<float>(kUnknownHeightBits);

bool IsUnknownHeightBits(uint32_t floatBits);
// Narrows to single precision (round to nearest) and tests for the two markers.
bool IsUnknownHeight(double height);

// Base of the six formats. Every operation has a default, so a format overrides only
// what it has. Failures are null objects or zero results; nothing throws.
//
// An object is either a registry prototype (used for Load, CreateNew, GetExtension,
// GetDescription, CanImportFrom) or holds one file's contents.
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
    // Reads a file as this format. recognised becomes 1 once the header was accepted,
    // even if a later part fails and null is returned. Does not touch this object.
    virtual std::unique_ptr<CGPSFile> Load(const std::string& path, int& recognised) const;
    // Adds the file's structure as a new top-level item; returns it (0 when nothing added).
    virtual TreeItem FillTree(ITreeView& tree) const;
    virtual int32_t GetWayPointCount() const;
    // Fills one record per waypoint in file order; 0 when records is null.
    virtual int GetWayPoints(GPSWayPointInfo* records) const;
    // A new array of GetWayPointCount() records (plus spare room), or empty.
    virtual std::unique_ptr<GPSWayPointInfo[]> AllocWayPoints() const;
    // Lists "%s %3.lf" (name, height) for every waypoint; returns the number of lines.
    virtual int FillWayPointList(IListBox* list) const;
    virtual int32_t GetTrackCount() const;
    virtual int32_t GetTrackPointCount() const;
    virtual int GetTracks(GPSTrackInfo* records) const;
    virtual int32_t GetRouteCount() const;
    virtual int32_t GetMapCount() const;
    // Fills this empty object from source, copying all it takes. Nonzero on success.
    virtual int ImportFrom(const CGPSFile& source);
    // Nonzero when ImportFrom accepts the source's format; decided by formatId alone.
    virtual int CanImportFrom(const CGPSFile& source) const;
    // Writes a new file; an existing file of that name is never replaced.
    virtual int Save(const std::string& path) const;
    // Adds waypoint index of source; label is the source's file name or null.
    virtual int ImportWayPoints(const CGPSFile& source, int32_t index, const char* label);

    // The byte entry point of Load: reads a whole file image as this format. Sets
    // report.recognised once the bytes are taken as this format, and tells why they
    // were refused or what was left out. The base recognises nothing.
    virtual std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const;
    // The byte entry point of Save: writes the whole file to out. The base writes
    // nothing and fails.
    virtual bool Serialize(ByteSink& out) const;

    // Parse with running out of memory reported as a refusal instead of thrown.
    std::unique_ptr<CGPSFile> ParseBytes(std::span<const uint8_t> bytes, ParseReport& report) const;
    // Save through a temporary file that takes the name only when complete (see
    // platform/AtomicFile.h); tells which step failed. Running out of memory fails
    // the save at its writing step.
    platform::SaveError SaveFile(const std::string& path, platform::ReplacePolicy policy) const;

    // What the imports into this object had to leave out; an import notes count of
    // kind that it could not take over.
    const std::vector<ConversionLoss>& Losses() const { return losses_; }
    void NoteLoss(LossKind kind, uint64_t count) { AddLoss(losses_, kind, count); }

    const int32_t formatId;

private:
    std::vector<ConversionLoss> losses_;
};

