// The route chunk: its parse beside its build, fields in file order.
#include "formats/mapsource/MapSourceRoute.h"

#include <algorithm>

#include "core/RecordReader.h"
#include "formats/mapsource/MapSourceText.h"
#include "formats/mapsource/MapSourceWayPoint.h"

namespace {

// 'D' versions at which the layouts change.
constexpr uint16_t kLastMapSource3MpsVersion = 100;
constexpr uint16_t kLastGdbVersion1 = 107;
constexpr uint16_t kGdbVersion2 = 108;

constexpr uint8_t kStraightLeg = 3;
constexpr uint8_t kNoBox = 1;
constexpr uint8_t kBoxFollows = 0;
constexpr uint8_t kMapSource3SubclassSize = 17;
constexpr uint8_t kMapSource3LegKindSize = 17;
constexpr uint8_t kGdbVersion3ExtraSize = 16;
constexpr uint8_t kGdbVersion2TailSize = 8;
constexpr uint8_t kGdbVersion3TailSize = 10;
constexpr size_t kTailFilledBytes = 8;  // FF bytes at the start of every tail seen
constexpr size_t kLegKindUnknownOffset = 4;  // GDB: FFFFFFFF there on a straight leg
constexpr size_t kRouteHeadMinimum = 2;     // autoname and box flag after the name

size_t AltitudeSize(const RouteLayout& layout) { return layout.valueAlways ? 9 : 1; }
size_t LinkPointMinimum(const RouteLayout& layout) { return 8 + AltitudeSize(layout); }
// The fewest bytes a route point can take: empty texts, no links, no box.
size_t PointMinimum(const RouteLayout& layout) {
    return 1 + 4 + 1 + layout.subclassSize + 1 + layout.legKindSize + 4 + 1 + layout.tailSize;
}

void ReadAltitude(RecordReader& fields, const RouteLayout& layout, MapSourceAltitude& altitude) {
    altitude = {};
    fields.U8(altitude.Defined);
    if (layout.valueAlways || altitude.Defined) fields.F64(altitude.Value);
}

void WriteAltitude(ByteSink& out, const RouteLayout& layout, const MapSourceAltitude& altitude) {
    out.u8(altitude.Defined);
    if (layout.valueAlways) {
        out.f64(altitude.Value);
    } else if (altitude.Defined) {
        out.f64(altitude.Value);
    }
}

void ReadBox(RecordReader& fields, const RouteLayout& layout, MapSourceBox& box) {
    fields.I32(box.MaxLatitude).I32(box.MaxLongitude);
    ReadAltitude(fields, layout, box.MaxAltitude);
    fields.I32(box.MinLatitude).I32(box.MinLongitude);
    ReadAltitude(fields, layout, box.MinAltitude);
}

void WriteBox(ByteSink& out, const RouteLayout& layout, const MapSourceBox& box) {
    out.i32(box.MaxLatitude).i32(box.MaxLongitude);
    WriteAltitude(out, layout, box.MaxAltitude);
    out.i32(box.MinLatitude).i32(box.MinLongitude);
    WriteAltitude(out, layout, box.MinAltitude);
}

void ReadVector(RecordReader& fields, size_t size, std::vector<uint8_t>& bytes) {
    bytes.assign(size, 0);
    if (fields.Ok() && !fields.Reader().ReadBytes(bytes.data(), size)) fields.Fail(ProblemKind::Truncated);
}

// The bytes as stored when the layout has room for exactly them, else the layout's own.
void WriteSized(ByteSink& out, const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& fallback) {
    const std::vector<uint8_t>& written = bytes.size() == fallback.size() ? bytes : fallback;
    out.raw(written.data(), written.size());
}

bool ParsePoint(RecordReader& fields, const RouteLayout& layout, CMapSourceRoutePoint& point, ParseReport& report) {
    uint64_t offset = fields.Reader().Offset();
    fields.Text(point.Name).U32(point.Class).Text(point.Country);
    ReadVector(fields, layout.subclassSize, point.Subclass);
    fields.U8(point.ExtraFlag);
    if (point.ExtraFlag) ReadVector(fields, layout.extraSize, point.Extra);
    ReadVector(fields, layout.legKindSize, point.LegKind);
    uint32_t links = 0;
    fields.U32(links);
    if (!fields.Ok()) return fields.Refuse(report, RecordKind::RoutePoint, offset);
    if (links > fields.Reader().Remaining() / LinkPointMinimum(layout)) {
        return report.Refuse(ProblemKind::CountPastEnd, RecordKind::RoutePoint, offset, links);
    }
    point.Links.resize(links);
    for (MapSourceLinkPoint& link : point.Links) {
        fields.I32(link.Latitude).I32(link.Longitude);
        ReadAltitude(fields, layout, link.Altitude);
    }
    fields.U8(point.LegBoxFlag);
    if (point.LegBoxFlag == kBoxFollows) ReadBox(fields, layout, point.LegBox);
    ReadVector(fields, layout.tailSize, point.Tail);
    if (!fields.Ok()) return fields.Refuse(report, RecordKind::RoutePoint, offset);
    return true;
}

void BuildPoint(ByteSink& out, const RouteLayout& layout, const CMapSourceRoutePoint& point) {
    WriteCString(out, point.Name.c_str());
    out.u32(point.Class);
    WriteCString(out, point.Country.c_str());
    WriteSized(out, point.Subclass, DefaultSubclass(layout));
    bool extra = point.ExtraFlag && point.Extra.size() == layout.extraSize;
    out.u8(extra ? point.ExtraFlag : 0);
    if (extra) out.raw(point.Extra.data(), point.Extra.size());
    WriteSized(out, point.LegKind, StraightLegKind(layout));
    out.u32(static_cast<uint32_t>(point.Links.size()));
    for (const MapSourceLinkPoint& link : point.Links) {
        out.i32(link.Latitude).i32(link.Longitude);
        WriteAltitude(out, layout, link.Altitude);
    }
    out.u8(point.LegBoxFlag);
    if (point.LegBoxFlag == kBoxFollows) WriteBox(out, layout, point.LegBox);
    if (layout.tailSize) WriteSized(out, point.Tail, DefaultPointTail(layout));
}

}  // namespace

