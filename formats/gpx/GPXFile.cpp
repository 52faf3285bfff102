#include "formats/gpx/GPXFile.h"
#include "formats/xml/XmlDateTime.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/ByteSink.h"
#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "formats/gpx/GPXReader.h"
#include "formats/gpx/GPXText.h"

namespace {

// Track points are formatted into a line buffer and handed to the sink in pieces
// of about this size, so that a sink call per point is not what a million cost.
constexpr size_t kPointBatchBytes = 64 << 10;

constexpr double kUnitsPerDegree = 4294967295.0 / 360.0;

// The platform backs blocks of 2 MiB and more with large pages. A track of 50,000
// points (1.6 MB) falls just short, and on the machines we run on touching it page by
// small page costs more than the import that fills it; so an array of a megabyte or
// more is asked for as a whole large page at least.
constexpr size_t kLargePageBytes = size_t(2) << 20;

GPXTrackPoint* AllocatePoints(size_t count) {
    size_t bytes = count * sizeof(GPXTrackPoint);
    if (bytes >= kLargePageBytes / 2 && bytes < kLargePageBytes) bytes = kLargePageBytes;
    return static_cast<GPXTrackPoint*>(platform::AllocateLarge(bytes));
}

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

// indent<name>text</name>, the text escaped.
void AppendElement(std::string& out, const char* indent, const char* name, std::string_view text) {
    out += indent;
    out += '<';
    out += name;
    out += '>';
    gpx::AppendXmlText(out, text);
    out += "</";
    out += name;
    out += '>';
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

// The elevation element, when there is an elevation.
void AppendElevation(std::string& out, const char* indent, double height) {
    if (std::isnan(height)) return;
    out += indent;
    out += "<ele>";
    gpx::AppendNumber(out, height);
    out += "</ele>";
    out += gpx::kLineEnd;
}

// indent<name>number</name>, when there is a number.
void AppendNumberElement(std::string& out, const char* indent, const char* name, double value) {
    if (std::isnan(value)) return;
    out += indent;
    out += '<';
    out += name;
    out += '>';
    gpx::AppendNumber(out, value);
    out += "</";
    out += name;
    out += '>';
    out += gpx::kLineEnd;
}

// The time element, when there is a time: the text is ASCII and needs no escaping.
void AppendTime(std::string& out, const char* indent, int64_t milliseconds, GPXTimeText& times) {
    if (milliseconds == kGPXNoTime) return;
    out += indent;
    out += "<time>";
    out += times.Make(milliseconds);
    out += "</time>";
    out += gpx::kLineEnd;
}

void AppendExtensionStart(std::string& out, const char* indent, const char* element,
                          const char* prefix = "gpxx", const char* space = kGarminExtensionsNamespace) {
    out += indent;
    out += '<';
    out += prefix;
    out += ':';
    out += element;
    out += " xmlns:";
    out += prefix;
    out += "=\"";
    out += space;
    out += "\">";
    out += gpx::kLineEnd;
}

// indent<link href="url"> with its text, the url escaped for an attribute.
void AppendLinks(std::string& out, const std::string& indent, const std::vector<gps::Link>& links) {
    for (const gps::Link& link : links) {
        out += indent;
        out += "<link href=\"";
        gpx::AppendXmlAttribute(out, link.url);
        if (link.text.empty()) {
            out += "\"/>";
            out += gpx::kLineEnd;
            continue;
        }
        out += "\">";
        out += gpx::kLineEnd;
        AppendElement(out, (indent + "  ").c_str(), "text", link.text);
        out += indent;
        out += "</link>";
        out += gpx::kLineEnd;
    }
}

// indent<name>number</name> of a count.
void AppendCountElement(std::string& out, const char* indent, const char* name, std::optional<uint32_t> value) {
    if (!value) return;
    out += indent;
    out += '<';
    out += name;
    out += '>';
    out += std::to_string(*value);
    out += "</";
    out += name;
    out += '>';
    out += gpx::kLineEnd;
}

double Number(std::optional<double> value) { return value ? *value : kGPXNoHeight; }

// The magvar and geoidheight that follow a point's time.
void AppendFixHead(std::string& out, const char* inner, const gps::FixQuality& fix) {
    AppendNumberElement(out, inner, "magvar", Number(fix.magneticVariation));
    AppendNumberElement(out, inner, "geoidheight", Number(fix.geoidHeight));
}

// The fix fields that follow a point's type, in the schema's order.
void AppendFixTail(std::string& out, const char* inner, const gps::FixQuality& fix) {
    if (!fix.fix.empty()) AppendElement(out, inner, "fix", fix.fix);
    AppendCountElement(out, inner, "sat", fix.satellites);
    AppendNumberElement(out, inner, "hdop", Number(fix.hdop));
    AppendNumberElement(out, inner, "vdop", Number(fix.vdop));
    AppendNumberElement(out, inner, "pdop", Number(fix.pdop));
    AppendNumberElement(out, inner, "ageofdgpsdata", Number(fix.dgpsAge));
    AppendCountElement(out, inner, "dgpsid", fix.dgpsStation);
}

// The lines a waypoint and a route point share, from the start tag to the last fix
// field; indent is that of the start tag, inner that of the children.
void AppendPointLines(std::string& out, const CGPXTagWayPoint& point, const char* indentAndTag, const char* inner) {
    GPXTimeText times;
    AppendCoordinates(out, indentAndTag, point.Latitude, point.Longitude);
    AppendElevation(out, inner, point.Height);
    AppendTime(out, inner, point.Time, times);
    AppendFixHead(out, inner, point.Fix);
    AppendElement(out, inner, "name", point.Name);
    if (!point.Comment.empty()) AppendElement(out, inner, "cmt", point.Comment);
    AppendElement(out, inner, "desc", point.Description);
    if (!point.Source.empty()) AppendElement(out, inner, "src", point.Source);
    AppendLinks(out, inner, point.Links);
    if (!point.Symbol.empty()) AppendElement(out, inner, "sym", point.Symbol);
    if (!point.Type.empty()) AppendElement(out, inner, "type", point.Type);
    AppendFixTail(out, inner, point.Fix);
}

// A track point's texts and fix, after its time.
void AppendDetailLines(std::string& out, const char* inner, const gps::TrackPointDetail& detail) {
    AppendFixHead(out, inner, detail.fixQuality);
    if (!detail.name.empty()) AppendElement(out, inner, "name", detail.name);
    if (!detail.comment.empty()) AppendElement(out, inner, "cmt", detail.comment);
    if (!detail.description.empty()) AppendElement(out, inner, "desc", detail.description);
    if (!detail.source.empty()) AppendElement(out, inner, "src", detail.source);
    AppendLinks(out, inner, detail.links);
    if (!detail.symbolText.empty()) AppendElement(out, inner, "sym", detail.symbolText);
    if (!detail.type.empty()) AppendElement(out, inner, "type", detail.type);
    AppendFixTail(out, inner, detail.fixQuality);
}

}  // namespace

// A cadence as Garmin's TrackPointExtension holds it: whole revolutions per minute,
// 0 to 254.
std::optional<uint32_t> GPXWritableCadence(std::optional<double> cadence) {
    if (!cadence) return std::nullopt;
    double rounded = std::round(*cadence);
    if (rounded < 0 || rounded > 254) return std::nullopt;
    return static_cast<uint32_t>(rounded);
}

namespace {

// A track point's extensions: Garmin's TrackPointExtension v2 with the values it has
// a place for, in its schema's order, and the power of PowerExtension v1 beside it.
void AppendTrackPointExtensions(std::string& out, const gps::TrackPoint& values) {
    std::optional<uint32_t> cadence = GPXWritableCadence(values.Cadence());
    bool trackPointExtension = values.Temperature() || values.Depth() || values.HeartRate() || cadence ||
                               values.Speed() || values.Course();
    std::optional<uint32_t> power = values.Power();
    if (!trackPointExtension && !power) return;
    AppendLine(out, "        <extensions>");
    if (trackPointExtension) {
        AppendExtensionStart(out, "          ", "TrackPointExtension", "gpxtpx", kGarminTrackPointV2Namespace);
        constexpr const char* kInner = "            ";
        AppendNumberElement(out, kInner, "gpxtpx:atemp", Number(values.Temperature()));
        AppendNumberElement(out, kInner, "gpxtpx:depth", Number(values.Depth()));
        AppendCountElement(out, kInner, "gpxtpx:hr", values.HeartRate());
        AppendCountElement(out, kInner, "gpxtpx:cad", cadence);
        AppendNumberElement(out, kInner, "gpxtpx:speed", Number(values.Speed()));
        AppendNumberElement(out, kInner, "gpxtpx:course", Number(values.Course()));
        AppendLine(out, "          </gpxtpx:TrackPointExtension>");
    }
    if (power) {
        out += "          <gpxpx:PowerInWatts xmlns:gpxpx=\"";
        out += kGarminPowerNamespace;
        out += "\">";
        out += std::to_string(*power);
        out += "</gpxpx:PowerInWatts>";
        out += gpx::kLineEnd;
    }
    AppendLine(out, "        </extensions>");
}

}  // namespace

CGPXHeader::~CGPXHeader() = default;
CGPXTagWayPoint::~CGPXTagWayPoint() = default;
CGPXTagTrack::~CGPXTagTrack() = default;
CGPXTagRoute::~CGPXTagRoute() = default;
CGPXWayPoint::~CGPXWayPoint() = default;
CGPXTrack::~CGPXTrack() = default;
CGPXRoute::~CGPXRoute() = default;

namespace {

bool HasWaypointExtension(const CGPXTagWayPoint& point) {
    return GPXHasValue(point.Proximity) || GPXHasValue(point.Temperature) || GPXHasValue(point.Depth) ||
           !point.DisplayMode.empty();
}

// Garmin's WaypointExtension with the values the point has; indent is that of the
// extensions element it stands in.
void AppendWaypointExtension(std::string& out, const CGPXTagWayPoint& point, const std::string& indent) {
    std::string inner = indent + "    ";
    AppendExtensionStart(out, (indent + "  ").c_str(), "WaypointExtension");
    AppendNumberElement(out, inner.c_str(), "gpxx:Proximity", point.Proximity);
    AppendNumberElement(out, inner.c_str(), "gpxx:Temperature", point.Temperature);
    AppendNumberElement(out, inner.c_str(), "gpxx:Depth", point.Depth);
    if (!point.DisplayMode.empty()) AppendElement(out, inner.c_str(), "gpxx:DisplayMode", point.DisplayMode);
    out += indent;
    AppendLine(out, "  </gpxx:WaypointExtension>");
}

}  // namespace

void CGPXTagWayPoint::Write(ByteSink& sink) const {
    std::string out;
    AppendPointLines(out, *this, "  <wpt", "    ");
    if (HasWaypointExtension(*this)) {
        AppendLine(out, "    <extensions>");
        AppendWaypointExtension(out, *this, "    ");
        AppendLine(out, "    </extensions>");
    }
    AppendLine(out, "  </wpt>");
    AppendLine(out, "");
    sink.raw(out);
}

void CGPXTagRoutePoint::WriteRoutePoint(ByteSink& sink) const {
    std::string out;
    AppendPointLines(out, *this, "    <rtept", "      ");
    bool waypointExtension = HasWaypointExtension(*this);
    if (waypointExtension || !LegPoints.empty()) {
        AppendLine(out, "      <extensions>");
        if (waypointExtension) AppendWaypointExtension(out, *this, "      ");
        if (!LegPoints.empty()) {
            // BaseCamp's form: the points of the leg to the next route point, each an
            // rpt element of the route point's extension.
            AppendExtensionStart(out, "        ", "RoutePointExtension");
            for (const gps::LegPoint& leg : LegPoints) {
                out += "          <gpxx:rpt lat=\"";
                gpx::AppendNumber(out, leg.latitude);
                out += "\" lon=\"";
                gpx::AppendNumber(out, leg.longitude);
                out += "\"/>";
                out += gpx::kLineEnd;
            }
            AppendLine(out, "        </gpxx:RoutePointExtension>");
        }
        AppendLine(out, "      </extensions>");
    }
    AppendLine(out, "    </rtept>");
    sink.raw(out);
}

int CGPXTagTrack::AllocPoints(uint32_t count) {
    pointList.reset();
    Points = 0;
    segmentStarts.assign(1, 0);
    extras.clear();
    if (count == 0) return 1;
    GPXTrackPoint* block = AllocatePoints(count);
    if (!block) return 0;
    std::memset(block, 0, static_cast<size_t>(count) * sizeof(GPXTrackPoint));
    pointList.reset(block);
    Points = count;
    return 1;
}

int CGPXTagTrack::SetPoints(std::span<const GPXTrackPoint> points, std::vector<uint32_t> starts) {
    pointList.reset();
    Points = 0;
    segmentStarts.clear();
    if (points.size() > std::numeric_limits<uint32_t>::max()) return 0;
    if (!points.empty()) {
        GPXTrackPoint* block = AllocatePoints(points.size());
        if (!block) return 0;
        std::memcpy(block, points.data(), points.size_bytes());
        pointList.reset(block);
    }
    Points = static_cast<uint32_t>(points.size());
    segmentStarts = std::move(starts);
    return 1;
}

std::span<const GPXTrackPoint> CGPXTagTrack::Segment(uint32_t k) const {
    uint32_t begin = segmentStarts[k];
    uint32_t end = k + 1 < segmentStarts.size() ? segmentStarts[k + 1] : Points;
    return AllPoints().subspan(begin, end - begin);
}

const GPXPointExtras* CGPXTagTrack::ExtrasOf(uint32_t index) const {
    auto found = std::lower_bound(extras.begin(), extras.end(), index,
                                  [](const GPXPointExtras& e, uint32_t i) { return e.Index < i; });
    if (found == extras.end() || found->Index != index) return nullptr;
    return &*found;
}

std::pair<float, float> CGPXTagTrack::Extras(uint32_t index) const {
    constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
    const GPXPointExtras* found = ExtrasOf(index);
    if (!found) return {kNone, kNone};
    auto single = [](std::optional<double> value) { return value ? static_cast<float>(*value) : kNone; };
    return {single(found->Values.Depth()), single(found->Values.Temperature())};
}

void CGPXTagTrack::Write(ByteSink& sink) const {
    std::string out;
    out.reserve(kPointBatchBytes + 1024);
    AppendLine(out, "  <trk>");
    AppendElement(out, "    ", "name", Name);
    if (!DisplayColor.empty()) {
        AppendLine(out, "    <extensions>");
        AppendExtensionStart(out, "      ", "TrackExtension");
        AppendElement(out, "        ", "gpxx:DisplayColor", DisplayColor);
        AppendLine(out, "      </gpxx:TrackExtension>");
        AppendLine(out, "    </extensions>");
    }
    GPXTimeText times;
    auto extra = extras.begin();
    auto detail = details.begin();
    for (uint32_t segment = 0; segment < SegmentCount(); ++segment) {
        AppendLine(out, "  <trkseg>");
        uint32_t index = segmentStarts[segment];
        for (const GPXTrackPoint& point : Segment(segment)) {
            AppendCoordinates(out, "      <trkpt", point.Latitude, point.Longitude);
            AppendElevation(out, "        ", point.Height);
            AppendTime(out, "        ", point.Time, times);
            while (detail != details.end() && detail->index < index) ++detail;
            const gps::TrackPointDetail* pointDetail =
                detail != details.end() && detail->index == index ? &*detail : nullptr;
            if (pointDetail) AppendDetailLines(out, "        ", *pointDetail);
            while (extra != extras.end() && extra->Index < index) ++extra;
            if (extra != extras.end() && extra->Index == index) AppendTrackPointExtensions(out, extra->Values);
            AppendLine(out, "      </trkpt>");
            ++index;
            if (out.size() >= kPointBatchBytes) {
                sink.raw(out);
                out.clear();
            }
        }
        AppendLine(out, "  </trkseg>");
    }
    AppendLine(out, "  </trk>");
    AppendLine(out, "");
    sink.raw(out);
}

void CGPXTagRoute::Write(ByteSink& sink) const {
    std::string out;
    AppendLine(out, "  <rte>");
    AppendElement(out, "    ", "name", Name);
    if (!Description.empty()) AppendElement(out, "    ", "desc", Description);
    if (!DisplayColor.empty()) {
        AppendLine(out, "    <extensions>");
        AppendExtensionStart(out, "      ", "RouteExtension");
        AppendElement(out, "        ", "gpxx:DisplayColor", DisplayColor);
        AppendLine(out, "      </gpxx:RouteExtension>");
        AppendLine(out, "    </extensions>");
    }
    sink.raw(out);
    for (const CGPXTagRoutePoint& point : points) point.WriteRoutePoint(sink);
    out.clear();
    AppendLine(out, "  </rte>");
    AppendLine(out, "");
    sink.raw(out);
}

CGPXFile::CGPXFile() : CGPSFile(kFormatIdGPX) {}
CGPXFile::~CGPXFile() = default;

std::unique_ptr<CGPSFile> CGPXFile::CreateNew() const { return std::unique_ptr<CGPSFile>(new (std::nothrow) CGPXFile); }

std::string CGPXFile::GetExtension() const { return "gpx"; }

std::string CGPXFile::GetDescription() const { return "GPS Exchange 檔"; }

std::unique_ptr<CGPSFile> CGPXFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    return gpx::ReadDocument(bytes, report);
}

