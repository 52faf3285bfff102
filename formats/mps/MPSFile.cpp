#include "formats/mps/MPSFile.h"

#include <cstring>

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

int CMPSHeader::ReadHeader(const uint8_t*& cursor, uint32_t& remaining) {
    const uint8_t* c = cursor;
    uint32_t r = remaining;
    char magic[sizeof kMPSMagic];
    if (!ReadBytes(c, r, magic, sizeof magic)) return 0;
    if (std::memcmp(magic, kMPSMagic, sizeof magic) != 0) return 0;
    CMPSChunk raw44;
    if (!raw44.ReadChunk(c, r) || !header44.Parse(raw44)) return 0;
    CMPSChunk raw41;
    if (!raw41.ReadChunk(c, r) || !header41.Parse(raw41)) return 0;
    cursor = c;
    remaining = r;
    return 1;
}

void CMPSHeader::WriteHeader(CMapSourceWriter& writer) {
    header44.Build(kMPSWriteVersion);
    header41.Build(kMPSWriteVersion41);
    writer.Write(kMPSMagic, sizeof kMPSMagic);
    writer.WriteChunk(header44);
    writer.WriteChunk(header41);
}

// ---- the format object -------------------------------------------------------------

CMPSFile::CMPSFile() : CGPSFile(kFormatIdMPS) {}
CMPSFile::~CMPSFile() = default;

std::unique_ptr<CGPSFile> CMPSFile::CreateNew() const { return std::make_unique<CMPSFile>(); }
std::string CMPSFile::GetExtension() const { return "mps"; }
std::string CMPSFile::GetDescription() const { return "Garmin MapSource MPS 檔"; }

std::unique_ptr<CMPSFile> CMPSFile::FromBytes(const uint8_t* data, uint32_t size, int& recognised) {
    auto file = std::make_unique<CMPSFile>();
    const uint8_t* cursor = data;
    uint32_t remaining = size;
    if (!file->header_.ReadHeader(cursor, remaining)) return nullptr;
    recognised = 1;
    uint16_t version = file->header_.header44.Version;
    if (!file->wayPoints_.ReadWayPointChunks(cursor, remaining)) return nullptr;
    if (!file->routes_.ReadRouteChunks(cursor, remaining, version)) return nullptr;
    if (!file->tracks_.ReadTrackChunks(cursor, remaining)) return nullptr;
    if (!file->maps_.ReadMapChunks(cursor, remaining, version)) return nullptr;
    return file;
}

std::unique_ptr<CGPSFile> CMPSFile::Load(const std::string& path, int& recognised) const {
    std::vector<uint8_t> image;
    if (!ReadWholeFile(path, image)) return nullptr;
    return FromBytes(image.data(), static_cast<uint32_t>(image.size()), recognised);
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

int CMPSFile::Save(const std::string& path) const {
    CMapSourceWriter writer;
    if (!writer.Open(path)) return 0;
    header_.WriteHeader(writer);
    // Routes and maps are not written: no import ever fills them.
    WriteChunks(writer, wayPoints_.chunks);
    WriteChunks(writer, tracks_.chunks);
    writer.Write(kMapSetChunk, sizeof kMapSetChunk);
    return writer.Finish();
}
