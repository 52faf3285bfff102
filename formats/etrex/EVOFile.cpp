#include "formats/etrex/EVOFile.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "core/ByteReader.h"
#include "core/ByteSink.h"
#include "core/TextFields.h"
#include "formats/convert/ConversionTable.h"
#include "formats/etrex/EtrexFields.h"

namespace {

// Smallest number of bytes each record can take in the file (all texts empty, no
// points), used to refuse counts the file cannot hold before allocating for them.
constexpr size_t kWayPointFixedSize = 52;
constexpr size_t kRoutePointFixedSize = 52;
constexpr size_t kTextCount = 6;
constexpr size_t kMinWayPointSize = kWayPointFixedSize + kTextCount;
constexpr size_t kMinRoutePointSize = kRoutePointFixedSize + kTextCount;
constexpr size_t kMinTrackSize = 2 + 1 + 4;
constexpr size_t kMinRouteSize = 21 + 1 + 4;
constexpr size_t kLinkSize = 20;

// The fixed part of a record is taken whole (ReadSub) or not at all, so the field
// reads from its own reader cannot fail; the texts after it are read one by one.

bool CountFits(uint64_t count, uint64_t minimumSize, const ByteReader& in) {
    return count * minimumSize <= in.Remaining();
}

// The six newline texts that end waypoints and route points.
bool ReadTexts(ByteReader& in, char* name, size_t nameLength, char* description, char* text1, char* text2,
               char* text3, char* text4) {
    return etrex::ReadNewlineText(in, name, nameLength) &&
           etrex::ReadNewlineText(in, description, kEVONameLength) &&
           etrex::ReadNewlineText(in, text1, kEVOShortTextLength) &&
           etrex::ReadNewlineText(in, text2, kEVOShortTextLength) &&
           etrex::ReadNewlineText(in, text3, kEVOShortTextLength) &&
           etrex::ReadNewlineText(in, text4, kEVOShortTextLength);
}

template <typename Record>
void WriteTexts(ByteSink& out, const Record& r) {
    etrex::WriteNewlineText(out, r.Name, sizeof r.Name);
    etrex::WriteNewlineText(out, r.Description, sizeof r.Description);
    etrex::WriteNewlineText(out, r.Text1, sizeof r.Text1);
    etrex::WriteNewlineText(out, r.Text2, sizeof r.Text2);
    etrex::WriteNewlineText(out, r.Text3, sizeof r.Text3);
    etrex::WriteNewlineText(out, r.Text4, sizeof r.Text4);
}

bool ReadWayPointRecord(ByteReader& in, EVOWayPointRecord& w, ParseReport& report) {
    uint64_t at = in.Offset();
    ByteReader fixed;
    if (!in.ReadSub(kWayPointFixedSize, fixed)) return report.Refuse(ProblemKind::Truncated, RecordKind::WayPoint, at);
    fixed.ReadBytes(w.Head4, sizeof w.Head4);
    fixed.ReadU16(w.Icon);
    fixed.ReadBytes(w.Block18, sizeof w.Block18);
    fixed.ReadI32(w.Latitude);
    fixed.ReadI32(w.Longitude);
    fixed.ReadF32(w.Height);
    fixed.ReadF32(w.Depth);
    fixed.ReadF32(w.ExtraFloat);
    fixed.ReadBytes(w.Block8, sizeof w.Block8);
    if (!ReadTexts(in, w.Name, kEVONameLength, w.Description, w.Text1, w.Text2, w.Text3, w.Text4)) {
        return report.Refuse(ProblemKind::TextWithoutEnd, RecordKind::WayPoint, at);
    }
    return true;
}

void WriteWayPointRecord(ByteSink& out, const EVOWayPointRecord& w) {
    out.raw(w.Head4, sizeof w.Head4).u16(w.Icon).raw(w.Block18, sizeof w.Block18);
    out.i32(w.Latitude).i32(w.Longitude).f32(w.Height).f32(w.Depth).f32(w.ExtraFloat);
    out.raw(w.Block8, sizeof w.Block8);
    WriteTexts(out, w);
}

bool ReadTrackPoint(ByteReader& in, EVOTrackPoint& p, ParseReport& report) {
    uint64_t at = in.Offset();
    ByteReader fixed;
    if (!in.ReadSub(kEVOTrackPointSize, fixed)) return report.Refuse(ProblemKind::Truncated, RecordKind::TrackPoint, at);
    fixed.ReadI32(p.Latitude);
    fixed.ReadI32(p.Longitude);
    fixed.ReadU32(p.Time);
    fixed.ReadF32(p.Height);
    fixed.ReadF32(p.Depth);
    fixed.ReadU32(p.NewSegment);
    return true;
}

void WriteTrackPoint(ByteSink& out, const EVOTrackPoint& p) {
    out.i32(p.Latitude).i32(p.Longitude).u32(p.Time).f32(p.Height).f32(p.Depth).u32(p.NewSegment);
}

bool ReadTrackRecord(ByteReader& in, EVOTrackRecord& track, ParseReport& report) {
    uint64_t at = in.Offset();
    if (!in.ReadBytes(track.Head2, sizeof track.Head2)) return report.Refuse(ProblemKind::Truncated, RecordKind::Track, at);
    if (!etrex::ReadNewlineText(in, track.Name, kEVONameLength)) {
        return report.Refuse(ProblemKind::TextWithoutEnd, RecordKind::Track, at);
    }
    uint64_t countAt = in.Offset();
    uint32_t count = 0;
    if (!in.ReadU32(count)) return report.Refuse(ProblemKind::Truncated, RecordKind::Track, at);
    if (!CountFits(count, kEVOTrackPointSize, in)) {
        return report.Refuse(ProblemKind::CountPastEnd, RecordKind::TrackPoint, countAt, count);
    }
    track.Points.resize(count);
    for (EVOTrackPoint& point : track.Points) {
        if (!ReadTrackPoint(in, point, report)) return false;
    }
    return true;
}

void WriteTrackRecord(ByteSink& out, const EVOTrackRecord& track) {
    out.raw(track.Head2, sizeof track.Head2);
    etrex::WriteNewlineText(out, track.Name, sizeof track.Name);
    out.u32(static_cast<uint32_t>(track.Points.size()));
    for (const EVOTrackPoint& point : track.Points) WriteTrackPoint(out, point);
}

// A point and, unless it is the last of its route, the link that follows it.
bool ReadRoutePoint(ByteReader& in, EVORoutePoint& p, bool linked, ParseReport& report) {
    uint64_t at = in.Offset();
    ByteReader fixed;
    if (!in.ReadSub(kRoutePointFixedSize, fixed)) {
        return report.Refuse(ProblemKind::Truncated, RecordKind::RoutePoint, at);
    }
    fixed.ReadBytes(p.Head4, sizeof p.Head4);
    fixed.ReadU16(p.Icon);
    fixed.ReadBytes(p.Block18, sizeof p.Block18);
    fixed.ReadI32(p.Latitude);
    fixed.ReadI32(p.Longitude);
    fixed.ReadF32(p.Height);
    fixed.ReadF32(p.Depth);
    fixed.ReadBytes(p.Block12, sizeof p.Block12);
    if (!ReadTexts(in, p.Name, kEVORouteNameLength, p.Description, p.Text1, p.Text2, p.Text3, p.Text4)) {
        return report.Refuse(ProblemKind::TextWithoutEnd, RecordKind::RoutePoint, at);
    }
    if (linked && !in.ReadBytes(p.Link20, sizeof p.Link20)) {
        return report.Refuse(ProblemKind::Truncated, RecordKind::RoutePoint, at);
    }
    return true;
}

bool ReadRouteRecord(ByteReader& in, EVORouteRecord& route, ParseReport& report) {
    uint64_t at = in.Offset();
    if (!in.ReadBytes(route.Head21, sizeof route.Head21)) {
        return report.Refuse(ProblemKind::Truncated, RecordKind::Route, at);
    }
    if (!etrex::ReadNewlineText(in, route.Name, kEVORouteNameLength)) {
        return report.Refuse(ProblemKind::TextWithoutEnd, RecordKind::Route, at);
    }
    uint64_t countAt = in.Offset();
    uint32_t count = 0;
    if (!in.ReadU32(count)) return report.Refuse(ProblemKind::Truncated, RecordKind::Route, at);
    // Every point but the last also carries its link.
    if (count > 0 && static_cast<uint64_t>(count) * (kMinRoutePointSize + kLinkSize) - kLinkSize > in.Remaining()) {
        return report.Refuse(ProblemKind::CountPastEnd, RecordKind::RoutePoint, countAt, count);
    }
    route.Points.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!ReadRoutePoint(in, route.Points[i], i + 1 < count, report)) return false;
    }
    return true;
}

}  // namespace

