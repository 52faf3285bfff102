#include "formats/etrex/WTRFile.h"

#include <cstring>
#include <new>

#include "core/TextFields.h"
#include "formats/convert/ConversionTable.h"

namespace {

int ReadPrefix(const uint8_t*& c, uint32_t& r, uint8_t (&prefix)[etrex::kPrefixSize],
               const uint8_t (&id)[etrex::kPrefixIdSize]) {
    if (!etrex::IsAtPrefix(c, r, id) || r < etrex::kPrefixSize) return 0;
    return ReadBytes(c, r, prefix, etrex::kPrefixSize);
}

int ReadWayPointRecord(const uint8_t*& c, uint32_t& r, WTRWayPointRecord& w) {
    return etrex::ReadFixedText(c, r, w.Name, sizeof w.Name) && ReadI32(c, r, w.Latitude) &&
           ReadI32(c, r, w.Longitude) && ReadF32(c, r, w.Height) && ReadBytes(c, r, w.Block8, sizeof w.Block8) &&
           ReadU16(c, r, w.Icon) && ReadBytes(c, r, w.Block22, sizeof w.Block22);
}

void WriteWayPointRecord(ByteWriter& out, const WTRWayPointRecord& w) {
    out.raw(w.Name, sizeof w.Name).i32(w.Latitude).i32(w.Longitude).f32(w.Height);
    out.raw(w.Block8, sizeof w.Block8).u16(w.Icon).raw(w.Block22, sizeof w.Block22);
}

int ReadTrackHead(const uint8_t*& c, uint32_t& r, WTRTrackRecord& track) {
    return ReadU8(c, r, track.ShowOnGPS) && ReadU8(c, r, track.Flag2) &&
           etrex::ReadFixedText(c, r, track.Name, sizeof track.Name);
}

int ReadTrackPoint(const uint8_t*& c, uint32_t& r, WTRTrackPoint& p) {
    return ReadI32(c, r, p.Latitude) && ReadI32(c, r, p.Longitude) && ReadU32(c, r, p.Time) &&
           ReadF32(c, r, p.Height) && ReadF32(c, r, p.Depth) && ReadU8(c, r, p.NewSegment);
}

void WriteTrackPoint(ByteWriter& out, const WTRTrackPoint& p) {
    out.i32(p.Latitude).i32(p.Longitude).u32(p.Time).f32(p.Height).f32(p.Depth).u8(p.NewSegment);
}

int ReadRoutePoint(const uint8_t*& c, uint32_t& r, WTRRoutePoint& p) {
    return ReadBytes(c, r, p.Head4, sizeof p.Head4) && ReadU16(c, r, p.Icon) &&
           ReadBytes(c, r, p.Block18, sizeof p.Block18) && ReadI32(c, r, p.Latitude) &&
           ReadI32(c, r, p.Longitude) && ReadF32(c, r, p.Height) && ReadBytes(c, r, p.Block12, sizeof p.Block12) &&
           etrex::ReadFixedText(c, r, p.Name, sizeof p.Name);
}

int ReadWayPointPart(const uint8_t*& c, uint32_t& r, CWTRWayPoint& part) {
    if (!ReadPrefix(c, r, part.Prefix, etrex::kWayPointPartId)) return 0;
    while (!etrex::IsAtPrefix(c, r, etrex::kTrackPartId)) {
        WTRWayPointRecord record{};
        if (!ReadWayPointRecord(c, r, record)) return 0;
        part.records.push_back(record);
    }
    return 1;
}

int ReadTrackPart(const uint8_t*& c, uint32_t& r, CWTRTrack& part) {
    if (!ReadPrefix(c, r, part.Prefix, etrex::kTrackPartId)) return 0;
    while (!etrex::IsAtPrefix(c, r, etrex::kRoutePartId)) {
        if (!ReadPrefix(c, r, part.TrackPrefix, etrex::kRecordHeaderId)) return 0;
        part.records.emplace_back();
        WTRTrackRecord& track = part.records.back();
        if (!ReadTrackHead(c, r, track)) return 0;
        while (!etrex::IsAtPrefix(c, r, etrex::kRoutePartId) && !etrex::IsAtPrefix(c, r, etrex::kRecordHeaderId)) {
            WTRTrackPoint point{};
            if (!ReadTrackPoint(c, r, point)) return 0;
            track.Points.push_back(point);
        }
    }
    return 1;
}

int ReadRoutePart(const uint8_t*& c, uint32_t& r, CWTRRoute& part) {
    if (!ReadPrefix(c, r, part.Prefix, etrex::kRoutePartId)) return 0;
    // Fewer bytes than a prefix after the last route are padding and are ignored.
    while (r >= etrex::kPrefixSize) {
        if (!ReadPrefix(c, r, part.RoutePrefix, etrex::kRecordHeaderId)) return 0;
        part.records.emplace_back();
        WTRRouteRecord& route = part.records.back();
        if (!etrex::ReadFixedText(c, r, route.Name, sizeof route.Name)) return 0;
        while (r > 0 && !etrex::IsAtPrefix(c, r, etrex::kRecordHeaderId)) {
            WTRRoutePoint point{};
            if (!ReadRoutePoint(c, r, point)) return 0;
            route.Points.push_back(point);
        }
    }
    return 1;
}

}  // namespace

