/*
 * Reads and writes EVO files, a header with three counts followed by the waypoints, tracks and
 * routes in that order. Parse judges the bytes, reads the header and hands each count, with its
 * place in the file, to the record part it belongs to; one ByteReader runs through them all, so
 * each part starts where the one before it stopped. A read that returns false has already put what
 * is missing into the shared ParseReport, and callers only pass the false on. Serialize takes the
 * same path outwards, but counts the records held. The two functions for imported points supply
 * the fixed bytes of new records.
 */
#include "formats/etrex/EVOFile.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <new>

#include "core/ByteReader.h"
#include "core/ByteSink.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOSignature.h"
#include "formats/etrex/EtrexFields.h"

namespace {

// Smallest number of bytes each record can take in the file (all texts empty, no
// points), so that a count the file cannot hold sizes no allocation.
constexpr size_t kWayPointFixedSize = 52;
// 4 + 2 + 18 + 4 * 4 + 12 bytes: the fields from Head4 to Block12.
constexpr size_t kRoutePointFixedSize = 52;
constexpr size_t kTextCount = 6;
// An empty text still takes the one byte of its newline, so the least is 52 + 6 = 58 bytes.
constexpr size_t kMinWayPointSize = kWayPointFixedSize + kTextCount;
constexpr size_t kMinRoutePointSize = kRoutePointFixedSize + kTextCount;
// Head2, the newline of an empty name and the point count: 7 bytes.
constexpr size_t kMinTrackSize = 2 + 1 + 4;
// Head21, the newline of an empty name and the point count: 26 bytes.
constexpr size_t kMinRouteSize = 21 + 1 + 4;
constexpr size_t kLinkSize = 20;

// The fixed part of a record is taken whole (ReadSub) or not at all, so the field
// reads from its own reader cannot fail; the texts after it are read one by one.

// Room for as many records as the count asks and the bytes left can hold.
template <typename Record>
void ReserveFor(std::vector<Record>& records, uint32_t count, size_t minimumSize, const ByteReader& in) {
    // With 580 bytes left, a count of 4000000000 waypoints reserves room for 580 / 58 = 10. This
    // only sizes the vector; the reading loops still run by the count and stop at the end of the
    // file.
    records.reserve(std::min<uint64_t>(count, in.Remaining() / minimumSize));
}

// Holds for the reader of the whole file, whose end is the end of the file; the callers pass that
// one and not the reader of a record's fixed part.
uint64_t FileSize(const ByteReader& in) { return in.Offset() + in.Remaining(); }

// The file ends where the next of count records (counted at countAt) would begin: the
// rest of them are missing, and no byte is left unread.
[[nodiscard]] bool LeaveOutUncounted(ParseReport& report, RecordKind record, uint64_t countAt, uint32_t count) {
    // The report carries the full count, not the shortfall: a header that asks for 10 waypoints in
    // a file that ends after 4 is reported with 10, at offset 32.
    report.leftOut = ReadProblem{ProblemKind::CountPastEnd, record, countAt, count};
    report.ignoredBytes = 0;
    return false;
}

// The file ends inside the record that starts at: it is left out with the bytes from there.
[[nodiscard]] bool LeaveOutCut(ParseReport& report, ProblemKind kind, RecordKind record, uint64_t at, const ByteReader& in) {
    // The result is false in every case, so that a reader can report and give up in one return
    // statement.
    report.LeaveOut(kind, record, at, FileSize(in));
    return false;
}

// The six newline texts that end waypoints and route points.
[[nodiscard]] bool ReadTexts(ByteReader& in, char* name, size_t nameLength, char* description, char* text1, char* text2,
               char* text3, char* text4) {
    // The order is that of the file, and the first text that fails stops the rest. Lengths here
    // leave out the closing zero, so each buffer needs one byte more than its length. Only the
    // name's length differs between the callers: 31 for waypoints, 15 for route points.
    return etrex::ReadNewlineText(in, name, nameLength) &&
           etrex::ReadNewlineText(in, description, kEVONameLength) &&
           etrex::ReadNewlineText(in, text1, kEVOShortTextLength) &&
           etrex::ReadNewlineText(in, text2, kEVOShortTextLength) &&
           etrex::ReadNewlineText(in, text3, kEVOShortTextLength) &&
           etrex::ReadNewlineText(in, text4, kEVOShortTextLength);
}

// A template because waypoints and route points share the field names but not the size of Name.
// The sizes passed are those of the whole arrays, closing zero included, unlike the lengths
// ReadTexts passes.
template <typename Record>
void WriteTexts(ByteSink& out, const Record& r) {
    etrex::WriteNewlineText(out, r.Name, sizeof r.Name);
    etrex::WriteNewlineText(out, r.Description, sizeof r.Description);
    etrex::WriteNewlineText(out, r.Text1, sizeof r.Text1);
    etrex::WriteNewlineText(out, r.Text2, sizeof r.Text2);
    etrex::WriteNewlineText(out, r.Text3, sizeof r.Text3);
    etrex::WriteNewlineText(out, r.Text4, sizeof r.Text4);
}

[[nodiscard]] bool ReadWayPointRecord(ByteReader& in, EVOWayPointRecord& w, ParseReport& report) {
    // Taken before anything is read, so that a record whose texts are cut is reported from its
    // first byte and not from where the reading stopped.
    uint64_t at = in.Offset();
    ByteReader fixed;
    if (!in.ReadSub(kWayPointFixedSize, fixed)) {
        return LeaveOutCut(report, ProblemKind::Truncated, RecordKind::WayPoint, at, in);
    }
    // These reads go unchecked, so their sizes must add up to kWayPointFixedSize: 4 + 2 + 18 + 5 *
    // 4 + 8 = 52. A field added here needs the constant and WriteWayPointRecord changed with it.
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
        return LeaveOutCut(report, ProblemKind::TextWithoutEnd, RecordKind::WayPoint, at, in);
    }
    return true;
}

