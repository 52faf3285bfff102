#include "formats/gtm/GTMFile.h"

#include <cstring>
#include <new>

#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "core/Units.h"
#include "formats/convert/ConversionTable.h"
#include "platform/FileSystem.h"

namespace {

constexpr char kExtension[] = "gtm";
constexpr char kDescription[] = "GPS TrackMaker 檔";
// A PString16 holds at most this many bytes.
constexpr size_t kMaxPString16 = 0xFFFF;
// Save hands the file system blocks of about this size rather than one whole image.
constexpr size_t kWriteBlockSize = 1 << 20;
// Offset of NewSegment inside a 25-byte track point.
constexpr size_t kNewSegmentOffset = 20;

int ReadText(const uint8_t*& cursor, uint32_t& remaining, GTMText& text) {
    return ReadPString16(cursor, remaining, text);
}

// The length field cannot say more than 65535 bytes. A longer text keeps as much as
// fits, cut before a character that would not fit whole; a length taken modulo 65536
// would keep only the remainder, and might end it in half a character.
void WriteText(ByteWriter& out, const GTMText& text) {
    if (!text) {
        out.u16(0);
        return;
    }
    size_t length = text->size() <= kMaxPString16 ? text->size() : Cp950FitLength(*text, kMaxPString16);
    out.u16(static_cast<uint16_t>(length));
    out.raw(text->data(), length);
}

// Rejects a count of records that the remaining bytes cannot hold before anything is
// allocated for them.
bool CountFits(uint32_t count, uint32_t remaining, uint32_t minRecordSize) {
    return count <= remaining / minRecordSize;
}

// The loop every section of records shares: the list is emptied, the count checked
// before anything is allocated, and each record read in place by read(record), which
// returns false when the record does not fit.
template <typename Record, typename ReadRecord>
int ReadRecords(uint32_t count, uint32_t remaining, uint32_t minRecordSize, std::vector<Record>& records,
                ReadRecord read) {
    records.clear();
    if (!CountFits(count, remaining, minRecordSize)) return 0;
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!read(records.emplace_back())) return 0;
    }
    return 1;
}

// Little-endian stores into a fixed-size record.
void StoreU32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void StoreF64(uint8_t* at, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    StoreU32(at, static_cast<uint32_t>(bits));
    StoreU32(at + 4, static_cast<uint32_t>(bits >> 32));
}

void StoreF32(uint8_t* at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    StoreU32(at, bits);
}

// Collects bytes and passes them on in blocks; remembers whether every write worked.
class BlockWriter {
public:
    explicit BlockWriter(platform::ExclusiveFileWriter& file) : file_(file) {}

    ByteWriter& Buffer() { return buffer_; }
    void FlushIfFull() {
        if (buffer_.size() >= kWriteBlockSize) Flush();
    }
    void Flush() {
        if (buffer_.size() == 0) return;
        if (ok_) ok_ = file_.Write(buffer_.bytes());
        buffer_ = ByteWriter();
    }
    void WriteDirect(const std::vector<uint8_t>& bytes) {
        Flush();
        if (ok_ && !bytes.empty()) ok_ = file_.Write(bytes);
    }
    bool Ok() const { return ok_; }

private:
    platform::ExclusiveFileWriter& file_;
    ByteWriter buffer_;
    bool ok_ = true;
};

}  // namespace

std::string GTMTrimmedName(const char (&name)[kGTMNameSize]) {
    // Spaces come off the end of all ten bytes first; a zero byte then ends the text.
    std::string text(name, kGTMNameSize);
    size_t end = text.find_last_not_of(' ');
    text.resize(end == std::string::npos ? 0 : end + 1);
    return FieldText(text.data(), text.size());
}

// ---- Header ----------------------------------------------------------------------

CGTMHeader::~CGTMHeader() = default;

