// The import from GDB: the waypoint, track, symbol and colour mappings, the time
// texts, and the documents that result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GPXTestSupport.h"
#include "core/FormatIds.h"
#include "formats/convert/GpxMapSource.h"
#include "formats/gpx/GPXFile.h"
#include "support/TestFiles.h"

namespace {

using namespace gpxtest;

// Nine bytes, three for each character, written as escapes so that the encoding of the source file
// plays no part. The same constant serves as the stored text, as the source of its code page 950
// form and as the expected result.
const std::string kChineseUtf8 = "\xE5\x8F\xB0\xE5\x8C\x97\xE5\xB8\x82";  // 台北市

// Carries a format id and nothing else, so a test can offer an object whose id and real type
// disagree.
class OtherFormat : public CGPSFile {
public:
    explicit OtherFormat(int32_t id) : CGPSFile(id) {}
};

TEST(GPXImport, AcceptsOnlyGdb) {
    CGPXFile gpx;
    // The GPX id is in the list too: a GPX object does not import from another GPX object by this
    // path.
    for (int32_t id : {kFormatIdWTR, kFormatIdEVO, kFormatIdMPS, kFormatIdGTM, kFormatIdGPX}) {
        OtherFormat other(id);
        EXPECT_EQ(gpx.CanImportFrom(other), 0) << id;
        EXPECT_EQ(gpx.ImportFrom(other), 0) << id;
    }
    // A refused import must leave the object as it was, here still empty after five refusals.
    EXPECT_EQ(gpx.GetWayPointCount(), 0);
    // A format id of 104 on an object that is no GDB object is refused, not trusted.
    OtherFormat impostor(kFormatIdGDB);
    // CanImportFrom answers from the id and so says 1 even here. ImportFrom has to look at the
    // object itself before it reads GDB records from it, so a 1 from the first call does not
    // promise a 1 from the second.
    EXPECT_EQ(gpx.CanImportFrom(impostor), 1);
    EXPECT_EQ(gpx.ImportFrom(impostor), 0);
    std::unique_ptr<CGDBFile> gdb = GdbObject(GdbImage({}, {}));
    ASSERT_TRUE(gdb);
    EXPECT_EQ(gpx.CanImportFrom(*gdb), 1);
}

TEST(GPXImport, GdbWithoutRecordsGivesExactlyHeadAndTail) {
    std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage({}, {}));
    EXPECT_EQ(gpx->GetWayPointCount(), 0);
    EXPECT_EQ(gpx->GetTrackCount(), 0);
    // Comparing the whole text shows that no empty waypoint or track element is written between
    // head and tail.
    EXPECT_EQ(SavedText(*gpx), ExpectedHead() + kTail);
}

TEST(GPXImport, WaypointTextIsExact) {
    GdbWayPoint w;
    w.name = "A&B";
    // Angles are stored as 32-bit fractions of a circle: -393705335 * 360 / 4294967295 is about
    // -32.99999997, which six decimals show as -33.000000. The longitude below works out at about
    // 121.50000008 and shows as 121.500000.
    w.latitude = -393705335;  // 33 degrees south
    w.longitude = 1449551463;
    w.height = 12.5;
    w.description = "x<y";
    w.display = 0;
    w.icon = 106;
    std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage({w}, {}));
    ASSERT_EQ(gpx->GetWayPointCount(), 1);
    // The comparison covers order, indentation and CR LF line ends as well as values. The
    // ampersand and the less-than sign must come out as entities, and display 0 and icon 106 as
    // SymbolOnly and Summit.
    EXPECT_EQ(SavedText(*gpx),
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

TEST(GPXImport, TrackTextIsExact) {
    GdbTrack t;
    t.name = "Trail";
    t.color = 10;
    // 0x10000000 is a sixteenth of the circle, so 22.5 degrees, and -0x20000000 is -45. 0x7FFFFFFF
    // falls just short of 180 and rounds up to it in the text. The second point has no height,
    // which is written as 0.000000, and its time is a leap day.
    t.points = {{0x10000000, -0x20000000, 100.25, 0u}, {-0x40000000, 0x7FFFFFFF, std::nullopt, 951782400u}};
    std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage({}, {t}));
    ASSERT_EQ(gpx->GetTrackCount(), 1);
    EXPECT_EQ(gpx->GetTrackPointCount(), 2);
    EXPECT_EQ(SavedText(*gpx),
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
                  "        <ele>0.000000</ele>\r\n"
                  "        <time>2000-02-29T00:00:00Z</time>\r\n"
                  "      </trkpt>\r\n"
                  "  </trkseg>\r\n"
                  "  </trk>\r\n"
                  "\r\n" +
                  kTail);
}