// Must keep the field order of ReadWayPointRecord, as nothing in the file marks where a field
// begins.
void WriteWayPointRecord(ByteSink& out, const EVOWayPointRecord& w) {
    out.raw(w.Head4, sizeof w.Head4).u16(w.Icon).raw(w.Block18, sizeof w.Block18);
    out.i32(w.Latitude).i32(w.Longitude).f32(w.Height).f32(w.Depth).f32(w.ExtraFloat);
    out.raw(w.Block8, sizeof w.Block8);
    WriteTexts(out, w);
}

[[nodiscard]] bool ReadTrackPoint(ByteReader& in, EVOTrackPoint& p, ParseReport& report) {
    uint64_t at = in.Offset();
    ByteReader fixed;
    // Six fields of four bytes make the 24 of kEVOTrackPointSize.
    if (!in.ReadSub(kEVOTrackPointSize, fixed)) {
        return LeaveOutCut(report, ProblemKind::Truncated, RecordKind::TrackPoint, at, in);
    }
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

// The head of a track; false, with the track left out, when the file ends inside it.
[[nodiscard]] bool ReadTrackHead(ByteReader& in, EVOTrackRecord& track, uint32_t& count, uint64_t& countAt, ParseReport& report) {
    uint64_t at = in.Offset();
    if (!in.ReadBytes(track.Head2, sizeof track.Head2)) {
        return LeaveOutCut(report, ProblemKind::Truncated, RecordKind::Track, at, in);
    }
    if (!etrex::ReadNewlineText(in, track.Name, kEVONameLength)) {
        return LeaveOutCut(report, ProblemKind::TextWithoutEnd, RecordKind::Track, at, in);
    }
    // Kept for ReadTrackPoints, which reports a shortage of points at the place of the count that
    // promised them.
    countAt = in.Offset();
    if (!in.ReadU32(count)) return LeaveOutCut(report, ProblemKind::Truncated, RecordKind::Track, at, in);
    return true;
}

// A track's points; the points before the end of a file that ends among them stay.
[[nodiscard]] bool ReadTrackPoints(ByteReader& in, EVOTrackRecord& track, uint32_t count, uint64_t countAt, ParseReport& report) {
    ReserveFor(track.Points, count, kEVOTrackPointSize, in);
    for (uint32_t i = 0; i < count; ++i) {
        // Tells a file that ends between points from one that ends inside a point. With a count of
        // 5 and 48 bytes left, two points are read and the count is reported; with 60 left, the
        // same two stay and the third is reported as truncated from its first byte.
        if (in.AtEnd()) return LeaveOutUncounted(report, RecordKind::TrackPoint, countAt, count);
        EVOTrackPoint point{};
        if (!ReadTrackPoint(in, point, report)) return false;
        track.Points.push_back(point);
    }
    return true;
}

void WriteTrackRecord(ByteSink& out, const EVOTrackRecord& track) {
    out.raw(track.Head2, sizeof track.Head2);
    etrex::WriteNewlineText(out, track.Name, sizeof track.Name);
    // The count comes from the points held, so a track that was read in part is written with a
    // count that matches its points.
    out.u32(static_cast<uint32_t>(track.Points.size()));
    out.Reserve(track.Points.size() * kEVOTrackPointSize);
    for (const EVOTrackPoint& point : track.Points) WriteTrackPoint(out, point);
}

// A point and, unless it is the last of its route, the link that follows it.
[[nodiscard]] bool ReadRoutePoint(ByteReader& in, EVORoutePoint& p, bool linked, ParseReport& report) {
    uint64_t at = in.Offset();
    ByteReader fixed;
    if (!in.ReadSub(kRoutePointFixedSize, fixed)) {
        return LeaveOutCut(report, ProblemKind::Truncated, RecordKind::RoutePoint, at, in);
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
        return LeaveOutCut(report, ProblemKind::TextWithoutEnd, RecordKind::RoutePoint, at, in);
    }
    // The link belongs to the point before it: if the file ends inside the link, the whole point
    // is left out, even though its fields and texts were read.
    if (linked && !in.ReadBytes(p.Link20, sizeof p.Link20)) {
        return LeaveOutCut(report, ProblemKind::Truncated, RecordKind::RoutePoint, at, in);
    }
    return true;
}

void WriteRoutePoint(ByteSink& out, const EVORoutePoint& p, bool linked) {
    out.raw(p.Head4, sizeof p.Head4).u16(p.Icon).raw(p.Block18, sizeof p.Block18);
    out.i32(p.Latitude).i32(p.Longitude).f32(p.Height).f32(p.Depth).raw(p.Block12, sizeof p.Block12);
    WriteTexts(out, p);
    // Must follow the same rule as the reader. A link written after the last point would be taken
    // for the start of the next route.
    if (linked) out.raw(p.Link20, sizeof p.Link20);
}

[[nodiscard]] bool ReadRouteHead(ByteReader& in, EVORouteRecord& route, uint32_t& count, uint64_t& countAt, ParseReport& report) {
    uint64_t at = in.Offset();
    if (!in.ReadBytes(route.Head21, sizeof route.Head21)) {
        return LeaveOutCut(report, ProblemKind::Truncated, RecordKind::Route, at, in);
    }
    if (!etrex::ReadNewlineText(in, route.Name, kEVORouteNameLength)) {
        return LeaveOutCut(report, ProblemKind::TextWithoutEnd, RecordKind::Route, at, in);
    }
    countAt = in.Offset();
    if (!in.ReadU32(count)) return LeaveOutCut(report, ProblemKind::Truncated, RecordKind::Route, at, in);
    return true;
}

[[nodiscard]] bool ReadRoutePoints(ByteReader& in, EVORouteRecord& route, uint32_t count, uint64_t countAt, ParseReport& report) {
    // The last point has no link, so the estimate can be low: one point of 58 bytes at the end of
    // the file gives 58 / 78 = 0. push_back then makes the room.
    ReserveFor(route.Points, count, kMinRoutePointSize + kLinkSize, in);
    for (uint32_t i = 0; i < count; ++i) {
        if (in.AtEnd()) return LeaveOutUncounted(report, RecordKind::RoutePoint, countAt, count);
        EVORoutePoint point{};
        // A count of 3 means links after the first and second points only. The link of the third
        // stays zero from the initialisation above.
        if (!ReadRoutePoint(in, point, i + 1 < count, report)) return false;
        route.Points.push_back(point);
    }
    return true;
}

void WriteRouteRecord(ByteSink& out, const EVORouteRecord& route) {
    out.raw(route.Head21, sizeof route.Head21);
    etrex::WriteNewlineText(out, route.Name, sizeof route.Name);
    out.u32(static_cast<uint32_t>(route.Points.size()));
    // Whether a link is written depends on the point's place among those held, not on the count
    // once read. Of a route cut from 5 points to 2, the second is now the last and its link is not
    // written.
    for (size_t i = 0; i < route.Points.size(); ++i) WriteRoutePoint(out, route.Points[i], i + 1 < route.Points.size());
}

}  // namespace

