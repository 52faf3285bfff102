/*
 * Turns the bytes of a GPS TrackMaker file into part objects and back, one section after another.
 * Parse passes a single reader through the header, grid and datum, images, waypoints, waypoint
 * styles, track log, track styles and routes; the header's counts tell the later parts how many
 * records to take. No section stores its own position, so each starts where the one before it
 * stopped, and the first cut ends the reading. Serialize writes the same order with counts taken
 * from the lists. Each Read and its Write must therefore change together.
 */
#include "formats/gtm/GTMFile.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/ByteReader.h"
#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "core/Units.h"

namespace {

constexpr char kExtension[] = "gtm";
constexpr char kDescription[] = "GPS TrackMaker 檔";
// Offset of NewSegment inside a 25-byte track point.
constexpr size_t kNewSegmentOffset = 20;

// Reads the fields of one record in file order, with the same names the writer beside
// it uses, and remembers what stopped it: a text whose length runs past the end, or
// any other field that does not fit. Once a field has failed the rest are not read.
class FieldReader {
public:
    // The start offset is taken before any field is read, so a problem found in a later field is
    // still reported at the beginning of the record. Make a new reader for each record.
    explicit FieldReader(ByteReader& in) : in_(in), start_(in.Offset()) {}

    // Ok() stands before the read, so after a failure the reader is not touched again and the
    // remaining variables keep the values they had.
    FieldReader& u8(uint8_t& value) { return Field(Ok() && in_.ReadU8(value)); }
    FieldReader& u16(uint16_t& value) { return Field(Ok() && in_.ReadU16(value)); }
    FieldReader& u32(uint32_t& value) { return Field(Ok() && in_.ReadU32(value)); }
    FieldReader& i16(int16_t& value) { return Field(Ok() && in_.ReadInt16(value)); }
    FieldReader& i32(int32_t& value) { return Field(Ok() && in_.ReadI32(value)); }
    FieldReader& f32(float& value) { return Field(Ok() && in_.ReadF32(value)); }
    FieldReader& f64(double& value) { return Field(Ok() && in_.ReadF64(value)); }
    template <size_t N>
    FieldReader& raw(char (&field)[N]) {
        return Field(Ok() && in_.ReadBytes(field, N));
    }
    FieldReader& text(GTMText& value) {
        // A failed text gets its own problem kind here and does not pass through Field, which
        // would call it Truncated.
        if (Ok() && !in_.ReadPString16(value)) problem_ = ProblemKind::TextWithoutEnd;
        return *this;
    }

    bool Ok() const { return problem_ == ProblemKind::None; }
    // True when every field was there; otherwise refuses the record, giving the
    // offset where it starts.
    bool Done(ParseReport& report, RecordKind record) const {
        return Ok() || report.Refuse(problem_, record, start_);
    }
    // True when every field was there; otherwise tells the report that the reading
    // ended at this record, which is cut short.
    bool Whole(ParseReport& report, RecordKind record) const {
        if (Ok()) return true;
        // The range left out runs from the start of the record to the end of the input, not just
        // to the failing field: a record starting at 500 in a file of 520 bytes gives 500 to 520.
        report.LeaveOut(problem_, record, start_, in_.Offset() + in_.Remaining());
        return false;
    }

private:
    FieldReader& Field(bool read) {
        // Only the first problem is kept. The calls chained after a failed text also arrive here
        // with false, and without the Ok() test they would turn TextWithoutEnd into Truncated.
        if (!read && Ok()) problem_ = ProblemKind::Truncated;
        return *this;
    }

