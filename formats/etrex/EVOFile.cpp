#include "formats/etrex/EVOFile.h"

#include <cstring>
#include <new>

#include "core/TextFields.h"
#include "formats/convert/ConversionTable.h"
#include "formats/etrex/EtrexFields.h"

namespace {

// Smallest number of bytes each record can take in the file (all texts empty, no
// points), used to refuse counts the file cannot hold before allocating for them.
constexpr uint32_t kWayPointFixedSize = 52;
constexpr uint32_t kTextCount = 6;
constexpr uint32_t kMinWayPointSize = kWayPointFixedSize + kTextCount;
constexpr uint32_t kMinTrackSize = 2 + 1 + 4;
constexpr uint32_t kMinRouteSize = 21 + 1 + 4;
constexpr uint32_t kLinkSize = 20;

bool CountFits(uint32_t count, uint32_t minimumSize, uint32_t remaining) {
    return static_cast<uint64_t>(count) * minimumSize <= remaining;
}

int ReadTexts(const uint8_t*& c, uint32_t& r, char* name, size_t nameLength, char* description, char* text1,
              char* text2, char* text3, char* text4) {
    return etrex::ReadNewlineText(c, r, name, nameLength) &&
           etrex::ReadNewlineText(c, r, description, kEVONameLength) &&
           etrex::ReadNewlineText(c, r, text1, kEVOShortTextLength) &&
           etrex::ReadNewlineText(c, r, text2, kEVOShortTextLength) &&
           etrex::ReadNewlineText(c, r, text3, kEVOShortTextLength) &&
           etrex::ReadNewlineText(c, r, text4, kEVOShortTextLength);
}

int ReadWayPointRecord(const uint8_t*& c, uint32_t& r, EVOWayPointRecord& w) {
    return ReadBytes(c, r, w.Head4, sizeof w.Head4) && ReadU16(c, r, w.Icon) &&
           ReadBytes(c, r, w.Block18, sizeof w.Block18) && ReadI32(c, r, w.Latitude) &&
           ReadI32(c, r, w.Longitude) && ReadF32(c, r, w.Height) && ReadF32(c, r, w.Depth) &&
           ReadF32(c, r, w.ExtraFloat) && ReadBytes(c, r, w.Block8, sizeof w.Block8) &&
           ReadTexts(c, r, w.Name, kEVONameLength, w.Description, w.Text1, w.Text2, w.Text3, w.Text4);
}

void WriteWayPointRecord(ByteWriter& out, const EVOWayPointRecord& w) {
    out.raw(w.Head4, sizeof w.Head4).u16(w.Icon).raw(w.Block18, sizeof w.Block18);
    out.i32(w.Latitude).i32(w.Longitude).f32(w.Height).f32(w.Depth).f32(w.ExtraFloat);
    out.raw(w.Block8, sizeof w.Block8);
    etrex::WriteNewlineText(out, w.Name, sizeof w.Name);
    etrex::WriteNewlineText(out, w.Description, sizeof w.Description);
    etrex::WriteNewlineText(out, w.Text1, sizeof w.Text1);
    etrex::WriteNewlineText(out, w.Text2, sizeof w.Text2);
    etrex::WriteNewlineText(out, w.Text3, sizeof w.Text3);
    etrex::WriteNewlineText(out, w.Text4, sizeof w.Text4);
}

int ReadTrackPoint(const uint8_t*& c, uint32_t& r, EVOTrackPoint& p) {
    return ReadI32(c, r, p.Latitude) && ReadI32(c, r, p.Longitude) && ReadU32(c, r, p.Time) &&
           ReadF32(c, r, p.Height) && ReadF32(c, r, p.Depth) && ReadU32(c, r, p.NewSegment);
}

void WriteTrackPoint(ByteWriter& out, const EVOTrackPoint& p) {
    out.i32(p.Latitude).i32(p.Longitude).u32(p.Time).f32(p.Height).f32(p.Depth).u32(p.NewSegment);
}

int ReadTrackRecord(const uint8_t*& c, uint32_t& r, EVOTrackRecord& track) {
    uint32_t count = 0;
    if (!ReadBytes(c, r, track.Head2, sizeof track.Head2) ||
        !etrex::ReadNewlineText(c, r, track.Name, kEVONameLength) || !ReadU32(c, r, count)) {
        return 0;
    }
    if (!CountFits(count, kEVOTrackPointSize, r)) return 0;
    track.Points.assign(count, EVOTrackPoint{});
    for (EVOTrackPoint& point : track.Points) {
        if (!ReadTrackPoint(c, r, point)) return 0;
    }
    return 1;
}

int ReadRoutePoint(const uint8_t*& c, uint32_t& r, EVORoutePoint& p) {
    return ReadBytes(c, r, p.Head4, sizeof p.Head4) && ReadU16(c, r, p.Icon) &&
           ReadBytes(c, r, p.Block18, sizeof p.Block18) && ReadI32(c, r, p.Latitude) &&
           ReadI32(c, r, p.Longitude) && ReadF32(c, r, p.Height) && ReadF32(c, r, p.Depth) &&
           ReadBytes(c, r, p.Block12, sizeof p.Block12) &&
           ReadTexts(c, r, p.Name, kEVORouteNameLength, p.Description, p.Text1, p.Text2, p.Text3, p.Text4);
}

int ReadRouteRecord(const uint8_t*& c, uint32_t& r, EVORouteRecord& route) {
    uint32_t count = 0;
    if (!ReadBytes(c, r, route.Head21, sizeof route.Head21) ||
        !etrex::ReadNewlineText(c, r, route.Name, kEVORouteNameLength) || !ReadU32(c, r, count)) {
        return 0;
    }
    // Every point but the last also carries its link.
    if (count > 0 && static_cast<uint64_t>(count) * (kMinWayPointSize + kLinkSize) - kLinkSize > r) return 0;
    route.Points.assign(count, EVORoutePoint{});
    for (uint32_t i = 0; i < count; ++i) {
        EVORoutePoint& point = route.Points[i];
        if (!ReadRoutePoint(c, r, point)) return 0;
        if (i + 1 < count && !ReadBytes(c, r, point.Link20, sizeof point.Link20)) return 0;
    }
    return 1;
}

}  // namespace