bool CEVOHeader::Read(ByteReader& in) {
    ByteReader fixed;
    if (!in.ReadSub(kEVOHeaderSize, fixed)) return false;
    fixed.ReadBytes(Head32, sizeof Head32);
    fixed.ReadU32(Waypoints);
    fixed.ReadU32(Tracks);
    fixed.ReadU32(Routes);
    fixed.ReadBytes(Tail4, sizeof Tail4);
    return true;
}

void CEVOHeader::Write(ByteSink& out, uint32_t routesWritten) const {
    out.raw(Head32, sizeof Head32).u32(Waypoints).u32(Tracks).u32(routesWritten).raw(Tail4, sizeof Tail4);
}

bool CEVOWayPoint::Read(ByteReader& in, uint32_t count, uint64_t countAt, ParseReport& report) {
    records.clear();
    if (!CountFits(count, kMinWayPointSize, in)) {
        return report.Refuse(ProblemKind::CountPastEnd, RecordKind::WayPoint, countAt, count);
    }
    records.resize(count);
    for (EVOWayPointRecord& record : records) {
        if (!ReadWayPointRecord(in, record, report)) return false;
    }
    return true;
}

void CEVOWayPoint::Write(ByteSink& out) const {
    for (const EVOWayPointRecord& w : records) WriteWayPointRecord(out, w);
}

