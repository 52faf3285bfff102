// What survives a trip through the other formats and back: WTR to EVO to WTR, routes
// through both eTrex files, and EVO to MPS to EVO, each step written and read again.
#include <gtest/gtest.h>

#include "EtrexFixtures.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "formats/mps/MPSFile.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

namespace {

// Writes the object and reads the bytes back with the same format.
template <typename T>
std::unique_ptr<T> WrittenAndRead(const T& file) {
    std::vector<uint8_t> bytes = Serialized(file);
    EXPECT_FALSE(bytes.empty());
    return ParseAs<T>(bytes);
}

// MapSource files are saved to a file and loaded from it.
std::unique_ptr<CMPSFile> ThroughFile(const CMPSFile& file) {
    int recognised = 0;
    std::vector<uint8_t> bytes = SavedBytes(file, "mps");
    EXPECT_FALSE(bytes.empty());
    return LoadAs<CMPSFile>(CMPSFile(), bytes, "mps", recognised);
}

TEST(RoundTrip, WTRThroughEVOComesBackByteForByte) {
    // Fields EVO cannot hold (Block8, Block22) are left at what an import writes, so
    // that the whole file can be compared. Both markers of an unset value mean that
    // it is unset, and the model keeps no difference between them: what comes back
    // is the first marker where the file held the second.
    auto wayPoint = [](const std::string& name, uint16_t icon, int32_t lat, int32_t lon, float height) {
        return Bytes().fixed(name, 20).i32(lat).i32(lon).f32(height).fill(0, 8).u16(icon).fill(0, 22);
    };
    auto routePoint = [](const std::string& name, uint16_t icon, int32_t lat, float height) {
        return Bytes{0x00, 0xFF, 0x00, 0x60}.u16(icon).fill(0, 6).fill(0xFF, 12).i32(lat).i32(-lat).f32(height)
            .u32(kUnknownBits).u32(kUnknownBits).fill(0x20, 4).fixed(name, 16);
    };
    auto image = [&](uint32_t secondMarker) {
        return Bytes()
            .raw(WtrPrefix(kWpt))
            .raw(wayPoint("HOME", 18, 0x12345678, -0x01234567, 123.5f))
            .raw(wayPoint(std::string(19, 'Z'), 16384, -1, 1, FloatBits(kUnknownBits)))
            .raw(wayPoint("LOW", 150, 0, 0, FloatBits(secondMarker)))
            .raw(WtrPrefix(kTrk))
            .raw(WtrTrackHead("MORNING"))
            .raw(WtrTrackPoint(WtrTrkPt{1, 2, 86400, 10.0f, FloatBits(kUnknownBits), 1}))
            .raw(WtrTrackPoint(WtrTrkPt{3, 4, 0xFFFFFFFF, -3.25f, 1.5f, 0}))
            .raw(WtrTrackPoint(WtrTrkPt{5, 6, 0, FloatBits(secondMarker), 0.0f, 1}))
            .raw(WtrTrackHead(std::string(15, 'E')))
            .raw(WtrPrefix(kRte))
            .raw(WtrPrefix(kHdr))
            .fixed("TO LAKE", 16)
            .raw(routePoint("START", 18, 100, 5.0f))
            .raw(routePoint(std::string(15, 'L'), 16384, 200, FloatBits(kUnknownBits)))
            .raw(WtrPrefix(kHdr))
            .fixed("", 16);
    };
    Bytes original = image(kUnknownBitsAlt);
    auto wtr = ParseAs<CWTRFile>(original);
    ASSERT_TRUE(wtr);
    CEVOFile evo;
    ASSERT_EQ(ImportInto(evo, *wtr), 1);
    EXPECT_TRUE(evo.Losses().empty());
    auto evoBack = WrittenAndRead(evo);
    ASSERT_TRUE(evoBack);
    CWTRFile again;
    ASSERT_EQ(ImportInto(again, *evoBack), 1);
    EXPECT_EQ(Hex(Serialized(again)), Hex(image(kUnknownBits)));
    // The EVO waypoints held an unknown depth, which the WTR has no place for anyway.
    EXPECT_TRUE(again.Losses().empty());
}

TEST(RoundTrip, WTRThroughEVOKeepsWhatBothHold) {
    auto wtr = ParseAs<CWTRFile>(SampleWtr());
    ASSERT_TRUE(wtr);
    CEVOFile evo;
    ASSERT_EQ(ImportInto(evo, *wtr), 1);
    auto evoBack = WrittenAndRead(evo);
    ASSERT_TRUE(evoBack);
    CWTRFile again;
    ASSERT_EQ(ImportInto(again, *evoBack), 1);
    auto back = WrittenAndRead(again);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->wayPoints.records.size(), wtr->wayPoints.records.size());
    for (size_t i = 0; i < wtr->wayPoints.records.size(); ++i) {
        const WTRWayPointRecord& a = wtr->wayPoints.records[i];
        const WTRWayPointRecord& b = back->wayPoints.records[i];
        EXPECT_EQ(std::string(a.Name), std::string(b.Name));
        EXPECT_EQ(a.Latitude, b.Latitude);
        EXPECT_EQ(a.Longitude, b.Longitude);
        EXPECT_EQ(BitsOf(a.Height), BitsOf(b.Height));
        EXPECT_EQ(a.Icon, b.Icon);
    }
    ASSERT_EQ(back->tracks.records.size(), wtr->tracks.records.size());
    for (size_t t = 0; t < wtr->tracks.records.size(); ++t) {
        const auto& a = wtr->tracks.records[t];
        const auto& b = back->tracks.records[t];
        EXPECT_EQ(std::string(a.Name), std::string(b.Name));
        ASSERT_EQ(a.Points.size(), b.Points.size());
        for (size_t i = 0; i < a.Points.size(); ++i) {
            EXPECT_EQ(a.Points[i].Latitude, b.Points[i].Latitude);
            EXPECT_EQ(a.Points[i].Longitude, b.Points[i].Longitude);
            EXPECT_EQ(a.Points[i].Time, b.Points[i].Time);
            // Either marker of an unset height comes back as the first.
            EXPECT_EQ(IsUnknownHeightBits(BitsOf(a.Points[i].Height)) ? kUnknownBits : BitsOf(a.Points[i].Height),
                      BitsOf(b.Points[i].Height));
            EXPECT_EQ(BitsOf(a.Points[i].Depth), BitsOf(b.Points[i].Depth));
            // The first point of a track starts its segment, whatever the file said.
            EXPECT_EQ(i == 0 ? 1 : a.Points[i].NewSegment, b.Points[i].NewSegment);
        }
    }
    ASSERT_EQ(back->routes.records.size(), 1u);
    const WTRRoutePoint& a = wtr->routes.records[0].Points.at(0);
    const WTRRoutePoint& b = back->routes.records[0].Points.at(0);
    EXPECT_EQ(std::string(a.Name), std::string(b.Name));
    EXPECT_EQ(a.Latitude, b.Latitude);
    EXPECT_EQ(a.Icon, b.Icon);
    EXPECT_EQ(BitsOf(a.Height), BitsOf(b.Height));
}

