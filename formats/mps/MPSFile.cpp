#include "formats/mps/MPSFile.h"

#include <cstring>
#include <new>

#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "formats/convert/ConversionTable.h"

namespace {

constexpr char kMPSMagic[6] = {'M', 's', 'R', 'c', 'd', '\0'};
constexpr uint16_t kMPSWriteVersion = 105;
// 0 asks the 'A' encoder for its default version, 504.
constexpr uint16_t kMPSWriteVersion41 = 0;

}  // namespace

// ---- header ------------------------------------------------------------------------

bool CMPSHeader::Read(ByteReader& in) {
    ByteReader reader = in;
    char magic[sizeof kMPSMagic];
    if (!reader.ReadBytes(magic, sizeof magic) || std::memcmp(magic, kMPSMagic, sizeof magic) != 0) return false;
    RawChunk raw44, raw41;
    if (!ReadRawChunk(reader, raw44) || !header44.Parse(raw44)) return false;
    if (!ReadRawChunk(reader, raw41) || !header41.Parse(raw41)) return false;
    in = reader;
    return true;
}

void CMPSHeader::Write(ByteSink& out) const {
    out.raw(kMPSMagic, sizeof kMPSMagic);
    WriteChunk(out, kChunkIdHeader44, CMPSChunkHeader44::Encode(kMPSWriteVersion));
    WriteChunk(out, kChunkIdHeader41, header41.Encode(kMPSWriteVersion41));
}

// ---- the format object -------------------------------------------------------------

CMPSFile::CMPSFile() : CGPSFile(kFormatIdMPS) {}
CMPSFile::~CMPSFile() = default;

std::unique_ptr<CGPSFile> CMPSFile::CreateNew() const { return std::unique_ptr<CGPSFile>(new (std::nothrow) CMPSFile); }
std::string CMPSFile::GetExtension() const { return "mps"; }
std::string CMPSFile::GetDescription() const { return "Garmin MapSource MPS 檔"; }

std::unique_ptr<CGPSFile> CMPSFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    auto file = std::make_unique<CMPSFile>();
    ByteReader in(bytes);
    if (!file->header_.Read(in)) return nullptr;
    report.recognised = true;
    uint16_t version = file->header_.header44.Version;
    if (!file->wayPoints_.ReadWayPointChunks(in, report) || !file->routes_.ReadRouteChunks(in, version, report) ||
        !file->tracks_.ReadTrackChunks(in, report) || !file->maps_.ReadMapChunks(in, version, report)) {
        return nullptr;
    }
    NoteUnreadRest(in, bytes.size(), report);
    return file;
}

int32_t CMPSFile::GetWayPointCount() const { return wayPoints_.Count(); }
int32_t CMPSFile::GetTrackCount() const { return tracks_.Count(); }
int32_t CMPSFile::GetRouteCount() const { return routes_.Count(); }
int32_t CMPSFile::GetMapCount() const { return maps_.Count(); }

int32_t CMPSFile::GetTrackPointCount() const {
    uint32_t total = 0;
    for (const auto& track : tracks_.chunks) total += track->PointCount();
    return static_cast<int32_t>(total);
}

int CMPSFile::GetWayPoints(GPSWayPointInfo* records) const {
    if (!records) return 0;
    for (size_t i = 0; i < wayPoints_.chunks.size(); ++i) {
        const CMPSChunkWayPoint& wayPoint = *wayPoints_.chunks[i];
        GPSWayPointInfo& info = records[i];
        CopyCp950Field(info.name, sizeof info.name, wayPoint.Name);
        info.longitude = wayPoint.Longitude;
        info.latitude = wayPoint.Latitude;
        info.height = wayPoint.Height;
        CopyCp950Field(info.description, sizeof info.description, wayPoint.Description);
    }
    return 1;
}

int CMPSFile::GetTracks(GPSTrackInfo* records) const {
    if (!records) return 0;
    for (size_t i = 0; i < tracks_.chunks.size(); ++i) {
        const CMPSChunkTrack& track = *tracks_.chunks[i];
        GPSTrackInfo& info = records[i];
        CopyCp950Field(info.name, sizeof info.name, track.Name);
        info.pointCount = static_cast<int32_t>(track.PointCount());
        info.reserved = 0;
    }
    return 1;
}

int CMPSFile::CanImportFrom(const CGPSFile& source) const { return CanImportByTable(*this, source); }
int CMPSFile::ImportFrom(const CGPSFile& source) { return ImportByTable(*this, source); }
int CMPSFile::ImportWayPoints(const CGPSFile& source, int32_t index, const char* label) {
    return ImportWayPointByTable(*this, source, index, label);
}

void CMPSFile::AppendWayPoint(std::unique_ptr<CMPSChunkWayPoint> chunk) {
    if (chunk) wayPoints_.chunks.push_back(std::move(chunk));
}

void CMPSFile::AppendTrack(std::unique_ptr<CMPSChunkTrack> chunk) {
    if (chunk) tracks_.chunks.push_back(std::move(chunk));
}

void CMPSFile::ReserveWayPoints(size_t count) { wayPoints_.chunks.reserve(wayPoints_.chunks.size() + count); }
void CMPSFile::ReserveTracks(size_t count) { tracks_.chunks.reserve(tracks_.chunks.size() + count); }

bool CMPSFile::Serialize(ByteSink& out) const {
    header_.Write(out);
    WriteChunks(out, wayPoints_.chunks);
    WriteChunks(out, tracks_.chunks);
    out.raw(kMapSetChunk, sizeof kMapSetChunk);
    return !out.Failed();
}