TEST(GPXImport, CoordinatesStayWithinTheirRanges) {
    // The list holds both ends of the 32-bit range, the neighbour of the lower end, and the values
    // around zero where the sign changes.
    const int32_t extremes[] = {INT32_MIN, INT32_MIN + 1, -1, 0, 1, INT32_MAX};
    std::vector<GdbWayPoint> wayPoints;
    for (int32_t v : extremes) {
        GdbWayPoint w;
        w.name = "E";
        // The division keeps latitudes within a quarter circle either way: INT32_MIN / 2 is
        // -1073741824, which is -90 degrees in the text. Undivided values would reach 180 degrees,
        // which is no latitude.
        w.latitude = v / 2;  // latitudes of Garmin files span half the range
        w.longitude = v;
        wayPoints.push_back(w);
    }
    std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage(wayPoints, {}));
    ParsedGpx parsed = ParseWithLibxml(SavedText(*gpx));
    // This has to be an ASSERT, since the checks after the loop index the records by their place
    // in extremes.
    ASSERT_EQ(parsed.wayPoints.size(), std::size(extremes));
    for (const ParsedWayPoint& w : parsed.wayPoints) {
        // The limits are checked on the written text. INT32_MIN * 360 / 4294967295 lies a hair
        // beyond -180, and rounding to six decimals brings it back to exactly -180.000000.
        double lat = std::strtod(w.lat.c_str(), nullptr);
        double lon = std::strtod(w.lon.c_str(), nullptr);
        EXPECT_GE(lat, -90.0);
        EXPECT_LE(lat, 90.0);
        EXPECT_GE(lon, -180.0);
        EXPECT_LE(lon, 180.0);
    }
    EXPECT_EQ(parsed.wayPoints[0].lon, "-180.000000");
    EXPECT_EQ(parsed.wayPoints[5].lon, "180.000000");
}

TEST(GPXImport, DisplayModeFollowsDisplay) {
    struct Case {
        uint32_t display;
        const char* mode;
    };
    // Of these values 0 alone hides the name. 2 and 0xFFFFFFFF stand for values other than 0 and
    // 1, which must still give a mode that shows the name.
    const Case cases[] = {{0, "SymbolOnly"}, {1, "SymbolAndName"}, {2, "SymbolAndName"}, {0xFFFFFFFF, "SymbolAndName"}};
    for (const Case& c : cases) {
        GdbWayPoint w;
        w.name = "W";
        w.display = c.display;
        std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage({w}, {}));
        ASSERT_EQ(gpx->GetWayPointCount(), 1);
        EXPECT_EQ(gpx->wayPoints.records[0]->DisplayMode, c.mode) << c.display;
    }
}