// A route through both eTrex files and back to the model: everything both hold
// arrives, and what the WTR has no place for is noted where it is left out.
TEST(RoundTrip, ARouteThroughEVOAndWTRAndBack) {
    gps::Data data;
    gps::Route route;
    route.name = "RIDGE WALK";
    gps::Waypoint start = ModelWaypoint("START", 0x12345678, -0x01234567);
    start.height = 812.5;
    start.depth = 3.0;
    start.symbol = 107;
    start.description = "car park";
    route.points.push_back({start, {}});
    gps::Waypoint summit = ModelWaypoint("SUMMIT", 0x12345000, -0x01230000);
    summit.symbol = 106;
    route.points.push_back({summit, {}});
    route.points.push_back({start, {}});
    data.routes.push_back(route);

    auto evo = BuiltFrom<CEVOFile>(data);
    ASSERT_TRUE(evo);
    EXPECT_TRUE(evo->Losses().empty()) << LossText(*evo);
    auto evoBack = WrittenAndRead(*evo);
    ASSERT_TRUE(evoBack);
    EXPECT_EQ(evoBack->ToModel(), data);

    CWTRFile wtr;
    ASSERT_EQ(ImportInto(wtr, *evoBack), 1);
    // The WTR route point holds no depth (the start's, twice) and no description.
    EXPECT_EQ(LossText(wtr), "descriptions=2 depths=2");
    auto wtrBack = WrittenAndRead(wtr);
    ASSERT_TRUE(wtrBack);
    gps::Data read = wtrBack->ToModel();
    gps::Data expected = data;
    for (gps::RoutePoint& point : expected.routes[0].points) {
        point.waypoint.depth.reset();
        point.waypoint.description.clear();
    }
    EXPECT_EQ(read, expected);

    CEVOFile again;
    ASSERT_EQ(ImportInto(again, *wtrBack), 1);
    auto againBack = WrittenAndRead(again);
    ASSERT_TRUE(againBack);
    EXPECT_EQ(againBack->ToModel(), expected);
}

