// GDB and MPS filled from a GPX document of another program: waypoint values,
// symbols by name, absent heights and times, one track per segment and per route,
// repeated names kept, and for MPS the texts in CP950 with what CP950 lacks noted.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConvertTestSupport.h"
#include "core/ByteSink.h"
#include "core/SymbolTables.h"
#include "core/TextFields.h"
#include "core/Units.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "formats/mps/MPSFile.h"
#include "support/TestFiles.h"

namespace {

// Single quotes, lower-case encoding, no Garmin extensions: as phone apps write it.
const char kDocument[] =
    "<?xml version='1.0' encoding='utf-8'?>\n"
    "<gpx version='1.1' creator='phone' xmlns='http://www.topografix.com/GPX/1/1'>\n"
    " <wpt lat='25.5' lon='121.25'><ele>12.5</ele><time>2020-01-02T03:04:05Z</time>"
    "<name>A&amp;B</name><desc>top</desc><sym>Summit</sym></wpt>\n"
    " <wpt lat='-33.75' lon='-70.5'><name>Hut</name><cmt>comment only</cmt><sym>No Such Symbol</sym></wpt>\n"
    " <wpt lat='0.125' lon='0.25'><name>Hut</name><sym>flag, blue</sym></wpt>\n"
    " <wpt lat='1' lon='1'><name>\xE5\x8C\x97\xE6\x8A\x95</name><sym>\xE5\xB1\xB1\xE5\xB3\xB0</sym></wpt>\n"
    " <rte><name>Plan</name><rtept lat='1' lon='2'><ele>3</ele></rtept><rtept lat='1.5' lon='2.5'/></rte>\n"
    " <trk><name>Walk</name>"
    "<trkseg><trkpt lat='25' lon='121'><ele>10</ele><time>2020-01-02T03:04:05Z</time></trkpt>"
    "<trkpt lat='25.25' lon='121.5'/></trkseg>"
    "<trkseg><trkpt lat='26' lon='122'><ele>-4.5</ele></trkpt></trkseg>"
    "<trkseg><trkpt lat='27' lon='123'><time>2021-06-30T23:59:59Z</time></trkpt></trkseg></trk>\n"
    " <trk><name>Empty</name></trk>\n"
    "</gpx>\n";

constexpr uint32_t kTime1 = 1577934245;  // 2020-01-02T03:04:05Z
constexpr uint32_t kTime2 = 1625097599;  // 2021-06-30T23:59:59Z

struct WayPointCase {
    std::string name;  // UTF-8
    double latitude;
    double longitude;
    std::optional<double> height;
    std::optional<uint32_t> time;
    std::string description;
    uint16_t icon;
};

const std::vector<WayPointCase>& WayPointCases() {
    static const std::vector<WayPointCase> cases = {
        {"A&B", 25.5, 121.25, 12.5, kTime1, "top", 106},
        // The comment stands in for a missing description; an unknown symbol is plain.
        {"Hut", -33.75, -70.5, std::nullopt, std::nullopt, "comment only", kPlainWaypointSymbol},
        // A repeated name keeps its place; symbol names match in any letter case.
        {"Hut", 0.125, 0.25, std::nullopt, std::nullopt, "", 141},
        // A name of the MapSource symbol table.
        {"\xE5\x8C\x97\xE6\x8A\x95", 1, 1, std::nullopt, std::nullopt, "", 106},
    };
    return cases;
}

struct TrackCase {
    std::string name;
    std::vector<TestPoint> points;
};

const std::vector<TrackCase>& TrackCases() {
    static const std::vector<TrackCase> cases = {
        {"Walk", {{25, 121, 10.0, kTime1}, {25.25, 121.5, std::nullopt, std::nullopt}}},
        {"Walk (2)", {{26, 122, -4.5, std::nullopt}}},
        {"Walk (3)", {{27, 123, std::nullopt, kTime2}}},
        // A track without segments still arrives, without points.
        {"Empty", {}},
        // A route arrives as a track of its points, after the tracks.
        {"Plan", {{1, 2, 3.0, std::nullopt}, {1.5, 2.5, std::nullopt, std::nullopt}}},
    };
    return cases;
}

void ExpectNear(int32_t units, double degrees, const std::string& what) {
    EXPECT_NEAR(UnitsToDegrees(units), degrees, 1e-6) << what;
}

TEST(GdbFromGpx, WaypointsKeepTheirValuesAndRepeatedNames) {
    std::unique_ptr<CGPXFile> gpx = GpxFromText(kDocument);
    ASSERT_TRUE(gpx);
    CGDBFile gdb;
    ASSERT_EQ(gdb.ImportFrom(*gpx), 1);
    ASSERT_EQ(gdb.GetWayPointCount(), static_cast<int32_t>(WayPointCases().size()));
    for (size_t i = 0; i < WayPointCases().size(); ++i) {
        const WayPointCase& c = WayPointCases()[i];
        const CGDBChunkWayPoint& w = gdb.WayPointList().At(i);
        SCOPED_TRACE(c.name + " #" + std::to_string(i));
        EXPECT_EQ(w.Name, c.name);
        ExpectNear(w.Latitude, c.latitude, "latitude");
        ExpectNear(w.Longitude, c.longitude, "longitude");
        EXPECT_EQ(w.HeightDefined, c.height ? 1 : 0);
        if (c.height) {
            EXPECT_EQ(w.Height, *c.height);
        }
        EXPECT_EQ(w.TimeDefined, c.time ? 1 : 0);
        if (c.time) {
            EXPECT_EQ(w.Time, *c.time);
        }
        EXPECT_EQ(w.Description, c.description);
        EXPECT_EQ(w.Icon, c.icon);
    }
    EXPECT_TRUE(gdb.Losses().empty());
}

TEST(GdbFromGpx, EverySegmentAndRouteIsATrackOfItsOwn) {
    std::unique_ptr<CGPXFile> gpx = GpxFromText(kDocument);
    ASSERT_TRUE(gpx);
    CGDBFile gdb;
    ASSERT_EQ(gdb.ImportFrom(*gpx), 1);
    // Saved and read again, so that what is checked is what the file holds.
    std::unique_ptr<CGDBFile> back = ParseAs<CGDBFile>(SerializedBytes(gdb));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetTrackCount(), static_cast<int32_t>(TrackCases().size()));
    for (size_t t = 0; t < TrackCases().size(); ++t) {
        const TrackCase& c = TrackCases()[t];
        const CGDBChunkTrack& track = back->TrackList().At(t);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(track.Name, c.name);
        ASSERT_EQ(track.PointCount(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            const CGDBTrackPoint& p = track.points[i];
            const TestPoint& e = c.points[i];
            ExpectNear(p.Latitude, e.latitude, "latitude");
            ExpectNear(p.Longitude, e.longitude, "longitude");
            EXPECT_EQ(p.HeightDefined, e.height ? 1 : 0);
            if (e.height) {
                EXPECT_EQ(p.Height, *e.height);
            }
            EXPECT_EQ(p.TimeDefined, e.time ? 1 : 0);
            if (e.time) {
                EXPECT_EQ(p.Time, *e.time);
            }
        }
    }
}

TEST(MpsFromGpx, WaypointsAndTracksKeepTheirValuesInCp950) {
    std::unique_ptr<CGPXFile> gpx = GpxFromText(kDocument);
    ASSERT_TRUE(gpx);
    CMPSFile mps;
    ASSERT_EQ(mps.ImportFrom(*gpx), 1);
    std::unique_ptr<CMPSFile> back = ParseAs<CMPSFile>(SerializedBytes(mps));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetWayPointCount(), static_cast<int32_t>(WayPointCases().size()));
    for (size_t i = 0; i < WayPointCases().size(); ++i) {
        const WayPointCase& c = WayPointCases()[i];
        const CMPSChunkWayPoint& w = back->WayPointList().At(i);
        SCOPED_TRACE(c.name + " #" + std::to_string(i));
        EXPECT_EQ(w.Name, Cp950(c.name));
        ExpectNear(w.Latitude, c.latitude, "latitude");
        ExpectNear(w.Longitude, c.longitude, "longitude");
        EXPECT_EQ(w.HeightDefined, c.height ? 1 : 0);
        // An absent height holds the unknown marker, as MapSource writes it.
        EXPECT_EQ(w.Height, c.height ? *c.height : static_cast<double>(kUnknownHeight));
        EXPECT_EQ(w.Description, Cp950(c.description));
        EXPECT_EQ(w.Icon, c.icon);
    }
    ASSERT_EQ(back->GetTrackCount(), static_cast<int32_t>(TrackCases().size()));
    for (size_t t = 0; t < TrackCases().size(); ++t) {
        const TrackCase& c = TrackCases()[t];
        const CMPSChunkTrack& track = back->TrackList().At(t);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(track.Name, c.name);
        ASSERT_EQ(track.PointCount(), c.points.size());
        for (uint32_t i = 0; i < track.PointCount(); ++i) {
            CMPSTrackPoint p = track.Point(i);
            const TestPoint& e = c.points[i];
            ExpectNear(p.Latitude, e.latitude, "latitude");
            ExpectNear(p.Longitude, e.longitude, "longitude");
            EXPECT_EQ(p.HeightDefined, e.height ? 1 : 0);
            if (e.height) {
                EXPECT_EQ(p.Height, *e.height);
            }
            EXPECT_EQ(p.TimeDefined, e.time ? 1 : 0);
            EXPECT_EQ(p.Time, e.time ? *e.time : kMPSNoTime);
        }
    }
    EXPECT_TRUE(mps.Losses().empty());
}