    ByteReader& in_;
    uint64_t start_;
    ProblemKind problem_ = ProblemKind::None;
};

// A null text is written as length 0, as an empty one is.
void WriteText(ByteSink& out, const GTMText& text) { WritePString16(out, text ? text->c_str() : nullptr); }

// A section of records: what they are, where the header keeps their count, and the
// fewest bytes one of them takes.
struct Section {
    RecordKind record;
    uint64_t countOffset;
    // ReadRecords divides by this, so it must not be zero. A value above the true minimum would
    // only make the reservation too small, and the vector would then grow as records arrive.
    uint32_t minRecordSize;
};

constexpr Section kImageSection{RecordKind::MapImage, 63, CGTMImage::kMinRecordSize};
constexpr Section kWayPointSection{RecordKind::WayPoint, 35, CGTMWayPoint::kMinRecordSize};
constexpr Section kWayPointStyleSection{RecordKind::WayPointStyle, 27, CGTMWayPointStyle::kMinRecordSize};
constexpr Section kTrackPointSection{RecordKind::TrackPoint, 39, kGTMTrackPointSize};
constexpr Section kTrackStyleSection{RecordKind::TrackStyle, 67, CGTMTrackStyle::kMinRecordSize};
constexpr Section kRoutePointSection{RecordKind::RoutePoint, 43, CGTMRoute::kMinRecordSize};

// The loop every section of records shares: the list is emptied, no more room is
// made than the bytes left can hold records, and each record's fields are read in
// place by readFields(fields, record). A record cut short ends the reading there: the
// records before it stay, and the report says where it was cut.
template <typename Record, typename ReadFields>
bool ReadRecords(ByteReader& in, uint32_t count, const Section& section, ParseReport& report,
                 std::vector<Record>& records, ReadFields readFields) {
    records.clear();
    // The count comes from the file and may be far too large. With 430 bytes left and waypoints of
    // at least 43 bytes, room is made for 10 records even if the header claims four billion.
    records.reserve(std::min<size_t>(count, in.Remaining() / section.minRecordSize));
    for (uint32_t i = 0; i < count; ++i) {
        FieldReader fields(in);
        Record record;
        readFields(fields, record);
        // The record that was cut is dropped with whatever fields it had received. The false
        // result also stops Parse from reading the sections that follow.
        if (!fields.Whole(report, section.record)) return false;
        records.push_back(std::move(record));
    }
    return true;
}

}  // namespace

std::string GTMTrimmedName(const char (&name)[kGTMNameSize]) {
    // Spaces come off the end of all ten bytes first; a zero byte then ends the text.
    std::string text(name, kGTMNameSize);
    size_t end = text.find_last_not_of(' ');
    // "AB", a zero byte and seven spaces first becomes "AB" and the zero, then "AB". A name of ten
    // spaces has no other character, so npos is turned into length 0.
    text.resize(end == std::string::npos ? 0 : end + 1);
    return FieldText(text.data(), text.size());
}

bool GTMHasHeight(float height) {
    // The finite test is needed for NaN, which compares unequal to the marker and would otherwise
    // pass that comparison. The marker is a whole number below 2^24 in size, so a float holds it
    // exactly and the direct comparison works.
    return std::isfinite(height) && height != kGTMUnknownHeight && !IsUnknownHeight(height);
}

// ---- Header ----------------------------------------------------------------------

CGTMHeader::~CGTMHeader() = default;

bool CGTMHeader::Read(ByteReader& in, ParseReport& report) {
    // The ID alone tells a GTM file from any other; a header cut short after a
    // matching ID is a damaged GTM file, and the refusal says so.
    ByteReader id = in;
    // The check runs on a copy of the reader, skipping the two bytes of Version, so that the real
    // reading below still starts at the first byte.
    if (!id.Skip(sizeof Version) ||
        !id.StartsWith({reinterpret_cast<const uint8_t*>(kGTMIdText), kGTMIdSize})) {
        return false;
    }
    FieldReader fields(in);
    fields.u16(Version).raw(ID);
    fields.u8(DrawThickLine).u8(vwt).u8(GridFontSize).u8(wptnum).u8(usernum).u8(IconColor).u8(Datum);
    fields.u32(GridColor).u32(BackgroundColor).u32(WaypointStyles).u32(TextColor);
    fields.u32(Waypoints).u32(TrackPoints).u32(RoutePoints);
    fields.f32(MaxLongitude).f32(MinLongitude).f32(MaxLatitude).f32(MinLatitude);
    fields.u32(MapImages).u32(Tracks).f32(Layers).f32(iconnum);
    fields.u16(RectCoord).u16(TrueGridMode).u16(wptsublin).u16(wpttachado).u16(usernegrit);
    fields.u16(useritalic).u16(usersublin).u16(usertachado).u16(HasMap).u16(reserval);
    fields.text(GridFont).text(WayPointFont).text(UserFont).text(NewDatum);
    // Done refuses the file, whereas the other sections use Whole and keep what came before.
    // Without a complete header there are no reliable counts to read anything else by.
    return fields.Done(report, RecordKind::Header);
}

