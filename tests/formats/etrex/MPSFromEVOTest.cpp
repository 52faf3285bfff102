// The MapSource side of the eTrex conversions: EVO waypoints and tracks as MPS chunks.
#include <gtest/gtest.h>

#include <cstring>

#include "EtrexFixtures.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/mps/MPSFile.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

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
        // A code no table holds passes the eTrex table unchanged, and 300 is beyond
        // the symbols an MPS file has: the plain waypoint, noted as a Symbols loss.
        {"not_in_table_beyond_mps", 300, 18},
        {"waypoint", 18, 18},
    };
    CEVOFile evo;
    for (const Case& c : cases) evo.wayPoints.records.push_back(EvoRecord(c.name, c.etrex, 1.0f, 0.0f));
    CMPSFile mps;
    ASSERT_EQ(ImportInto(mps, evo), 1);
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
    ASSERT_EQ(ImportInto(mps, evo), 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const CMPSChunkWayPoint& w = mps.WayPointList().At(i);
        EXPECT_EQ(w.HeightDefined, cases[i].heightDefined);
        EXPECT_EQ(w.DepthDefined, cases[i].depthDefined);
        // A known value widened; an unknown one is written as MapSource's marker.
        double unknown = static_cast<double>(FloatBits(kUnknownBits));
        EXPECT_EQ(w.Height, w.HeightDefined ? static_cast<double>(FloatBits(cases[i].heightBits)) : unknown);
        EXPECT_EQ(w.Depth, w.DepthDefined ? static_cast<double>(FloatBits(cases[i].depthBits)) : unknown);
    }
    EXPECT_EQ(mps.WayPointList().At(1).Height, 9.999999562023526e24);
}

TEST(MPSFromEVO, WayPointChunkFieldsAndSize) {
    CEVOFile evo;
    EVOWayPointRecord w = EvoRecord("A", 18, 5.0f, 0.0f);
    w.Description[0] = 0;
    evo.wayPoints.records.push_back(w);
    CMPSFile mps;
    ASSERT_EQ(ImportInto(mps, evo), 1);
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
    ASSERT_EQ(ImportInto(mps, evo), 1);
    // The third point starts a segment, and an MPS track has none: it starts a track.
    ASSERT_EQ(mps.GetTrackCount(), 2);
    EXPECT_EQ(mps.TrackList().At(0).Name, "WALK");
    EXPECT_EQ(mps.TrackList().At(1).Name, "WALK (2)");
    EXPECT_EQ(mps.TrackList().At(0).ShowOnGPS, 1);
    EXPECT_EQ(mps.TrackList().At(0).Color, 0u);
    struct Want {
        uint32_t time;
        uint8_t heightDefined;
    };
    // Time 0 is the first moment of the eTrex count, 1989-12-31 00:00 UTC.
    const Want want[] = {{631152000, 1}, {631065600, 0}, {631152000 + 3661, 1}};
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CMPSChunkTrack& chunk = mps.TrackList().At(i < 2 ? 0 : 1);
        CMPSTrackPoint p = chunk.Point(i < 2 ? i : 0);
        EXPECT_EQ(p.TimeDefined, 1);
        EXPECT_EQ(p.Time, want[i].time);
        EXPECT_EQ(p.HeightDefined, want[i].heightDefined);
        EXPECT_EQ(p.Latitude, static_cast<int32_t>(2 * i + 1));
    }
}

}  // namespace