int CGTMHeader::Read(const uint8_t*& cursor, uint32_t& remaining) {
    if (remaining < kGTMHeaderBlockSize) return 0;
    const uint8_t* c = cursor;
    uint32_t r = remaining;
    bool ok = ReadU16(c, r, Version) && ReadBytes(c, r, ID, kGTMIdSize);
    if (!ok || std::memcmp(ID, kGTMIdText, kGTMIdSize) != 0) return 0;
    ok = ReadU8(c, r, DrawThickLine) && ReadU8(c, r, vwt) && ReadU8(c, r, GridFontSize) && ReadU8(c, r, wptnum) &&
         ReadU8(c, r, usernum) && ReadU8(c, r, IconColor) && ReadU8(c, r, Datum) && ReadU32(c, r, GridColor) &&
         ReadU32(c, r, BackgroundColor) && ReadU32(c, r, WaypointStyles) && ReadU32(c, r, TextColor) &&
         ReadU32(c, r, Waypoints) && ReadU32(c, r, TrackPoints) && ReadU32(c, r, RoutePoints) &&
         ReadF32(c, r, MaxLongitude) && ReadF32(c, r, MinLongitude) && ReadF32(c, r, MaxLatitude) &&
         ReadF32(c, r, MinLatitude) && ReadU32(c, r, MapImages) && ReadU32(c, r, Tracks) &&
         ReadF32(c, r, Layers) && ReadF32(c, r, iconnum) && ReadU16(c, r, RectCoord) &&
         ReadU16(c, r, TrueGridMode) && ReadU16(c, r, wptsublin) && ReadU16(c, r, wpttachado) &&
         ReadU16(c, r, usernegrit) && ReadU16(c, r, useritalic) && ReadU16(c, r, usersublin) &&
         ReadU16(c, r, usertachado) && ReadU16(c, r, HasMap) && ReadU16(c, r, reserval) &&
         ReadText(c, r, GridFont) && ReadText(c, r, WayPointFont) && ReadText(c, r, UserFont) &&
         ReadText(c, r, NewDatum);
    if (!ok) return 0;
    cursor = c;
    remaining = r;
    return 1;
}