RouteLayout MpsRouteLayout(uint16_t version) {
    RouteLayout layout;
    if (version <= kLastMapSource3MpsVersion) {
        layout.subclassSize = kMapSource3SubclassSize;
        layout.legKindSize = kMapSource3LegKindSize;
    }
    layout.utf8 = version > kLastCodePageVersion;
    return layout;
}

RouteLayout GdbRouteLayout(uint16_t version) {
    RouteLayout layout;
    layout.valueAlways = false;
    layout.gdb = true;
    if (version <= kLastGdbVersion1) {
        layout.trailer = RouteLayout::Trailer::LinkText;
    } else if (version == kGdbVersion2) {
        layout.trailer = RouteLayout::Trailer::LinkText;
        layout.tailSize = kGdbVersion2TailSize;
    } else {
        layout.trailer = RouteLayout::Trailer::Full;
        layout.tailSize = kGdbVersion3TailSize;
        layout.extraSize = kGdbVersion3ExtraSize;
    }
    layout.utf8 = version > kLastCodePageVersion;
    return layout;
}

std::vector<uint8_t> DefaultSubclass(const RouteLayout& layout) {
    if (layout.subclassSize == kUserWaypointBlock.size()) {
        return std::vector<uint8_t>(kUserWaypointBlock.begin(), kUserWaypointBlock.end());
    }
    // MapSource 3: eight zero bytes, eight FF bytes and a zero byte.
    std::vector<uint8_t> subclass(layout.subclassSize, 0x00);
    std::fill(subclass.begin() + 8, subclass.begin() + 16, 0xFF);
    return subclass;
}

std::vector<uint8_t> StraightLegKind(const RouteLayout& layout) {
    std::vector<uint8_t> block(layout.legKindSize, 0x00);
    block[0] = kStraightLeg;
    if (layout.gdb) std::fill(block.begin() + kLegKindUnknownOffset, block.begin() + kLegKindUnknownOffset + 4, 0xFF);
    return block;
}

std::vector<uint8_t> DefaultPointTail(const RouteLayout& layout) {
    std::vector<uint8_t> tail(layout.tailSize, 0x00);
    std::fill(tail.begin(), tail.begin() + std::min(tail.size(), kTailFilledBytes), 0xFF);
    return tail;
}

