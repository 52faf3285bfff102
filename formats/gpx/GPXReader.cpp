#include "formats/gpx/GPXReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/TextFields.h"
#include "formats/gpx/GPXFile.h"
#include "formats/xml/SafeSaxParser.h"
#include "formats/xml/XmlDateTime.h"
#include "formats/xml/XmlText.h"

namespace gpx {
namespace {

// Bytes of a number or time text looked at; longer ones are no number or time.
constexpr size_t kLongestValueText = 128;
// The most links a point keeps: programs write one or two, and an element of a few
// bytes must not cost a record of its own without bound.
constexpr size_t kMostLinks = 16;
// No limit on the texts people write (names, comments, descriptions...).
constexpr size_t kWholeText = std::numeric_limits<size_t>::max() - 1;

// What an open element is to the reader.
enum class Node : uint8_t {
    Gpx,
    Metadata,
    WayPoint,
    Route,
    RoutePoint,
    Track,
    Segment,
    TrackPoint,
    PointExtensions,       // within a waypoint's or route point's extensions, at any depth
    TrackPointExtensions,  // within a track point's extensions, at any depth
    TrackExtensions,       // within a track's or a route's extensions
    Link,                  // a link of a point
    Text,                  // a text field being collected
    Value,                 // a number or time being collected
    Skipped,               // anything else, and all it holds
};

// What a number or time being collected is. The first of each in a record counts.
enum class Value : uint8_t {
    Elevation,
    Time,
    MagVar,
    GeoidHeight,
    Satellites,
    Hdop,
    Vdop,
    Pdop,
    DgpsAge,
    DgpsId,
    Proximity,
    Depth,
    Temperature,
    HeartRate,
    Cadence,
    Power,
    Speed,
    Course,
    Distance,
};

// Texts already taken of a record; values take the bits above them.
enum Field : uint64_t {
    kName = 1u << 0,
    kComment = 1u << 1,
    kDescription = 1u << 2,
    kSymbol = 1u << 3,
    kDisplayMode = 1u << 4,
    kSource = 1u << 5,
    kType = 1u << 6,
    kFix = 1u << 7,
    kDisplayColor = 1u << 8,
    kBounds = 1u << 9,
    kLinkText = 1u << 10,
    kTime = 1u << 11,  // of the document head
};
constexpr uint64_t ValueBit(Value value) { return uint64_t(1) << (16 + static_cast<unsigned>(value)); }

// Text kept to limit bytes, cut at a character boundary. libxml2 hands over
// well-formed UTF-8 only.
void CutToLimit(std::string& text, size_t limit) {
    if (text.size() > limit) text.resize(Utf8FitLength(text, limit));
}

// A coordinate attribute that is a number within its range.
bool ReadCoordinate(const xml::Attributes& attributes, std::string_view name, double range, double& out) {
    std::string_view text;
    if (!attributes.Find(name, text)) return false;
    std::optional<double> value = xml::ReadWholeNumber(text);
    if (!value || std::fabs(*value) > range) return false;
    out = *value;
    return true;
}

// A number attribute; value is left alone when the attribute is missing or is no
// number.
void ReadNumberAttribute(const xml::Attributes& attributes, std::string_view name, double& value) {
    std::string_view text;
    if (!attributes.Find(name, text)) return;
    if (std::optional<double> number = xml::ReadNumber(text)) value = *number;
}

// The values of a track point's extensions, by the local names their writers give
// them (Garmin's TrackPointExtension v1 and v2, PowerExtension, GPX Extensions v3,
// ClueTrust's gpxdata, the plain names of sports apps).
struct ChannelName {
    std::string_view name;
    Value value;
};
constexpr ChannelName kChannelNames[] = {
    {"hr", Value::HeartRate},        {"heartrate", Value::HeartRate}, {"cad", Value::Cadence},
    {"cadence", Value::Cadence},     {"power", Value::Power},         {"PowerInWatts", Value::Power},
    {"speed", Value::Speed},         {"course", Value::Course},       {"distance", Value::Distance},
    {"atemp", Value::Temperature},   {"wtemp", Value::Temperature},   {"temp", Value::Temperature},
    {"Temperature", Value::Temperature}, {"depth", Value::Depth},     {"Depth", Value::Depth},
};
// Elements that only hold others of a track point's extensions.
constexpr std::string_view kTrackPointContainers[] = {"TrackPointExtension", "PowerExtension", "Extensions"};

// Where the texts and fix of the point being read go: a waypoint's or route point's
// own fields, or the detail of a track point.
struct PointFields {
    std::string* name = nullptr;
    std::string* comment = nullptr;
    std::string* description = nullptr;
    std::string* source = nullptr;
    std::string* type = nullptr;
    std::string* symbol = nullptr;
    std::vector<gps::Link>* links = nullptr;
    gps::FixQuality* fix = nullptr;
};

class DocumentReader : public xml::SaxHandler {
public:
    DocumentReader(xml::SafeSaxParser& parser, CGPXFile& file) : parser_(parser), file_(file) {}