void CGTMHeader::Write(ByteWriter& out) const {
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

int CGTMGridDatum::Read(const uint8_t*& cursor, uint32_t& remaining) {
    if (remaining < kGTMGridDatumBlockSize) return 0;
    return ReadI16(cursor, remaining, Grid) && ReadF64(cursor, remaining, origin) &&
           ReadF64(cursor, remaining, falseeast) && ReadF64(cursor, remaining, scale1) &&
           ReadF64(cursor, remaining, falsenorthing) && ReadI16(cursor, remaining, Datum) &&
           ReadF64(cursor, remaining, axis) && ReadF64(cursor, remaining, flatenig) &&
           ReadI16(cursor, remaining, dx) && ReadI16(cursor, remaining, dy) && ReadI16(cursor, remaining, dz);
}

void CGTMGridDatum::Write(ByteWriter& out) const {
    out.i16(Grid).f64(origin).f64(falseeast).f64(scale1).f64(falsenorthing);
    out.i16(Datum).f64(axis).f64(flatenig).i16(dx).i16(dy).i16(dz);
}

// ---- Map images ----------------------------------------------------------------------

CGTMImage::~CGTMImage() = default;

int CGTMImage::Read(const uint8_t*& cursor, uint32_t& remaining, uint32_t count) {
    return ReadRecords(count, remaining, kMinRecordSize, records, [&](Record& rec) {
        return ReadText(cursor, remaining, rec.MapName) && ReadText(cursor, remaining, rec.Comment) &&
               ReadF32(cursor, remaining, rec.gposx) && ReadF32(cursor, remaining, rec.gposy) &&
               ReadF32(cursor, remaining, rec.gwidth) && ReadF32(cursor, remaining, rec.gheight) &&
               ReadU32(cursor, remaining, rec.ImageSize) && ReadF32(cursor, remaining, rec.metax) &&
               ReadF32(cursor, remaining, rec.metay) && ReadU8(cursor, remaining, rec.metamapa) &&
               ReadU8(cursor, remaining, rec.tnum);
    });
}

void CGTMImage::Write(ByteWriter& out) const {
    for (const Record& rec : records) {
        WriteText(out, rec.MapName);
        WriteText(out, rec.Comment);
        out.f32(rec.gposx).f32(rec.gposy).f32(rec.gwidth).f32(rec.gheight).u32(rec.ImageSize);
        out.f32(rec.metax).f32(rec.metay).u8(rec.metamapa).u8(rec.tnum);
    }
}

// ---- Waypoints -------------------------------------------------------------------------

CGTMWayPoint::~CGTMWayPoint() = default;

int CGTMWayPoint::Read(const uint8_t*& cursor, uint32_t& remaining, uint32_t count) {
    return ReadRecords(count, remaining, kMinRecordSize, records, [&](Record& rec) {
        return ReadF64(cursor, remaining, rec.Latitude) && ReadF64(cursor, remaining, rec.Longitude) &&
               ReadBytes(cursor, remaining, rec.Name, kGTMNameSize) && ReadText(cursor, remaining, rec.Comment) &&
               ReadU16(cursor, remaining, rec.Icon) && ReadU8(cursor, remaining, rec.Display) &&
               ReadU32(cursor, remaining, rec.Date) && ReadI16(cursor, remaining, rec.RotateX10) &&
               ReadF32(cursor, remaining, rec.Height) && ReadI16(cursor, remaining, rec.wlayer);
    });
}

void CGTMWayPoint::WriteRecord(ByteWriter& out, const Record& rec) {
    out.f64(rec.Latitude).f64(rec.Longitude).raw(rec.Name, kGTMNameSize);
    WriteText(out, rec.Comment);
    out.u16(rec.Icon).u8(rec.Display).u32(rec.Date).i16(rec.RotateX10).f32(rec.Height).i16(rec.wlayer);
}

// ---- Waypoint styles -----------------------------------------------------------------

CGTMWayPointStyle::~CGTMWayPointStyle() = default;

int CGTMWayPointStyle::Read(const uint8_t*& cursor, uint32_t& remaining, uint32_t count) {
    return ReadRecords(count, remaining, kMinRecordSize, records, [&](Record& rec) {
        return ReadI32(cursor, remaining, rec.Height) && ReadText(cursor, remaining, rec.FaceName) &&
               ReadU8(cursor, remaining, rec.Display) && ReadU32(cursor, remaining, rec.Color) &&
               ReadU32(cursor, remaining, rec.Weight) && ReadF32(cursor, remaining, rec.scale1) &&
               ReadU8(cursor, remaining, rec.border) && ReadU16(cursor, remaining, rec.background) &&
               ReadU32(cursor, remaining, rec.BackgroundColor) && ReadU8(cursor, remaining, rec.italic) &&
               ReadU8(cursor, remaining, rec.underline) && ReadU8(cursor, remaining, rec.strikeout) &&
               ReadU8(cursor, remaining, rec.alignment);
    });
}

void CGTMWayPointStyle::Write(ByteWriter& out) const {
    for (const Record& rec : records) {
        out.i32(rec.Height);
        WriteText(out, rec.FaceName);
        out.u8(rec.Display).u32(rec.Color).u32(rec.Weight).f32(rec.scale1).u8(rec.border).u16(rec.background);
        out.u32(rec.BackgroundColor).u8(rec.italic).u8(rec.underline).u8(rec.strikeout).u8(rec.alignment);
    }
}

// ---- Track log ---------------------------------------------------------------------------

CGTMTrackLog::~CGTMTrackLog() = default;

int CGTMTrackLog::Scan(const uint8_t*& cursor, uint32_t& remaining, uint32_t count) {
    trackCount = 0;
    if (!CountFits(count, remaining, kGTMTrackPointSize)) return 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (cursor[static_cast<size_t>(i) * kGTMTrackPointSize + kNewSegmentOffset] != 0) ++trackCount;
    }
    return SkipBytes(cursor, remaining, count * kGTMTrackPointSize);
}

void CGTMTrackLog::Adopt(std::vector<uint8_t>&& image, size_t offset, uint32_t count) {
    size_t size = static_cast<size_t>(count) * kGTMTrackPointSize;
    if (size != 0) std::memmove(image.data(), image.data() + offset, size);
    image.resize(size);
    // Keep the file's storage only when the points fill most of it; a smaller log is
    // cheap to copy into storage of its own.
    if (size < image.capacity() / 2) image.shrink_to_fit();
    bytes = std::move(image);
}