int CEVOHeader::Read(const uint8_t*& c, uint32_t& r) {
    if (r < kEVOHeaderSize) return 0;
    return ReadBytes(c, r, Head32, sizeof Head32) && ReadU32(c, r, Waypoints) && ReadU32(c, r, Tracks) &&
           ReadU32(c, r, Routes) && ReadBytes(c, r, Tail4, sizeof Tail4);
}

void CEVOHeader::Write(ByteWriter& out, uint32_t routesWritten) const {
    out.raw(Head32, sizeof Head32).u32(Waypoints).u32(Tracks).u32(routesWritten).raw(Tail4, sizeof Tail4);
}

int CEVOWayPoint::Read(const uint8_t*& c, uint32_t& r, uint32_t count) {
    records.clear();
    if (count == 0) return 1;
    if (!CountFits(count, kMinWayPointSize, r)) return 0;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        EVOWayPointRecord record{};
        if (!ReadWayPointRecord(c, r, record)) return 0;
        records.push_back(record);
    }
    return 1;
}

int CEVOTrack::Read(const uint8_t*& c, uint32_t& r, uint32_t count) {
    records.clear();
    if (count == 0) return 1;
    if (!CountFits(count, kMinTrackSize, r)) return 0;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        records.emplace_back();
        if (!ReadTrackRecord(c, r, records.back())) {
            records.pop_back();
            return 0;
        }
    }
    return 1;
}

int CEVORoute::Read(const uint8_t*& c, uint32_t& r, uint32_t count) {
    records.clear();
    if (count == 0) return 1;
    if (!CountFits(count, kMinRouteSize, r)) return 0;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        records.emplace_back();
        if (!ReadRouteRecord(c, r, records.back())) {
            records.pop_back();
            return 0;
        }
    }
    return 1;
}

CEVOFile::~CEVOFile() = default;

std::unique_ptr<CGPSFile> CEVOFile::CreateNew() const {
    return std::unique_ptr<CGPSFile>(new (std::nothrow) CEVOFile());
}

std::string CEVOFile::GetExtension() const { return "evo"; }
std::string CEVOFile::GetDescription() const { return "Garmin eTrex VistaT EVO 檔"; }

