// GPX built from the model and read back into it: the exact text of waypoints,
// routes and tracks, the symbol, colour and display names, times with their
// fractions, unknown values left out, and odd values that must not break a build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "GPXTestSupport.h"
#include "core/SymbolTables.h"
#include "formats/gpx/GPXFile.h"
#include "formats/gpx/GPXNames.h"
#include "support/TestFiles.h"

namespace {

using namespace gpxtest;

const std::string kChineseUtf8 = "\xE5\x8F\xB0\xE5\x8C\x97\xE5\xB8\x82";  // 台北市
constexpr int64_t k20090704T063000Z = 1246689000;

std::unique_ptr<CGPXFile> Built(const gps::Data& data) {
    auto gpx = std::make_unique<CGPXFile>();
    EXPECT_TRUE(gpx->FromModel(data));
    return gpx;
}

gps::Waypoint Named(const std::string& name, double latitude = 25, double longitude = 121.5) {
    gps::Waypoint w;
    w.name = name;
    w.latitude = latitude;
    w.longitude = longitude;
    return w;
}

uint64_t LossOf(const CGPSFile& file, LossKind kind) {
    for (const ConversionLoss& loss : file.Losses()) {
        if (loss.kind == kind) return loss.count;
    }
    return 0;
}

// What the GPX text of data reads back as, through the file's own reader.
gps::Data RoundTrip(const gps::Data& data) {
    ParsedFile parsed = ParseGpx(SavedText(*Built(data)));
    EXPECT_TRUE(parsed.file);
    return parsed.file ? parsed.file->ToModel() : gps::Data{};
}

TEST(GPXFromModel, NoDataGivesExactlyHeadAndTail) {
    std::unique_ptr<CGPXFile> gpx = Built({});
    EXPECT_EQ(SavedText(*gpx), ExpectedHead() + kTail);
    EXPECT_TRUE(gpx->Losses().empty());
}

TEST(GPXFromModel, WaypointTextIsExact) {
    gps::Waypoint w = Named("A&B", -33.0, 121.5);
    w.height = 12.5;
    w.description = "x<y";
    w.display = gps::Display::SymbolOnly;
    w.symbol = 106;
    gps::Data data;
    data.waypoints.push_back(w);
    EXPECT_EQ(SavedText(*Built(data)),
              ExpectedHead() +
                  "  <wpt lat=\"-33.000000\" lon=\"121.500000\">\r\n"
                  "    <ele>12.500000</ele>\r\n"
                  "    <name>A&amp;B</name>\r\n"
                  "    <desc>x&lt;y</desc>\r\n"
                  "    <sym>Summit</sym>\r\n"
                  "    <extensions>\r\n"
                  "      <gpxx:WaypointExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\r\n"
                  "        <gpxx:DisplayMode>SymbolOnly</gpxx:DisplayMode>\r\n"
                  "      </gpxx:WaypointExtension>\r\n"
                  "    </extensions>\r\n"
                  "  </wpt>\r\n"
                  "\r\n" +
                  kTail);
}

// What MapSource knows beyond the plain waypoint: a comment, links, a time with a
// fraction, Garmin's proximity, temperature and depth. Without a height, a symbol or
// a display mode nothing is written for them.
TEST(GPXFromModel, WaypointWithEveryValueAndNoneOfTheUnknown) {
    gps::Waypoint w = Named("P");
    w.comment = "c";
    w.time = gps::Instant{k20090704T063000Z * 1000 + 250};
    w.links.push_back({"http://example.com/?a=1&b=\"2\"", "site"});
    w.links.push_back({"http://example.com/bare", ""});
    w.proximity = 50;
    w.temperature = -3.5;
    w.depth = 12;
    gps::Data data;
    data.waypoints.push_back(w);
    EXPECT_EQ(SavedText(*Built(data)),
              ExpectedHead() +
                  "  <wpt lat=\"25.000000\" lon=\"121.500000\">\r\n"
                  "    <time>2009-07-04T06:30:00.25Z</time>\r\n"
                  "    <name>P</name>\r\n"
                  "    <cmt>c</cmt>\r\n"
                  "    <desc></desc>\r\n"
                  "    <link href=\"http://example.com/?a=1&amp;b=&quot;2&quot;\">\r\n"
                  "      <text>site</text>\r\n"
                  "    </link>\r\n"
                  "    <link href=\"http://example.com/bare\"/>\r\n"
                  "    <extensions>\r\n"
                  "      <gpxx:WaypointExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\r\n"
                  "        <gpxx:Proximity>50.000000</gpxx:Proximity>\r\n"
                  "        <gpxx:Temperature>-3.500000</gpxx:Temperature>\r\n"
                  "        <gpxx:Depth>12.000000</gpxx:Depth>\r\n"
                  "      </gpxx:WaypointExtension>\r\n"
                  "    </extensions>\r\n"
                  "  </wpt>\r\n"
                  "\r\n" +
                  kTail);
    gps::Data back = RoundTrip(data);
    ASSERT_EQ(back.waypoints.size(), 1u);
    EXPECT_EQ(back.waypoints[0], w);
}

TEST(GPXFromModel, TrackTextIsExact) {
    gps::Track t;
    t.name = "Trail";
    t.colour = gps::kColourRed;
    gps::TrackSegment& segment = t.segments.emplace_back();
    gps::TrackPoint a(22.5, -45.0);
    a.SetHeight(100.25);
    a.SetTime(gps::Instant{0});
    gps::TrackPoint b(-90.0, 180.0);
    b.SetTime(gps::Instant::FromSeconds(951782400));
    gps::TrackPoint c(1, 2);
    c.SetDepth(4.5);
    c.SetTemperature(20);
    segment.points = {a, b, c};
    gps::Data data;
    data.tracks.push_back(t);
    EXPECT_EQ(SavedText(*Built(data)),
              ExpectedHead() +
                  "  <trk>\r\n"
                  "    <name>Trail</name>\r\n"
                  "    <extensions>\r\n"
                  "      <gpxx:TrackExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\r\n"
                  "        <gpxx:DisplayColor>Red</gpxx:DisplayColor>\r\n"
                  "      </gpxx:TrackExtension>\r\n"
                  "    </extensions>\r\n"
                  "  <trkseg>\r\n"
                  "      <trkpt lat=\"22.500000\" lon=\"-45.000000\">\r\n"
                  "        <ele>100.250000</ele>\r\n"
                  "        <time>1970-01-01T00:00:00Z</time>\r\n"
                  "      </trkpt>\r\n"
                  "      <trkpt lat=\"-90.000000\" lon=\"180.000000\">\r\n"
                  "        <time>2000-02-29T00:00:00Z</time>\r\n"
                  "      </trkpt>\r\n"
                  "      <trkpt lat=\"1.000000\" lon=\"2.000000\">\r\n"
                  "        <extensions>\r\n"
                  "          <gpxtpx:TrackPointExtension "
                  "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\">\r\n"
                  "            <gpxtpx:atemp>20.000000</gpxtpx:atemp>\r\n"
                  "            <gpxtpx:depth>4.500000</gpxtpx:depth>\r\n"
                  "          </gpxtpx:TrackPointExtension>\r\n"
                  "        </extensions>\r\n"
                  "      </trkpt>\r\n"
                  "  </trkseg>\r\n"
                  "  </trk>\r\n"
                  "\r\n" +
                  kTail);
    gps::Data back = RoundTrip(data);
    ASSERT_EQ(back.tracks.size(), 1u);
    EXPECT_EQ(back.tracks[0], t);
}

TEST(GPXFromModel, TrackWithoutPointsKeepsAnEmptySegment) {
    gps::Data data;
    data.tracks.push_back(gps::Track{"Empty", gps::kColourDefault, std::nullopt, {}});
    data.tracks.push_back(gps::Track{"Hollow", std::nullopt, std::nullopt, {gps::TrackSegment{}, gps::TrackSegment{}}});
    std::string text = SavedText(*Built(data));
    ParsedGpx parsed = ParseWithLibxml(text);
    ASSERT_EQ(parsed.tracks.size(), 2u);
    EXPECT_EQ(parsed.tracks[0].segments, 1u);
    EXPECT_EQ(parsed.tracks[0].displayColor, "White");
    EXPECT_EQ(parsed.tracks[1].segments, 1u);
    EXPECT_EQ(parsed.tracks[1].displayColor, "");
}

// Every symbol of the MapSource table is written by its Garmin name and read back
// as its code, in any letter case.
TEST(GPXFromModel, EverySymbolByGarminsName) {
    struct Case {
        uint32_t code;
        const char* name;
    };
    const Case named[] = {
        {18, "Waypoint"},        {106, "Summit"},          {141, "Flag, Blue"},      {28, "Navaid, Red"},
        {69, "City (Small)"},    {117, "Geocache"},        {178, "Letter A, Blue"},  {217, "Number 9, Blue"},
        {225, "Multi-Cache"},    {240, "Lodge"},           {507, "Custom 7"},        {0, "Anchor"},
    };
    for (const Case& c : named) {
        EXPECT_STREQ(GPXSymbolName(c.code), c.name) << c.code;
        std::string upper = c.name;
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(SymbolFromGPXName(upper), c.code) << upper;
    }
    gps::Data data;
    for (size_t i = 0; i < kMapSourceSymbols.size; ++i) {
        gps::Waypoint w = Named("S" + std::to_string(i));
        w.symbol = kMapSourceSymbols.rows[i].columns[kMapSourceCodeColumn];
        data.waypoints.push_back(w);
    }
    std::unique_ptr<CGPXFile> gpx = Built(data);
    EXPECT_EQ(LossOf(*gpx, LossKind::Symbols), 0u);
    gps::Data back = RoundTrip(data);
    ASSERT_EQ(back.waypoints.size(), data.waypoints.size());
    for (size_t i = 0; i < data.waypoints.size(); ++i) {
        EXPECT_EQ(back.waypoints[i].symbol, data.waypoints[i].symbol) << gpx->wayPoints.records[i]->Symbol;
    }
    // A code without a name is written as the plain waypoint and noted.
    gps::Data odd;
    gps::Waypoint w = Named("X");
    w.symbol = 9999;
    odd.waypoints.push_back(w);
    odd.waypoints.push_back(Named("none"));
    std::unique_ptr<CGPXFile> oddGpx = Built(odd);
    EXPECT_EQ(oddGpx->wayPoints.records[0]->Symbol, "Waypoint");
    EXPECT_EQ(oddGpx->wayPoints.records[1]->Symbol, "");
    EXPECT_EQ(LossOf(*oddGpx, LossKind::Symbols), 1u);
    EXPECT_EQ(ParseWithLibxml(SavedText(*oddGpx)).wayPoints[1].sym, "");
}

TEST(GPXFromModel, ColourAndDisplayNamesAsAlwaysWritten) {
    struct Case {
        uint32_t colour;
        const char* text;
    };
    const Case cases[] = {
        {0, "White"},  {2, "DarkRed"},  {3, "DarkGreen"}, {5, "DarkBlue"}, {6, "DarkMagenta"}, {7, "DarkCyan"},
        {10, "Red"},   {14, "Magenta"}, {15, "Cyan"},     {1, "Cyan"},     {13, "Cyan"},        {0xFFFFFFFF, "Cyan"},
    };
    for (const Case& c : cases) EXPECT_STREQ(GPXColourName(c.colour), c.text) << c.colour;
    EXPECT_EQ(ColourFromGPXName("darkmagenta"), gps::kColourDarkMagenta);
    EXPECT_EQ(ColourFromGPXName("Transparent"), gps::kColourTransparent);
    EXPECT_EQ(ColourFromGPXName("Mauve"), std::nullopt);
    EXPECT_STREQ(GPXDisplayName(gps::Display::SymbolOnly), "SymbolOnly");
    EXPECT_STREQ(GPXDisplayName(gps::Display::SymbolAndName), "SymbolAndName");
    EXPECT_STREQ(GPXDisplayName(gps::Display::SymbolAndDescription), "SymbolAndName");
    EXPECT_EQ(DisplayFromGPXName("symbolanddescription"), gps::Display::SymbolAndDescription);
}

// A height the model does not know is not written (no ele), and reads back unknown.
TEST(GPXFromModel, UnknownHeightsStayUnknownBothWays) {
    gps::Data data;
    gps::Waypoint known = Named("known");
    known.height = -12.75;
    data.waypoints.push_back(known);
    data.waypoints.push_back(Named("unknown"));
    gps::Waypoint notANumber = Named("nan");
    notANumber.height = std::nan("");
    data.waypoints.push_back(notANumber);
    gps::Track t;
    t.name = "T";
    gps::TrackPoint p(1, 2);
    p.SetHeight(5);
    t.segments.push_back({{p, gps::TrackPoint(3, 4)}});
    data.tracks.push_back(t);
    std::string text = SavedText(*Built(data));
    ParsedGpx parsed = ParseWithLibxml(text);
    ASSERT_EQ(parsed.wayPoints.size(), 3u);
    EXPECT_EQ(parsed.wayPoints[0].ele, "-12.750000");
    EXPECT_EQ(parsed.wayPoints[1].ele, "");
    EXPECT_EQ(parsed.wayPoints[2].ele, "");
    EXPECT_EQ(text.find("0.000000</ele>"), std::string::npos);
    EXPECT_EQ(text.find("-10000000"), std::string::npos);
    gps::Data back = RoundTrip(data);
    ASSERT_EQ(back.waypoints.size(), 3u);
    EXPECT_EQ(back.waypoints[0].height, -12.75);
    EXPECT_EQ(back.waypoints[1].height, std::nullopt);
    EXPECT_EQ(back.waypoints[2].height, std::nullopt);
    ASSERT_EQ(back.tracks.size(), 1u);
    EXPECT_EQ(back.tracks[0].segments[0].points[0].Height(), 5.0);
    EXPECT_EQ(back.tracks[0].segments[0].points[1].Height(), std::nullopt);
}

// Times of waypoints and route points are written; whole seconds keep the text they
// always had, and fractions are kept to the millisecond.
TEST(GPXFromModel, TimesOfWaypointsAndRoutePointsWithTheirFractions) {
    struct Case {
        int64_t milliseconds;
        const char* text;
    };
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {k20090704T063000Z * 1000, "2009-07-04T06:30:00Z"},
        {k20090704T063000Z * 1000 + 5, "2009-07-04T06:30:00.005Z"},
        {k20090704T063000Z * 1000 + 500, "2009-07-04T06:30:00.5Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
    };
    gps::Data data;
    gps::Route& route = data.routes.emplace_back();
    route.name = "R";
    for (const Case& c : cases) {
        gps::Waypoint w = Named("W");
        w.time = gps::Instant{c.milliseconds};
        data.waypoints.push_back(w);
        route.points.push_back({w, {}});
    }
    ParsedFile parsed = ParseGpx(SavedText(*Built(data)));
    ASSERT_TRUE(parsed.file);
    ASSERT_EQ(parsed.file->wayPoints.records.size(), std::size(cases));
    ASSERT_EQ(parsed.file->routes.records.size(), 1u);
    GPXTimeText times;
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(times.Make(cases[i].milliseconds), cases[i].text);
        EXPECT_EQ(parsed.file->wayPoints.records[i]->Time, cases[i].milliseconds) << cases[i].text;
        EXPECT_EQ(parsed.file->routes.records[0]->points[i].Time, cases[i].milliseconds) << cases[i].text;
    }
}

