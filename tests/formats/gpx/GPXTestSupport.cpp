#include "GPXTestSupport.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "support/TestFiles.h"
#include "support/FileCalls.h"

namespace gpxtest {

Bytes GdbHead(uint16_t version) {
    return Bytes()
        .raw("MsRcf")
        .u8(0)
        .chunk('D', Bytes().u16(version))
        .chunk('A', Bytes().u16(613).cstr("SQA").cstr("").cstr(""))
        .raw("MapSource")
        .u8(0);
}

Bytes GdbWayPointChunk(const GdbWayPoint& w, uint16_t version) {
    Bytes body;
    body.cstr(w.name).u32(0).cstr("").fill(0, 22).i32(w.latitude).i32(w.longitude);
    body.u8(w.height ? 1 : 0);
    if (w.height) body.f64(*w.height);
    body.cstr(w.description);
    body.u8(0);  // WarningDefined
    body.u32(w.display).u32(0).u16(w.icon).fill(0, 3).cstr("").fill(0, 2);
    body.u8(0);  // DepthDefined
    body.fill(0, 7);
    if (version > 108) body.u32(0);  // HasURL
    body.cstr("");                    // URL
    body.u16(0);                      // Category
    body.u8(0);                       // TempatureDefined
    body.u8(0);                       // TimeDefined
    return Bytes().chunk('W', body);
}

Bytes GdbTrackChunk(const GdbTrack& t, uint16_t version) {
    Bytes body;
    body.cstr(t.name).u8(0).u32(t.color).u32(static_cast<uint32_t>(t.points.size()));
    for (const GdbPoint& p : t.points) {
        body.i32(p.latitude).i32(p.longitude);
        body.u8(p.height ? 1 : 0);
        if (p.height) body.f64(*p.height);
        body.u8(p.time ? 1 : 0);
        if (p.time) body.u32(*p.time);
        body.u8(0);  // Opaque1
        body.u8(0);  // TempatureDefined
    }
    if (version > 108) {
        body.u32(0);  // HasURL: no URL follows
    } else {
        body.cstr("");
    }
    return Bytes().chunk('T', body);
}

Bytes GdbImage(const std::vector<GdbWayPoint>& wayPoints, const std::vector<GdbTrack>& tracks, uint16_t version) {
    Bytes image = GdbHead(version);
    for (const GdbWayPoint& w : wayPoints) image.raw(GdbWayPointChunk(w, version));
    for (const GdbTrack& t : tracks) image.raw(GdbTrackChunk(t, version));
    return image;
}

std::unique_ptr<CGDBFile> GdbObject(const std::vector<uint8_t>& image) {
    ParseReport report;
    std::unique_ptr<CGPSFile> file = CGDBFile().Parse(image, report);
    EXPECT_TRUE(file) << "GDB fixture does not load";
    return std::unique_ptr<CGDBFile>(static_cast<CGDBFile*>(file.release()));
}

std::unique_ptr<CGPXFile> ImportGdb(const std::vector<uint8_t>& image) {
    std::unique_ptr<CGDBFile> gdb = GdbObject(image);
    auto gpx = std::make_unique<CGPXFile>();
    if (gdb) {
        EXPECT_EQ(ImportInto(*gpx, *gdb), 1);
    }
    return gpx;
}

std::string SavedText(const CGPXFile& file) {
    TempDir dir;
    std::string path = dir.File("out.gpx");
    if (!SaveNew(file, path)) return {};
    std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string XmlProblems(const std::string& text) {
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) return "no parser context";
    xmlDocPtr doc = xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), "ours.gpx", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    std::string problems;
    if (!doc || !context->wellFormed || !context->nsWellFormed) {
        const xmlError* error = xmlCtxtGetLastError(context);
        problems = error && error->message ? error->message : "not well-formed";
        if (problems.empty()) problems = "not well-formed";
    }
    if (doc) xmlFreeDoc(doc);
    xmlFreeParserCtxt(context);
    return problems;
}

namespace {

bool Is(const xmlNode* node, const char* nameSpace, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->ns && std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0 &&
           std::strcmp(reinterpret_cast<const char*>(node->ns->href), nameSpace) == 0;
}

std::string Content(const xmlNode* node) {
    xmlChar* text = xmlNodeGetContent(node);
    std::string result = text ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return result;
}

std::string Attribute(const xmlNode* node, const char* name, const char* nameSpace = nullptr) {
    xmlChar* value = nameSpace ? xmlGetNsProp(node, reinterpret_cast<const xmlChar*>(name),
                                              reinterpret_cast<const xmlChar*>(nameSpace))
                               : xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string result = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return result;
}

template <typename Visit>
void Children(const xmlNode* node, Visit visit) {
    for (const xmlNode* child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) visit(child);
    }
}

// The text of the Garmin extension child named name under an extensions element.
std::string GarminExtension(const xmlNode* extensions, const char* container, const char* name) {
    std::string value;
    Children(extensions, [&](const xmlNode* c) {
        if (!Is(c, kGarminExtensionsNamespace, container)) return;
        Children(c, [&](const xmlNode* e) {
            if (Is(e, kGarminExtensionsNamespace, name)) value = Content(e);
        });
    });
    return value;
}

}  // namespace