TEST(RoundTrip, EVOThroughMPSComesBackByteForByte) {
    // Symbols present in both tables, times from 1990-01-01 on, one segment per track
    // and unknown track depths: everything MPS holds of an EVO file. (An unknown value
    // comes back as the first of the two markers, whichever the file had: the model
    // knows only that it is unknown.)
    EvoWpt home;
    EvoWpt peak;
    peak.name = std::string(31, 'P');
    peak.description = std::string(31, 'd');
    peak.icon = 16384;
    peak.height = FloatBits(kUnknownBits);
    peak.depth = FloatBits(kUnknownBits);
    EvoWpt sea;
    sea.name = "SEA";
    sea.description = "";
    sea.height = -0.5f;
    sea.depth = 12.75f;
    const float unknown = FloatBits(kUnknownBits);
    Bytes original = Bytes()
                         .raw(EvoHeader(3, 2, 0))
                         .raw(EvoWayPoint(home))
                         .raw(EvoWayPoint(peak))
                         .raw(EvoWayPoint(sea))
                         .raw(EvoTrack("RIDE", {EvoTrkPt{1, 2, 86400, 10.0f, unknown, 1},
                                                EvoTrkPt{-3, -4, 86401, unknown, unknown, 0},
                                                EvoTrkPt{5, 6, 900000000, 1234.5f, unknown, 0}}))
                         .raw(EvoTrack("", {}));
    auto evo = ParseAs<CEVOFile>(original);
    ASSERT_TRUE(evo);
    CMPSFile mps;
    ASSERT_EQ(ImportInto(mps, *evo), 1);
    auto mpsBack = ThroughFile(mps);
    ASSERT_TRUE(mpsBack);
    EXPECT_EQ(mpsBack->GetWayPointCount(), 3);
    EXPECT_EQ(mpsBack->TrackList().At(0).Point(2).Time, 900000000u + 631065600u);
    CEVOFile again;
    ASSERT_EQ(ImportInto(again, *mpsBack), 1);
    EXPECT_EQ(Hex(Serialized(again)), Hex(original));
}

TEST(RoundTrip, EVOThroughMPSComesBackWithATrackForEachSegment) {
    // MapSource tracks have no segments: each segment becomes a track of its own, and
    // comes back as one.
    CEVOFile evo;
    EVOTrackRecord track;
    track.Points = {EVOTrackPoint{0, 0, 86400, 1.0f, 0.0f, 1}, EVOTrackPoint{0, 0, 86500, 1.0f, 0.0f, 1}};
    evo.tracks.records.push_back(track);
    evo.header.Tracks = 1;
    CMPSFile mps;
    ASSERT_EQ(ImportInto(mps, evo), 1);
    CEVOFile again;
    ASSERT_EQ(ImportInto(again, mps), 1);
    ASSERT_EQ(again.tracks.records.size(), 2u);
    ASSERT_EQ(again.tracks.records[0].Points.size(), 1u);
    ASSERT_EQ(again.tracks.records[1].Points.size(), 1u);
    EXPECT_EQ(again.tracks.records[0].Points[0].NewSegment, 1u);
    EXPECT_EQ(again.tracks.records[1].Points[0].NewSegment, 1u);
    EXPECT_EQ(again.tracks.records[1].Points[0].Time, 86500u);
}

}  // namespace
