#include "formats/gpx/GPXFile.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "core/ByteSink.h"
#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "formats/gpx/GPXText.h"

using gpx::ExtractView;

namespace {

constexpr size_t kSummaryNameField = sizeof(GPSWayPointInfo::name);
constexpr size_t kSummaryDescriptionField = sizeof(GPSWayPointInfo::description);
constexpr size_t kSummaryTrackNameField = sizeof(GPSTrackInfo::name);

// Track points are formatted into a line buffer and handed to the sink in pieces
// of about this size, so that a sink call per point is not what a million cost.
constexpr size_t kPointBatchBytes = 64 << 10;

constexpr double kUnitsPerDegree = 4294967295.0 / 360.0;

std::string DocumentHead() {
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
    head += gpx::kLineEnd;
    head += "<gpx xmlns=\"";
    head += kGPXNamespace;
    head += "\" creator=\"Wayfold\" version=\"1.1\" xmlns:xsi=\"";
    head += kXmlSchemaInstanceNamespace;
    head += "\" xsi:schemaLocation=\"";
    head += kGarminExtensionsNamespace;
    head += ' ';
    head += kGarminExtensionsSchemaLocation;
    head += ' ';
    head += kGPXNamespace;
    head += ' ';
    head += kGPXSchemaLocation;
    head += "\">";
    head += gpx::kLineEnd;
    head += gpx::kLineEnd;
    return head;
}

constexpr char kDocumentTail[] = "</gpx>\r\n";

// Degrees to the Garmin unit: truncated to 64 bits, of which the low 32 are kept.
// Values beyond the 64-bit range give 0, the low half of the value the processor's
// truncating conversion yields for them.
int32_t DegreesToUnits(double degrees) {
    double units = degrees * kUnitsPerDegree;
    if (!(std::fabs(units) < 9223372036854775808.0)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(units))));
}

void ReadNumberBetween(std::string_view chunk, std::string_view startMarker, std::string_view endMarker,
                       double& value) {
    std::string_view text;
    if (ExtractView(chunk, startMarker, endMarker, text, 0)) value = gpx::ReadNumber(text);
}

void ReadTextBetween(std::string_view chunk, std::string_view startMarker, std::string_view endMarker,
                     std::string& value) {
    std::string_view text;
    if (ExtractView(chunk, startMarker, endMarker, text, 0)) value.assign(text);
}

// The metadata's time element and the bounds element ("/>"-closed), when present.
void ReadMetadata(std::string_view metadata, CGPXHeader& header) {
    ReadTextBetween(metadata, "<time>", "</time>", header.Time);
    std::string_view bounds;
    if (!ExtractView(metadata, "<bounds", "/>", bounds, 0)) return;
    ReadNumberBetween(bounds, "maxlat=\"", "\"", header.MaxLat);
    ReadNumberBetween(bounds, "maxlon=\"", "\"", header.MaxLon);
    ReadNumberBetween(bounds, "minlat=\"", "\"", header.MinLat);
    ReadNumberBetween(bounds, "minlon=\"", "\"", header.MinLon);
}

void ReadPoint(std::string_view chunk, GPXTrackPoint& point) {
    ReadNumberBetween(chunk, "lat=\"", "\"", point.Latitude);
    ReadNumberBetween(chunk, "lon=\"", "\"", point.Longitude);
    ReadNumberBetween(chunk, "<ele>", "</ele>", point.Height);
    std::string_view time;
    if (ExtractView(chunk, "<time>", "</time>", time, 0)) {
        size_t length = Utf8FitLength(time, kGPXTimeField - 1);
        std::memcpy(point.Time, time.data(), length);
        point.Time[length] = 0;
    }
}

// CGPXTagTrack::Read with the list of point texts handed in, so that the tracks of
// a document share one list instead of each growing (and faulting in) its own.
int ReadTrack(CGPXTagTrack& track, std::string_view chunk, std::vector<std::string_view>& pointChunks) {
    if (!gpx::ExtractUtf8(chunk, "<name>", "</name>", track.Name)) return 0;
    ReadTextBetween(chunk, "<gpxx:DisplayColor>", "</gpxx:DisplayColor>", track.DisplayColor);
    std::string_view segment;
    if (!ExtractView(chunk, "<trkseg>", "</trkseg>", segment, 0)) return 0;

    // Find every point first, so the array is made once, at its final size, and
    // never larger than the points the segment holds.
    pointChunks.clear();
    std::ptrdiff_t position = 0;
    std::string_view point;
    while (ExtractView(segment, "<trkpt", "</trkpt>", point, position, &position)) pointChunks.push_back(point);
    if (pointChunks.empty()) return 1;
    if (pointChunks.size() > UINT32_MAX || !track.AllocPoints(static_cast<uint32_t>(pointChunks.size()))) return 0;
    for (uint32_t k = 0; k < track.Points; ++k) ReadPoint(pointChunks[k], track.pointList[k]);
    return 1;
}