std::unique_ptr<IIncrementalParse> CGPXFile::BeginParse() const { return gpx::BeginDocument(); }

int32_t CGPXFile::GetWayPointCount() const { return wayPoints.Count(); }

int32_t CGPXFile::GetTrackCount() const { return tracks.Count(); }

int32_t CGPXFile::GetTrackPointCount() const {
    uint64_t total = 0;
    for (const auto& track : tracks.records) total += track->Points;
    return total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max()
                                                                              : static_cast<int32_t>(total);
}

int32_t CGPXFile::GetRouteCount() const { return routes.Count(); }

// The metadata, for a document that has a name, a description or a time of its own;
// one without writes none, as Wayfold always wrote it.
void CGPXFile::WriteMetadata(ByteSink& sink) const {
    std::optional<int64_t> time = xml::ParseDateTime(header.Time);
    if (header.Name.empty() && header.Description.empty() && !time) return;
    std::string out;
    AppendLine(out, "  <metadata>");
    if (!header.Name.empty()) AppendElement(out, "    ", "name", header.Name);
    if (!header.Description.empty()) AppendElement(out, "    ", "desc", header.Description);
    GPXTimeText times;
    if (time) AppendTime(out, "    ", *time, times);
    AppendLine(out, "  </metadata>");
    AppendLine(out, "");
    sink.raw(out);
}

bool CGPXFile::Serialize(ByteSink& out) const {
    out.raw(DocumentHead());
    WriteMetadata(out);
    for (const auto& wayPoint : wayPoints.records) wayPoint->Write(out);
    for (const auto& route : routes.records) route->Write(out);
    for (const auto& track : tracks.records) track->Write(out);
    out.raw(kDocumentTail);
    return !out.Failed();
}