void CGTMTrackLog::Store(uint32_t index, const Point& point) {
    uint8_t* record = bytes.data() + static_cast<size_t>(index) * kGTMTrackPointSize;
    StoreF64(record, point.Latitude);
    StoreF64(record + 8, point.Longitude);
    StoreU32(record + 16, point.Date);
    record[kNewSegmentOffset] = point.NewSegment;
    StoreF32(record + 21, point.Height);
}

CGTMTrackLog::Point CGTMTrackLog::At(uint32_t index) const {
    const uint8_t* record = bytes.data() + static_cast<size_t>(index) * kGTMTrackPointSize;
    Point point;
    point.Latitude = LoadF64(record);
    point.Longitude = LoadF64(record + 8);
    point.Date = LoadU32(record + 16);
    point.NewSegment = record[kNewSegmentOffset];
    point.Height = LoadF32(record + 21);
    return point;
}

// ---- Track styles ------------------------------------------------------------------------

CGTMTrackStyle::~CGTMTrackStyle() = default;

int CGTMTrackStyle::Read(const uint8_t*& cursor, uint32_t& remaining, uint32_t count) {
    return ReadRecords(count, remaining, kMinRecordSize, records, [&](Record& rec) {
        return ReadText(cursor, remaining, rec.Name) && ReadU8(cursor, remaining, rec.Type) &&
               ReadU32(cursor, remaining, rec.Color) && ReadF32(cursor, remaining, rec.tscale) &&
               ReadU8(cursor, remaining, rec.tlabel) && ReadI16(cursor, remaining, rec.tlayer);
    });
}

void CGTMTrackStyle::Write(ByteWriter& out) const {
    for (const Record& rec : records) {
        WriteText(out, rec.Name);
        out.u8(rec.Type).u32(rec.Color).f32(rec.tscale).u8(rec.tlabel).i16(rec.tlayer);
    }
}

// ---- Routes --------------------------------------------------------------------------------

CGTMRoute::~CGTMRoute() = default;

int CGTMRoute::Read(const uint8_t*& cursor, uint32_t& remaining, uint32_t count) {
    routeCount = 0;
    return ReadRecords(count, remaining, kMinRecordSize, records, [&](Record& rec) {
        if (!(ReadF64(cursor, remaining, rec.Latitude) && ReadF64(cursor, remaining, rec.Longitude) &&
              ReadBytes(cursor, remaining, rec.Name, kGTMNameSize) && ReadText(cursor, remaining, rec.Comment) &&
              ReadText(cursor, remaining, rec.RouteName) && ReadU16(cursor, remaining, rec.Icon) &&
              ReadU8(cursor, remaining, rec.Display) && ReadU8(cursor, remaining, rec.NewRoute) &&
              ReadU32(cursor, remaining, rec.Date) && ReadI16(cursor, remaining, rec.RotateX10) &&
              ReadF32(cursor, remaining, rec.Height) && ReadI16(cursor, remaining, rec.wlayer))) {
            return false;
        }
        if (rec.NewRoute != 0) ++routeCount;
        return true;
    });
}

void CGTMRoute::Write(ByteWriter& out) const {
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
    return std::unique_ptr<CGPSFile>(new (std::nothrow) CGTMFile());
}

std::string CGTMFile::GetExtension() const { return kExtension; }
std::string CGTMFile::GetDescription() const { return kDescription; }

int CGTMFile::ReadImage(std::vector<uint8_t>&& image, int& recognised) {
    const uint8_t* const start = image.data();
    const uint8_t* cursor = start;
    uint32_t remaining = static_cast<uint32_t>(image.size());
    if (!header.Read(cursor, remaining)) return 0;
    recognised = 1;
    if (!gridDatum.Read(cursor, remaining)) return 0;
    if (!images.Read(cursor, remaining, header.MapImages)) return 0;
    if (!waypoints.Read(cursor, remaining, header.Waypoints)) return 0;
    if (!wayPointStyles.Read(cursor, remaining, header.WaypointStyles)) return 0;
    size_t pointsOffset = static_cast<size_t>(cursor - start);
    if (!trackLog.Scan(cursor, remaining, header.TrackPoints)) return 0;
    if (!trackStyles.Read(cursor, remaining, header.Tracks)) return 0;
    if (!routes.Read(cursor, remaining, header.RoutePoints)) return 0;
    // Whatever follows the route points is not part of the layout and is ignored.
    trackLog.Adopt(std::move(image), pointsOffset, header.TrackPoints);
    return 1;
}

