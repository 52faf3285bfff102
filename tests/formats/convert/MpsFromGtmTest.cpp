// MPS filled from a GPS TrackMaker file: names trimmed, icons through the GTM column
// of the symbol table, tracks split where a segment starts and named from the track
// styles, times moved from the GTM epoch, routes noted as left out.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ConvertTestSupport.h"
#include "core/SymbolTables.h"
#include "core/Units.h"
#include "formats/gtm/GTMFixtures.h"
#include "formats/mps/MPSFile.h"
#include "support/TestFiles.h"

namespace {

// Seconds from the GTM epoch (1989-12-31) to the MapSource one (1970-01-01).
constexpr uint32_t kGtmEpoch = 631065600;

// One row both writes a source waypoint and checks the imported one, so the order of the rows is
// the order of the waypoints in the file.
struct WayPointCase {
    std::string field;  // the 10 bytes of the file, CP950
    std::string comment;
    uint16_t icon;
    float height;
    // Expected:
    std::string name;
    // Rows whose icon has no MapSource counterpart expect the plain symbol: here 48, 300 and 0.
    uint16_t mapSourceIcon;
};

// The padding counts bytes, not characters: two Chinese characters take 4 bytes in CP950, and six
// spaces fill the field to 10. FULLNAME10 fills it with no padding, so trimming must leave it
// whole.
std::vector<WayPointCase> WayPointCases() {
    return {
        {"PEAK      ", "top", 73, 1234.5f, "PEAK", 106},  // 73 is the GTM summit
        {Cp950("北投") + "      ", Cp950("溫泉"), 48, -5.25f, Cp950("北投"), kPlainWaypointSymbol},
        {"HUT       ", "", 300, 0.0f, "HUT", kPlainWaypointSymbol},  // an icon no row holds
        {"NONE      ", "", 0, 7.0f, "NONE", kPlainWaypointSymbol},   // 0 names no icon
        {"FULLNAME10", "", 1, 8.0f, "FULLNAME10", 107},              // 1 is the airport
    };
}

struct TrackCase {
    std::string name;
    std::vector<TestPoint> points;
};

Bytes GtmSource() {
    // These counts must agree with the records appended below, and the records must follow in this
    // order, because the header is what tells the reader how many of each kind to expect.
    GtmCounts n;
    n.waypoints = static_cast<uint32_t>(WayPointCases().size());
    n.wayPointStyles = 1;
    n.trackPoints = 5;
    n.tracks = 2;
    n.routePoints = 2;
    Bytes file;
    file.raw(GtmHeader(n)).raw(GtmGridDatum());
    for (const WayPointCase& c : WayPointCases()) {
        file.raw(GtmWayPoint(25.0, 121.5, c.field, c.comment, c.icon, c.height, 172800));
    }
    // The third argument of a track point marks a segment start. It is 1 on the first and third
    // points, so the five points form tracks of 2 and 3, matched in order with the two track
    // styles. Of the route points only R1 has the mark, so the two make one route.
    file.raw(GtmWayPointStyle())
        .raw(GtmTrackPoint(25.0, 121.0, 1, 10.5f, 600000000))
        .raw(GtmTrackPoint(25.5, 121.5, 0, 11.0f, 0))  // 0: no time
        .raw(GtmTrackPoint(-25.25, -121.25, 1, -3.5f, 630000000))
        .raw(GtmTrackPoint(26.0, 122.0, 0, 0.0f, 630000001))
        .raw(GtmTrackPoint(27.0, 123.0, 0, 12.0f, 630000002))
        .raw(GtmTrackStyle("first"))
        .raw(GtmTrackStyle(Cp950("第二條")))
        .raw(GtmRoutePoint("R1", "way", 1))
        .raw(GtmRoutePoint("R2", "", 0));
    return file;
}

std::unique_ptr<CMPSFile> ImportedMps() {
    std::unique_ptr<CGTMFile> gtm = ParseAs<CGTMFile>(GtmSource().data());
    // Null tells the caller that the source did not parse, which is why each test asserts the
    // pointer before using it.
    if (!gtm) return nullptr;
    auto mps = std::make_unique<CMPSFile>();
    EXPECT_EQ(mps->ImportFrom(*gtm), 1);
    return mps;
}

TEST(MpsFromGtm, WaypointsAreTrimmedAndTheirIconsTranslated) {
    std::unique_ptr<CMPSFile> mps = ImportedMps();
    ASSERT_TRUE(mps);
    // The waypoints are checked after being written and parsed again, so the values also have to
    // survive the MPS form on disk.
    std::unique_ptr<CMPSFile> back = ParseAs<CMPSFile>(SerializedBytes(*mps));
    ASSERT_TRUE(back);
    const std::vector<WayPointCase> cases = WayPointCases();
    ASSERT_EQ(back->GetWayPointCount(), static_cast<int32_t>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const WayPointCase& c = cases[i];
        const CMPSChunkWayPoint& w = back->WayPointList().At(i);
        // Names are held in CP950; they are turned into UTF-8 for the trace message, while the
        // comparison below uses the raw bytes.
        SCOPED_TRACE(Utf8(c.name));
        EXPECT_EQ(w.Name, c.name);
        EXPECT_EQ(w.Description, c.comment);
        EXPECT_EQ(w.Icon, c.mapSourceIcon);
        // A height is defined even when it is 0, as in the HUT row, or negative, as in the second
        // row.
        EXPECT_EQ(w.HeightDefined, 1);
        EXPECT_EQ(w.Height, static_cast<double>(c.height));
        // Degrees pass through integer units and back, so they are compared with a tolerance,
        // while the heights above must match exactly.
        EXPECT_NEAR(UnitsToDegrees(w.Latitude), 25.0, 1e-7);
        EXPECT_NEAR(UnitsToDegrees(w.Longitude), 121.5, 1e-7);
    }
}

TEST(MpsFromGtm, TracksSplitWhereASegmentStartsAndTakeTheStyleNames) {
    std::unique_ptr<CMPSFile> mps = ImportedMps();
    ASSERT_TRUE(mps);
    // Times are shifted by the epoch difference: 600000000 becomes 1231065600. The second point
    // has time 0 in the source and so expects no time, not the epoch itself.
    const std::vector<TrackCase> expected = {
        {"first", {{25.0, 121.0, 10.5, 600000000 + kGtmEpoch}, {25.5, 121.5, 11.0, std::nullopt}}},
        {Cp950("第二條"),
         {{-25.25, -121.25, -3.5, 630000000 + kGtmEpoch},
          {26.0, 122.0, 0.0, 630000001 + kGtmEpoch},
          {27.0, 123.0, 12.0, 630000002 + kGtmEpoch}}},
    };
    ASSERT_EQ(mps->GetTrackCount(), static_cast<int32_t>(expected.size()));
    for (size_t t = 0; t < expected.size(); ++t) {
        const CMPSChunkTrack& track = mps->TrackList().At(t);
        SCOPED_TRACE(Utf8(expected[t].name));
        EXPECT_EQ(track.Name, expected[t].name);
        ASSERT_EQ(track.PointCount(), expected[t].points.size());
        for (uint32_t i = 0; i < track.PointCount(); ++i) {
            CMPSTrackPoint p = track.Point(i);
            const TestPoint& e = expected[t].points[i];
            EXPECT_NEAR(UnitsToDegrees(p.Latitude), e.latitude, 1e-7);
            EXPECT_NEAR(UnitsToDegrees(p.Longitude), e.longitude, 1e-7);
            EXPECT_EQ(p.HeightDefined, 1);
            EXPECT_EQ(p.Height, *e.height);
            EXPECT_EQ(p.TimeDefined, e.time ? 1 : 0);
            // A point without a time must hold the marker value as well as a cleared TimeDefined.
            EXPECT_EQ(p.Time, e.time ? *e.time : kMPSNoTime);
        }
    }
}

TEST(MpsFromGtm, RoutesAreNotedAsLeftOut) {
    std::unique_ptr<CMPSFile> mps = ImportedMps();
    ASSERT_TRUE(mps);
    // Asserted first because the next lines index the list. The count is 1 for a route of two
    // points: routes are counted, not their points.
    ASSERT_EQ(mps->Losses().size(), 1u);
    EXPECT_EQ(mps->Losses()[0].kind, LossKind::Routes);
    EXPECT_EQ(mps->Losses()[0].count, 1u);
}

TEST(MpsFromGtm, OneWaypointForTheCollectionIsLabelled) {
    std::unique_ptr<CGTMFile> gtm = ParseAs<CGTMFile>(GtmSource().data());
    ASSERT_TRUE(gtm);
    CMPSFile mps;
    // Index 1 is the second waypoint. The label and a hyphen are put before its trimmed name, and
    // the result is the number imported.
    ASSERT_EQ(mps.ImportWayPoints(*gtm, 1, "trip"), 1);
    ASSERT_EQ(mps.GetWayPointCount(), 1);
    EXPECT_EQ(mps.WayPointList().At(0).Name, "trip-" + Cp950("北投"));
    // The five waypoints have indexes 0 to 4, so 5 is the first one out of range and imports
    // nothing.
    EXPECT_EQ(mps.ImportWayPoints(*gtm, 5, "trip"), 0);
}

}  // namespace
