#include "formats/gdb/GDBFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "formats/convert/ConversionTable.h"
#include "platform/CodePage.h"

namespace {

// Working sizes of the conversion of CP950 texts, without terminators: name and
// description before it, UTF-8 text after it.
constexpr size_t kNameBeforeUtf8 = 63;
constexpr size_t kDescriptionBeforeUtf8 = 127;
constexpr size_t kUtf8TextMax = 63;

constexpr char kGDBMagic[6] = {'M', 's', 'R', 'c', 'f', '\0'};

// A chunk of a code-page file (version 108 or below) in the version-109 form that
// Save writes: every text in UTF-8, and the fields after Depth in their later form.
// Without this a loaded old file would be saved under a header that makes its chunks
// unreadable.
std::unique_ptr<CGDBChunkWayPoint> WayPointAsUtf8(const CGDBChunkWayPoint& source) {
    auto chunk = std::make_unique<CGDBChunkWayPoint>();
    CGDBChunkWayPoint& c = *chunk;
    c.Name = platform::Cp950ToUtf8(source.Name);
    c.Opaque4 = source.Opaque4;
    c.OpaqueText1 = platform::Cp950ToUtf8(source.OpaqueText1);
    c.Opaque22 = source.Opaque22;
    c.Latitude = source.Latitude;
    c.Longitude = source.Longitude;
    c.HeightDefined = source.HeightDefined;
    c.Height = source.Height;
    c.Description = platform::Cp950ToUtf8(source.Description);
    c.WarningDefined = source.WarningDefined;
    c.Warning = source.Warning;
    c.Display = source.Display;
    c.Color = source.Color;
    c.Icon = source.Icon;
    c.IconHigh = source.IconHigh;
    CopyPlaceTexts(source, c, [](const std::string& text) { return platform::Cp950ToUtf8(text); });
    c.Opaque1 = source.Opaque1;
    c.DepthDefined = source.DepthDefined;
    c.Depth = source.Depth;
    // Opaque7 reads in the later form as an empty address, five bytes and an empty
    // instruction when its first and last bytes are 0, as in every file seen.
    std::copy(source.Opaque7.begin() + 1, source.Opaque7.begin() + 1 + c.Opaque5.size(), c.Opaque5.begin());
    for (const std::string& url : source.URLs) {
        if (!url.empty()) c.URLs.push_back(platform::Cp950ToUtf8(url));
    }
    c.Category = source.Category;
    c.TempatureDefined = source.TempatureDefined;
    c.Tempature = source.Tempature;
    c.TimeDefined = source.TimeDefined;
    c.Time = source.Time;
    c.Build();
    return chunk;
}

std::unique_ptr<CGDBChunkTrack> TrackAsUtf8(const CGDBChunkTrack& source) {
    auto chunk = std::make_unique<CGDBChunkTrack>();
    chunk->Name = platform::Cp950ToUtf8(source.Name);
    chunk->ShowOnGPS = source.ShowOnGPS;
    chunk->Color = source.Color;
    chunk->points = source.points;
    if (source.URL && !source.URL->empty()) {
        chunk->HasURL = 1;
        chunk->URL = platform::Cp950ToUtf8(*source.URL);
    }
    chunk->Build();
    return chunk;
}

}  // namespace

// ---- header ------------------------------------------------------------------------

bool CGDBHeader::Read(ByteReader& in) {
    ByteReader reader = in;
    char magic[sizeof kGDBMagic];
    if (!reader.ReadBytes(magic, sizeof magic) || std::memcmp(magic, kGDBMagic, sizeof magic) != 0) return false;
    RawChunk raw44, raw41;
    if (!ReadRawChunk(reader, raw44) || !header44.Parse(raw44)) return false;
    if (!ReadRawChunk(reader, raw41) || !header41.Parse(raw41)) return false;
    // The creator text must end within a window of its own, so that a file without
    // one is refused rather than read as a long text running into the chunks.
    std::string_view creator;
    if (!reader.ReadCStringWithin(kGDBCreatorMaxBytes, creator)) return false;
    Creator.assign(creator);
    in = reader;
    return true;
}

void CGDBHeader::Write(ByteSink& out) const {
    out.raw(kGDBMagic, sizeof kGDBMagic);
    WriteChunk(out, kChunkIdHeader44, CMPSChunkHeader44::Encode(kGDBWriteVersion));
    WriteChunk(out, kChunkIdHeader41, header41.Encode(kGDBWriteVersion41));
    out.raw(kGDBCreatorOurs, sizeof kGDBCreatorOurs);
}

// ---- the format object -------------------------------------------------------------

CGDBFile::CGDBFile() : CGPSFile(kFormatIdGDB) {}
CGDBFile::~CGDBFile() = default;

std::unique_ptr<CGPSFile> CGDBFile::CreateNew() const { return std::unique_ptr<CGPSFile>(new (std::nothrow) CGDBFile); }
std::string CGDBFile::GetExtension() const { return "gdb"; }
std::string CGDBFile::GetDescription() const { return "Garmin MapSource GDB 檔"; }