std::unique_ptr<CGPSFile> CGTMFile::Load(const std::string& path, int& recognised) const {
    try {
        std::vector<uint8_t> image;
        if (!ReadWholeFile(path, image)) return nullptr;
        auto file = std::make_unique<CGTMFile>();
        if (!file->ReadImage(std::move(image), recognised)) return nullptr;
        return file;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int32_t CGTMFile::GetWayPointCount() const { return static_cast<int32_t>(waypoints.records.size()); }

int CGTMFile::GetWayPoints(GPSWayPointInfo* records) const {
    if (!records) return 0;
    for (size_t i = 0; i < waypoints.records.size(); ++i) {
        const CGTMWayPoint::Record& rec = waypoints.records[i];
        GPSWayPointInfo& info = records[i];
        CopyCp950Field(info.name, sizeof info.name, GTMTrimmedName(rec.Name));
        info.longitude = DegreesToUnits(rec.Longitude);
        info.latitude = DegreesToUnits(rec.Latitude);
        info.height = rec.Height;
        if (rec.Comment) CopyCp950Field(info.description, sizeof info.description, *rec.Comment);
    }
    return 1;
}

int32_t CGTMFile::GetTrackCount() const { return trackLog.trackCount; }
int32_t CGTMFile::GetTrackPointCount() const { return static_cast<int32_t>(trackLog.PointCount()); }

int CGTMFile::GetTracks(GPSTrackInfo* records) const {
    if (!records) return 0;
    const uint32_t pointCount = trackLog.PointCount();
    uint32_t point = 0;
    for (int32_t track = 0; track < trackLog.trackCount; ++track) {
        GPSTrackInfo& info = records[track];
        if (static_cast<size_t>(track) < trackStyles.records.size()) {
            const GTMText& name = trackStyles.records[static_cast<size_t>(track)].Name;
            CopyCp950Field(info.name, sizeof info.name, name ? *name : std::string());
        }
        // A track runs to the next point that starts one; its own first point counts
        // whatever its flag, so a log that begins without a flag still has its points.
        int32_t count = 0;
        while (point < pointCount) {
            if (count > 0 && trackLog.bytes[static_cast<size_t>(point) * kGTMTrackPointSize + kNewSegmentOffset] != 0) {
                break;
            }
            ++count;
            ++point;
        }
        info.pointCount = count;
        info.reserved = 0;
    }
    return 1;
}

int32_t CGTMFile::GetRouteCount() const { return routes.routeCount; }
int32_t CGTMFile::GetMapCount() const { return 0; }

int CGTMFile::CanImportFrom(const CGPSFile& source) const { return CanImportByTable(*this, source); }
int CGTMFile::ImportFrom(const CGPSFile& source) { return ImportByTable(*this, source); }

int CGTMFile::Save(const std::string& path) const {
    platform::ExclusiveFileWriter file;
    if (!file.Open(path)) return 0;
    bool ok = true;
    try {
        BlockWriter out(file);
        header.Write(out.Buffer());
        gridDatum.Write(out.Buffer());
        // Map images and route points are written too, although an imported object has
        // none: a loaded object then saves to a file whose counts match its records.
        images.Write(out.Buffer());
        // Waypoints with a name starting in a double-byte character come first; the
        // order within each group is kept.
        for (bool doubleByteNames : {true, false}) {
            for (const CGTMWayPoint::Record& rec : waypoints.records) {
                bool doubleByte = static_cast<uint8_t>(rec.Name[0]) >= 0x80;
                if (doubleByte != doubleByteNames) continue;
                CGTMWayPoint::WriteRecord(out.Buffer(), rec);
                out.FlushIfFull();
            }
        }
        wayPointStyles.Write(out.Buffer());
        out.WriteDirect(trackLog.bytes);
        trackStyles.Write(out.Buffer());
        routes.Write(out.Buffer());
        out.Flush();
        ok = out.Ok();
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!file.Close()) ok = false;
    if (!ok) {
        // A partial file would load as a damaged one; leave nothing behind.
        platform::DeleteFile(path);
        return 0;
    }
    return 1;
}