void AppendElement(std::string& out, const char* indentAndStartTag, std::string_view text, const char* endTag) {
    out += indentAndStartTag;
    gpx::AppendXmlText(out, text);
    out += endTag;
    out += gpx::kLineEnd;
}

void AppendLine(std::string& out, const char* line) {
    out += line;
    out += gpx::kLineEnd;
}

void AppendCoordinates(std::string& out, const char* indentAndTag, double latitude, double longitude) {
    out += indentAndTag;
    out += " lat=\"";
    gpx::AppendNumber(out, latitude);
    out += "\" lon=\"";
    gpx::AppendNumber(out, longitude);
    out += "\">";
    out += gpx::kLineEnd;
}

void AppendElevation(std::string& out, const char* indent, double height) {
    out += indent;
    out += "<ele>";
    gpx::AppendNumber(out, height);
    out += "</ele>";
    out += gpx::kLineEnd;
}

void AppendExtensionStart(std::string& out, const char* element) {
    out += "      <gpxx:";
    out += element;
    out += " xmlns:gpxx=\"";
    out += kGarminExtensionsNamespace;
    out += "\">";
    out += gpx::kLineEnd;
}

}  // namespace

CGPXHeader::~CGPXHeader() = default;
CGPXTagWayPoint::~CGPXTagWayPoint() = default;
CGPXTagTrack::~CGPXTagTrack() = default;
CGPXWayPoint::~CGPXWayPoint() = default;
CGPXTrack::~CGPXTrack() = default;

int CGPXTagWayPoint::Read(std::string_view chunk) {
    ReadNumberBetween(chunk, "lat=\"", "\"", Latitude);
    ReadNumberBetween(chunk, "lon=\"", "\"", Longitude);
    ReadNumberBetween(chunk, "<ele>", "</ele>", Height);
    if (!gpx::ExtractUtf8(chunk, "<name>", "</name>", Name)) return 0;
    gpx::ExtractUtf8(chunk, "<cmt>", "</cmt>", Comment);
    gpx::ExtractUtf8(chunk, "<desc>", "</desc>", Description);
    ReadTextBetween(chunk, "<sym>", "</sym>", Symbol);
    ReadTextBetween(chunk, "<gpxx:DisplayMode>", "</gpxx:DisplayMode>", DisplayMode);
    return 1;
}

void CGPXTagWayPoint::Write(ByteSink& sink) const {
    std::string out;
    AppendCoordinates(out, "  <wpt", Latitude, Longitude);
    AppendElevation(out, "    ", Height);
    AppendElement(out, "    <name>", Name, "</name>");
    AppendElement(out, "    <desc>", Description, "</desc>");
    AppendElement(out, "    <sym>", Symbol, "</sym>");
    AppendLine(out, "    <extensions>");
    AppendExtensionStart(out, "WaypointExtension");
    AppendElement(out, "        <gpxx:DisplayMode>", DisplayMode, "</gpxx:DisplayMode>");
    AppendLine(out, "      </gpxx:WaypointExtension>");
    AppendLine(out, "    </extensions>");
    AppendLine(out, "  </wpt>");
    AppendLine(out, "");
    sink.raw(out);
}

int CGPXTagTrack::AllocPoints(uint32_t count) {
    pointList.reset();
    Points = 0;
    if (count == 0) return 1;
    size_t bytes = static_cast<size_t>(count) * sizeof(GPXTrackPoint);
    void* block = platform::AllocateLarge(bytes);
    if (!block) return 0;
    std::memset(block, 0, bytes);
    pointList.reset(static_cast<GPXTrackPoint*>(block));
    Points = count;
    return 1;
}

int CGPXTagTrack::Read(std::string_view chunk) {
    std::vector<std::string_view> pointChunks;
    return ReadTrack(*this, chunk, pointChunks);
}

void CGPXTagTrack::Write(ByteSink& sink) const {
    std::string out;
    out.reserve(kPointBatchBytes + 1024);
    AppendLine(out, "  <trk>");
    AppendElement(out, "    <name>", Name, "</name>");
    AppendLine(out, "    <extensions>");
    AppendExtensionStart(out, "TrackExtension");
    AppendElement(out, "        <gpxx:DisplayColor>", DisplayColor, "</gpxx:DisplayColor>");
    AppendLine(out, "      </gpxx:TrackExtension>");
    AppendLine(out, "    </extensions>");
    AppendLine(out, "  <trkseg>");
    for (uint32_t k = 0; k < Points; ++k) {
        const GPXTrackPoint& point = pointList[k];
        AppendCoordinates(out, "      <trkpt", point.Latitude, point.Longitude);
        AppendElevation(out, "        ", point.Height);
        AppendElement(out, "        <time>", std::string_view(point.Time, strnlen(point.Time, kGPXTimeField)),
                      "</time>");
        AppendLine(out, "      </trkpt>");
        if (out.size() >= kPointBatchBytes) {
            sink.raw(out);
            out.clear();
        }
    }
    AppendLine(out, "  </trkseg>");
    AppendLine(out, "  </trk>");
    AppendLine(out, "");
    sink.raw(out);
}