// Takes the 48 bytes whole or leaves the members as they were. After the 32 bytes of Head32 the
// counts lie at offsets 32, 36 and 40, which the constants for reporting them must match.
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

// The counts are parameters because the members Waypoints, Tracks and Routes keep what was read,
// which may be more than the records held.
void CEVOHeader::Write(ByteSink& out, uint32_t waypoints, uint32_t tracks, uint32_t routes) const {
    out.raw(Head32, sizeof Head32).u32(waypoints).u32(tracks).u32(routes).raw(Tail4, sizeof Tail4);
}

bool CEVOWayPoint::Read(ByteReader& in, uint32_t count, uint64_t countAt, ParseReport& report) {
    records.clear();
    ReserveFor(records, count, kMinWayPointSize, in);
    for (uint32_t i = 0; i < count; ++i) {
        if (in.AtEnd()) return LeaveOutUncounted(report, RecordKind::WayPoint, countAt, count);
        EVOWayPointRecord record{};
        if (!ReadWayPointRecord(in, record, report)) return false;
        // Reached only by a whole record; one that was cut is dropped with the local variable.
        records.push_back(record);
    }
    return true;
}

void CEVOWayPoint::Write(ByteSink& out) const {
    for (const EVOWayPointRecord& w : records) WriteWayPointRecord(out, w);
}