CWTRFile::~CWTRFile() = default;

std::unique_ptr<CGPSFile> CWTRFile::CreateNew() const {
    return std::unique_ptr<CGPSFile>(new (std::nothrow) CWTRFile());
}

std::string CWTRFile::GetExtension() const { return "wtr"; }
std::string CWTRFile::GetDescription() const { return "Garmin eTrex LegendT WTR 檔"; }

int ReadWTRImage(const uint8_t* data, uint32_t size, CWTRFile& file, int& recognised) {
    const uint8_t* cursor = data;
    uint32_t remaining = size;
    // Only a readable waypoint part makes the bytes a WTR file: the part prefix
    // alone is five bytes that other files could begin with by chance.
    if (!ReadWayPointPart(cursor, remaining, file.wayPoints)) return 0;
    recognised = 1;
    return ReadTrackPart(cursor, remaining, file.tracks) && ReadRoutePart(cursor, remaining, file.routes);
}

std::unique_ptr<CGPSFile> CWTRFile::Load(const std::string& path, int& recognised) const {
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data)) return nullptr;
    try {
        auto file = std::make_unique<CWTRFile>();
        if (!ReadWTRImage(data.data(), static_cast<uint32_t>(data.size()), *file, recognised)) return nullptr;
        return file;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int32_t CWTRFile::GetWayPointCount() const { return wayPoints.Count(); }

int CWTRFile::GetWayPoints(GPSWayPointInfo* out) const {
    if (!out) return 0;
    for (const WTRWayPointRecord& w : wayPoints.records) {
        CopyCp950Field(out->name, sizeof out->name, FieldText(w.Name, sizeof w.Name));
        out->longitude = w.Longitude;
        out->latitude = w.Latitude;
        out->height = static_cast<double>(w.Height);
        ++out;
    }
    return 1;
}

int32_t CWTRFile::GetTrackCount() const { return tracks.Count(); }

int32_t CWTRFile::GetTrackPointCount() const {
    uint64_t total = 0;
    for (const WTRTrackRecord& track : tracks.records) total += track.Points.size();
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int CWTRFile::GetTracks(GPSTrackInfo* out) const {
    if (!out) return 0;
    for (const WTRTrackRecord& track : tracks.records) {
        CopyCp950Field(out->name, sizeof out->name, FieldText(track.Name, sizeof track.Name));
        out->pointCount = static_cast<int32_t>(track.Points.size());
        out->reserved = 0;
        ++out;
    }
    return 1;
}

int32_t CWTRFile::GetRouteCount() const { return routes.Count(); }

int CWTRFile::CanImportFrom(const CGPSFile& source) const { return CanImportByTable(*this, source); }
int CWTRFile::ImportFrom(const CGPSFile& source) { return ImportByTable(*this, source); }

int CWTRFile::Save(const std::string& path) const {
    etrex::DeviceFileWriter writer(path);
    if (!writer.Open()) return 0;
    try {
        ByteWriter& out = writer.Out();
        out.raw(wayPoints.Prefix, sizeof wayPoints.Prefix);
        for (const WTRWayPointRecord& w : wayPoints.records) {
            WriteWayPointRecord(out, w);
            if (!writer.FlushIfLarge()) return writer.Fail();
        }
        out.raw(tracks.Prefix, sizeof tracks.Prefix);
        for (const WTRTrackRecord& track : tracks.records) {
            out.raw(tracks.TrackPrefix, sizeof tracks.TrackPrefix);
            out.u8(track.ShowOnGPS).u8(track.Flag2).raw(track.Name, sizeof track.Name);
            for (const WTRTrackPoint& point : track.Points) {
                WriteTrackPoint(out, point);
                if (!writer.FlushIfLarge()) return writer.Fail();
            }
        }
        // Routes are never written, only the empty route part that ends the file.
        uint8_t routePart[etrex::kPrefixSize];
        etrex::MakePrefix(routePart, etrex::kRoutePartId);
        out.raw(routePart, sizeof routePart);
    } catch (const std::bad_alloc&) {
        return writer.Fail();
    }
    return writer.Finish();
}