CGPXFile::CGPXFile() : CGPSFile(kFormatIdGPX) {}
CGPXFile::~CGPXFile() = default;

std::unique_ptr<CGPSFile> CGPXFile::CreateNew() const { return std::unique_ptr<CGPSFile>(new (std::nothrow) CGPXFile); }

std::string CGPXFile::GetExtension() const { return "gpx"; }

std::string CGPXFile::GetDescription() const { return "GPS Exchange 檔"; }

std::unique_ptr<CGPSFile> CGPXFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    std::string_view document(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Everything after a zero byte is out of reach of the text searches.
    if (const void* zero = std::memchr(document.data(), 0, document.size())) {
        document = document.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - document.data()));
    }
    auto file = std::make_unique<CGPXFile>();

    std::ptrdiff_t position = 0;
    std::string_view found;
    // Only the exact spelling with double quotes is taken for UTF-8; anything else
    // may be another encoding whose bytes this reader would misread.
    if (!ExtractView(document, "<?xml", "encoding=\"UTF-8\"", found, 0, &position)) return nullptr;
    std::string_view attributes;
    if (!ExtractView(document, "<gpx", ">", attributes, position, &position)) return nullptr;
    std::string_view creator;
    if (!ExtractView(attributes, "creator=\"", "\"", creator, 0)) return nullptr;
    file->header.Creator.assign(creator);
    std::string_view metadata;
    std::ptrdiff_t afterMetadata = 0;
    if (ExtractView(document, "<metadata>", "</metadata>", metadata, position, &afterMetadata)) {
        position = afterMetadata;
        ReadMetadata(metadata, file->header);
    }
    report.recognised = true;

    std::string_view body = document.substr(static_cast<size_t>(position));
    std::ptrdiff_t next = 0;
    std::string_view chunk;
    while (ExtractView(body, "<wpt", "</wpt>", chunk, next, &next)) {
        auto record = std::make_unique<CGPXTagWayPoint>();
        if (!record->Read(chunk)) {
            report.Refuse(ProblemKind::BadValue, RecordKind::WayPoint, static_cast<uint64_t>(chunk.data() - document.data()));
            return nullptr;
        }
        file->wayPoints.records.push_back(std::move(record));
    }
    // Tracks are looked for only after the last waypoint.
    body = body.substr(static_cast<size_t>(next));
    next = 0;
    std::vector<std::string_view> pointChunks;
    while (ExtractView(body, "<trk>", "</trk>", chunk, next, &next)) {
        auto record = std::make_unique<CGPXTagTrack>();
        if (!ReadTrack(*record, chunk, pointChunks)) {
            report.Refuse(ProblemKind::BadValue, RecordKind::Track, static_cast<uint64_t>(chunk.data() - document.data()));
            return nullptr;
        }
        file->tracks.records.push_back(std::move(record));
    }
    return file;
}

int32_t CGPXFile::GetWayPointCount() const { return wayPoints.Count(); }

int CGPXFile::GetWayPoints(GPSWayPointInfo* records) const {
    if (!records) return 0;
    for (size_t i = 0; i < wayPoints.records.size(); ++i) {
        const CGPXTagWayPoint& wayPoint = *wayPoints.records[i];
        GPSWayPointInfo& record = records[i];
        Utf8ToAnsi(record.name, kSummaryNameField, wayPoint.Name.c_str());
        record.longitude = DegreesToUnits(wayPoint.Longitude);
        record.latitude = DegreesToUnits(wayPoint.Latitude);
        record.height = wayPoint.Height;
        Utf8ToAnsi(record.description, kSummaryDescriptionField, wayPoint.Description.c_str());
    }
    return 1;
}

int32_t CGPXFile::GetTrackCount() const { return tracks.Count(); }

int32_t CGPXFile::GetTrackPointCount() const {
    uint64_t total = 0;
    for (const auto& track : tracks.records) total += track->Points;
    return total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                              : static_cast<int32_t>(total);
}

int CGPXFile::GetTracks(GPSTrackInfo* records) const {
    if (!records) return 0;
    for (size_t i = 0; i < tracks.records.size(); ++i) {
        const CGPXTagTrack& track = *tracks.records[i];
        Utf8ToAnsi(records[i].name, kSummaryTrackNameField, track.Name.c_str());
        records[i].pointCount = static_cast<int32_t>(track.Points);
        records[i].reserved = 0;
    }
    return 1;
}

int CGPXFile::CanImportFrom(const CGPSFile& source) const { return source.formatId == kFormatIdGDB ? 1 : 0; }

bool CGPXFile::Serialize(ByteSink& out) const {
    out.raw(DocumentHead());
    for (const auto& wayPoint : wayPoints.records) wayPoint->Write(out);
    for (const auto& track : tracks.records) track->Write(out);
    out.raw(kDocumentTail);
    return !out.Failed();
}