bool CEVOTrack::Read(ByteReader& in, uint32_t count, uint64_t countAt, ParseReport& report) {
    records.clear();
    ReserveFor(records, count, kMinTrackSize, in);
    for (uint32_t i = 0; i < count; ++i) {
        if (in.AtEnd()) return LeaveOutUncounted(report, RecordKind::Track, countAt, count);
        EVOTrackRecord track;
        uint32_t points = 0;
        uint64_t pointsAt = 0;
        if (!ReadTrackHead(in, track, points, pointsAt, report)) return false;
        bool whole = ReadTrackPoints(in, track, points, pointsAt, report);
        // Added before whole is tested, so that a track cut among its points keeps those read. A
        // track whose head is cut never gets here.
        records.push_back(std::move(track));
        if (!whole) return false;
    }
    return true;
}

void CEVOTrack::Write(ByteSink& out) const {
    for (const EVOTrackRecord& track : records) WriteTrackRecord(out, track);
}

bool CEVORoute::Read(ByteReader& in, uint32_t count, uint64_t countAt, ParseReport& report) {
    records.clear();
    ReserveFor(records, count, kMinRouteSize, in);
    for (uint32_t i = 0; i < count; ++i) {
        if (in.AtEnd()) return LeaveOutUncounted(report, RecordKind::Route, countAt, count);
        EVORouteRecord route;
        uint32_t points = 0;
        uint64_t pointsAt = 0;
        if (!ReadRouteHead(in, route, points, pointsAt, report)) return false;
        bool whole = ReadRoutePoints(in, route, points, pointsAt, report);
        // As with tracks, a route cut among its points is kept with the points before the cut.
        records.push_back(std::move(route));
        if (!whole) return false;
    }
    return true;
}

void CEVORoute::Write(ByteSink& out) const {
    for (const EVORouteRecord& route : records) WriteRouteRecord(out, route);
}

CEVOFile::~CEVOFile() = default;

// Gives null when there is no memory for the object, instead of throwing.
std::unique_ptr<CGPSFile> CEVOFile::CreateNew() const {
    return std::unique_ptr<CGPSFile>(new (std::nothrow) CEVOFile());
}

std::string CEVOFile::GetExtension() const { return "evo"; }
std::string CEVOFile::GetDescription() const { return "Garmin eTrex VistaT EVO 檔"; }

std::unique_ptr<CGPSFile> CEVOFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    ByteReader in(bytes);
    auto file = std::make_unique<CEVOFile>();
    if (JudgeEVO(bytes) == EVOLikeness::NotEvo || !file->header.Read(in)) return nullptr;
    const CEVOHeader& counts = file->header;
    // Set once the header is read, so a file cut right after it still counts as recognised and
    // comes back without records.
    report.recognised = true;
    // A file that ends early is read in part: what it holds whole is shown, and the
    // report says what is missing.
    bool whole = file->wayPoints.Read(in, counts.Waypoints, kEVOWaypointCountAt, report) &&
                 file->tracks.Read(in, counts.Tracks, kEVOTrackCountAt, report) &&
                 file->routes.Read(in, counts.Routes, kEVORouteCountAt, report);
    // The chain above stops at the first part that is cut, and the parts after it stay empty. That
    // alone still returns the file; only a refusal in the report discards it.
    if (report.refusal) return nullptr;
    // Left-over bytes are looked for only when all counts were met; otherwise the report already
    // says where the reading ended.
    if (whole && !in.AtEnd()) report.LeaveOut(ProblemKind::TrailingBytes, RecordKind::File, in.Offset(), bytes.size());
    return file;
}

