// The route chunk ('R') of MPS and GDB files, decoded whole and encoded again.
//
// A route is a list of route points; each names the waypoint ('W' chunk) it stands
// for and carries the leg to the next point: its link points (the leg's two ends and
// whatever lies between them: a road, a great circle) and their bounding box. The
// layout differs a little between MPS and GDB and between their versions
// (RouteLayout); the decoded members are the same, so that a route read in one
// layout is written in another.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "formats/mapsource/MapSourceChunk.h"

// How the route chunks of one kind and version of file are laid out.
struct RouteLayout {
    // An altitude's value follows its flag always (MPS), or only when the flag is set
    // (GDB).
    bool valueAlways = true;
    uint8_t subclassSize = 22;  // 17 in MPS files of MapSource 3
    uint8_t legKindSize = 18;   // 17 in MPS files of MapSource 3
    uint8_t extraSize = 8;      // what follows a set extra flag; 16 in GDB version 3
    uint8_t tailSize = 0;       // after each point: 8 in GDB version 2, 10 in version 3
    enum class Trailer { None, LinkText, Full } trailer = Trailer::None;
    bool gdb = false;           // the leg-kind block of a straight leg differs
    bool utf8 = false;          // texts are UTF-8 (GDB version 3), else in the code page

    bool operator==(const RouteLayout&) const = default;
};

// The layouts by the 'D' chunk's version: MPS 100 ('Dd') is MapSource 3, later ones
// 4 and 5; GDB up to 107 ('Dk') version 1, 108 ('Dl') version 2, later version 3.
RouteLayout MpsRouteLayout(uint16_t version);
RouteLayout GdbRouteLayout(uint16_t version);

// An altitude: a flag (1 = valid) and the value. MPS keeps a value whatever the flag
// says, which is kept to write the same bytes again.
struct MapSourceAltitude {
    uint8_t Defined = 0;
    double Value = 0.0;
    bool operator==(const MapSourceAltitude&) const = default;
};

struct MapSourceBox {
    int32_t MaxLatitude = 0;
    int32_t MaxLongitude = 0;
    MapSourceAltitude MaxAltitude;
    int32_t MinLatitude = 0;
    int32_t MinLongitude = 0;
    MapSourceAltitude MinAltitude;
    bool operator==(const MapSourceBox&) const = default;
};

struct MapSourceLinkPoint {
    int32_t Latitude = 0;
    int32_t Longitude = 0;
    MapSourceAltitude Altitude;
    bool operator==(const MapSourceLinkPoint&) const = default;
};

// One route point and the leg from it to the next. Its identity (name, class,
// country, subclass) is that of the waypoint it names.
struct CMapSourceRoutePoint {
    std::string Name;
    uint32_t Class = 0;
    std::string Country;
    std::vector<uint8_t> Subclass;
    uint8_t ExtraFlag = 0;
    std::vector<uint8_t> Extra;  // only when ExtraFlag is set; never seen in a real file
    std::vector<uint8_t> LegKind;  // 3 for a straight leg, 1 for one that follows roads
    // Link point 0 is this point, the last one the next point; none on the last point.
    std::vector<MapSourceLinkPoint> Links;
    uint8_t LegBoxFlag = 1;  // 0: LegBox follows
    MapSourceBox LegBox;
    std::vector<uint8_t> Tail;
    bool operator==(const CMapSourceRoutePoint&) const = default;
};

// 'R': one route, decoded by the layout of its file.
class CMPSChunkRoute : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent,
                       const platform::CodePage& page = platform::DefaultCodePage()) const override;
    // False, with the reason in report, when the body does not decode by layout and
    // end exactly where the chunk ends.
    [[nodiscard]] bool Parse(const RawChunk& raw, const RouteLayout& layout, ParseReport& report);
    // A route that does not decode by layout, kept whole: its name (which must end
    // inside the body, with at least kOpaqueRouteMinimum bytes after it) and its body
    // as read. False when even that is not there.
    [[nodiscard]] bool ParseOpaque(const RawChunk& raw, const RouteLayout& layout);
    // Encodes the members in layout. A field whose size the layout does not have
    // (a route read in another layout) takes what MapSource writes for a point the
    // user placed: the default subclass, a straight leg, the default tail.
    void Build(const RouteLayout& layout);

    uint32_t PointCount() const { return static_cast<uint32_t>(Points.size()); }

    std::string Name;
    uint8_t AutoName = 0;  // 1 for a name the program made ("A to B")
    uint8_t BoxFlag = 0;   // 0: Box follows
    MapSourceBox Box;
    std::vector<CMapSourceRoutePoint> Points;
    // GDB only: link texts (one at most before version 3), and from version 3 the
    // colour, BaseCamp's routing settings and the description.
    std::vector<std::string> Links;
    std::optional<uint32_t> Colour;
    uint8_t RoutingFlag = 0;
    std::array<uint8_t, 64> Routing{};
    std::string Description;
    bool isUtf8 = false;
    // Read by ParseOpaque: the body is all there is, and only a file of the same
    // layout can hold it.
    bool opaque = false;
};

// The fewest bytes after its name that a route chunk of any version holds (MapSource's
// own files never hold fewer); a shorter body that does not decode is damage.
constexpr size_t kOpaqueRouteMinimum = 62;

// The colour GDB files give a route that names none: MapSource's magenta.
constexpr uint32_t kDefaultRouteColour = 14;

// What MapSource writes for a point the user placed, sized for layout.
std::vector<uint8_t> DefaultSubclass(const RouteLayout& layout);
std::vector<uint8_t> StraightLegKind(const RouteLayout& layout);
std::vector<uint8_t> DefaultPointTail(const RouteLayout& layout);

// The box around the link points of the given legs (max and min of each coordinate,
// altitudes from the valid ones only; none valid gives an invalid 0).
MapSourceBox BoxAround(const std::vector<const std::vector<MapSourceLinkPoint>*>& legs);

// A route point's position: its first link point; the last point's, which lies only
// in the leg before it, that leg's last link point. None when neither is there (a
// route of one point, or a damaged one): the waypoint it names then tells.
struct RoutePointPosition {
    int32_t latitude;
    int32_t longitude;
};
std::optional<RoutePointPosition> RoutePointPositionOf(const CMPSChunkRoute& route, size_t index);
// The link points of point index's leg without its two ends.
size_t LegPointCountOf(const CMapSourceRoutePoint& point);

// A copy of route built in layout, its texts recoded (from and to page) where the
// two layouts hold them differently: what a file read in one version writes in another.
std::unique_ptr<CMPSChunkRoute> RouteInLayout(const CMPSChunkRoute& route, const RouteLayout& layout,
                                              const platform::CodePage& page);

class CMPSRoute : public CMPSChunkList<CMPSChunkRoute> {
public:
    // Routes that do not decode are kept opaque (ParseOpaque); undecoded then says
    // where the first is, and how many there are.
    [[nodiscard]] bool ReadRouteChunks(ByteReader& in, const RouteLayout& layout, ParseReport& report);
    // Notes the opaque routes read, when nothing else was left out: the file was
    // read in part.
    void NoteUndecoded(ParseReport& report, const platform::CodePage& page) const;

private:
    ReadProblem undecoded_;
    size_t firstUndecoded_ = 0;
};