void CGTMHeader::Write(ByteSink& out) const {
    // The ID goes out as exactly ten bytes with no terminator, as raw(ID) reads it.
    out.u16(Version).raw(ID, kGTMIdSize);
    out.u8(DrawThickLine).u8(vwt).u8(GridFontSize).u8(wptnum).u8(usernum).u8(IconColor).u8(Datum);
    out.u32(GridColor).u32(BackgroundColor).u32(WaypointStyles).u32(TextColor);
    out.u32(Waypoints).u32(TrackPoints).u32(RoutePoints);
    out.f32(MaxLongitude).f32(MinLongitude).f32(MaxLatitude).f32(MinLatitude);
    out.u32(MapImages).u32(Tracks).f32(Layers).f32(iconnum);
    out.u16(RectCoord).u16(TrueGridMode).u16(wptsublin).u16(wpttachado).u16(usernegrit);
    out.u16(useritalic).u16(usersublin).u16(usertachado).u16(HasMap).u16(reserval);
    WriteText(out, GridFont);
    WriteText(out, WayPointFont);
    WriteText(out, UserFont);
    WriteText(out, NewDatum);
}

// ---- Grid and datum ----------------------------------------------------------------

CGTMGridDatum::~CGTMGridDatum() = default;

// This block has no count and is always expected: 2 + 4×8 + 2 + 2×8 + 3×2 = 58 bytes. If it is cut
// short, the fields read before the cut stay set, unlike a cut record in a list, which is dropped
// whole.
bool CGTMGridDatum::Read(ByteReader& in, ParseReport& report) {
    FieldReader fields(in);
    fields.i16(Grid).f64(origin).f64(falseeast).f64(scale1).f64(falsenorthing);
    fields.i16(Datum).f64(axis).f64(flatenig).i16(dx).i16(dy).i16(dz);
    return fields.Whole(report, RecordKind::GridDatum);
}

void CGTMGridDatum::Write(ByteSink& out) const {
    out.i16(Grid).f64(origin).f64(falseeast).f64(scale1).f64(falsenorthing);
    out.i16(Datum).f64(axis).f64(flatenig).i16(dx).i16(dy).i16(dz);
}

// ---- Map images ----------------------------------------------------------------------

CGTMImage::~CGTMImage() = default;

bool CGTMImage::Read(ByteReader& in, uint32_t count, ParseReport& report) {
    return ReadRecords(in, count, kImageSection, report, records, [](FieldReader& fields, Record& rec) {
        fields.text(rec.MapName).text(rec.Comment);
        // ImageSize is more than a value to keep: Parse adds these sizes up to work out how many
        // bytes should follow the route points.
        fields.f32(rec.gposx).f32(rec.gposy).f32(rec.gwidth).f32(rec.gheight).u32(rec.ImageSize);
        fields.f32(rec.metax).f32(rec.metay).u8(rec.metamapa).u8(rec.tnum);
    });
}

void CGTMImage::Write(ByteSink& out) const {
    for (const Record& rec : records) {
        WriteText(out, rec.MapName);
        WriteText(out, rec.Comment);
        out.f32(rec.gposx).f32(rec.gposy).f32(rec.gwidth).f32(rec.gheight).u32(rec.ImageSize);
        out.f32(rec.metax).f32(rec.metay).u8(rec.metamapa).u8(rec.tnum);
    }
}

// ---- Waypoints -------------------------------------------------------------------------

CGTMWayPoint::~CGTMWayPoint() = default;

bool CGTMWayPoint::Read(ByteReader& in, uint32_t count, ParseReport& report) {
    return ReadRecords(in, count, kWayPointSection, report, records, [](FieldReader& fields, Record& rec) {
        fields.f64(rec.Latitude).f64(rec.Longitude).raw(rec.Name);
        fields.text(rec.Comment);
        fields.u16(rec.Icon).u8(rec.Display).u32(rec.Date).i16(rec.RotateX10).f32(rec.Height).i16(rec.wlayer);
    });
}

void CGTMWayPoint::Write(ByteSink& out) const {
    // Two passes over the list give the grouping without sorting or copying, and each record
    // matches exactly one pass. Names starting with the bytes 0x41, 0xA4, 0x42 are written as
    // 0xA4, 0x41, 0x42. The list in memory keeps its order, so a waypoint's index can differ once
    // the file is read again.
    for (bool doubleByteNames : {true, false}) {
        for (const Record& rec : records) {
            // The cast matters where char is signed: 0xA4 would be -92 there and never reach 0x80.
            // Only the first byte of the name decides the group.
            bool doubleByte = static_cast<uint8_t>(rec.Name[0]) >= 0x80;
            if (doubleByte != doubleByteNames) continue;
            out.f64(rec.Latitude).f64(rec.Longitude).raw(rec.Name, kGTMNameSize);
            WriteText(out, rec.Comment);
            out.u16(rec.Icon).u8(rec.Display).u32(rec.Date).i16(rec.RotateX10).f32(rec.Height).i16(rec.wlayer);
        }
    }
}