std::unique_ptr<CGPSFile> CGDBFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    auto file = std::make_unique<CGDBFile>();
    ByteReader in(bytes);
    if (!file->header_.Read(in)) return nullptr;
    report.recognised = true;
    uint16_t version = file->header_.Version();
    if (!file->wayPoints_.ReadWayPointChunks(in, version, report) ||
        !file->routes_.ReadRouteChunks(in, version, report) || !file->tracks_.ReadTrackChunks(in, version, report) ||
        !file->maps_.ReadMapChunks(in, version, report)) {
        return nullptr;
    }
    NoteUnreadRest(in, bytes.size(), report);
    return file;
}

int32_t CGDBFile::GetWayPointCount() const { return wayPoints_.Count(); }
int32_t CGDBFile::GetTrackCount() const { return tracks_.Count(); }
int32_t CGDBFile::GetRouteCount() const { return routes_.Count(); }
int32_t CGDBFile::GetMapCount() const { return maps_.Count(); }

int32_t CGDBFile::GetTrackPointCount() const {
    uint32_t total = 0;
    for (const auto& track : tracks_.chunks) total += track->PointCount();
    return static_cast<int32_t>(total);
}

void CGDBChunkWayPoint::GetInfo(GPSWayPointInfo& info) const {
    if (isUtf8) {
        Utf8ToAnsi(info.name, sizeof info.name, Name.c_str());
        Utf8ToAnsi(info.description, sizeof info.description, Description.c_str());
    } else {
        CopyCp950Field(info.name, sizeof info.name, Name);
        CopyCp950Field(info.description, sizeof info.description, Description);
    }
    info.longitude = Longitude;
    info.latitude = Latitude;
    info.height = Height;
}

int CGDBFile::GetWayPoints(GPSWayPointInfo* records) const {
    if (!records) return 0;
    for (size_t i = 0; i < wayPoints_.chunks.size(); ++i) wayPoints_.chunks[i]->GetInfo(records[i]);
    return 1;
}

int CGDBFile::GetTracks(GPSTrackInfo* records) const {
    if (!records) return 0;
    for (size_t i = 0; i < tracks_.chunks.size(); ++i) {
        const CGDBChunkTrack& track = *tracks_.chunks[i];
        GPSTrackInfo& info = records[i];
        if (track.isUtf8) {
            Utf8ToAnsi(info.name, sizeof info.name, track.Name.c_str());
        } else {
            CopyCp950Field(info.name, sizeof info.name, track.Name);
        }
        info.pointCount = static_cast<int32_t>(track.PointCount());
        info.reserved = 0;
    }
    return 1;
}

bool CGDBFile::Serialize(ByteSink& out) const {
    header_.Write(out);
    for (const auto& wayPoint : wayPoints_.chunks) {
        WriteChunk(out, wayPoint->isUtf8 ? *wayPoint : *WayPointAsUtf8(*wayPoint));
    }
    for (const auto& track : tracks_.chunks) {
        WriteChunk(out, track->isUtf8 ? *track : *TrackAsUtf8(*track));
    }
    out.raw(kMapSetChunk, sizeof kMapSetChunk);
    return !out.Failed();
}

int CGDBFile::CanImportFrom(const CGPSFile& source) const { return CanImportByTable(*this, source); }
int CGDBFile::ImportFrom(const CGPSFile& source) { return ImportByTable(*this, source); }
int CGDBFile::ImportWayPoints(const CGPSFile& source, int32_t index, const char* label) {
    return ImportWayPointByTable(*this, source, index, label);
}

void CGDBFile::AppendWayPoint(std::unique_ptr<CGDBChunkWayPoint> chunk) {
    if (chunk) wayPoints_.chunks.push_back(std::move(chunk));
}

bool CGDBFile::AppendWayPointOfNewName(std::unique_ptr<CGDBChunkWayPoint> chunk) {
    if (!chunk || HoldsWayPointName(chunk->Name)) return false;
    wayPoints_.chunks.push_back(std::move(chunk));
    return true;
}

void CGDBFile::AppendTrack(std::unique_ptr<CGDBChunkTrack> chunk) {
    if (chunk) tracks_.chunks.push_back(std::move(chunk));
}

void CGDBFile::ReserveWayPoints(size_t count) { wayPoints_.chunks.reserve(wayPoints_.chunks.size() + count); }
void CGDBFile::ReserveTracks(size_t count) { tracks_.chunks.reserve(tracks_.chunks.size() + count); }

bool CGDBFile::HoldsWayPointName(const std::string& name) {
    for (; namesIndexed_ < wayPoints_.chunks.size(); ++namesIndexed_) {
        wayPointNames_.insert(wayPoints_.chunks[namesIndexed_]->Name);
    }
    return wayPointNames_.count(name) != 0;
}

std::string GDBTextToUtf8(const std::string& cp950) { return CutUtf8(platform::Cp950ToUtf8(cp950), kUtf8TextMax); }

std::string GDBNameFromCp950(const char* label, const std::string& name) {
    return GDBTextToUtf8(LabelledName(label, CutCp950(name, kNameBeforeUtf8)));
}

std::string GDBDescriptionFromCp950(const std::string& description) {
    return GDBTextToUtf8(CutCp950(description, kDescriptionBeforeUtf8));
}