bool CEVOFile::Serialize(ByteSink& out) const {
    // The header counts what is written, never more: a file read in part, or built
    // with other counts, would otherwise promise records it does not hold.
    header.Write(out, static_cast<uint32_t>(wayPoints.records.size()), static_cast<uint32_t>(tracks.records.size()),
                 static_cast<uint32_t>(routes.records.size()));
    // The order Parse reads in; the header holds counts but no offsets, so the parts cannot change
    // places.
    wayPoints.Write(out);
    tracks.Write(out);
    routes.Write(out);
    // The writers return nothing, so a failure of any of them shows only here.
    return !out.Failed();
}

int32_t CEVOFile::GetWayPointCount() const { return wayPoints.Count(); }

int32_t CEVOFile::GetTrackCount() const { return tracks.Count(); }

int32_t CEVOFile::GetTrackPointCount() const {
    uint64_t total = 0;
    for (const EVOTrackRecord& track : tracks.records) total += track.Points.size();
    // The sum is made in 64 bits and held at INT32_MAX, as a plain cast could turn a large total
    // negative.
    return total > INT32_MAX ? INT32_MAX : static_cast<int32_t>(total);
}

int32_t CEVOFile::GetRouteCount() const { return routes.Count(); }

EVOWayPointRecord NewImportedEVOWayPoint() {
    EVOWayPointRecord w{};
    const uint8_t head4[4] = {0x00, 0xFF, 0x00, 0x60};
    std::copy(std::begin(head4), std::end(head4), w.Head4);
    // The first 6 bytes of Block18 stay zero and the last 12 become 0xFF. Icon, position, Height
    // and Depth are left at zero for the caller to fill.
    std::fill(w.Block18 + 6, std::end(w.Block18), 0xFF);
    w.ExtraFloat = kUnknownHeight;
    const uint8_t block8[8] = {0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0x00};
    std::copy(std::begin(block8), std::end(block8), w.Block8);
    return w;
}

EVORoutePoint NewImportedEVORoutePoint() {
    const EVOWayPointRecord w = NewImportedEVOWayPoint();
    EVORoutePoint p{};
    std::copy(std::begin(w.Head4), std::end(w.Head4), p.Head4);
    std::copy(std::begin(w.Block18), std::end(w.Block18), p.Block18);
    // Block12 stands where a waypoint has ExtraFloat and Block8.
    const uint32_t extraFloat = std::bit_cast<uint32_t>(w.ExtraFloat);
    // Stores the float's bits lowest byte first, whatever the byte order of the machine: 1.0,
    // which is 0x3F800000, would become 00 00 80 3F. With the 8 bytes of Block8 behind them, these
    // 4 fill Block12.
    for (size_t i = 0; i < sizeof extraFloat; ++i) p.Block12[i] = static_cast<uint8_t>(extraFloat >> (8 * i));
    std::copy(std::begin(w.Block8), std::end(w.Block8), p.Block12 + sizeof extraFloat);
    return p;
}

std::string CEVOFile::CodePageTextBytes() const {
    std::string texts;
    // Empty fields add nothing. The newline after each text keeps its last byte from running into
    // the first byte of the next: a waypoint named "A" without a description gives "A" and one
    // newline.
    auto add = [&texts](const char* field) {
        if (!*field) return;
        texts += field;
        texts += '\n';
    };
    for (const EVOWayPointRecord& record : wayPoints.records) {
        add(record.Name);
        add(record.Description);
    }
    for (const EVOTrackRecord& record : tracks.records) add(record.Name);
    for (const EVORouteRecord& record : routes.records) {
        add(record.Name);
        for (const EVORoutePoint& point : record.Points) {
            add(point.Name);
            add(point.Description);
        }
    }
    return texts;
}