bool CEVOTrack::Read(ByteReader& in, uint32_t count, uint64_t countAt, ParseReport& report) {
    records.clear();
    if (!CountFits(count, kMinTrackSize, in)) {
        return report.Refuse(ProblemKind::CountPastEnd, RecordKind::Track, countAt, count);
    }
    records.resize(count);
    for (EVOTrackRecord& track : records) {
        if (!ReadTrackRecord(in, track, report)) return false;
    }
    return true;
}

void CEVOTrack::Write(ByteSink& out) const {
    for (const EVOTrackRecord& track : records) WriteTrackRecord(out, track);
}

bool CEVORoute::Read(ByteReader& in, uint32_t count, uint64_t countAt, ParseReport& report) {
    records.clear();
    if (!CountFits(count, kMinRouteSize, in)) {
        return report.Refuse(ProblemKind::CountPastEnd, RecordKind::Route, countAt, count);
    }
    records.resize(count);
    for (EVORouteRecord& route : records) {
        if (!ReadRouteRecord(in, route, report)) return false;
    }
    return true;
}

CEVOFile::~CEVOFile() = default;

std::unique_ptr<CGPSFile> CEVOFile::CreateNew() const {
    return std::unique_ptr<CGPSFile>(new (std::nothrow) CEVOFile());
}

std::string CEVOFile::GetExtension() const { return "evo"; }
std::string CEVOFile::GetDescription() const { return "Garmin eTrex VistaT EVO 檔"; }

std::unique_ptr<CGPSFile> CEVOFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    ByteReader in(bytes);
    auto file = std::make_unique<CEVOFile>();
    if (!file->header.Read(in)) return nullptr;
    const CEVOHeader& counts = file->header;
    if (counts.Waypoints > kEVOMaxWaypoints || counts.Tracks > kEVOMaxTracks) return nullptr;
    report.recognised = true;
    if (!file->wayPoints.Read(in, counts.Waypoints, kEVOWaypointCountAt, report) ||
        !file->tracks.Read(in, counts.Tracks, kEVOTrackCountAt, report) ||
        !file->routes.Read(in, counts.Routes, kEVORouteCountAt, report)) {
        return nullptr;
    }
    if (!in.AtEnd()) report.LeaveOut(ProblemKind::TrailingBytes, RecordKind::File, in.Offset(), bytes.size());
    return file;
}

bool CEVOFile::Serialize(ByteSink& out) const {
    // Routes are never written, so the header must not promise any: a file that
    // counted routes it does not hold would fail its own reading.
    header.Write(out, 0);
    wayPoints.Write(out);
    tracks.Write(out);
    return !out.Failed();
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
    std::copy(std::begin(head4), std::end(head4), w.Head4);
    std::fill(w.Block18 + 6, std::end(w.Block18), 0xFF);
    w.ExtraFloat = kUnknownHeight;
    const uint8_t block8[8] = {0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0x00};
    std::copy(std::begin(block8), std::end(block8), w.Block8);
    return w;
}