    void StartElement(std::string_view localName, const xml::Attributes& attributes) override;
    void EndElement() override;
    void Characters(std::string_view text) override;

    // The parse has ended as ending says, after size bytes: the report tells what
    // came of it.
    void End(const xml::ParseEnding& ending, uint64_t size, ParseReport& report);

private:
    Node StartRoot(std::string_view localName, const xml::Attributes& attributes);
    Node StartInGpx(std::string_view localName, const xml::Attributes& attributes);
    Node StartInHead(std::string_view localName, const xml::Attributes& attributes);
    Node StartInPoint(std::string_view localName, const xml::Attributes& attributes);
    Node StartInPointExtensions(std::string_view localName, const xml::Attributes& attributes);
    Node StartInTrackPointExtensions(std::string_view localName);
    Node StartInRoute(std::string_view localName, const xml::Attributes& attributes);
    Node StartInTrack(std::string_view localName);
    void StartPoint(const xml::Attributes& attributes, double& latitude, double& longitude, RecordKind kind);
    Node StartText(uint64_t& taken, uint64_t field, std::string& text, size_t limit);
    Node StartValue(Value value);
    void ReadBounds(const xml::Attributes& attributes);
    void FinishText();
    void FinishValue();
    void FinishChannel(double number);
    void FinishWayPoint();
    void FinishRoutePoint();
    void FinishTrackPoint();
    void FinishTrack();
    void Refuse();
    // What is left of the records open when the bytes ended in damage.
    void KeepWhatIsComplete();
    bool HasRecords() const {
        return !file_.wayPoints.records.empty() || !file_.routes.records.empty() || !file_.tracks.records.empty();
    }

    xml::SafeSaxParser& parser_;
    CGPXFile& file_;
    std::vector<Node> open_;  // the elements open now, innermost last

    std::string* text_ = nullptr;  // the text field being collected
    size_t textLimit_ = 0;
    bool textIsFix_ = false;
    std::string value_;  // the number or time text being collected
    Value valueKind_ = Value::Elevation;

    // The point being read: a waypoint or route point (wayPoint_), or a track point
    // (point_, its extension values and its detail).
    CGPXTagWayPoint* wayPoint_ = nullptr;
    CGPXTagRoutePoint* routePoint_ = nullptr;  // the same, when it is a route point
    bool inTrackPoint_ = false;
    PointFields fields_;
    gps::Link* link_ = nullptr;  // the link being read
    uint64_t pointTaken_ = 0;
    bool pointHasPlace_ = false;  // the point has a lat or lon attribute
    bool pointRefused_ = false;   // a coordinate, height or time of it is damage
    bool pointUnknownData_ = false;  // its extensions hold data this reader does not know
    bool pointHasValues_ = false;    // it has an extension value
    RecordKind pointKind_ = RecordKind::WayPoint;
    uint64_t pointOffset_ = 0;

    CGPXTagRoute* route_ = nullptr;
    CGPXTagTrack* track_ = nullptr;
    uint64_t groupTaken_ = 0;  // of the route or track
    uint64_t groupOffset_ = 0;
    GPXTrackPoint point_{};
    GPXPointExtras pointExtras_{};
    gps::TrackPointDetail detail_;
    // Whether the segment open now has had a point yet: a segment is counted by its
    // first point, so that empty ones cost nothing.
    bool segmentOpen_ = false;
    bool segmentHasPoints_ = false;
    // The points of the track being read and where its segments begin; the point
    // list is kept from track to track, so that it is grown once, not per track.
    std::vector<GPXTrackPoint> trackPoints_;
    std::vector<uint32_t> segmentStarts_;
    std::vector<GPXPointExtras> trackExtras_;
    std::vector<gps::TrackPointDetail> trackDetails_;

