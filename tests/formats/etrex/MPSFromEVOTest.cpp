// The MapSource side of the eTrex conversions: EVO waypoints and tracks as MPS chunks.
#include <gtest/gtest.h>

#include <cstring>

#include "EtrexFixtures.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/mps/MPSFile.h"
#include "support/TestFiles.h"

namespace {

EVOWayPointRecord EvoRecord(const std::string& name, uint16_t icon, float height, float depth) {
    EVOWayPointRecord w = NewImportedEVOWayPoint();
    CopyCp950Field(w.Name, sizeof w.Name, name);
    std::strcpy(w.Description, "note");
    w.Icon = icon;
    w.Latitude = 0x40000000;
    w.Longitude = -0x20000000;
    w.Height = height;
    w.Depth = depth;
    return w;
}

TEST(MPSFromEVO, TranslatesSymbolsThroughTheEtrexTable) {
    struct Case {
        const char* name;
        uint16_t etrex;
        uint16_t mapSource;
    };
    const Case cases[] = {
        {"airport", 16384, 107},
        {"row_without_mapsource_code", 21, 18},
        {"zero_stays_zero", 0, 0},
        {"not_in_table_kept", 300, 300},
        {"waypoint", 18, 18},
    };
    CEVOFile evo;
    for (const Case& c : cases) evo.wayPoints.records.push_back(EvoRecord(c.name, c.etrex, 1.0f, 0.0f));
    CMPSFile mps;
    ASSERT_EQ(mps.CanImportFrom(evo), 1);
    ASSERT_EQ(mps.ImportFrom(evo), 1);
    ASSERT_EQ(mps.GetWayPointCount(), static_cast<int32_t>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(mps.WayPointList().At(i).Icon, cases[i].mapSource);
    }
}

TEST(MPSFromEVO, UnknownMarkersClearTheDefinedFlags) {
    struct Case {
        const char* name;
        uint32_t heightBits;
        uint32_t depthBits;
        uint8_t heightDefined;
        uint8_t depthDefined;
    };
    const Case cases[] = {
        {"both_known", BitsOf(12.5f), BitsOf(0.0f), 1, 1},
        {"height_marker", kUnknownBits, BitsOf(3.0f), 0, 1},
        {"depth_alternative_marker", BitsOf(-7.0f), kUnknownBitsAlt, 1, 0},
    };
    CEVOFile evo;
    for (const Case& c : cases) {
        evo.wayPoints.records.push_back(EvoRecord(c.name, 18, FloatBits(c.heightBits), FloatBits(c.depthBits)));
    }
    CMPSFile mps;
    ASSERT_EQ(mps.ImportFrom(evo), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const CMPSChunkWayPoint& w = mps.WayPointList().At(i);
        EXPECT_EQ(w.HeightDefined, cases[i].heightDefined);
        EXPECT_EQ(w.DepthDefined, cases[i].depthDefined);
        // The float widened, marker or not.
        EXPECT_EQ(w.Height, static_cast<double>(FloatBits(cases[i].heightBits)));
        EXPECT_EQ(w.Depth, static_cast<double>(FloatBits(cases[i].depthBits)));
    }
    EXPECT_EQ(mps.WayPointList().At(1).Height, 9.999999562023526e24);
}

TEST(MPSFromEVO, WayPointChunkFieldsAndSize) {
    CEVOFile evo;
    EVOWayPointRecord w = EvoRecord("A", 18, 5.0f, 0.0f);
    w.Description[0] = 0;
    evo.wayPoints.records.push_back(w);
    CMPSFile mps;
    ASSERT_EQ(mps.ImportFrom(evo), 1);
    const CMPSChunkWayPoint& chunk = mps.WayPointList().At(0);
    EXPECT_EQ(chunk.Name, "A");
    EXPECT_EQ(chunk.Latitude, 0x40000000);
    EXPECT_EQ(chunk.Longitude, -0x20000000);
    EXPECT_EQ(chunk.Display, 1u);
    EXPECT_EQ(chunk.Opaque22, kUserWaypointBlock);
    EXPECT_EQ(chunk.Color, 0u);
    EXPECT_EQ(chunk.WarningDefined, 0);
    // 87 fixed bytes and the four texts with their terminators: "A" and three empty.
    EXPECT_EQ(chunk.size, 88u);
    EXPECT_EQ(chunk.body.size(), 88u);
}

TEST(MPSFromEVO, TrackPointsGetMapSourceTimes) {
    CEVOFile evo;
    EVOTrackRecord track;
    std::strcpy(track.Name, "WALK");
    track.Points = {EVOTrackPoint{1, 2, 86400, 10.0f, 0.0f, 1}, EVOTrackPoint{3, 4, 0, FloatBits(kUnknownBits), 0.0f, 0},
                    EVOTrackPoint{5, 6, 86400 + 3661, 12.0f, 0.0f, 1}};
    evo.tracks.records.push_back(track);
    CMPSFile mps;
    ASSERT_EQ(mps.ImportFrom(evo), 1);
    ASSERT_EQ(mps.GetTrackCount(), 1);
    const CMPSChunkTrack& chunk = mps.TrackList().At(0);
    EXPECT_EQ(chunk.Name, "WALK");
    EXPECT_EQ(chunk.ShowOnGPS, 1);
    EXPECT_EQ(chunk.Color, 0u);
    ASSERT_EQ(chunk.PointCount(), 3u);
    struct Want {
        uint32_t time;
        uint8_t heightDefined;
    };
    // Time 0, the first day of the eTrex epoch, is shown and converted as 1990-01-01.
    const Want want[] = {{631152000, 1}, {631152000, 0}, {631152000 + 3661, 1}};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        CMPSTrackPoint p = chunk.Point(i);
        EXPECT_EQ(p.TimeDefined, 1);
        EXPECT_EQ(p.Time, want[i].time);
        EXPECT_EQ(p.HeightDefined, want[i].heightDefined);
        EXPECT_EQ(p.Latitude, static_cast<int32_t>(2 * i + 1));
    }
}

TEST(MPSFromEVO, LabelledWaypointsAreAddedEachTime) {
    CEVOFile evo;
    evo.wayPoints.records.push_back(EvoRecord("A", 18, 1.0f, 0.0f));
    CMPSFile mps;
    ASSERT_EQ(mps.ImportWayPoints(evo, 0, "trip1"), 1);
    ASSERT_EQ(mps.ImportWayPoints(evo, 0, "trip1"), 1);
    ASSERT_EQ(mps.GetWayPointCount(), 2);
    EXPECT_EQ(mps.WayPointList().At(0).Name, "trip1-A");
    EXPECT_EQ(mps.WayPointList().At(1).Name, "trip1-A");
    // A label that fills the name stops before a character it would split.
    std::string label = std::string(28, 'L') + Cp950("台");
    evo.wayPoints.records[0] = EvoRecord("B", 18, 1.0f, 0.0f);
    ASSERT_EQ(mps.ImportWayPoints(evo, 0, std::string(29, 'L').append(Cp950("台")).c_str()), 1);
    EXPECT_EQ(mps.WayPointList().At(2).Name, std::string(29, 'L') + Cp950("台"));
    ASSERT_EQ(mps.ImportWayPoints(evo, 0, label.c_str()), 1);
    EXPECT_EQ(mps.WayPointList().At(3).Name, label + "-");
}

}  // namespace
