#include "formats/etrex/WTRFile.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "core/ByteReader.h"
#include "core/ByteSink.h"
#include "core/TextFields.h"

namespace {

// Records are fixed in size: each is taken whole (ReadSub) or not at all, so the
// field reads from its own reader cannot fail.

// What reading a part or record marker found.
enum class MarkerRead { Read, Cut, Wrong };

// A part or record marker whose identifying bytes must stand here; record is what
// the marker opens, for the reason. A file that ends inside it is read in part.
[[nodiscard]] MarkerRead ReadMarker(ByteReader& in, uint8_t (&prefix)[etrex::kPrefixSize], const uint8_t (&id)[etrex::kPrefixIdSize],
                      RecordKind record, ParseReport& report) {
    uint64_t at = in.Offset();
    if (in.Remaining() < etrex::kPrefixSize) {
        report.LeaveOut(ProblemKind::Truncated, record, at, at + in.Remaining());
        return MarkerRead::Cut;
    }
    if (!etrex::IsAtPrefix(in, id)) {
        report.Refuse(ProblemKind::BadValue, record, at);
        return MarkerRead::Wrong;
    }
    in.ReadBytes(prefix, etrex::kPrefixSize);
    return MarkerRead::Read;
}

// The bytes left, however few, are the start of the marker.
[[nodiscard]] bool StartsLikeMarker(const ByteReader& in, const uint8_t (&id)[etrex::kPrefixIdSize]) {
    size_t compared = std::min(in.Remaining(), etrex::kPrefixIdSize);
    return compared > 0 && in.StartsWith(std::span<const uint8_t>(id, compared));
}

WTRPartRead PartReadOf(MarkerRead marker) {
    return marker == MarkerRead::Cut ? WTRPartRead::ReadInPart : WTRPartRead::Refused;
}

// The file ends inside the record that starts at: it is left out with what follows.
[[nodiscard]] WTRPartRead LeaveOutCut(ParseReport& report, RecordKind record, uint64_t at, const ByteReader& in) {
    report.LeaveOut(ProblemKind::Truncated, record, at, in.Offset() + in.Remaining());
    return WTRPartRead::ReadInPart;
}

// A held marker as it was read, or the one this program writes when none is held
// (an object made new and saved without being filled).
void WriteMarker(ByteSink& out, const uint8_t (&held)[etrex::kPrefixSize], const uint8_t (&id)[etrex::kPrefixIdSize]) {
    if (std::equal(std::begin(id), std::end(id), std::begin(held))) {
        out.raw(held, sizeof held);
        return;
    }
    uint8_t prefix[etrex::kPrefixSize];
    etrex::MakePrefix(prefix, id);
    out.raw(prefix, sizeof prefix);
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

void WriteRoutePoint(ByteSink& out, const WTRRoutePoint& p) {
    out.raw(p.Head4, sizeof p.Head4).u16(p.Icon).raw(p.Block18, sizeof p.Block18);
    out.i32(p.Latitude).i32(p.Longitude).f32(p.Height).raw(p.Block12, sizeof p.Block12);
    out.raw(p.Name, sizeof p.Name);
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
    WriteMarker(out, Prefix, etrex::kWayPointPartId);
    for (const WTRWayPointRecord& w : records) WriteWayPointRecord(out, w);
}

WTRPartRead CWTRTrack::Read(ByteReader& in, ParseReport& report) {
    records.clear();
    if (MarkerRead marker = ReadMarker(in, Prefix, etrex::kTrackPartId, RecordKind::Track, report);
        marker != MarkerRead::Read) {
        return PartReadOf(marker);
    }
    while (!etrex::IsAtPrefix(in, etrex::kRoutePartId)) {
        uint64_t at = in.Offset();
        // A file that ends where a track or the route part may begin lacks its route part.
        if (in.AtEnd()) return LeaveOutCut(report, RecordKind::Route, at, in);
        if (MarkerRead marker = ReadMarker(in, TrackPrefix, etrex::kRecordHeaderId, RecordKind::Track, report);
            marker != MarkerRead::Read) {
            return PartReadOf(marker);
        }
        WTRTrackRecord track;
        ByteReader head;
        if (!in.ReadSub(kWTRTrackHeadSize, head)) return LeaveOutCut(report, RecordKind::Track, at, in);
        ReadTrackHead(head, track);
        while (!etrex::IsAtPrefix(in, etrex::kRoutePartId) && !etrex::IsAtPrefix(in, etrex::kRecordHeaderId)) {
            uint64_t pointAt = in.Offset();
            ByteReader point;
            if (in.AtEnd() || !in.ReadSub(kWTRTrackPointSize, point)) {
                records.push_back(std::move(track));
                return LeaveOutCut(report, in.AtEnd() ? RecordKind::Route : RecordKind::TrackPoint, pointAt, in);
            }
            ReadTrackPoint(point, track.Points.emplace_back());
        }
        records.push_back(std::move(track));
    }
    return WTRPartRead::Whole;
}

void CWTRTrack::Write(ByteSink& out) const {
    WriteMarker(out, Prefix, etrex::kTrackPartId);
    for (const WTRTrackRecord& track : records) {
        WriteMarker(out, TrackPrefix, etrex::kRecordHeaderId);
        WriteTrackHead(out, track);
        out.Reserve(track.Points.size() * kWTRTrackPointSize);
        for (const WTRTrackPoint& point : track.Points) WriteTrackPoint(out, point);
    }
}

WTRPartRead CWTRRoute::Read(ByteReader& in, ParseReport& report) {
    records.clear();
    if (MarkerRead marker = ReadMarker(in, Prefix, etrex::kRoutePartId, RecordKind::Route, report);
        marker != MarkerRead::Read) {
        return PartReadOf(marker);
    }
    // Fewer bytes than a prefix after the last route are padding and are ignored,
    // unless they begin as a route's marker does: then the file ends inside it.
    while (in.Remaining() >= etrex::kPrefixSize || StartsLikeMarker(in, etrex::kRecordHeaderId)) {
        uint64_t at = in.Offset();
        if (MarkerRead marker = ReadMarker(in, RoutePrefix, etrex::kRecordHeaderId, RecordKind::Route, report);
            marker != MarkerRead::Read) {
            return PartReadOf(marker);
        }
        WTRRouteRecord route;
        if (!etrex::ReadFixedText(in, route.Name, sizeof route.Name)) return LeaveOutCut(report, RecordKind::Route, at, in);
        while (!in.AtEnd() && !etrex::IsAtPrefix(in, etrex::kRecordHeaderId)) {
            uint64_t pointAt = in.Offset();
            ByteReader point;
            if (!in.ReadSub(kWTRRoutePointSize, point)) {
                records.push_back(std::move(route));
                return LeaveOutCut(report, RecordKind::RoutePoint, pointAt, in);
            }
            ReadRoutePoint(point, route.Points.emplace_back());
        }
        records.push_back(std::move(route));
    }
    return WTRPartRead::Whole;
}

void CWTRRoute::Write(ByteSink& out) const {
    WriteMarker(out, Prefix, etrex::kRoutePartId);
    for (const WTRRouteRecord& route : records) {
        WriteMarker(out, RoutePrefix, etrex::kRecordHeaderId);
        out.raw(route.Name, sizeof route.Name);
        for (const WTRRoutePoint& point : route.Points) WriteRoutePoint(out, point);
    }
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
    WTRPartRead read = file->tracks.Read(in, report);
    if (read == WTRPartRead::Whole) read = file->routes.Read(in, report);
    if (read == WTRPartRead::Refused) return nullptr;
    return file;
}

bool CWTRFile::Serialize(ByteSink& out) const {
    wayPoints.Write(out);
    tracks.Write(out);
    routes.Write(out);
    return !out.Failed();
}

int32_t CWTRFile::GetWayPointCount() const { return wayPoints.Count(); }

int32_t CWTRFile::GetTrackCount() const { return tracks.Count(); }

int32_t CWTRFile::GetTrackPointCount() const {
    uint64_t total = 0;
    for (const WTRTrackRecord& track : tracks.records) total += track.Points.size();
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int32_t CWTRFile::GetRouteCount() const { return routes.Count(); }


std::string CWTRFile::CodePageTextBytes() const {
    std::string texts;
    // The fixed fields hold at most their width less one byte, then a zero.
    auto add = [&texts](const char* field, size_t width) {
        std::string_view text(field, width);
        text = text.substr(0, text.find('\0'));
        if (text.empty()) return;
        texts += text;
        texts += '\n';
    };
    for (const WTRWayPointRecord& record : wayPoints.records) add(record.Name, sizeof record.Name);
    for (const WTRTrackRecord& record : tracks.records) add(record.Name, sizeof record.Name);
    for (const WTRRouteRecord& record : routes.records) {
        add(record.Name, sizeof record.Name);
        for (const WTRRoutePoint& point : record.Points) add(point.Name, sizeof point.Name);
    }
    return texts;
}
