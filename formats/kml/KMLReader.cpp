#include "formats/kml/KMLReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/GpsData.h"
#include "core/TextFields.h"
#include "formats/xml/XmlDateTime.h"

namespace kml {
namespace {

// Bytes of one coordinate tuple looked at; a longer one is no position.
constexpr size_t kLongestTuple = 128;

// What an open element is to the reader.
enum class Node : uint8_t {
    Root,
    Container,
    Placemark,
    TimeStamp,
    StampWhen,     // the when of a placemark's TimeStamp
    Geometry,
    Coordinates,   // of a Point or LineString
    When,          // of a track
    Coord,         // of a track
    AltitudeMode,
    Boundary,      // a polygon's outerBoundaryIs or innerBoundaryIs
    TrackData,     // a track's ExtendedData
    TrackSchemaData,
    ChannelArray,  // a gx:SimpleArrayData of a channel
    ChannelValue,  // one of its gx:value
    UnknownArray,  // a gx:SimpleArrayData of a name nothing reads
    UnknownValue,
    Text,          // a name or description being collected
    Skipped,       // anything else, and all it holds
};

// Fields already taken of a container, placemark or geometry: the first counts.
enum Field : uint8_t {
    kName = 1u << 0,
    kDescription = 1u << 1,
    kStyleUrl = 1u << 2,
    kTime = 1u << 3,
    kAltitudeMode = 1u << 4,
    kCoordinates = 1u << 5,
    kOuterBoundary = 1u << 6,  // of a Boundary: the outer one
};

struct Open {
    Node node = Node::Skipped;
    CKMLContainer* container = nullptr;
    CKMLPlacemark* placemark = nullptr;
    CKMLGeometry* geometry = nullptr;
    uint8_t taken = 0;
    size_t channel = 0;  // of a ChannelArray: its index in the track's channels
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal number that is the whole token; nothing for anything else, and for
// values that are not finite.
std::optional<double> Number(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty() || token.front() == '+') return std::nullopt;
    double value = 0;
    std::from_chars_result result =
        std::from_chars(token.data(), token.data() + token.size(), value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != token.data() + token.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// What a coordinate tuple gave: a position, nothing at all (an empty tuple), or
// values that are no position on the earth (text that is not a number, a latitude
// beyond a pole, a longitude past the date line), refused.
enum class TupleKind { Position, Empty, Refused };

struct Tuple {
    TupleKind kind = TupleKind::Empty;
    KMLPoint point;
};

// "lon,lat[,alt]" (separator ',') or "lon lat [alt]" (separator ' ', any white
// space): a position on the earth, with its height when there is one. An empty
// height is none; a height that is not a number refuses the point, as damage must
// not pass for a value.
Tuple ParseTuple(std::string_view tuple, bool spaceSeparated) {
    if (Trimmed(tuple).empty()) return {};
    std::string_view values[3];
    size_t count = 0;
    while (true) {
        if (spaceSeparated) {
            tuple = Trimmed(tuple);
            if (tuple.empty()) break;
        }
        size_t end = 0;
        while (end < tuple.size() && (spaceSeparated ? !IsSpace(tuple[end]) : tuple[end] != ',')) ++end;
        if (count == 3) return {TupleKind::Refused, {}};
        values[count++] = tuple.substr(0, end);
        if (end == tuple.size()) break;
        tuple.remove_prefix(end + 1);
    }
    if (count < 2) return {TupleKind::Refused, {}};
    std::optional<double> longitude = Number(values[0]);
    std::optional<double> latitude = Number(values[1]);
    if (!longitude || !latitude || std::fabs(*longitude) > 180 || std::fabs(*latitude) > 90) {
        return {TupleKind::Refused, {}};
    }
    Tuple taken{TupleKind::Position, {}};
    taken.point.longitude = *longitude;
    taken.point.latitude = *latitude;
    if (count == 3 && !Trimmed(values[2]).empty()) {
        std::optional<double> height = Number(values[2]);
        if (!height) return {TupleKind::Refused, {}};
        taken.point.height = *height;
    }
    return taken;
}

// The channel an array name is, as Google Earth and the programs that follow it
// name them.
std::optional<KMLChannel> ChannelNamed(std::string_view name) {
    for (size_t i = 0; i < kKMLChannelCount; ++i) {
        if (name == kKMLChannelNames[i]) return static_cast<KMLChannel>(i);
    }
    if (name == "heart_rate") return KMLChannel::HeartRate;
    return std::nullopt;
}

// Whether the model's track point holds the value of a channel (a heart rate of 0
// or 300, a negative power, are no readings).
bool Holds(KMLChannel channel, double value) {
    gps::TrackPoint point;
    switch (channel) {
    case KMLChannel::HeartRate: return point.SetHeartRate(value);
    case KMLChannel::Cadence: return point.SetCadence(value);
    case KMLChannel::Power: return point.SetPower(value);
    }
    return false;
}

// A point that stands for a coord without a position, until the track pairs its
// coords with its whens and drops it.
constexpr double kNoPosition = std::numeric_limits<double>::infinity();

bool IsGeometry(std::string_view name, KMLGeometryKind& kind) {
    struct Row {
        const char* name;
        KMLGeometryKind kind;
    };
    static constexpr Row kRows[] = {
        {"Point", KMLGeometryKind::Point},           {"LineString", KMLGeometryKind::LineString},
        {"Track", KMLGeometryKind::Track},           {"MultiTrack", KMLGeometryKind::MultiTrack},
        {"MultiGeometry", KMLGeometryKind::MultiGeometry}, {"Polygon", KMLGeometryKind::Polygon},
        {"LinearRing", KMLGeometryKind::LinearRing}, {"Model", KMLGeometryKind::Other},
    };
    for (const Row& row : kRows) {
        if (name == row.name) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

class DocumentReader : public xml::SaxHandler {
public:
    DocumentReader(xml::SafeSaxParser& parser, CKMLDocument& document) : parser_(parser), document_(document) {}

    void StartElement(std::string_view localName, const xml::Attributes& attributes) override;
    void EndElement() override;
    void Characters(std::string_view text) override;

    bool RootIsKml() const { return rootIsKml_; }
    // For a document that ends early: pairs what the open tracks have.
    void FinishOpenTracks();

private:
    Node StartInContainer(std::string_view name, const xml::Attributes& attributes, Open& parent);
    Node StartInPlacemark(std::string_view name, Open& parent, Open& child);
    Node StartInGeometry(std::string_view name, Open& parent, Open& child);
    Node StartGeometry(KMLGeometryKind kind, std::string_view name, std::vector<CKMLGeometry>& list, Open& child,
                       bool first = false);
    Node StartInTrackData(std::string_view name, const xml::Attributes& attributes, Open& parent, Open& child);
    void FinishChannelValue(Open& array);
    void RefusePoint(RecordKind kind);
    Node StartText(Open& owner, Field field, std::string& text, size_t limit);
    Node StartValue(Open& owner, Field field, Node node);
    void TakeTuple();
    void FinishValue(Node node, Open& parent);
    void FinishTrack(CKMLGeometry& track);

    xml::SafeSaxParser& parser_;
    CKMLDocument& document_;
    std::vector<Open> open_;  // innermost last

    std::string* text_ = nullptr;  // the name or description being collected
    size_t textLimit_ = 0;
    std::string value_;   // a when, coord or altitudeMode being collected
    std::string tuple_;   // the coordinate tuple being collected
    std::vector<int64_t> whens_;  // of the track open now
    uint64_t unknownValues_ = 0;      // of the unknown array open now
    uint64_t trackUnknownValues_ = 0;  // the most of any unknown array of the track open now
    bool rootIsKml_ = false;
};

void DocumentReader::StartElement(std::string_view name, const xml::Attributes& attributes) {
    Open child;
    if (open_.empty()) {
        if (name != "kml") {
            parser_.Stop();
            return;
        }
        rootIsKml_ = true;
        child.node = Node::Root;
        child.container = &document_.root;
        open_.push_back(child);
        return;
    }
    Open& parent = open_.back();
    switch (parent.node) {
    case Node::Root:
    case Node::Container:
        child.node = StartInContainer(name, attributes, parent);
        if (child.node == Node::Container) {
            child.container = std::get<std::unique_ptr<CKMLContainer>>(parent.container->features.back()).get();
        } else if (child.node == Node::Placemark) {
            child.placemark = std::get<std::unique_ptr<CKMLPlacemark>>(parent.container->features.back()).get();
        }
        break;
    case Node::Placemark:
        child.node = StartInPlacemark(name, parent, child);
        break;
    case Node::TimeStamp:
        if (name == "when") child.node = StartValue(parent, kTime, Node::StampWhen);
        child.placemark = parent.placemark;
        break;
    case Node::Geometry:
        child.node = StartInGeometry(name, parent, child);
        break;
    case Node::Boundary:
        if (name == "LinearRing") {
            child.node = StartGeometry(KMLGeometryKind::LinearRing, name, parent.geometry->parts, child,
                                       parent.taken & kOuterBoundary);
        }
        break;
    case Node::TrackData:
    case Node::TrackSchemaData:
    case Node::ChannelArray:
    case Node::UnknownArray:
        child.node = StartInTrackData(name, attributes, parent, child);
        break;
    default:
        break;
    }
    if (child.node == Node::TimeStamp) child.placemark = parent.placemark;
    if (child.node != Node::Container && child.node != Node::Placemark && child.node != Node::Geometry) {
        child.geometry = parent.geometry;
    }
    open_.push_back(child);
}

Node DocumentReader::StartInContainer(std::string_view name, const xml::Attributes& attributes, Open& parent) {
    CKMLContainer& container = *parent.container;
    if (name == "Document" || name == "Folder") {
        auto child = std::make_unique<CKMLContainer>();
        child->element = std::string(name);
        std::string_view id;
        if (attributes.Find("id", id)) child->id = xml::AttributeText(id, kOtherTextLimit);
        container.features.emplace_back(std::move(child));
        return Node::Container;
    }
    if (name == "Placemark") {
        container.features.emplace_back(std::make_unique<CKMLPlacemark>());
        return Node::Placemark;
    }
    if (parent.node == Node::Container) {
        if (name == "name") return StartText(parent, kName, container.name, kNameLimit);
        if (name == "description") return StartText(parent, kDescription, container.description, kDescriptionLimit);
    }
    return Node::Skipped;
}

Node DocumentReader::StartInPlacemark(std::string_view name, Open& parent, Open& child) {
    CKMLPlacemark& placemark = *parent.placemark;
    KMLGeometryKind kind;
    if (IsGeometry(name, kind)) return StartGeometry(kind, name, placemark.geometries, child);
    if (name == "name") return StartText(parent, kName, placemark.name, kNameLimit);
    if (name == "description") return StartText(parent, kDescription, placemark.description, kDescriptionLimit);
    if (name == "styleUrl") return StartText(parent, kStyleUrl, placemark.styleUrl, kOtherTextLimit);
    if (name == "TimeStamp" && !(parent.taken & kTime)) {
        parent.taken |= kTime;
        return Node::TimeStamp;
    }
    // A placemark's own data (Data, SchemaData) has no place in the model.
    if (name == "ExtendedData") ++document_.unknownDataPoints;
    return Node::Skipped;
}

Node DocumentReader::StartInGeometry(std::string_view name, Open& parent, Open& child) {
    CKMLGeometry& geometry = *parent.geometry;
    if (name == "altitudeMode") return StartValue(parent, kAltitudeMode, Node::AltitudeMode);
    KMLGeometryKind kind;
    switch (geometry.kind) {
    case KMLGeometryKind::Point:
    case KMLGeometryKind::LineString:
    case KMLGeometryKind::LinearRing:
        if (name == "coordinates" && !(parent.taken & kCoordinates)) {
            parent.taken |= kCoordinates;
            tuple_.clear();
            return Node::Coordinates;
        }
        break;
    case KMLGeometryKind::Track:
        if (name == "when") {
            value_.clear();
            return Node::When;
        }
        if (name == "coord") {
            value_.clear();
            return Node::Coord;
        }
        if (name == "ExtendedData") return Node::TrackData;
        break;
    case KMLGeometryKind::Polygon:
        if (name == "outerBoundaryIs" || name == "innerBoundaryIs") {
            if (name == "outerBoundaryIs") child.taken |= kOuterBoundary;
            return Node::Boundary;
        }
        break;
    case KMLGeometryKind::MultiTrack:
        if (name == "Track") return StartGeometry(KMLGeometryKind::Track, name, geometry.parts, child);
        break;
    case KMLGeometryKind::MultiGeometry:
        if (IsGeometry(name, kind)) return StartGeometry(kind, name, geometry.parts, child);
        break;
    case KMLGeometryKind::Other:
        break;
    }
    return Node::Skipped;
}

// first: the geometry goes before the others of the list (a polygon's outer
// boundary, whatever its place in the file).
Node DocumentReader::StartGeometry(KMLGeometryKind kind, std::string_view name, std::vector<CKMLGeometry>& list,
                                   Open& child, bool first) {
    CKMLGeometry& geometry = first ? *list.emplace(list.begin()) : list.emplace_back();
    if (kind == KMLGeometryKind::Polygon) ++document_.polygons;
    geometry.kind = kind;
    geometry.element = std::string(name);
    geometry.offset = parser_.BytesConsumed();
    if (kind == KMLGeometryKind::Track) {
        whens_.clear();
        trackUnknownValues_ = 0;
    }
    child.geometry = &geometry;
    return Node::Geometry;
}

// ExtendedData > SchemaData > gx:SimpleArrayData name="..." > gx:value, in a track.
Node DocumentReader::StartInTrackData(std::string_view name, const xml::Attributes& attributes, Open& parent,
                                      Open& child) {
    CKMLGeometry& track = *parent.geometry;
    switch (parent.node) {
    case Node::TrackData:
        return name == "SchemaData" ? Node::TrackSchemaData : Node::Skipped;
    case Node::TrackSchemaData: {
        if (name != "SimpleArrayData") return Node::Skipped;
        std::string_view arrayName;
        std::optional<KMLChannel> channel;
        if (attributes.Find("name", arrayName)) channel = ChannelNamed(arrayName);
        auto known = std::find_if(track.channels.begin(), track.channels.end(),
                                  [&](const KMLChannelArray& array) { return channel && array.channel == *channel; });
        // A channel given twice counts once: the first.
        if (channel && known == track.channels.end()) {
            child.channel = track.channels.size();
            track.channels.push_back({*channel, {}});
            return Node::ChannelArray;
        }
        unknownValues_ = 0;
        return Node::UnknownArray;
    }
    case Node::ChannelArray:
        if (name != "value") return Node::Skipped;
        value_.clear();
        child.channel = parent.channel;
        return Node::ChannelValue;
    case Node::UnknownArray:
        if (name == "value") trackUnknownValues_ = std::max(trackUnknownValues_, ++unknownValues_);
        return Node::Skipped;
    default:
        return Node::Skipped;
    }
}

Node DocumentReader::StartText(Open& owner, Field field, std::string& text, size_t limit) {
    if (owner.taken & field) return Node::Skipped;
    owner.taken |= field;
    text_ = &text;
    textLimit_ = limit;
    text.clear();
    return Node::Text;
}

Node DocumentReader::StartValue(Open& owner, Field field, Node node) {
    if (owner.taken & field) return Node::Skipped;
    owner.taken |= field;
    value_.clear();
    return node;
}

void DocumentReader::Characters(std::string_view text) {
    if (open_.empty()) return;
    switch (open_.back().node) {
    case Node::Text: {
        // One byte past the limit tells whether the cut splits a character.
        size_t room = textLimit_ + 1 - std::min(text_->size(), textLimit_ + 1);
        text_->append(text.substr(0, room));
        break;
    }
    case Node::StampWhen:
    case Node::When:
    case Node::Coord:
    case Node::AltitudeMode:
    case Node::ChannelValue: {
        size_t room = kOtherTextLimit + 1 - std::min(value_.size(), kOtherTextLimit + 1);
        value_.append(text.substr(0, room));
        break;
    }
    case Node::Coordinates:
        // Tuples are separated by white space; a tuple may arrive in pieces.
        for (char c : text) {
            if (IsSpace(c)) {
                TakeTuple();
            } else if (tuple_.size() <= kLongestTuple) {
                tuple_ += c;
            }
        }
        break;
    default:
        break;
    }
}

// The tuple collected so far, ended by white space or the end of the coordinates.
void DocumentReader::TakeTuple() {
    if (tuple_.empty()) return;
    CKMLGeometry& geometry = *open_.back().geometry;
    bool point = geometry.kind == KMLGeometryKind::Point;
    if (!point || geometry.points.empty()) {
        Tuple tuple = tuple_.size() <= kLongestTuple ? ParseTuple(tuple_, false) : Tuple{TupleKind::Refused, {}};
        if (tuple.kind == TupleKind::Position) {
            geometry.points.push_back(tuple.point);
        } else if (tuple.kind == TupleKind::Refused) {
            RefusePoint(point ? RecordKind::WayPoint : RecordKind::TrackPoint);
        }
    }
    tuple_.clear();
}

void DocumentReader::RefusePoint(RecordKind kind) {
    if (document_.refusedPoints++ == 0) {
        document_.firstRefusedPointOffset = parser_.BytesConsumed();
        document_.firstRefusedPointKind = kind;
    }
}

// An empty value is a point without one; text that is no number, or a number the
// channel cannot be (a heart rate of 0), is refused and counted.
void DocumentReader::FinishChannelValue(Open& array) {
    std::vector<double>& values = open_.back().geometry->channels[array.channel].values;
    std::string_view text = Trimmed(value_);
    double value = std::numeric_limits<double>::quiet_NaN();
    if (!text.empty()) {
        std::optional<double> number = value_.size() > kOtherTextLimit ? std::nullopt : Number(text);
        KMLChannel channel = open_.back().geometry->channels[array.channel].channel;
        if (number && Holds(channel, *number)) {
            value = *number;
        } else if (document_.refusedChannelValues++ == 0) {
            document_.firstRefusedChannelOffset = parser_.BytesConsumed();
        }
    }
    values.push_back(value);
}

void DocumentReader::EndElement() {
    if (open_.empty()) return;
    Open ended = open_.back();
    open_.pop_back();
    switch (ended.node) {
    case Node::Text: {
        std::string_view trimmed = Trimmed(*text_);
        std::string kept(trimmed.substr(0, Utf8FitLength(trimmed, textLimit_)));
        *text_ = std::move(kept);
        text_ = nullptr;
        break;
    }
    case Node::Coordinates:
        TakeTuple();
        break;
    case Node::StampWhen:
    case Node::When:
    case Node::Coord:
    case Node::AltitudeMode:
        FinishValue(ended.node, open_.back());
        break;
    case Node::ChannelValue:
        FinishChannelValue(ended);
        break;
    case Node::Geometry:
        if (ended.geometry->kind == KMLGeometryKind::Track) FinishTrack(*ended.geometry);
        // A place without coordinates (Google's Location History writes them) is
        // skipped, and reading goes on.
        if (ended.geometry->kind == KMLGeometryKind::Point && ended.geometry->points.empty()) {
            ++document_.emptyPoints;
        }
        break;
    default:
        break;
    }
}

// A value that is too long, or no time or position, counts as absent.
void DocumentReader::FinishValue(Node node, Open& parent) {
    bool tooLong = value_.size() > kOtherTextLimit;
    switch (node) {
    case Node::StampWhen:
        if (!tooLong) parent.placemark->time = xml::ParseDateOrDateTime(value_);
        break;
    case Node::When: {
        std::optional<int64_t> time = tooLong ? std::nullopt : xml::ParseDateOrDateTime(value_);
        whens_.push_back(time ? *time : KMLPoint::kNoTime);
        ++parent.geometry->whenCount;
        break;
    }
    case Node::Coord: {
        Tuple tuple = tooLong ? Tuple{TupleKind::Refused, {}} : ParseTuple(value_, true);
        KMLPoint taken = tuple.point;
        if (tuple.kind != TupleKind::Position) taken.latitude = kNoPosition;
        // An empty coord is a moment without a position, which tracks may hold.
        if (tuple.kind == TupleKind::Refused) RefusePoint(RecordKind::TrackPoint);
        parent.geometry->points.push_back(taken);
        ++parent.geometry->coordCount;
        break;
    }
    case Node::AltitudeMode:
        if (!tooLong) parent.geometry->altitudeMode = std::string(Trimmed(value_));
        break;
    default:
        break;
    }
}

// Pairs the track's whens and coords in order; the extra ones of the longer list
// have no partner and are left out, as are coords without a position.
// The channels' values go with the points of the same place in the track; a
// channel shorter than the track has no values for the points beyond.
void DocumentReader::FinishTrack(CKMLGeometry& track) {
    std::vector<KMLPoint>& points = track.points;
    size_t pairs = std::min(points.size(), whens_.size());
    points.resize(pairs);
    for (size_t i = 0; i < pairs; ++i) points[i].time = whens_[i];
    for (KMLChannelArray& array : track.channels) array.values.resize(pairs, std::numeric_limits<double>::quiet_NaN());
    size_t kept = 0;
    for (size_t i = 0; i < pairs; ++i) {
        if (points[i].latitude == kNoPosition) continue;
        points[kept] = points[i];
        for (KMLChannelArray& array : track.channels) array.values[kept] = array.values[i];
        ++kept;
    }
    points.resize(kept);
    points.shrink_to_fit();
    for (KMLChannelArray& array : track.channels) {
        array.values.resize(kept);
        array.values.shrink_to_fit();
    }
    document_.unknownDataPoints += std::min<uint64_t>(trackUnknownValues_, kept);
    trackUnknownValues_ = 0;
    whens_.clear();
}

void DocumentReader::FinishOpenTracks() {
    for (Open& open : open_) {
        if (open.node == Node::Geometry && open.geometry->kind == KMLGeometryKind::Track) FinishTrack(*open.geometry);
    }
    open_.clear();
}

bool HasItems(const CKMLDocument& document) {
    return !document.wayPoints.empty() || !document.routes.empty() || !document.tracks.empty();
}

// The first track whose when and coord counts differ, and how many are unpaired in all.
void FindUnpaired(const CKMLGeometry& geometry, const CKMLGeometry*& first, uint64_t& total) {
    if (geometry.UnpairedCount() > 0) {
        if (!first) first = &geometry;
        total += geometry.UnpairedCount();
    }
    for (const CKMLGeometry& part : geometry.parts) FindUnpaired(part, first, total);
}

void FindUnpaired(const CKMLContainer& container, const CKMLGeometry*& first, uint64_t& total) {
    for (const KMLFeature& feature : container.features) {
        if (const auto* child = std::get_if<std::unique_ptr<CKMLContainer>>(&feature)) {
            FindUnpaired(**child, first, total);
        } else {
            for (const CKMLGeometry& geometry : std::get<std::unique_ptr<CKMLPlacemark>>(feature)->geometries) {
                FindUnpaired(geometry, first, total);
            }
        }
    }
}

}  // namespace

xml::ParseEnding ReadDocument(xml::ByteSource& source, uint64_t documentSize, CKMLDocument& document,
                              ParseReport& report) {
    xml::SafeSaxParser parser;
    DocumentReader reader(parser, document);
    xml::ParseEnding ending = parser.Parse(source, reader);
    uint64_t offset = std::min(ending.offset, documentSize);
    if (ending.ending == xml::Ending::OutOfMemory) {
        report.Refuse(ProblemKind::OutOfMemory, RecordKind::File, 0);
        return ending;
    }
    if (!reader.RootIsKml() || ending.ending == xml::Ending::DeclaresEntities) return ending;
    report.recognised = true;
    switch (ending.ending) {
    case xml::Ending::StartTagTooLong:
    case xml::Ending::TooDeep:
        report.Refuse(ProblemKind::BadValue, RecordKind::Record, offset);
        return ending;
    case xml::Ending::NotWellFormed:
    case xml::Ending::SourceFailed:
        reader.FinishOpenTracks();
        document.Index();
        if (ending.ending == xml::Ending::SourceFailed) return ending;
        {
            // Every point complete before the damage is kept; the warning says whether
            // the file was cut or its bytes stop being XML, and where.
            ProblemKind kind = ending.damage == xml::Damage::Cut ? ProblemKind::Truncated : ProblemKind::NotWellFormed;
            if (!HasItems(document)) {
                report.Refuse(kind, RecordKind::File, offset);
            } else {
                report.LeaveOut(kind, RecordKind::File, offset, documentSize);
            }
        }
        return ending;
    default:
        break;
    }
    document.Index();
    // Values that were read and left out, all else being read: points whose
    // coordinates are damaged or off the globe, channel values no reading can be,
    // values of a track without a partner. The first kind found is named.
    const CKMLGeometry* unpaired = nullptr;
    uint64_t unpairedCount = 0;
    FindUnpaired(document.root, unpaired, unpairedCount);
    if (document.refusedPoints > 0) {
        report.leftOut = ReadProblem{ProblemKind::BadValue, document.firstRefusedPointKind,
                                     std::min(document.firstRefusedPointOffset, documentSize), document.refusedPoints};
    } else if (document.refusedChannelValues > 0) {
        report.leftOut = ReadProblem{ProblemKind::BadValue, RecordKind::TrackPoint,
                                     std::min(document.firstRefusedChannelOffset, documentSize),
                                     document.refusedChannelValues};
    } else if (unpaired) {
        report.leftOut = ReadProblem{ProblemKind::BadValue, RecordKind::Track, std::min(unpaired->offset, documentSize),
                                     unpairedCount};
    }
    report.ignoredBytes = 0;
    return ending;
}

}  // namespace kml