int ReadEVOImage(const uint8_t* data, uint32_t size, CEVOFile& file, int& recognised) {
    const uint8_t* cursor = data;
    uint32_t remaining = size;
    if (!file.header.Read(cursor, remaining)) return 0;
    if (file.header.Waypoints > kEVOMaxWaypoints || file.header.Tracks > kEVOMaxTracks) return 0;
    recognised = 1;
    return file.wayPoints.Read(cursor, remaining, file.header.Waypoints) &&
           file.tracks.Read(cursor, remaining, file.header.Tracks) &&
           file.routes.Read(cursor, remaining, file.header.Routes);
}

std::unique_ptr<CGPSFile> CEVOFile::Load(const std::string& path, int& recognised) const {
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data)) return nullptr;
    try {
        auto file = std::make_unique<CEVOFile>();
        if (!ReadEVOImage(data.data(), static_cast<uint32_t>(data.size()), *file, recognised)) return nullptr;
        return file;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int32_t CEVOFile::GetWayPointCount() const { return wayPoints.Count(); }

int CEVOFile::GetWayPoints(GPSWayPointInfo* out) const {
    if (!out) return 0;
    for (const EVOWayPointRecord& w : wayPoints.records) {
        CopyCp950Field(out->name, sizeof out->name, FieldText(w.Name, sizeof w.Name));
        out->longitude = w.Longitude;
        out->latitude = w.Latitude;
        out->height = static_cast<double>(w.Height);
        CopyCp950Field(out->description, sizeof out->description, FieldText(w.Description, sizeof w.Description));
        ++out;
    }
    return 1;
}

int32_t CEVOFile::GetTrackCount() const { return tracks.Count(); }

int32_t CEVOFile::GetTrackPointCount() const {
    uint64_t total = 0;
    for (const EVOTrackRecord& track : tracks.records) total += track.Points.size();
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int CEVOFile::GetTracks(GPSTrackInfo* out) const {
    if (!out) return 0;
    for (const EVOTrackRecord& track : tracks.records) {
        CopyCp950Field(out->name, sizeof out->name, FieldText(track.Name, sizeof track.Name));
        out->pointCount = static_cast<int32_t>(track.Points.size());
        out->reserved = 0;
        ++out;
    }
    return 1;
}

int32_t CEVOFile::GetRouteCount() const { return routes.Count(); }

int CEVOFile::Save(const std::string& path) const {
    etrex::DeviceFileWriter writer(path);
    if (!writer.Open()) return 0;
    try {
        ByteWriter& out = writer.Out();
        // Routes are never written, so the header must not promise any: a file that
        // counted routes it does not hold would fail its own reading.
        header.Write(out, 0);
        for (const EVOWayPointRecord& w : wayPoints.records) {
            WriteWayPointRecord(out, w);
            if (!writer.FlushIfLarge()) return writer.Fail();
        }
        for (const EVOTrackRecord& track : tracks.records) {
            out.raw(track.Head2, sizeof track.Head2);
            etrex::WriteNewlineText(out, track.Name, sizeof track.Name);
            out.u32(static_cast<uint32_t>(track.Points.size()));
            for (const EVOTrackPoint& point : track.Points) {
                WriteTrackPoint(out, point);
                if (!writer.FlushIfLarge()) return writer.Fail();
            }
        }
    } catch (const std::bad_alloc&) {
        return writer.Fail();
    }
    return writer.Finish();
}

int CEVOFile::CanImportFrom(const CGPSFile& source) const { return CanImportByTable(*this, source); }
int CEVOFile::ImportFrom(const CGPSFile& source) { return ImportByTable(*this, source); }
int CEVOFile::ImportWayPoints(const CGPSFile& source, int32_t index, const char* label) {
    return ImportWayPointByTable(*this, source, index, label);
}

void CEVOFile::SetOnlyWayPoint(const EVOWayPointRecord& record) {
    header.Waypoints = 1;
    header.Tracks = 0;
    wayPoints.records.assign(1, record);
}

EVOWayPointRecord NewImportedEVOWayPoint() {
    EVOWayPointRecord w{};
    const uint8_t head4[4] = {0x00, 0xFF, 0x00, 0x60};
    std::memcpy(w.Head4, head4, sizeof head4);
    std::memset(w.Block18 + 6, 0xFF, 12);
    w.ExtraFloat = kUnknownHeight;
    const uint8_t block8[8] = {0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0x00};
    std::memcpy(w.Block8, block8, sizeof block8);
    return w;
}