TEST(GPXImport, SymbolTable) {
    struct Case {
        uint16_t icon;
        const char* symbol;
    };
    // 69 is the code that means City (Small) in its own right. 18, 0 and 0xFFFF get the same text
    // as a fallback, so a symbol is written even for a code without an entry.
    const Case cases[] = {
        {28, "Navaid, Red"}, {46, "Park"},   {48, "Scenic Area"}, {69, "City (Small)"},  {70, "City (Medium)"},
        {85, "School"},      {106, "Summit"}, {18, "City (Small)"}, {0, "City (Small)"}, {0xFFFF, "City (Small)"},
    };
    std::vector<GdbWayPoint> wayPoints;
    for (const Case& c : cases) {
        GdbWayPoint w;
        w.name = "W";
        w.icon = c.icon;
        wayPoints.push_back(w);
        // The lookup is checked directly here and once more through import and saving below, so a
        // failure shows whether the table or the way to the document is at fault.
        EXPECT_STREQ(GPXSymbolText(c.icon), c.symbol) << c.icon;
    }
    std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage(wayPoints, {}));
    ParsedGpx parsed = ParseWithLibxml(SavedText(*gpx));
    ASSERT_EQ(parsed.wayPoints.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(parsed.wayPoints[i].sym, cases[i].symbol);
}

TEST(GPXImport, ColourTable) {
    struct Case {
        uint32_t color;
        const char* text;
    };
    // Cyan is the colour of 15 and also the fallback for numbers without an entry, such as 1, 4 or
    // 16, so the number cannot be told back from the text.
    const Case cases[] = {
        {0, "White"},   {2, "DarkRed"}, {3, "DarkGreen"}, {5, "DarkBlue"}, {6, "DarkMagenta"}, {7, "DarkCyan"},
        {10, "Red"},    {14, "Magenta"}, {15, "Cyan"},    {1, "Cyan"},     {4, "Cyan"},         {8, "Cyan"},
        {9, "Cyan"},    {11, "Cyan"},    {12, "Cyan"},    {13, "Cyan"},    {16, "Cyan"},        {0xFFFFFFFF, "Cyan"},
    };
    std::vector<GdbTrack> tracks;
    for (const Case& c : cases) {
        tracks.push_back({"T", c.color, {}});
        EXPECT_STREQ(GPXColorText(c.color), c.text) << c.color;
    }
    std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage({}, tracks));
    ParsedGpx parsed = ParseWithLibxml(SavedText(*gpx));
    ASSERT_EQ(parsed.tracks.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(parsed.tracks[i].displayColor, cases[i].text);
        // These tracks have no points, yet one trkseg element is still written for each of them.
        EXPECT_EQ(parsed.tracks[i].segments, 1u);
    }
}

// Times are kept as seconds and written as texts; a point whose TimeDefined is clear
// has the time 0, written as the epoch, as always.
TEST(GPXImport, TimeTexts) {
    struct Case {
        uint32_t seconds;
        const char* text;
    };
    // 4102444799 is the last second of 2099, the end of the range with dates. Beyond it the date
    // becomes 0-00-00 but the time of day still counts: 4294967295 leaves 23295 seconds after
    // whole days, which is 06:28:15.
    const Case cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1246689000, "2009-07-04T06:30:00Z"},
        {4102444799u, "2099-12-31T23:59:59Z"},
        {4102444800u, "0-00-00T00:00:00Z"},  // 2100 and later have no date
        {0xFFFFFFFFu, "0-00-00T06:28:15Z"},
    };
    // Points in an order that crosses days back and forth.
    GdbTrack t{"T", 0, {}};
    for (const Case& c : cases) t.points.push_back({0, 0, std::nullopt, c.seconds});
    t.points.push_back({0, 0, std::nullopt, std::nullopt});  // TimeDefined 0: the time is 0
    std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage({}, {t}));
    ASSERT_EQ(gpx->GetTrackCount(), 1);
    const CGPXTagTrack& track = *gpx->tracks.records[0];
    // The track must hold one point more than there are cases, the one without a time. Checking
    // this first keeps the indexing of pointList below in range.
    ASSERT_EQ(track.Points, std::size(cases) + 1);
    // The seconds are held unchanged even where no date can be written for them. The limit at 2100
    // belongs to the text and not to the stored value.
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(track.pointList[i].Time, cases[i].seconds);
    EXPECT_EQ(track.pointList[std::size(cases)].Time, 0);

    ParsedGpx parsed = ParseWithLibxml(SavedText(*gpx));
    ASSERT_EQ(parsed.tracks.size(), 1u);
    ASSERT_EQ(parsed.tracks[0].points.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(parsed.tracks[0].points[i].time, cases[i].text);
    EXPECT_EQ(parsed.tracks[0].points[std::size(cases)].time, "1970-01-01T00:00:00Z");
}