// ---- Waypoint styles -----------------------------------------------------------------

CGTMWayPointStyle::~CGTMWayPointStyle() = default;

bool CGTMWayPointStyle::Read(ByteReader& in, uint32_t count, ParseReport& report) {
    return ReadRecords(in, count, kWayPointStyleSection, report, records, [](FieldReader& fields, Record& rec) {
        fields.i32(rec.Height);
        fields.text(rec.FaceName);
        fields.u8(rec.Display).u32(rec.Color).u32(rec.Weight).f32(rec.scale1).u8(rec.border).u16(rec.background);
        fields.u32(rec.BackgroundColor).u8(rec.italic).u8(rec.underline).u8(rec.strikeout).u8(rec.alignment);
    });
}

void CGTMWayPointStyle::Write(ByteSink& out) const {
    for (const Record& rec : records) {
        out.i32(rec.Height);
        WriteText(out, rec.FaceName);
        out.u8(rec.Display).u32(rec.Color).u32(rec.Weight).f32(rec.scale1).u8(rec.border).u16(rec.background);
        out.u32(rec.BackgroundColor).u8(rec.italic).u8(rec.underline).u8(rec.strikeout).u8(rec.alignment);
    }
}

// ---- Track log ---------------------------------------------------------------------------

namespace {

// Fields are read one by one because the file packs them into 8 + 8 + 4 + 1 + 4 = 25 bytes, while
// the struct in memory may have padding after NewSegment.
bool ReadTrackPoint(ByteReader& in, CGTMTrackLog::Point& point) {
    return in.ReadF64(point.Latitude) && in.ReadF64(point.Longitude) && in.ReadU32(point.Date) &&
        in.ReadU8(point.NewSegment) && in.ReadF32(point.Height);
}

void WriteTrackPoint(ByteSink& out, const CGTMTrackLog::Point& point) {
    out.f64(point.Latitude).f64(point.Longitude).u32(point.Date).u8(point.NewSegment).f32(point.Height);
}

}  // namespace

CGTMTrackLog::~CGTMTrackLog() = default;

bool CGTMTrackLog::Read(ByteReader& in, uint32_t count, ParseReport& report) {
    trackCount = 0;
    // The points that are there, whole; a log cut short keeps them.
    uint32_t whole = static_cast<uint32_t>(std::min<size_t>(count, in.Remaining() / kGTMTrackPointSize));
    std::span<const uint8_t> points;
    // The size was limited to the bytes left, so the view always fits. With a count of 4 and 90
    // bytes left, 90 / 25 gives 3 whole points, 75 bytes are taken and 15 remain.
    in.ReadView(static_cast<size_t>(whole) * kGTMTrackPointSize, points);
    // The bytes are added to the end of the log, while the loop below counts from index 0. The log
    // must therefore be empty before Read, as it is in the new file that Parse makes.
    points_.raw(points.data(), points.size());
    for (uint32_t i = 0; i < whole; ++i) {
        if (StartsSegment(i)) ++trackCount;
    }
    if (whole == count) return true;
    // The reader now stands just after the last whole point, so the range reported is the cut
    // point and everything behind it.
    report.LeaveOut(ProblemKind::Truncated, kTrackPointSection.record, in.Offset(), in.Offset() + in.Remaining());
    return false;
}

void CGTMTrackLog::Write(ByteSink& out) const { out.raw(points_.Bytes().data(), points_.Bytes().size()); }

void CGTMTrackLog::Reserve(uint32_t count) {
    // Reserved, not filled: the pages are not resident until points are written, while
    // the model they come from is let go track by track.
    points_.Reserve(static_cast<size_t>(count) * kGTMTrackPointSize);
}

// Adds the point's 25 bytes but leaves trackCount alone, even when NewSegment is set; code that
// fills the log this way has to set the count itself.
void CGTMTrackLog::Append(const Point& point) { WriteTrackPoint(points_, point); }