std::string Repeat(const std::string& text, size_t times) {
    std::string out;
    for (size_t i = 0; i < times; ++i) out += text;
    return out;
}

TEST(MpsFromGpx, TextsAreCutAtACharacterBoundaryAndGapsBecomeQuestionMarks) {
    const std::string bei = "\xE5\x8C\x97";  // 北: three bytes of UTF-8, two of CP950
    struct Case {
        const char* what;
        std::string name;      // UTF-8 in the document
        std::string expected;  // CP950 in the MPS waypoint
        bool lacking;
    } cases[] = {
        {"fits", bei + "x", Cp950(bei) + "x", false},
        // 40 characters are 80 bytes of CP950: the name keeps 31 of them (62 bytes),
        // since the 32nd would end past byte 63.
        {"cut whole", Repeat(bei, 40), Cp950(Repeat(bei, 31)), false},
        {"cut after one byte", "a" + Repeat(bei, 40), "a" + Cp950(Repeat(bei, 31)), false},
        {"emoji", "\xF0\x9F\x98\x80Hi", "?Hi", true},
        {"thai", "\xE0\xB8\x81" "x?", "?x?", true},
        {"question mark alone", "why?", "why?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string document = std::string("<gpx version='1.1' creator='t'><wpt lat='1' lon='2'><name>") + c.name +
                               "</name></wpt><trk><name>" + c.name + "</name><trkseg/></trk></gpx>";
        std::unique_ptr<CGPXFile> gpx = GpxFromText(document);
        ASSERT_TRUE(gpx);
        CMPSFile mps;
        ASSERT_EQ(mps.ImportFrom(*gpx), 1);
        EXPECT_EQ(mps.WayPointList().At(0).Name, c.expected);
        // Track names keep 31 bytes.
        EXPECT_EQ(mps.TrackList().At(0).Name, CutCp950(c.expected, 31));
        if (c.lacking) {
            ASSERT_EQ(mps.Losses().size(), 1u);
            EXPECT_EQ(mps.Losses()[0].kind, LossKind::Texts);
            EXPECT_EQ(mps.Losses()[0].count, 2u);  // the waypoint's name and the track's
        } else {
            EXPECT_TRUE(mps.Losses().empty());
        }
    }
}

TEST(MpsFromGpx, OneWaypointForTheCollectionIsLabelled) {
    std::unique_ptr<CGPXFile> gpx = GpxFromText(kDocument);
    ASSERT_TRUE(gpx);
    CMPSFile mps;
    ASSERT_EQ(mps.ImportWayPoints(*gpx, 3, "trip"), 1);
    ASSERT_EQ(mps.GetWayPointCount(), 1);
    EXPECT_EQ(mps.WayPointList().At(0).Name, "trip-" + Cp950("\xE5\x8C\x97\xE6\x8A\x95"));
    EXPECT_EQ(mps.ImportWayPoints(*gpx, 4, "trip"), 0);
    EXPECT_EQ(mps.ImportWayPoints(*gpx, -1, "trip"), 0);
}

}  // namespace