MapSourceBox BoxAround(const std::vector<const std::vector<MapSourceLinkPoint>*>& legs) {
    MapSourceBox box;
    bool first = true;
    bool altitude = false;
    for (const std::vector<MapSourceLinkPoint>* leg : legs) {
        for (const MapSourceLinkPoint& link : *leg) {
            if (first) {
                box.MaxLatitude = box.MinLatitude = link.Latitude;
                box.MaxLongitude = box.MinLongitude = link.Longitude;
                first = false;
            }
            box.MaxLatitude = std::max(box.MaxLatitude, link.Latitude);
            box.MinLatitude = std::min(box.MinLatitude, link.Latitude);
            box.MaxLongitude = std::max(box.MaxLongitude, link.Longitude);
            box.MinLongitude = std::min(box.MinLongitude, link.Longitude);
            if (!link.Altitude.Defined) continue;
            if (!altitude) {
                box.MaxAltitude = box.MinAltitude = link.Altitude;
                altitude = true;
            }
            if (link.Altitude.Value > box.MaxAltitude.Value) box.MaxAltitude = link.Altitude;
            if (link.Altitude.Value < box.MinAltitude.Value) box.MinAltitude = link.Altitude;
        }
    }
    return box;
}

std::optional<RoutePointPosition> RoutePointPositionOf(const CMPSChunkRoute& route, size_t index) {
    if (index >= route.Points.size()) return std::nullopt;
    const CMapSourceRoutePoint& point = route.Points[index];
    if (!point.Links.empty()) return RoutePointPosition{point.Links.front().Latitude, point.Links.front().Longitude};
    if (index > 0 && !route.Points[index - 1].Links.empty()) {
        const MapSourceLinkPoint& last = route.Points[index - 1].Links.back();
        return RoutePointPosition{last.Latitude, last.Longitude};
    }
    return std::nullopt;
}

size_t LegPointCountOf(const CMapSourceRoutePoint& point) {
    return point.Links.size() > 2 ? point.Links.size() - 2 : 0;
}

bool CMPSChunkRoute::Parse(const RawChunk& raw, const RouteLayout& layout, ParseReport& report) {
    RecordReader fields(raw.body);
    fields.Text(Name).U8(AutoName).U8(BoxFlag);
    Box = {};
    if (BoxFlag == kBoxFollows) ReadBox(fields, layout, Box);
    uint32_t count = 0;
    fields.U32(count);
    if (!fields.Ok()) return fields.Refuse(report, RecordKind::Route, raw.offset);
    if (count > fields.Reader().Remaining() / PointMinimum(layout)) {
        return report.Refuse(ProblemKind::CountPastEnd, RecordKind::RoutePoint, raw.offset, count);
    }
    Points.assign(count, CMapSourceRoutePoint{});
    for (CMapSourceRoutePoint& point : Points) {
        if (!ParsePoint(fields, layout, point, report)) return false;
    }
    Links.clear();
    Colour.reset();
    RoutingFlag = 0;
    Routing.fill(0);
    Description.clear();
    if (layout.trailer == RouteLayout::Trailer::LinkText) {
        std::string link;
        fields.Text(link);
        if (!link.empty()) Links.push_back(std::move(link));
    } else if (layout.trailer == RouteLayout::Trailer::Full) {
        uint32_t links = 0;
        fields.U32(links);
        // Each text takes at least its zero byte, so a count the body cannot hold
        // fails within the bytes that remain.
        for (uint32_t i = 0; fields.Ok() && i < links; ++i) fields.Text(Links.emplace_back());
        uint32_t colour = 0;
        fields.U32(colour).U8(RoutingFlag);
        Colour = colour;
        if (RoutingFlag) fields.Bytes(Routing);
        fields.Text(Description);
    }
    if (!fields.Ok()) return fields.Refuse(report, RecordKind::Route, raw.offset);
    if (!fields.Reader().AtEnd()) {
        return report.Refuse(ProblemKind::TrailingBytes, RecordKind::Route, fields.Reader().Offset());
    }
    isUtf8 = layout.utf8;
    KeepBody(raw);
    return true;
}