ParsedGpx ParseWithLibxml(const std::string& text) {
    ParsedGpx result;
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "ours.gpx", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return result;
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (root && Is(root, kGPXNamespace, "gpx")) {
        result.parsed = true;
        result.rootNamespace = reinterpret_cast<const char*>(root->ns->href);
        result.creator = Attribute(root, "creator");
        result.version = Attribute(root, "version");
        result.schemaLocation = Attribute(root, "schemaLocation", kXmlSchemaInstanceNamespace);
        Children(root, [&](const xmlNode* node) {
            if (Is(node, kGPXNamespace, "wpt")) {
                ParsedWayPoint w;
                w.lat = Attribute(node, "lat");
                w.lon = Attribute(node, "lon");
                Children(node, [&](const xmlNode* c) {
                    if (Is(c, kGPXNamespace, "ele")) w.ele = Content(c);
                    if (Is(c, kGPXNamespace, "name")) w.name = Content(c);
                    if (Is(c, kGPXNamespace, "desc")) w.desc = Content(c);
                    if (Is(c, kGPXNamespace, "sym")) w.sym = Content(c);
                    if (Is(c, kGPXNamespace, "extensions")) {
                        w.displayMode = GarminExtension(c, "WaypointExtension", "DisplayMode");
                    }
                });
                result.wayPoints.push_back(w);
            } else if (Is(node, kGPXNamespace, "trk")) {
                ParsedTrack t;
                Children(node, [&](const xmlNode* c) {
                    if (Is(c, kGPXNamespace, "name")) t.name = Content(c);
                    if (Is(c, kGPXNamespace, "extensions")) {
                        t.displayColor = GarminExtension(c, "TrackExtension", "DisplayColor");
                    }
                    if (Is(c, kGPXNamespace, "trkseg")) {
                        ++t.segments;
                        Children(c, [&](const xmlNode* p) {
                            if (!Is(p, kGPXNamespace, "trkpt")) return;
                            ParsedPoint point;
                            point.lat = Attribute(p, "lat");
                            point.lon = Attribute(p, "lon");
                            Children(p, [&](const xmlNode* e) {
                                if (Is(e, kGPXNamespace, "ele")) point.ele = Content(e);
                                if (Is(e, kGPXNamespace, "time")) point.time = Content(e);
                            });
                            t.points.push_back(point);
                        });
                    }
                });
                result.tracks.push_back(t);
            }
        });
    }
    xmlFreeDoc(doc);
    return result;
}

ParsedFile ParseGpx(const std::string& text) {
    ParsedFile parsed;
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    std::unique_ptr<CGPSFile> object = CGPXFile().ParseBytes(bytes, parsed.report);
    parsed.file.reset(static_cast<CGPXFile*>(object.release()));
    // A GPX damaged beyond reading is taken as GPX, and refused.
    EXPECT_EQ(parsed.report.recognised, parsed.file != nullptr || static_cast<bool>(parsed.report.refusal));
    return parsed;
}

namespace {

std::string Number(double value) {
    char buffer[64];
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void AddText(std::string& out, const char* label, const std::string& text) {
    if (!text.empty()) out += std::string(" ") + label + "=\"" + text + "\"";
}

void AddValues(std::string& out, double latitude, double longitude, double height, int64_t time) {
    out += " " + Number(latitude) + "," + Number(longitude);
    if (!std::isnan(height)) out += " ele=" + Number(height);
    if (time != kGPXNoTime) {
        GPXTimeText times;
        out += " time=" + std::string(times.Make(time));
    }
}

void AddPoint(std::string& out, const char* element, const CGPXTagWayPoint& point) {
    out += element;
    out += " \"" + point.Name + "\"";
    AddValues(out, point.Latitude, point.Longitude, point.Height, point.Time);
    AddText(out, "cmt", point.Comment);
    AddText(out, "desc", point.Description);
    AddText(out, "sym", point.Symbol);
    AddText(out, "mode", point.DisplayMode);
    out += "\n";
}

}  // namespace

std::string Summary(const CGPXFile& file) {
    std::string out = "head";
    const CGPXHeader& head = file.header;
    AddText(out, "creator", head.Creator);
    AddText(out, "time", head.Time);
    if (head.MinLat || head.MinLon || head.MaxLat || head.MaxLon) {
        out += " bounds=" + Number(head.MinLat) + "," + Number(head.MinLon) + "," + Number(head.MaxLat) + "," +
               Number(head.MaxLon);
    }
    out += "\n";
    for (const auto& wayPoint : file.wayPoints.records) AddPoint(out, "wpt", *wayPoint);
    for (const auto& route : file.routes.records) {
        out += "rte \"" + route->Name + "\"\n";
        for (const CGPXTagWayPoint& point : route->points) AddPoint(out, "  rtept", point);
    }
    for (const auto& track : file.tracks.records) {
        out += "trk \"" + track->Name + "\"";
        AddText(out, "color", track->DisplayColor);
        out += " segments=";
        for (uint32_t k = 0; k < track->SegmentCount(); ++k) {
            out += (k ? "+" : "") + std::to_string(track->Segment(k).size());
        }
        out += "\n";
        for (const GPXTrackPoint& point : track->AllPoints()) {
            out += "  pt";
            AddValues(out, point.Latitude, point.Longitude, point.Height, point.Time);
            out += "\n";
        }
    }
    return out;
}

std::string ExpectedHead() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
           "<gpx xmlns=\"http://www.topografix.com/GPX/1/1\" creator=\"Wayfold\" version=\"1.1\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3 "
           "http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd "
           "http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd\">\r\n"
           "\r\n";
}

}  // namespace gpxtest