// A height that is not set is held as absent, and written as 0.
TEST(GPXImport, HeightsThatAreNotSetBecomeZero) {
    struct Case {
        const char* name;
        std::optional<double> height;
        const char* ele;
    };
    float unknown;
    uint32_t unknownBits = kUnknownHeightBits;
    // Copying the bytes gives a float with exactly this bit pattern. Assigning the integer would
    // convert its numeric value instead and produce another height.
    std::memcpy(&unknown, &unknownBits, 4);
    float unknownAlt;
    uint32_t unknownAltBits = kUnknownHeightBitsAlt;
    std::memcpy(&unknownAlt, &unknownAltBits, 4);
    // The first case holds a height and the others do not, which the loop from index 1 below
    // relies on. Not-a-number and infinity count as not set because their printed forms would be
    // no decimal number in an ele element.
    const Case cases[] = {
        {"height_defined", -12.75, "-12.750000"},
        {"height_not_defined", std::nullopt, "0.000000"},
        {"unknown_marker", static_cast<double>(unknown), "0.000000"},
        {"unknown_marker_alt", static_cast<double>(unknownAlt), "0.000000"},
        {"not_a_number", std::nan(""), "0.000000"},
        {"infinite", INFINITY, "0.000000"},
    };
    std::vector<GdbWayPoint> wayPoints;
    GdbTrack t{"T", 0, {}};
    for (const Case& c : cases) {
        GdbWayPoint w;
        w.name = c.name;
        w.height = c.height;
        wayPoints.push_back(w);
        // Each height goes into a waypoint and into a track point at the same index, so one loop
        // can check both paths of the import.
        t.points.push_back({0, 0, c.height, 0u});
    }
    std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage(wayPoints, {t}));
    ASSERT_EQ(gpx->GetWayPointCount(), static_cast<int32_t>(std::size(cases)));
    EXPECT_TRUE(gpx->wayPoints.records[0]->HasHeight());
    EXPECT_TRUE(gpx->tracks.records[0]->pointList[0].HasHeight());
    for (size_t i = 1; i < std::size(cases); ++i) {
        EXPECT_FALSE(gpx->wayPoints.records[i]->HasHeight()) << cases[i].name;
        EXPECT_FALSE(gpx->tracks.records[0]->pointList[i].HasHeight()) << cases[i].name;
    }
    std::string text = SavedText(*gpx);
    ASSERT_EQ(XmlProblems(text), "");
    ParsedGpx parsed = ParseWithLibxml(text);
    ASSERT_EQ(parsed.wayPoints.size(), std::size(cases));
    ASSERT_EQ(parsed.tracks.size(), 1u);
    ASSERT_EQ(parsed.tracks[0].points.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(parsed.wayPoints[i].ele, cases[i].ele) << cases[i].name;
        EXPECT_EQ(parsed.tracks[0].points[i].ele, cases[i].ele) << cases[i].name;
    }
}