// Routes stay routes, with their points' values and the shaping points between
// them, in BaseCamp's form.
TEST(GPXFromModel, RoutesWithShapingPointsBothWays) {
    gps::Data data;
    gps::Route route;
    route.name = "Loop";
    route.description = "round";
    route.colour = gps::kColourDarkBlue;
    gps::Waypoint start = Named("Start", 48.75, 8.23);
    start.symbol = 141;
    start.height = 150;
    start.comment = "go";
    route.points.push_back({start, {{48.76, 8.24, std::nullopt}, {48.77, 8.25, std::nullopt}}});
    route.points.push_back({Named("End", 48.8, 8.3), {}});
    data.routes.push_back(route);
    std::string text = SavedText(*Built(data));
    ASSERT_EQ(XmlProblems(text), "");
    EXPECT_NE(text.find("      <extensions>\r\n"
                        "        <gpxx:RoutePointExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\r\n"
                        "          <gpxx:rpt lat=\"48.760000\" lon=\"8.240000\"/>\r\n"
                        "          <gpxx:rpt lat=\"48.770000\" lon=\"8.250000\"/>\r\n"
                        "        </gpxx:RoutePointExtension>\r\n"
                        "      </extensions>\r\n"),
              std::string::npos)
        << text;
    gps::Data back = RoundTrip(data);
    ASSERT_EQ(back.routes.size(), 1u);
    EXPECT_EQ(back.routes[0], route);
}