    uint64_t headTaken_ = 0;
    bool rootIsGpx_ = false;
    // Points left out for damage in their values: how many, and the first.
    uint64_t refused_ = 0;
    ReadProblem firstRefused_;
};

void DocumentReader::StartElement(std::string_view localName, const xml::Attributes& attributes) {
    Node node = Node::Skipped;
    if (open_.empty()) {
        node = StartRoot(localName, attributes);
        if (!rootIsGpx_) return;
    } else {
        switch (open_.back()) {
        case Node::Gpx:
            node = StartInGpx(localName, attributes);
            break;
        case Node::Metadata:
            node = StartInHead(localName, attributes);
            break;
        case Node::WayPoint:
        case Node::RoutePoint:
        case Node::TrackPoint:
            node = StartInPoint(localName, attributes);
            break;
        case Node::PointExtensions:
            node = StartInPointExtensions(localName, attributes);
            break;
        case Node::TrackPointExtensions:
            node = StartInTrackPointExtensions(localName);
            break;
        case Node::Link:
            if (localName == "text") node = StartText(pointTaken_, kLinkText, link_->text, kWholeText);
            break;
        case Node::Route:
            node = StartInRoute(localName, attributes);
            break;
        case Node::Track:
            node = StartInTrack(localName);
            break;
        case Node::TrackExtensions:
            if (localName == "DisplayColor") {
                std::string& color = route_ ? route_->DisplayColor : track_->DisplayColor;
                node = StartText(groupTaken_, kDisplayColor, color, kGPXOtherTextLimit);
            } else {
                node = Node::TrackExtensions;
            }
            break;
        case Node::Segment:
            if (localName == "trkpt") {
                point_ = GPXTrackPoint{0, 0, kGPXNoHeight, kGPXNoTime};
                pointExtras_ = GPXPointExtras{};
                detail_ = gps::TrackPointDetail{};
                fields_ = PointFields{&detail_.name,       &detail_.comment, &detail_.description,
                                      &detail_.source,     &detail_.type,    &detail_.symbolText,
                                      &detail_.links,      &detail_.fixQuality};
                inTrackPoint_ = true;
                StartPoint(attributes, point_.Latitude, point_.Longitude, RecordKind::TrackPoint);
                node = Node::TrackPoint;
            }
            break;
        default:
            break;
        }
    }
    open_.push_back(node);
}

Node DocumentReader::StartRoot(std::string_view localName, const xml::Attributes& attributes) {
    if (localName != "gpx") {
        parser_.Stop();
        return Node::Skipped;
    }
    rootIsGpx_ = true;
    std::string_view creator;
    if (attributes.Find("creator", creator)) {
        file_.header.Creator = xml::AttributeText(creator, kGPXOtherTextLimit + 1);
        CutToLimit(file_.header.Creator, kGPXOtherTextLimit);
    }
    return Node::Gpx;
}

Node DocumentReader::StartInGpx(std::string_view localName, const xml::Attributes& attributes) {
    if (localName == "wpt") {
        auto& records = file_.wayPoints.records;
        records.push_back(std::make_unique<CGPXTagWayPoint>());
        wayPoint_ = records.back().get();
        routePoint_ = nullptr;
        StartPoint(attributes, wayPoint_->Latitude, wayPoint_->Longitude, RecordKind::WayPoint);
        return Node::WayPoint;
    }
    if (localName == "rte") {
        file_.routes.records.push_back(std::make_unique<CGPXTagRoute>());
        route_ = file_.routes.records.back().get();
        groupTaken_ = 0;
        groupOffset_ = parser_.BytesConsumed();
        return Node::Route;
    }
    if (localName == "trk") {
        file_.tracks.records.push_back(std::make_unique<CGPXTagTrack>());
        track_ = file_.tracks.records.back().get();
        trackPoints_.clear();
        segmentStarts_.clear();
        trackExtras_.clear();
        trackDetails_.clear();
        segmentOpen_ = false;
        groupTaken_ = 0;
        groupOffset_ = parser_.BytesConsumed();
        return Node::Track;
    }
    if (localName == "metadata") return Node::Metadata;
    return StartInHead(localName, attributes);
}

// The children of gpx and metadata that the header takes; GPX 1.0 has no metadata
// and puts name, desc, time and bounds straight under gpx.
Node DocumentReader::StartInHead(std::string_view localName, const xml::Attributes& attributes) {
    if (localName == "time") return StartText(headTaken_, kTime, file_.header.Time, kGPXOtherTextLimit);
    if (localName == "name") return StartText(headTaken_, kName, file_.header.Name, kWholeText);
    if (localName == "desc") return StartText(headTaken_, kDescription, file_.header.Description, kWholeText);
    if (localName == "bounds") ReadBounds(attributes);
    return Node::Skipped;
}

void DocumentReader::ReadBounds(const xml::Attributes& attributes) {
    if (headTaken_ & kBounds) return;
    headTaken_ |= kBounds;
    ReadNumberAttribute(attributes, "maxlat", file_.header.MaxLat);
    ReadNumberAttribute(attributes, "maxlon", file_.header.MaxLon);
    ReadNumberAttribute(attributes, "minlat", file_.header.MinLat);
    ReadNumberAttribute(attributes, "minlon", file_.header.MinLon);
}

void DocumentReader::StartPoint(const xml::Attributes& attributes, double& latitude, double& longitude,
                                RecordKind kind) {
    if (kind != RecordKind::TrackPoint) {
        CGPXTagWayPoint& point = *wayPoint_;
        fields_ = PointFields{&point.Name,   &point.Comment, &point.Description, &point.Source,
                              &point.Type,   &point.Symbol,  &point.Links,       &point.Fix};
        inTrackPoint_ = false;
    }
    link_ = nullptr;
    pointTaken_ = 0;
    pointKind_ = kind;
    pointOffset_ = parser_.BytesConsumed();
    pointUnknownData_ = false;
    pointHasValues_ = false;
    std::string_view unused;
    pointHasPlace_ = attributes.Find("lat", unused) || attributes.Find("lon", unused);
    bool placed = ReadCoordinate(attributes, "lat", 90, latitude);
    placed = ReadCoordinate(attributes, "lon", 180, longitude) && placed;
    // A point is nothing without a place (a waypoint or route point that holds
    // nothing at all, <wpt/>, is none and is not counted: EndElement decides).
    pointRefused_ = !placed;
}

Node DocumentReader::StartInPoint(std::string_view localName, const xml::Attributes& attributes) {
    if (localName == "ele") return StartValue(Value::Elevation);
    if (localName == "time") return StartValue(Value::Time);
    if (localName == "name") return StartText(pointTaken_, kName, *fields_.name, kWholeText);
    if (localName == "cmt") return StartText(pointTaken_, kComment, *fields_.comment, kWholeText);
    if (localName == "desc") return StartText(pointTaken_, kDescription, *fields_.description, kWholeText);
    if (localName == "src") return StartText(pointTaken_, kSource, *fields_.source, kWholeText);
    if (localName == "type") return StartText(pointTaken_, kType, *fields_.type, kWholeText);
    if (localName == "sym") return StartText(pointTaken_, kSymbol, *fields_.symbol, kGPXOtherTextLimit);
    if (localName == "fix") {
        Node node = StartText(pointTaken_, kFix, fields_.fix->fix, kGPXOtherTextLimit);
        textIsFix_ = node == Node::Text;
        return node;
    }
    if (localName == "link") {
        std::string_view href;
        if (fields_.links->size() >= kMostLinks || !attributes.Find("href", href)) return Node::Skipped;
        fields_.links->push_back(gps::Link{xml::AttributeText(href, kGPXOtherTextLimit + 1), {}});
        link_ = &fields_.links->back();
        CutToLimit(link_->url, kGPXOtherTextLimit);
        pointTaken_ &= ~uint64_t(kLinkText);
        return Node::Link;
    }
    if (localName == "magvar") return StartValue(Value::MagVar);
    if (localName == "geoidheight") return StartValue(Value::GeoidHeight);
    if (localName == "sat") return StartValue(Value::Satellites);
    if (localName == "hdop") return StartValue(Value::Hdop);
    if (localName == "vdop") return StartValue(Value::Vdop);
    if (localName == "pdop") return StartValue(Value::Pdop);
    if (localName == "ageofdgpsdata") return StartValue(Value::DgpsAge);
    if (localName == "dgpsid") return StartValue(Value::DgpsId);
    if (localName == "extensions") return inTrackPoint_ ? Node::TrackPointExtensions : Node::PointExtensions;
    if (inTrackPoint_) {
        // GPX 1.0 gives a track point its speed and course of its own.
        if (localName == "speed") return StartValue(Value::Speed);
        if (localName == "course") return StartValue(Value::Course);
    }
    return Node::Skipped;
}

// Garmin's waypoint extensions (GPX Extensions v3, WaypointExtension v1) and, for a
// route point, BaseCamp's shaping points: each rpt of the RoutePointExtension is a
// point of the leg to the next route point.
Node DocumentReader::StartInPointExtensions(std::string_view localName, const xml::Attributes& attributes) {
    CGPXTagWayPoint& point = *wayPoint_;
    if (localName == "DisplayMode") {
        return StartText(pointTaken_, kDisplayMode, point.DisplayMode, kGPXOtherTextLimit);
    }
    if (localName == "Proximity") return StartValue(Value::Proximity);
    if (localName == "Depth") return StartValue(Value::Depth);
    if (localName == "Temperature") return StartValue(Value::Temperature);
    if (localName == "WaypointExtension" || localName == "RoutePointExtension") return Node::PointExtensions;
    if (localName == "rpt" && routePoint_) {
        std::string_view unused;
        if (attributes.Find("lat", unused) || attributes.Find("lon", unused)) {
            gps::LegPoint& leg = routePoint_->LegPoints.emplace_back();
            ReadNumberAttribute(attributes, "lat", leg.latitude);
            ReadNumberAttribute(attributes, "lon", leg.longitude);
        }
        return Node::PointExtensions;
    }
    pointUnknownData_ = true;
    return Node::Skipped;
}

Node DocumentReader::StartInTrackPointExtensions(std::string_view localName) {
    for (const ChannelName& channel : kChannelNames) {
        if (channel.name == localName) return StartValue(channel.value);
    }
    for (std::string_view container : kTrackPointContainers) {
        if (container == localName) return Node::TrackPointExtensions;
    }
    pointUnknownData_ = true;
    return Node::Skipped;
}

Node DocumentReader::StartInRoute(std::string_view localName, const xml::Attributes& attributes) {
    if (localName == "rtept") {
        route_->points.emplace_back();
        routePoint_ = &route_->points.back();
        wayPoint_ = routePoint_;
        StartPoint(attributes, wayPoint_->Latitude, wayPoint_->Longitude, RecordKind::RoutePoint);
        return Node::RoutePoint;
    }
    if (localName == "name") return StartText(groupTaken_, kName, route_->Name, kWholeText);
    if (localName == "desc") return StartText(groupTaken_, kDescription, route_->Description, kWholeText);
    if (localName == "extensions") return Node::TrackExtensions;
    return Node::Skipped;
}

Node DocumentReader::StartInTrack(std::string_view localName) {
    if (localName == "trkseg") {
        segmentOpen_ = true;
        segmentHasPoints_ = false;
        return Node::Segment;
    }
    if (localName == "name") return StartText(groupTaken_, kName, track_->Name, kWholeText);
    if (localName == "extensions") return Node::TrackExtensions;
    return Node::Skipped;
}

Node DocumentReader::StartText(uint64_t& taken, uint64_t field, std::string& text, size_t limit) {
    if (taken & field) return Node::Skipped;
    taken |= field;
    text_ = &text;
    textLimit_ = limit;
    text.clear();
    return Node::Text;
}

Node DocumentReader::StartValue(Value value) {
    if (pointTaken_ & ValueBit(value)) return Node::Skipped;
    pointTaken_ |= ValueBit(value);
    value_.clear();
    valueKind_ = value;
    return Node::Value;
}

void DocumentReader::Characters(std::string_view text) {
    if (open_.empty()) return;
    if (open_.back() == Node::Text) {
        // One byte past the limit tells whether the cut splits a character.
        size_t room = textLimit_ + 1 - std::min(text_->size(), textLimit_ + 1);
        text_->append(text.substr(0, room));
    } else if (open_.back() == Node::Value) {
        size_t room = kLongestValueText + 1 - std::min(value_.size(), kLongestValueText + 1);
        value_.append(text.substr(0, room));
    }
}

void DocumentReader::EndElement() {
    if (open_.empty()) return;
    Node node = open_.back();
    open_.pop_back();
    switch (node) {
    case Node::Text:
        FinishText();
        break;
    case Node::Value:
        FinishValue();
        break;
    case Node::TrackPoint:
        FinishTrackPoint();
        break;
    case Node::Segment:
        segmentOpen_ = false;
        break;
    case Node::Link:
        link_ = nullptr;
        break;
    case Node::WayPoint:
        FinishWayPoint();
        break;
    case Node::RoutePoint:
        FinishRoutePoint();
        break;
    case Node::Route:
        // A route that holds nothing (<rte/>) is none.
        if (route_->Name.empty() && route_->Description.empty() && route_->DisplayColor.empty() &&
            route_->points.empty()) {
            file_.routes.records.pop_back();
        }
        route_ = nullptr;
        break;
    case Node::Track:
        FinishTrack();
        break;
    default:
        break;
    }
}

void DocumentReader::FinishText() {
    CutToLimit(*text_, textLimit_);
    // A fix of a kind GPX does not have is none.
    if (textIsFix_) {
        textIsFix_ = false;
        std::string& fix = fields_.fix->fix;
        if (fix != "none" && fix != "2d" && fix != "3d" && fix != "dgps" && fix != "pps") fix.clear();
    }
    text_ = nullptr;
}

// A height or time that is text but no number or no time is damage: the point is
// left out rather than given a value the file does not hold. Any other value that is
// no number, or lies outside its range, is absent.
void DocumentReader::FinishValue() {
    bool tooLong = value_.size() > kLongestValueText;
    bool blank = !tooLong && xml::IsBlank(value_);
    if (valueKind_ == Value::Time) {
        if (blank) return;
        std::optional<int64_t> time = tooLong ? std::nullopt : xml::ParseDateTime(value_);
        if (!time) {
            pointRefused_ = true;
            return;
        }
        (inTrackPoint_ ? point_.Time : wayPoint_->Time) = *time;
        return;
    }
    std::optional<double> number = tooLong ? std::nullopt : xml::ReadWholeNumber(value_);
    if (valueKind_ == Value::Elevation) {
        if (blank) return;
        if (!number) {
            pointRefused_ = true;
            return;
        }
        (inTrackPoint_ ? point_.Height : wayPoint_->Height) = *number;
        return;
    }
    if (valueKind_ >= Value::HeartRate) {
        FinishChannel(number ? *number : std::numeric_limits<double>::quiet_NaN());
        return;
    }
    if (!number) return;
    double value = *number;
    gps::FixQuality& fix = *fields_.fix;
    bool whole = value >= 0 && value == std::floor(value);
    switch (valueKind_) {
    case Value::MagVar:
        if (value >= 0 && value <= 360) fix.magneticVariation = value;
        break;
    case Value::GeoidHeight:
        fix.geoidHeight = value;
        break;
    case Value::Satellites:
        if (whole && value <= 1000) fix.satellites = static_cast<uint32_t>(value);
        break;
    case Value::Hdop:
        if (value >= 0) fix.hdop = value;
        break;
    case Value::Vdop:
        if (value >= 0) fix.vdop = value;
        break;
    case Value::Pdop:
        if (value >= 0) fix.pdop = value;
        break;
    case Value::DgpsAge:
        if (value >= 0) fix.dgpsAge = value;
        break;
    case Value::DgpsId:
        if (whole && value <= 1023) fix.dgpsStation = static_cast<uint32_t>(value);
        break;
    case Value::Proximity:
        if (!inTrackPoint_) wayPoint_->Proximity = value;
        break;
    case Value::Depth:
        if (inTrackPoint_) {
            pointExtras_.Values.SetDepth(value);
            pointHasValues_ = true;
        } else {
            wayPoint_->Depth = value;
        }
        break;
    case Value::Temperature:
        if (inTrackPoint_) {
            pointExtras_.Values.SetTemperature(value);
            pointHasValues_ = true;
        } else {
            wayPoint_->Temperature = value;
        }
        break;
    default:
        break;
    }
}

// A channel value of a track point; one that is no number or outside what the
// channel holds is left out and counted.
void DocumentReader::FinishChannel(double number) {
    if (!inTrackPoint_) return;
    gps::TrackPoint& values = pointExtras_.Values;
    bool taken = false;
    switch (valueKind_) {
    case Value::HeartRate:
        taken = values.SetHeartRate(number);
        break;
    case Value::Cadence:
        taken = values.SetCadence(number);
        break;
    case Value::Power:
        taken = values.SetPower(number);
        break;
    case Value::Speed:
        taken = values.SetSpeed(number);
        break;
    case Value::Course:
        taken = values.SetCourse(number);
        break;
    case Value::Distance:
        taken = values.SetDistance(number);
        break;
    default:
        break;
    }
    if (taken) {
        pointHasValues_ = true;
    } else {
        ++file_.channelValuesOutOfRange;
    }
}

void DocumentReader::Refuse() {
    if (refused_++ == 0) firstRefused_ = ReadProblem{ProblemKind::BadValue, pointKind_, pointOffset_, 0};
}

void DocumentReader::FinishWayPoint() {
    CGPXTagWayPoint& point = *wayPoint_;
    // A wpt that holds nothing (<wpt/>) is none.
    bool empty = !pointHasPlace_ && pointTaken_ == 0 && point.Links.empty();
    if (empty || pointRefused_) {
        if (!empty) Refuse();
        file_.wayPoints.records.pop_back();
    } else if (pointUnknownData_) {
        ++file_.unknownExtensionPoints;
    }
    wayPoint_ = nullptr;
}

void DocumentReader::FinishRoutePoint() {
    // An rtept that holds nothing (<rtept/>) is none either.
    bool empty = !pointHasPlace_ && pointTaken_ == 0 && routePoint_->Links.empty() && routePoint_->LegPoints.empty();
    if (empty || pointRefused_) {
        if (!empty) Refuse();
        route_->points.pop_back();
    } else if (pointUnknownData_) {
        ++file_.unknownExtensionPoints;
    }
    wayPoint_ = nullptr;
    routePoint_ = nullptr;
}

void DocumentReader::FinishTrackPoint() {
    inTrackPoint_ = false;
    if (pointRefused_) {
        Refuse();
        return;
    }
    if (pointUnknownData_) ++file_.unknownExtensionPoints;
    // A track's points are counted in 32 bits; no file we can read holds more.
    if (trackPoints_.size() >= std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    auto index = static_cast<uint32_t>(trackPoints_.size());
    if (segmentOpen_ && !segmentHasPoints_) {
        segmentStarts_.push_back(index);
        segmentHasPoints_ = true;
    }
    if (pointHasValues_) {
        pointExtras_.Index = index;
        trackExtras_.push_back(pointExtras_);
    }
    if (!detail_.name.empty() || !detail_.comment.empty() || !detail_.description.empty() ||
        !detail_.source.empty() || !detail_.type.empty() || !detail_.symbolText.empty() || !detail_.links.empty() ||
        !detail_.fixQuality.Empty()) {
        detail_.index = index;
        trackDetails_.push_back(std::move(detail_));
    }
    trackPoints_.push_back(point_);
}

void DocumentReader::FinishTrack() {
    // A track that holds nothing (<trk/>, or only empty segments) is none.
    if (trackPoints_.empty() && track_->Name.empty() && track_->DisplayColor.empty()) {
        file_.tracks.records.pop_back();
        track_ = nullptr;
        return;
    }
    if (!track_->SetPoints(trackPoints_, segmentStarts_)) throw std::bad_alloc();
    track_->extras = trackExtras_;
    track_->details = std::move(trackDetails_);
    trackPoints_.clear();
    segmentStarts_.clear();
    trackExtras_.clear();
    trackDetails_.clear();
    track_ = nullptr;
}

void DocumentReader::KeepWhatIsComplete() {
    if (wayPoint_) {
        if (routePoint_) {
            route_->points.pop_back();
        } else {
            file_.wayPoints.records.pop_back();
        }
        wayPoint_ = nullptr;
        routePoint_ = nullptr;
    }
    if (route_ && route_->points.empty()) file_.routes.records.pop_back();
    route_ = nullptr;
    if (track_) {
        if (trackPoints_.empty()) {
            file_.tracks.records.pop_back();
            track_ = nullptr;
        } else {
            FinishTrack();
        }
    }
}

void DocumentReader::End(const xml::ParseEnding& ending, uint64_t size, ParseReport& report) {
    file_.undeclaredPrefixes = parser_.UndeclaredPrefixes();
    if (ending.ending == xml::Ending::OutOfMemory) {
        report.Refuse(ProblemKind::OutOfMemory, RecordKind::File, 0);
        return;
    }
    if (!rootIsGpx_ || ending.ending == xml::Ending::DeclaresEntities) return;
    report.recognised = true;
    uint64_t offset = std::min<uint64_t>(ending.offset, size);
    if (ending.ending == xml::Ending::StartTagTooLong || ending.ending == xml::Ending::TooDeep) {
        report.Refuse(ProblemKind::BadValue, RecordKind::Record, offset);
        return;
    }
    if (ending.Damaged()) {
        // The innermost record the damage cut through, and where it began.
        // For bytes that are not XML, the byte where they stop being XML.
        RecordKind record = RecordKind::File;
        ProblemKind kind = ending.damage == xml::Damage::Cut ? ProblemKind::Truncated : ProblemKind::NotWellFormed;
        if (kind == ProblemKind::Truncated && (wayPoint_ || inTrackPoint_)) {
            record = pointKind_;
            offset = std::min(offset, pointOffset_);
        } else if (kind == ProblemKind::Truncated && (route_ || track_)) {
            record = route_ ? RecordKind::Route : RecordKind::Track;
        }
        KeepWhatIsComplete();
        if (!HasRecords()) {
            report.Refuse(kind, record, offset);
            return;
        }
        report.LeaveOut(kind, record, offset, size);
        return;
    }
    if (!open_.empty()) {
        report.Refuse(ProblemKind::NotWellFormed, RecordKind::File, offset);
        return;
    }
    if (refused_ > 0) {
        // Nothing after the points was left unread: only they are.
        report.leftOut = firstRefused_;
        report.leftOut.value = refused_;
        report.ignoredBytes = 0;
    }
}

// The document's bytes however they come: the shared parser hands them to libxml2 in
// the blocks a whole read uses, so that it decides the same whether the bytes come
// whole or piece by piece from a file being written.
class DocumentFeed : public IIncrementalParse {
public:
    explicit DocumentFeed(std::function<void(uint64_t)> passedBytes = {})
        : file_(std::make_unique<CGPXFile>()), reader_(parser_, *file_), passedBytes_(std::move(passedBytes)) {
        parser_.Begin(reader_);
    }

    bool Feed(std::span<const uint8_t> bytes) override {
        size_ += bytes.size();
        bool more = parser_.Feed(bytes);
        if (passedBytes_) passedBytes_(parser_.BytesFed());
        return more;
    }
    std::unique_ptr<CGPSFile> Finish(ParseReport& report) override { return FinishDocument(report); }
    // Bytes of the document that were not fed, the parser having stopped before them.
    void Skip(uint64_t bytes) { size_ += bytes; }
    std::unique_ptr<CGPXFile> FinishDocument(ParseReport& report) {
        xml::ParseEnding ending = parser_.Finish();
        reader_.End(ending, size_, report);
        if (!report.recognised || report.refusal) return nullptr;
        return std::move(file_);
    }

private:
    std::unique_ptr<CGPXFile> file_;
    xml::SafeSaxParser parser_;
    DocumentReader reader_;
    std::function<void(uint64_t)> passedBytes_;
    uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<CGPXFile> ReadDocument(std::span<const uint8_t> bytes, ParseReport& report) {
    DocumentFeed feed(report.passedBytes);
    // In blocks, so that the bytes behind the parser are let go as it passes them.
    while (!bytes.empty()) {
        size_t size = std::min(bytes.size(), xml::SafeSaxParser::kBlockSize);
        bool more = feed.Feed(bytes.first(size));
        bytes = bytes.subspan(size);
        if (!more) {
            feed.Skip(bytes.size());
            break;
        }
    }
    return feed.FinishDocument(report);
}

std::unique_ptr<IIncrementalParse> BeginDocument() { return std::make_unique<DocumentFeed>(); }

}  // namespace gpx
