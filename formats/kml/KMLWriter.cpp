#include "formats/kml/KMLWriter.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/ByteSink.h"
#include "formats/kml/KMLDocument.h"
#include "formats/xml/XmlDateTime.h"
#include "formats/xml/XmlText.h"

namespace kml {
namespace {

// Text is handed to the sink in pieces of about this size, so that a sink call per
// point is not what a million of them cost.
constexpr size_t kBatchBytes = size_t(64) << 10;

constexpr char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\">\n";
constexpr char kTail[] = "</kml>\n";

// One style per kind of placemark: Google Earth's own pushpin for waypoints, lines in
// colours of their own for routes and tracks (aabbggrr).
constexpr char kStyles[] =
    "    <Style id=\"waypoint\">\n"
    "      <IconStyle><scale>1</scale></IconStyle>\n"
    "    </Style>\n"
    "    <Style id=\"route\">\n"
    "      <LineStyle><color>ffff5500</color><width>4</width></LineStyle>\n"
    "    </Style>\n"
    "    <Style id=\"track\">\n"
    "      <LineStyle><color>ff0000ff</color><width>3</width></LineStyle>\n"
    "    </Style>\n";

// The arrays of values that tracks carry beside their points, declared once for the
// document, as Google Earth declares the channels of the tracks it records.
constexpr char kChannelSchemaId[] = "channels";
constexpr char kChannelSchema[] =
    "    <Schema id=\"channels\">\n"
    "      <gx:SimpleArrayField name=\"heartrate\" type=\"int\"><displayName>Heart rate</displayName></gx:SimpleArrayField>\n"
    "      <gx:SimpleArrayField name=\"cadence\" type=\"float\"><displayName>Cadence</displayName></gx:SimpleArrayField>\n"
    "      <gx:SimpleArrayField name=\"power\" type=\"int\"><displayName>Power</displayName></gx:SimpleArrayField>\n"
    "    </Schema>\n";

enum class Role { None, WayPoint, Route, Track };

bool HasChannels(const CKMLGeometry& geometry) {
    if (!geometry.channels.empty()) return true;
    for (const CKMLGeometry& part : geometry.parts) {
        if (HasChannels(part)) return true;
    }
    return false;
}

// The shortest text that reads back as the same double: coordinates and heights
// survive a round trip exactly.
void AppendNumber(std::string& out, double value) {
    char buffer[400];  // the longest fixed form of a double, with room to spare
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, result.ptr);
}

class Writer {
public:
    Writer(const CKMLDocument& document, ByteSink& out) : out_(out) {
        for (const KMLWayPointItem& item : document.wayPoints) Mark(item.placemark, Role::WayPoint);
        for (const KMLTrackItem& item : document.tracks) Mark(item.placemark, Role::Track);
        for (const KMLRouteItem& item : document.routes) Mark(item.placemark, Role::Route);
        for (const KMLTrackItem& item : document.tracks) {
            for (const CKMLGeometry* segment : item.segments) channels_ = channels_ || HasChannels(*segment);
        }
    }

    void Write(const CKMLDocument& document);

private:
    // A placemark's style is that of the most telling of its items.
    void Mark(const CKMLPlacemark* placemark, Role role) {
        Role& kept = roles_[placemark];
        if (static_cast<int>(role) > static_cast<int>(kept)) kept = role;
    }
    void Indent(int depth) { text_.append(static_cast<size_t>(depth) * 2, ' '); }
    void Element(int depth, const char* name, std::string_view text);
    void Container(const CKMLContainer& container, int depth, bool withStyles);
    void Features(const CKMLContainer& container, int depth);
    void Placemark(const CKMLPlacemark& placemark, int depth);
    void Geometry(const CKMLGeometry& geometry, int depth);
    void AltitudeMode(const std::vector<KMLPoint>& points, int depth, bool tessellate);
    void Tuple(const KMLPoint& point, char separator);
    void Pass() {
        if (text_.size() >= kBatchBytes) Flush();
    }
    void Flush() {
        out_.raw(text_);
        text_.clear();
    }

    ByteSink& out_;
    std::string text_;
    void Styles() {
        text_ += kStyles;
        if (channels_) text_ += kChannelSchema;
    }
    void Channels(const CKMLGeometry& track, int depth);

