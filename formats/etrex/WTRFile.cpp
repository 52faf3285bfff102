#include "formats/etrex/WTRFile.h"

#include <new>

#include "core/ByteReader.h"
#include "core/ByteSink.h"
#include "core/TextFields.h"
#include "formats/convert/ConversionTable.h"

namespace {

// Records are fixed in size: each is taken whole (ReadSub) or not at all, so the
// field reads from its own reader cannot fail.

// A part or record marker whose identifying bytes must stand here; record is what
// the marker opens, for the reason.
bool ReadMarker(ByteReader& in, uint8_t (&prefix)[etrex::kPrefixSize], const uint8_t (&id)[etrex::kPrefixIdSize],
                RecordKind record, ParseReport& report) {
    uint64_t at = in.Offset();
    if (in.Remaining() < etrex::kPrefixSize) return report.Refuse(ProblemKind::Truncated, record, at);
    if (!etrex::IsAtPrefix(in, id)) return report.Refuse(ProblemKind::BadValue, record, at);
    return in.ReadBytes(prefix, etrex::kPrefixSize);
}

void ReadWayPointRecord(ByteReader& record, WTRWayPointRecord& w) {
    etrex::ReadFixedText(record, w.Name, sizeof w.Name);
    record.ReadI32(w.Latitude);
    record.ReadI32(w.Longitude);
    record.ReadF32(w.Height);
    record.ReadBytes(w.Block8, sizeof w.Block8);
    record.ReadU16(w.Icon);
    record.ReadBytes(w.Block22, sizeof w.Block22);
}

void WriteWayPointRecord(ByteSink& out, const WTRWayPointRecord& w) {
    out.raw(w.Name, sizeof w.Name).i32(w.Latitude).i32(w.Longitude).f32(w.Height);
    out.raw(w.Block8, sizeof w.Block8).u16(w.Icon).raw(w.Block22, sizeof w.Block22);
}

void ReadTrackHead(ByteReader& head, WTRTrackRecord& track) {
    head.ReadU8(track.ShowOnGPS);
    head.ReadU8(track.Flag2);
    etrex::ReadFixedText(head, track.Name, sizeof track.Name);
}

void WriteTrackHead(ByteSink& out, const WTRTrackRecord& track) {
    out.u8(track.ShowOnGPS).u8(track.Flag2).raw(track.Name, sizeof track.Name);
}

void ReadTrackPoint(ByteReader& record, WTRTrackPoint& p) {
    record.ReadI32(p.Latitude);
    record.ReadI32(p.Longitude);
    record.ReadU32(p.Time);
    record.ReadF32(p.Height);
    record.ReadF32(p.Depth);
    record.ReadU8(p.NewSegment);
}

void WriteTrackPoint(ByteSink& out, const WTRTrackPoint& p) {
    out.i32(p.Latitude).i32(p.Longitude).u32(p.Time).f32(p.Height).f32(p.Depth).u8(p.NewSegment);
}

void ReadRoutePoint(ByteReader& record, WTRRoutePoint& p) {
    record.ReadBytes(p.Head4, sizeof p.Head4);
    record.ReadU16(p.Icon);
    record.ReadBytes(p.Block18, sizeof p.Block18);
    record.ReadI32(p.Latitude);
    record.ReadI32(p.Longitude);
    record.ReadF32(p.Height);
    record.ReadBytes(p.Block12, sizeof p.Block12);
    etrex::ReadFixedText(record, p.Name, sizeof p.Name);
}

}  // namespace

bool CWTRWayPoint::Read(ByteReader& in) {
    records.clear();
    if (!etrex::IsAtPrefix(in, etrex::kWayPointPartId) || !in.ReadBytes(Prefix, sizeof Prefix)) return false;
    while (!etrex::IsAtPrefix(in, etrex::kTrackPartId)) {
        ByteReader record;
        if (!in.ReadSub(kWTRWayPointSize, record)) return false;
        ReadWayPointRecord(record, records.emplace_back());
    }
    return true;
}

void CWTRWayPoint::Write(ByteSink& out) const {
    out.raw(Prefix, sizeof Prefix);
    for (const WTRWayPointRecord& w : records) WriteWayPointRecord(out, w);
}