// The index must be below PointCount(), as subspan does not check it. Index 2 gives bytes 50 to
// 74. The index is widened before multiplying because 200,000,000 points already need
// 5,000,000,000 bytes, more than 32 bits hold. The span points into the log's own buffer, so do
// not keep it across an Append.
std::span<const uint8_t> CGTMTrackLog::PointBytes(uint32_t index) const {
    return std::span<const uint8_t>(points_.Bytes())
        .subspan(static_cast<size_t>(index) * kGTMTrackPointSize, kGTMTrackPointSize);
}

// Decodes the point anew on each call and returns a copy; changing the result does not change the
// log.
CGTMTrackLog::Point CGTMTrackLog::At(uint32_t index) const {
    ByteReader in(PointBytes(index));
    Point point;
    // The log holds whole records only, so every field is there.
    ReadTrackPoint(in, point);
    return point;
}

// Looks at the flag byte alone, without decoding the coordinates, which keeps the pass over all
// points in Read cheap. Any non-zero value starts a track, not just 1.
bool CGTMTrackLog::StartsSegment(uint32_t index) const {
    ByteReader in(PointBytes(index));
    uint8_t newSegment = 0;
    return in.Skip(kNewSegmentOffset) && in.ReadU8(newSegment) && newSegment != 0;
}

// ---- Track styles ------------------------------------------------------------------------

CGTMTrackStyle::~CGTMTrackStyle() = default;

// The number of styles comes from the header's Tracks, the number of tracks from the flags in the
// log. Nothing here makes the two agree, so check the size before using a track number as an index
// into records.
bool CGTMTrackStyle::Read(ByteReader& in, uint32_t count, ParseReport& report) {
    return ReadRecords(in, count, kTrackStyleSection, report, records, [](FieldReader& fields, Record& rec) {
        fields.text(rec.Name);
        fields.u8(rec.Type).u32(rec.Color).f32(rec.tscale).u8(rec.tlabel).i16(rec.tlayer);
    });
}

void CGTMTrackStyle::Write(ByteSink& out) const {
    for (const Record& rec : records) {
        WriteText(out, rec.Name);
        out.u8(rec.Type).u32(rec.Color).f32(rec.tscale).u8(rec.tlabel).i16(rec.tlayer);
    }
}

// ---- Routes --------------------------------------------------------------------------------

CGTMRoute::~CGTMRoute() = default;

bool CGTMRoute::Read(ByteReader& in, uint32_t count, ParseReport& report) {
    routeCount = 0;
    // The lambda captures this because it counts routes while the records are being read.
    return ReadRecords(in, count, kRoutePointSection, report, records, [this](FieldReader& fields, Record& rec) {
        fields.f64(rec.Latitude).f64(rec.Longitude).raw(rec.Name);
        fields.text(rec.Comment).text(rec.RouteName);
        fields.u16(rec.Icon).u8(rec.Display).u8(rec.NewRoute).u32(rec.Date).i16(rec.RotateX10);
        fields.f32(rec.Height).i16(rec.wlayer);
        // A record cut after NewRoute, for instance within Height, has its flag set but is then
        // dropped by ReadRecords. The Ok() test keeps such a point from being counted as a route.
        if (fields.Ok() && rec.NewRoute != 0) ++routeCount;
    });
}

void CGTMRoute::Write(ByteSink& out) const {
    // The order must stay as it is: a point belongs to the route opened by the last NewRoute flag
    // before it, so regrouping by name as for waypoints would mix routes.
    for (const Record& rec : records) {
        out.f64(rec.Latitude).f64(rec.Longitude).raw(rec.Name, kGTMNameSize);
        WriteText(out, rec.Comment);
        WriteText(out, rec.RouteName);
        out.u16(rec.Icon).u8(rec.Display).u8(rec.NewRoute).u32(rec.Date).i16(rec.RotateX10);
        out.f32(rec.Height).i16(rec.wlayer);
    }
}

// ---- The file ------------------------------------------------------------------------------

CGTMFile::CGTMFile() : CGPSFile(kFormatIdGTM) {}
CGTMFile::~CGTMFile() = default;

std::unique_ptr<CGPSFile> CGTMFile::CreateNew() const {
    // With nothrow, a failed allocation of the object gives an empty pointer instead of an
    // exception, so the caller has to test the result.
    return std::unique_ptr<CGPSFile>(new (std::nothrow) CGTMFile());
}

std::string CGTMFile::GetExtension() const { return kExtension; }
std::string CGTMFile::GetDescription() const { return kDescription; }