TEST(GPXImport, TextsReachTheDocumentAsUtf8) {
    // Version 109 keeps UTF-8 texts; version 108 keeps code page 950, which the
    // document, declared UTF-8, must not carry as it is.
    for (uint16_t version : {uint16_t{109}, uint16_t{108}}) {
        SCOPED_TRACE(version);
        // The bytes are prepared in the encoding that the version implies: UTF-8 for 109, code
        // page 950 for 108. Both must lead to the same parsed text.
        std::string stored = version > 108 ? kChineseUtf8 : Cp950(kChineseUtf8);
        GdbWayPoint w;
        // The ASCII ending has the same bytes in both encodings, and its ampersand makes the name
        // pass through both conversion and escaping.
        w.name = stored + " & co";
        w.description = stored;
        GdbTrack t{stored, 0, {{1, 2, std::nullopt, 0u}}};
        std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage({w}, {t}, version));
        std::string text = SavedText(*gpx);
        ASSERT_EQ(XmlProblems(text), "");
        ParsedGpx parsed = ParseWithLibxml(text);
        ASSERT_EQ(parsed.wayPoints.size(), 1u);
        EXPECT_EQ(parsed.wayPoints[0].name, kChineseUtf8 + " & co");
        EXPECT_EQ(parsed.wayPoints[0].desc, kChineseUtf8);
        ASSERT_EQ(parsed.tracks.size(), 1u);
        EXPECT_EQ(parsed.tracks[0].name, kChineseUtf8);
    }
}

TEST(GPXImport, ParsedDocumentHoldsWhatTheGdbHeld) {
    std::vector<GdbWayPoint> wayPoints;
    for (int i = 0; i < 50; ++i) {
        GdbWayPoint w;
        w.name = "WP" + std::to_string(i) + (i % 3 == 0 ? " <&>" : "");
        // A step of 1000 units is about 0.000084 degrees, enough to change the six written
        // decimals, so records in the wrong order would be noticed.
        w.latitude = 298261617 + i * 1000;  // about 25 degrees
        w.longitude = 1449551463 - i * 1000;
        if (i % 2) w.height = i * 1.5;
        w.icon = i % 2 ? 46 : 106;
        wayPoints.push_back(w);
    }
    GdbTrack t{"Loop", 6, {}};
    // Point 299 gets the height 3.0 * 299 = 897 and a time 299 * 61 = 18239 seconds after
    // 06:30:00. That is 5:03:59 later, hence the 11:33:59 expected below.
    for (uint32_t k = 0; k < 300; ++k) t.points.push_back({298261617, static_cast<int32_t>(k), 3.0 * k, 1246689000 + k * 61});
    std::unique_ptr<CGPXFile> gpx = ImportGdb(GdbImage(wayPoints, {t}));
    std::string text = SavedText(*gpx);
    ASSERT_EQ(XmlProblems(text), "");
    ParsedGpx parsed = ParseWithLibxml(text);
    ASSERT_EQ(parsed.wayPoints.size(), wayPoints.size());
    for (size_t i = 0; i < wayPoints.size(); ++i) {
        EXPECT_EQ(parsed.wayPoints[i].name, wayPoints[i].name);
        char lat[64];
        // The expected text is worked out with the same scale and the same six decimals as the
        // document, so the comparison is one of strings and allows no tolerance.
        std::snprintf(lat, sizeof lat, "%lf", wayPoints[i].latitude * 360.0 / 4294967295.0);
        EXPECT_EQ(parsed.wayPoints[i].lat, lat);
        // Multiples of 1.5 are exact in binary and in six decimals, so equality is sound here. The
        // waypoints with an even index have no height and must read back as 0.
        EXPECT_EQ(std::strtod(parsed.wayPoints[i].ele.c_str(), nullptr), wayPoints[i].height.value_or(0.0));
    }
    ASSERT_EQ(parsed.tracks.size(), 1u);
    EXPECT_EQ(parsed.tracks[0].displayColor, "DarkMagenta");
    ASSERT_EQ(parsed.tracks[0].points.size(), 300u);
    EXPECT_EQ(parsed.tracks[0].points[0].time, "2009-07-04T06:30:00Z");
    EXPECT_EQ(parsed.tracks[0].points[299].time, "2009-07-04T11:33:59Z");
    EXPECT_EQ(parsed.tracks[0].points[299].ele, "897.000000");
}

}  // namespace