bool CMPSChunkRoute::ParseOpaque(const RawChunk& raw, const RouteLayout& layout) {
    RecordReader fields(raw.body);
    std::string name;
    fields.Text(name);
    if (!fields.Ok() || fields.Reader().Remaining() < kOpaqueRouteMinimum) return false;
    Name = std::move(name);
    AutoName = 0;
    BoxFlag = 0;
    Box = {};
    Points.clear();
    Links.clear();
    Colour.reset();
    RoutingFlag = 0;
    Routing.fill(0);
    Description.clear();
    isUtf8 = layout.utf8;
    opaque = true;
    KeepBody(raw);
    return true;
}

void CMPSChunkRoute::Build(const RouteLayout& layout) {
    ByteSink out;
    WriteCString(out, Name.c_str());
    out.u8(AutoName).u8(BoxFlag);
    if (BoxFlag == kBoxFollows) WriteBox(out, layout, Box);
    out.u32(static_cast<uint32_t>(Points.size()));
    for (const CMapSourceRoutePoint& point : Points) BuildPoint(out, layout, point);
    if (layout.trailer == RouteLayout::Trailer::LinkText) {
        WriteCString(out, Links.empty() ? "" : Links.front().c_str());
    } else if (layout.trailer == RouteLayout::Trailer::Full) {
        out.u32(static_cast<uint32_t>(Links.size()));
        for (const std::string& link : Links) WriteCString(out, link.c_str());
        out.u32(Colour.value_or(kDefaultRouteColour)).u8(RoutingFlag);
        if (RoutingFlag) out.raw(Routing.data(), Routing.size());
        WriteCString(out, Description.c_str());
    }
    isUtf8 = layout.utf8;
    SetBody(kChunkIdRoute, out.Take());
}

std::unique_ptr<CMPSChunkRoute> RouteInLayout(const CMPSChunkRoute& route, const RouteLayout& layout,
                                              const platform::CodePage& page) {
    auto recoded = [&](const std::string& text) { return MapSourceTextRecoded(text, route.isUtf8, layout.utf8, page); };
    auto copy = std::make_unique<CMPSChunkRoute>();
    copy->Name = recoded(route.Name);
    copy->AutoName = route.AutoName;
    copy->BoxFlag = route.BoxFlag;
    copy->Box = route.Box;
    copy->Points = route.Points;
    for (CMapSourceRoutePoint& point : copy->Points) {
        point.Name = recoded(point.Name);
        point.Country = recoded(point.Country);
        // A straight leg's block differs between MPS and GDB; one that follows roads
        // holds map references, kept as they are.
        if (!point.LegKind.empty() && point.LegKind[0] == kStraightLeg) point.LegKind = StraightLegKind(layout);
    }
    for (const std::string& link : route.Links) copy->Links.push_back(recoded(link));
    copy->Colour = route.Colour;
    copy->RoutingFlag = route.RoutingFlag;
    copy->Routing = route.Routing;
    copy->Description = recoded(route.Description);
    copy->Build(layout);
    return copy;
}

bool CMPSRoute::ReadRouteChunks(ByteReader& in, const RouteLayout& layout, ParseReport& report) {
    undecoded_ = {};
    return ReadChunkList(in, kChunkIdRoute, chunks, report,
                         [&](const RawChunk& raw, CMPSChunkRoute& route, ParseReport& r) {
                             ParseReport decoding;
                             if (route.Parse(raw, layout, decoding)) return true;
                             // Files of other programs hold routes in layouts none of
                             // ours describes: such a route is kept whole, so that the
                             // rest of the file is read and the route can go back
                             // unchanged into a file of its kind.
                             if (!route.ParseOpaque(raw, layout)) {
                                 r.refusal = decoding.refusal;
                                 return false;
                             }
                             if (!undecoded_) {
                                 undecoded_ = ReadProblem{ProblemKind::Undecoded, RecordKind::Route, raw.offset, 0};
                                 firstUndecoded_ = chunks.size();
                             }
                             ++undecoded_.value;
                             return true;
                         });
}

void CMPSRoute::NoteUndecoded(ParseReport& report, const platform::CodePage& page) const {
    if (!undecoded_ || report.leftOut || firstUndecoded_ >= chunks.size()) return;
    report.leftOut = undecoded_;
    report.ignoredBytes = 0;
    const CMPSChunkRoute& first = *chunks[firstUndecoded_];
    report.leftOutName = MapSourceTextToUtf8(first.Name, first.isUtf8, page);
}