std::unique_ptr<CGPSFile> CGTMFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    ByteReader in(bytes);
    auto file = std::make_unique<CGTMFile>();
    CGTMHeader& header = file->header;
    // A null result covers both another format and a damaged header; the report tells them apart,
    // since only the second leaves a reason.
    if (!header.Read(in, report)) return nullptr;
    report.recognised = true;
    // The && chain both fixes the file order and stops at the first section that is cut, because
    // the start of the next one can then no longer be found.
    bool whole = file->gridDatum.Read(in, report) && file->images.Read(in, header.MapImages, report) &&
                 file->waypoints.Read(in, header.Waypoints, report) &&
                 file->wayPointStyles.Read(in, header.WaypointStyles, report) &&
                 file->trackLog.Read(in, header.TrackPoints, report) &&
                 file->trackStyles.Read(in, header.Tracks, report) &&
                 file->routes.Read(in, header.RoutePoints, report);
    // The sections after the cut are still empty here, and the image contents are not checked,
    // since the reader did not get as far as them.
    if (!whole) return file;
    // The contents of the map images follow the route points; the image records give
    // their sizes but no record holds them, and they are not read.
    uint64_t contents = 0;
    // The sum is 64 bits wide because each size can be close to 4 GiB: two images of 3,000,000,000
    // bytes would overflow 32 bits.
    for (const CGTMImage::Record& image : file->images.records) contents += image.ImageSize;
    // If the images should take 1000 bytes and 900 are left, the contents are reported as cut. If
    // 1040 are left, the last 40 are reported as trailing bytes. An exact match reports nothing.
    if (in.Remaining() < contents) {
        report.LeaveOut(ProblemKind::Truncated, RecordKind::MapImage, in.Offset(), bytes.size());
    } else if (in.Remaining() > contents) {
        report.LeaveOut(ProblemKind::TrailingBytes, RecordKind::File, in.Offset() + contents, bytes.size());
    }
    return file;
}

bool CGTMFile::Serialize(ByteSink& out) const {
    // The counts are set in a copy, so saving leaves the header member unchanged. They must match
    // the lists: if the header still said 5 waypoints after two of them were removed, a reader
    // would take the first waypoint styles for waypoints. The other header fields are written as
    // they stand.
    CGTMHeader counted = header;
    counted.MapImages = static_cast<uint32_t>(images.records.size());
    counted.Waypoints = static_cast<uint32_t>(waypoints.records.size());
    counted.WaypointStyles = static_cast<uint32_t>(wayPointStyles.records.size());
    counted.TrackPoints = trackLog.PointCount();
    counted.Tracks = static_cast<uint32_t>(trackStyles.records.size());
    counted.RoutePoints = static_cast<uint32_t>(routes.records.size());
    counted.Write(out);
    gridDatum.Write(out);
    images.Write(out);
    waypoints.Write(out);
    wayPointStyles.Write(out);
    trackLog.Write(out);
    trackStyles.Write(out);
    routes.Write(out);
    // No write is checked on its own; the sink is asked once at the end whether any of them
    // failed.
    return !out.Failed();
}

int32_t CGTMFile::GetWayPointCount() const { return static_cast<int32_t>(waypoints.records.size()); }

// Read counts this from the NewSegment flags, so it can differ from the number of track styles.
int32_t CGTMFile::GetTrackCount() const { return trackLog.trackCount; }
int32_t CGTMFile::GetTrackPointCount() const { return static_cast<int32_t>(trackLog.PointCount()); }

int32_t CGTMFile::GetRouteCount() const { return routes.routeCount; }
int32_t CGTMFile::GetMapCount() const { return 0; }

std::string CGTMFile::CodePageTextBytes() const {
    std::string texts;
    // The line feed after each text keeps its last byte from being taken together with the first
    // byte of the next one as a double-byte character. Empty and absent texts add nothing, not
    // even a line feed.
    auto add = [&texts](const std::string& text) {
        if (text.empty()) return;
        texts += text;
        texts += '\n';
    };
    // Names go through GTMTrimmedName so that padding does not get in. Font names, the datum text
    // and the texts of map images are not collected.
    for (const CGTMWayPoint::Record& record : waypoints.records) {
        add(GTMTrimmedName(record.Name));
        add(record.Comment.value_or(""));
    }
    for (const CGTMTrackStyle::Record& record : trackStyles.records) add(record.Name.value_or(""));
    for (const CGTMRoute::Record& record : routes.records) {
        add(GTMTrimmedName(record.Name));
        add(record.Comment.value_or(""));
        add(record.RouteName.value_or(""));
    }
    return texts;
}