    std::unordered_map<const CKMLPlacemark*, Role> roles_;
    bool channels_ = false;
};

void Writer::Element(int depth, const char* name, std::string_view text) {
    Indent(depth);
    text_ += '<';
    text_ += name;
    text_ += '>';
    xml::AppendXmlText(text_, text);
    text_ += "</";
    text_ += name;
    text_ += ">\n";
}

void Writer::Write(const CKMLDocument& document) {
    text_ += kHead;
    // One Document holds everything: the file's own when it has just one at the top,
    // else one made around what it has.
    const CKMLContainer* only = nullptr;
    if (document.root.features.size() == 1) {
        if (const auto* child = std::get_if<std::unique_ptr<CKMLContainer>>(&document.root.features[0])) {
            if ((*child)->element == "Document") only = child->get();
        }
    }
    if (only) {
        Container(*only, 1, true);
    } else {
        // Named as the file is named: after its first container.
        text_ += "  <Document>\n";
        if (const CKMLContainer* head = document.Head()) {
            if (!head->name.empty()) Element(2, "name", head->name);
            if (!head->description.empty()) Element(2, "description", head->description);
        }
        Styles();
        Features(document.root, 2);
        text_ += "  </Document>\n";
    }
    text_ += kTail;
    Flush();
}

void Writer::Container(const CKMLContainer& container, int depth, bool withStyles) {
    const char* element = container.element == "Document" ? "Document" : "Folder";
    Indent(depth);
    text_ += '<';
    text_ += element;
    if (!container.id.empty()) {
        text_ += " id=\"";
        for (char c : container.id) {
            // Ids of our own are plain words; any other keeps only what needs no escaping.
            if (c != '"' && c != '&' && c != '<' && c != '>' && static_cast<unsigned char>(c) >= 0x20) text_ += c;
        }
        text_ += '"';
    }
    text_ += ">\n";
    if (!container.name.empty()) Element(depth + 1, "name", container.name);
    if (!container.description.empty()) Element(depth + 1, "description", container.description);
    if (withStyles) Styles();
    Features(container, depth + 1);
    Indent(depth);
    text_ += "</";
    text_ += element;
    text_ += ">\n";
}

void Writer::Features(const CKMLContainer& container, int depth) {
    for (const KMLFeature& feature : container.features) {
        if (const auto* child = std::get_if<std::unique_ptr<CKMLContainer>>(&feature)) {
            Container(**child, depth, false);
        } else {
            Placemark(*std::get<std::unique_ptr<CKMLPlacemark>>(feature), depth);
        }
        Pass();
    }
}

void Writer::Placemark(const CKMLPlacemark& placemark, int depth) {
    Indent(depth);
    text_ += "<Placemark>\n";
    if (!placemark.name.empty()) Element(depth + 1, "name", placemark.name);
    if (!placemark.description.empty()) Element(depth + 1, "description", placemark.description);
    if (placemark.time) {
        if (std::optional<std::string> when = xml::DateTimeText(*placemark.time)) {
            Indent(depth + 1);
            text_ += "<TimeStamp><when>" + *when + "</when></TimeStamp>\n";
        }
    }
    auto role = roles_.find(&placemark);
    if (role != roles_.end()) {
        const char* style = role->second == Role::Route   ? kKMLRouteStyle
                            : role->second == Role::Track ? kKMLTrackStyle
                                                          : kKMLWayPointStyle;
        Indent(depth + 1);
        text_ += "<styleUrl>#";
        text_ += style;
        text_ += "</styleUrl>\n";
    }
    for (const CKMLGeometry& geometry : placemark.geometries) Geometry(geometry, depth + 1);
    Indent(depth);
    text_ += "</Placemark>\n";
}

// Heights are told to Google Earth only where there are some: absolute then, and the
// ground (with lines following it) otherwise.
void Writer::AltitudeMode(const std::vector<KMLPoint>& points, int depth, bool tessellate) {
    bool heights = false;
    for (const KMLPoint& point : points) heights = heights || point.HasHeight();
    if (heights) {
        Indent(depth);
        text_ += "<altitudeMode>absolute</altitudeMode>\n";
    } else if (tessellate) {
        Indent(depth);
        text_ += "<tessellate>1</tessellate>\n";
    }
}

void Writer::Tuple(const KMLPoint& point, char separator) {
    AppendNumber(text_, point.longitude);
    text_ += separator;
    AppendNumber(text_, point.latitude);
    if (point.HasHeight()) {
        text_ += separator;
        AppendNumber(text_, point.height);
    }
}

void Writer::Geometry(const CKMLGeometry& geometry, int depth) {
    switch (geometry.kind) {
    case KMLGeometryKind::Point:
        if (geometry.points.empty()) return;
        Indent(depth);
        text_ += "<Point>\n";
        AltitudeMode(geometry.points, depth + 1, false);
        Indent(depth + 1);
        text_ += "<coordinates>";
        Tuple(geometry.points.front(), ',');
        text_ += "</coordinates>\n";
        Indent(depth);
        text_ += "</Point>\n";
        return;
    case KMLGeometryKind::LineString:
    case KMLGeometryKind::LinearRing:
        // The model holds no areas: a boundary read is written as the line it is.
        Indent(depth);
        text_ += "<LineString>\n";
        AltitudeMode(geometry.points, depth + 1, true);
        Indent(depth + 1);
        text_ += "<coordinates>\n";
        for (const KMLPoint& point : geometry.points) {
            Indent(depth + 2);
            Tuple(point, ',');
            text_ += '\n';
            Pass();
        }
        Indent(depth + 1);
        text_ += "</coordinates>\n";
        Indent(depth);
        text_ += "</LineString>\n";
        return;
    case KMLGeometryKind::Track:
        Indent(depth);
        text_ += "<gx:Track>\n";
        AltitudeMode(geometry.points, depth + 1, false);
        for (const KMLPoint& point : geometry.points) {
            Indent(depth + 1);
            std::optional<std::string> when = point.HasTime() ? xml::DateTimeText(point.time) : std::nullopt;
            text_ += when ? "<when>" + *when + "</when>\n" : std::string("<when/>\n");
            Pass();
        }
        for (const KMLPoint& point : geometry.points) {
            Indent(depth + 1);
            text_ += "<gx:coord>";
            Tuple(point, ' ');
            text_ += "</gx:coord>\n";
            Pass();
        }
        Channels(geometry, depth + 1);
        Indent(depth);
        text_ += "</gx:Track>\n";
        return;
    case KMLGeometryKind::MultiTrack:
    case KMLGeometryKind::MultiGeometry:
    case KMLGeometryKind::Polygon: {
        const char* element = geometry.kind == KMLGeometryKind::MultiTrack ? "gx:MultiTrack" : "MultiGeometry";
        Indent(depth);
        text_ += '<';
        text_ += element;
        text_ += ">\n";
        for (const CKMLGeometry& part : geometry.parts) Geometry(part, depth + 1);
        Indent(depth);
        text_ += "</";
        text_ += element;
        text_ += ">\n";
        return;
    }
    case KMLGeometryKind::Other:
        return;
    }
}

void Writer::Channels(const CKMLGeometry& track, int depth) {
    if (track.channels.empty()) return;
    Indent(depth);
    text_ += "<ExtendedData>\n";
    Indent(depth + 1);
    text_ += "<SchemaData schemaUrl=\"#";
    text_ += kChannelSchemaId;
    text_ += "\">\n";
    for (const KMLChannelArray& array : track.channels) {
        Indent(depth + 2);
        text_ += "<gx:SimpleArrayData name=\"";
        text_ += kKMLChannelNames[static_cast<size_t>(array.channel)];
        text_ += "\">\n";
        for (double value : array.values) {
            Indent(depth + 3);
            if (std::isnan(value)) {
                text_ += "<gx:value/>\n";
            } else {
                text_ += "<gx:value>";
                AppendNumber(text_, value);
                text_ += "</gx:value>\n";
            }
            Pass();
        }
        Indent(depth + 2);
        text_ += "</gx:SimpleArrayData>\n";
    }
    Indent(depth + 1);
    text_ += "</SchemaData>\n";
    Indent(depth);
    text_ += "</ExtendedData>\n";
}

}  // namespace

bool WriteDocument(const CKMLDocument& document, ByteSink& out) {
    Writer(document, out).Write(document);
    return !out.Failed();
}

}  // namespace kml