TEST(GPXFromModel, FileFactsBecomeTheMetadata) {
    gps::Data data;
    data.facts.creator = "Other Program";
    data.facts.name = "Trip & more";
    data.facts.description = "three days";
    data.facts.time = gps::Instant::FromSeconds(k20090704T063000Z);
    std::string text = SavedText(*Built(data));
    EXPECT_EQ(text, ExpectedHead() +
                        "  <metadata>\r\n"
                        "    <name>Trip &amp; more</name>\r\n"
                        "    <desc>three days</desc>\r\n"
                        "    <time>2009-07-04T06:30:00Z</time>\r\n"
                        "  </metadata>\r\n"
                        "\r\n" +
                        kTail);
    gps::Data back = RoundTrip(data);
    // The file written is Wayfold's own.
    EXPECT_EQ(back.facts.creator, "Wayfold");
    EXPECT_EQ(back.facts.name, data.facts.name);
    EXPECT_EQ(back.facts.description, data.facts.description);
    EXPECT_EQ(back.facts.time, data.facts.time);
}

TEST(GPXFromModel, TextsStayUtf8) {
    gps::Data data;
    gps::Waypoint w = Named(kChineseUtf8 + " & co");
    w.description = kChineseUtf8;
    data.waypoints.push_back(w);
    std::string text = SavedText(*Built(data));
    ASSERT_EQ(XmlProblems(text), "");
    ParsedGpx parsed = ParseWithLibxml(text);
    ASSERT_EQ(parsed.wayPoints.size(), 1u);
    EXPECT_EQ(parsed.wayPoints[0].name, kChineseUtf8 + " & co");
    EXPECT_EQ(parsed.wayPoints[0].desc, kChineseUtf8);
}