bool CWTRTrack::Read(ByteReader& in, ParseReport& report) {
    records.clear();
    if (!ReadMarker(in, Prefix, etrex::kTrackPartId, RecordKind::Track, report)) return false;
    // A file that ends where a track, a point or the route part may begin lacks
    // its route part.
    while (!etrex::IsAtPrefix(in, etrex::kRoutePartId)) {
        uint64_t at = in.Offset();
        if (in.AtEnd()) return report.Refuse(ProblemKind::Truncated, RecordKind::Route, at);
        if (!ReadMarker(in, TrackPrefix, etrex::kRecordHeaderId, RecordKind::Track, report)) return false;
        WTRTrackRecord& track = records.emplace_back();
        ByteReader head;
        if (!in.ReadSub(kWTRTrackHeadSize, head)) return report.Refuse(ProblemKind::Truncated, RecordKind::Track, at);
        ReadTrackHead(head, track);
        while (!etrex::IsAtPrefix(in, etrex::kRoutePartId) && !etrex::IsAtPrefix(in, etrex::kRecordHeaderId)) {
            uint64_t pointAt = in.Offset();
            if (in.AtEnd()) return report.Refuse(ProblemKind::Truncated, RecordKind::Route, pointAt);
            ByteReader point;
            if (!in.ReadSub(kWTRTrackPointSize, point)) {
                return report.Refuse(ProblemKind::Truncated, RecordKind::TrackPoint, pointAt);
            }
            ReadTrackPoint(point, track.Points.emplace_back());
        }
    }
    return true;
}

void CWTRTrack::Write(ByteSink& out) const {
    out.raw(Prefix, sizeof Prefix);
    for (const WTRTrackRecord& track : records) {
        out.raw(TrackPrefix, sizeof TrackPrefix);
        WriteTrackHead(out, track);
        for (const WTRTrackPoint& point : track.Points) WriteTrackPoint(out, point);
    }
}

bool CWTRRoute::Read(ByteReader& in, ParseReport& report) {
    records.clear();
    if (!ReadMarker(in, Prefix, etrex::kRoutePartId, RecordKind::Route, report)) return false;
    // Fewer bytes than a prefix after the last route are padding and are ignored.
    while (in.Remaining() >= etrex::kPrefixSize) {
        uint64_t at = in.Offset();
        if (!ReadMarker(in, RoutePrefix, etrex::kRecordHeaderId, RecordKind::Route, report)) return false;
        WTRRouteRecord& route = records.emplace_back();
        if (!etrex::ReadFixedText(in, route.Name, sizeof route.Name)) {
            return report.Refuse(ProblemKind::Truncated, RecordKind::Route, at);
        }
        while (!in.AtEnd() && !etrex::IsAtPrefix(in, etrex::kRecordHeaderId)) {
            uint64_t pointAt = in.Offset();
            ByteReader point;
            if (!in.ReadSub(kWTRRoutePointSize, point)) {
                return report.Refuse(ProblemKind::Truncated, RecordKind::RoutePoint, pointAt);
            }
            ReadRoutePoint(point, route.Points.emplace_back());
        }
    }
    return true;
}

void CWTRRoute::WriteEmpty(ByteSink& out) const {
    uint8_t prefix[etrex::kPrefixSize];
    etrex::MakePrefix(prefix, etrex::kRoutePartId);
    out.raw(prefix, sizeof prefix);
}

CWTRFile::~CWTRFile() = default;

std::unique_ptr<CGPSFile> CWTRFile::CreateNew() const {
    return std::unique_ptr<CGPSFile>(new (std::nothrow) CWTRFile());
}

std::string CWTRFile::GetExtension() const { return "wtr"; }
std::string CWTRFile::GetDescription() const { return "Garmin eTrex LegendT WTR 檔"; }

std::unique_ptr<CGPSFile> CWTRFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    ByteReader in(bytes);
    auto file = std::make_unique<CWTRFile>();
    // The part prefix alone is five bytes that other files could begin with by chance.
    if (!file->wayPoints.Read(in)) return nullptr;
    report.recognised = true;
    if (!file->tracks.Read(in, report) || !file->routes.Read(in, report)) return nullptr;
    return file;
}

bool CWTRFile::Serialize(ByteSink& out) const {
    wayPoints.Write(out);
    tracks.Write(out);
    routes.WriteEmpty(out);
    return !out.Failed();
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