// Values no file holds build a well-formed document all the same: positions that are
// no number or lie beyond a pole are left out and noted, longitudes beyond the date
// line are brought back to it, names of any length and none are written as they are.
TEST(GPXFromModel, OddValuesBuildAndAreNoted) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    gps::Data data;
    data.waypoints.push_back(Named("nan", nan, 1));
    data.waypoints.push_back(Named("beyond pole", 91, 1));
    data.waypoints.push_back(Named("wrapped", 10, 190));
    data.waypoints.push_back(Named(""));
    data.waypoints.push_back(Named(std::string(5000, 'N')));
    gps::Waypoint infinite = Named("infinite height");
    infinite.height = INFINITY;
    infinite.city = "Taipei";
    infinite.colour = 3;
    data.waypoints.push_back(infinite);
    gps::Track t;
    t.name = "T";
    t.segments.push_back({{gps::TrackPoint(nan, 1), gps::TrackPoint(1, INFINITY), gps::TrackPoint(1, 2)}});
    data.tracks.push_back(t);
    gps::Route r;
    r.points.push_back({Named("bad", nan, nan), {{1, 2, std::nullopt}}});
    r.points.push_back({Named("ok"), {{nan, 2, std::nullopt}, {1, 2, 7.0}}});
    data.routes.push_back(r);
    data.mapSets.push_back({});

    std::unique_ptr<CGPXFile> gpx = Built(data);
    std::string text = SavedText(*gpx);
    ASSERT_EQ(XmlProblems(text), "");
    EXPECT_EQ(LossOf(*gpx, LossKind::WayPoints), 2u);
    EXPECT_EQ(LossOf(*gpx, LossKind::TrackPoints), 2u);
    EXPECT_EQ(LossOf(*gpx, LossKind::RoutePoints), 1u);
    EXPECT_EQ(LossOf(*gpx, LossKind::LegPoints), 2u);
    EXPECT_EQ(LossOf(*gpx, LossKind::Heights), 1u);
    EXPECT_EQ(LossOf(*gpx, LossKind::Places), 1u);
    EXPECT_EQ(LossOf(*gpx, LossKind::Colours), 1u);
    EXPECT_EQ(LossOf(*gpx, LossKind::MapSets), 1u);
    ParsedGpx parsed = ParseWithLibxml(text);
    ASSERT_EQ(parsed.wayPoints.size(), 4u);
    EXPECT_EQ(parsed.wayPoints[0].lon, "-170.000000");
    EXPECT_EQ(parsed.wayPoints[1].name, "");
    EXPECT_EQ(parsed.wayPoints[2].name, std::string(5000, 'N'));
    EXPECT_EQ(parsed.wayPoints[3].ele, "");
    ASSERT_EQ(parsed.tracks.size(), 1u);
    EXPECT_EQ(parsed.tracks[0].points.size(), 1u);
}

}  // namespace
