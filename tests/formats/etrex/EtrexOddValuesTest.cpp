// Model values no eTrex file holds as they are (not a number, beyond a pole, beyond
// the f32 range, names of thousands of characters), and damaged files read into the
// model: both files build without failure, clamp or leave out what they must, note
// it, and write files their readers take whole.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EtrexFixtures.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "support/TestFiles.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Builds data as T, writes it and reads it back; the file must read whole.
template <typename T>
std::unique_ptr<T> BuiltWrittenAndRead(const gps::Data& data, std::unique_ptr<T>* built = nullptr) {
    auto file = BuiltFrom<T>(data);
    EXPECT_TRUE(file);
    if (!file) return nullptr;
    ParseReport report;
    auto back = ParseAs<T>(Serialized(*file), report);
    EXPECT_TRUE(back);
    EXPECT_FALSE(report.ReadInPart());
    if (built) *built = std::move(file);
    return back;
}

struct PlaceCase {
    const char* name;
    double latitude;
    double longitude;
    bool kept;
    int32_t latitudeUnits;
    int32_t longitudeUnits;
};

// Names of at most 19 bytes, which both files keep whole.
const PlaceCase kPlaces[] = {
    {"ordinary", Degrees(0x12345678), Degrees(-0x01234567), true, 0x12345678, -0x01234567},
    {"north_pole", 90.0, 0.0, true, 0x40000000, 0},
    {"south_pole_stored", Degrees(-0x40000000), 0.0, true, -0x40000000, 0},
    {"lon_taken_round", 10.0, 190.0, true, 0x071C71C7, -2028179000},  // 10 N, 170 W
    {"east_is_west_edge", 0.0, 180.0, true, 0, INT32_MIN},
    {"lon_thrice_round", 0.0, 1080.0 + 45.0, true, 0, 0x20000000},
    {"past_north_pole", 95.0, 0.0, false, 0, 0},
    {"lat_not_a_number", kNaN, 0.0, false, 0, 0},
    {"lon_not_a_number", 0.0, kNaN, false, 0, 0},
    {"lon_infinite", 0.0, -kInfinity, false, 0, 0},
    {"lat_infinite", kInfinity, 0.0, false, 0, 0},
};

template <typename T>
void ExpectPlaces() {
    gps::Data data;
    for (const PlaceCase& c : kPlaces) {
        gps::Waypoint w;
        w.name = c.name;
        w.latitude = c.latitude;
        w.longitude = c.longitude;
        data.waypoints.push_back(w);
        gps::Track track;
        track.segments.emplace_back().points.emplace_back(c.latitude, c.longitude);
        data.tracks.push_back(track);
        gps::Route route;
        route.points.push_back({w, {}});
        data.routes.push_back(route);
    }
    std::unique_ptr<T> built;
    auto back = BuiltWrittenAndRead<T>(data, &built);
    ASSERT_TRUE(back);
    size_t waypoint = 0;
    size_t leftOut = 0;
    for (size_t i = 0; i < std::size(kPlaces); ++i) {
        const PlaceCase& c = kPlaces[i];
        SCOPED_TRACE(c.name);
        const auto& points = back->tracks.records.at(i).Points;
        const auto& routePoints = back->routes.records.at(i).Points;
        if (!c.kept) {
            ++leftOut;
            EXPECT_TRUE(points.empty());
            EXPECT_TRUE(routePoints.empty());
            continue;
        }
        const auto& w = back->wayPoints.records.at(waypoint++);
        EXPECT_EQ(FieldText(w.Name, sizeof w.Name), c.name);
        EXPECT_EQ(w.Latitude, c.latitudeUnits);
        EXPECT_EQ(w.Longitude, c.longitudeUnits);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0].Latitude, c.latitudeUnits);
        EXPECT_EQ(points[0].Longitude, c.longitudeUnits);
        ASSERT_EQ(routePoints.size(), 1u);
        EXPECT_EQ(routePoints[0].Longitude, c.longitudeUnits);
    }
    EXPECT_EQ(waypoint, back->wayPoints.records.size());
    EXPECT_EQ(LossCount(*built, LossKind::WayPoints), leftOut);
    EXPECT_EQ(LossCount(*built, LossKind::TrackPoints), leftOut);
    EXPECT_EQ(LossCount(*built, LossKind::RoutePoints), leftOut);
}

TEST(EtrexOddValues, PositionsNoPlaceHoldsAreLeftOutAndNoted) {
    {
        SCOPED_TRACE("EVO");
        ExpectPlaces<CEVOFile>();
    }
    {
        SCOPED_TRACE("WTR");
        ExpectPlaces<CWTRFile>();
    }
}

// Units read from a file come back as they were, whatever the degrees in between.
TEST(EtrexOddValues, EveryUnitComesBackAsItWas) {
    gps::Data data;
    for (int64_t units = INT32_MIN; units <= INT32_MAX; units += 7919 * 1013) {
        data.tracks.emplace_back().segments.emplace_back().points.emplace_back(
            Degrees(static_cast<int32_t>(units / 2)), Degrees(static_cast<int32_t>(units)));
    }
    data.tracks.emplace_back().segments.emplace_back().points.emplace_back(Degrees(-0x40000000), Degrees(INT32_MAX));
    data.tracks.emplace_back().segments.emplace_back().points.emplace_back(Degrees(0x40000000), Degrees(INT32_MIN));
    auto evo = BuiltFrom<CEVOFile>(data);
    ASSERT_TRUE(evo);
    EXPECT_EQ(evo->ToModel(), data);
    EXPECT_TRUE(evo->Losses().empty());
}

TEST(EtrexOddValues, HeightsAndDepthsBeyondTheFieldAreLeftOutAndNoted) {
    struct Case {
        const char* name;
        double value;
        uint32_t bits;
        bool lost;
    };
    const Case cases[] = {
        {"ordinary", -12.5, BitsOf(-12.5f), false},
        {"not_a_number", kNaN, kUnknownBits, false},  // no value at all
        {"infinite", kInfinity, kUnknownBits, true},
        {"beyond_f32", 1.0e39, kUnknownBits, true},
        {"largest_f32", 3.4028234663852886e38, BitsOf(3.4028234663852886e38f), false},
    };
    gps::Data data;
    gps::Track& track = data.tracks.emplace_back();
    for (const Case& c : cases) {
        gps::Waypoint w = ModelWaypoint(c.name, 1, 1);
        w.height = c.value;
        w.depth = c.value;
        data.waypoints.push_back(w);
        gps::TrackPoint& p = track.segments.emplace_back().points.emplace_back(0.0, 0.0);
        p.SetHeight(c.value);
    }
    auto evo = BuiltFrom<CEVOFile>(data);
    ASSERT_TRUE(evo);
    uint64_t lost = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(BitsOf(evo->wayPoints.records[i].Height), cases[i].bits);
        EXPECT_EQ(BitsOf(evo->wayPoints.records[i].Depth), cases[i].bits);
        EXPECT_EQ(BitsOf(evo->tracks.records[0].Points[i].Height), cases[i].bits);
        lost += cases[i].lost ? 1 : 0;
    }
    EXPECT_EQ(LossCount(*evo, LossKind::Heights), 2 * lost);
    EXPECT_EQ(LossCount(*evo, LossKind::Depths), lost);
}

TEST(EtrexOddValues, EmptyAndVeryLongNamesBuild) {
    gps::Data data;
    std::string thousands;
    for (int i = 0; i < 5000; ++i) thousands += "北";
    data.waypoints.push_back(ModelWaypoint("", 1, 1));
    data.waypoints.push_back(ModelWaypoint("", 2, 2));
    data.waypoints.push_back(ModelWaypoint(thousands, 3, 3));
    data.waypoints.back().description = thousands;
    data.tracks.push_back(ModelTrack(thousands, 1));
    data.routes.push_back(gps::Route{thousands, "", std::nullopt, {{ModelWaypoint(thousands, 1, 1), {}}}, std::nullopt});
    std::unique_ptr<CEVOFile> evo;
    std::unique_ptr<CWTRFile> wtr;
    auto evoBack = BuiltWrittenAndRead<CEVOFile>(data, &evo);
    auto wtrBack = BuiltWrittenAndRead<CWTRFile>(data, &wtr);
    ASSERT_TRUE(evoBack && wtrBack);
    gps::Data fromEvo = evoBack->ToModel();
    gps::Data fromWtr = wtrBack->ToModel();
    // Two empty names are the source's own and stay as they are.
    EXPECT_EQ(fromEvo.waypoints[0].name, "");
    EXPECT_EQ(fromEvo.waypoints[1].name, "");
    EXPECT_EQ(fromWtr.waypoints[1].name, "");
    // Cut at a character boundary: 15 characters of two bytes in 31, 9 in 19, 7 in 15.
    EXPECT_EQ(fromEvo.waypoints[2].name, thousands.substr(0, 15 * 3));
    EXPECT_EQ(fromEvo.waypoints[2].description, thousands.substr(0, 15 * 3));
    EXPECT_EQ(fromEvo.tracks[0].name, thousands.substr(0, 15 * 3));
    EXPECT_EQ(fromEvo.routes[0].name, thousands.substr(0, 7 * 3));
    EXPECT_EQ(fromEvo.routes[0].points[0].waypoint.name, thousands.substr(0, 7 * 3));
    EXPECT_EQ(fromWtr.waypoints[2].name, thousands.substr(0, 9 * 3));
    EXPECT_EQ(fromWtr.tracks[0].name, thousands.substr(0, 7 * 3));
    EXPECT_EQ(LossText(*evo), "names-shortened=4 texts-shortened=1");
    EXPECT_EQ(LossText(*wtr), "names-shortened=4 descriptions=1");
}

// Whatever a damaged copy reads as, the model of it builds both files, and each
// reads back whole.
TEST(EtrexOddValues, DamagedCopiesBuildFilesThatReadBackWhole) {
    auto check = [](const CGPSFile& prototype, const std::vector<uint8_t>& valid) {
        auto exercise = [&](const std::vector<uint8_t>& bytes, size_t at) {
            ParseReport report;
            std::unique_ptr<CGPSFile> file = prototype.ParseBytes(bytes, report);
            if (!file) return;
            gps::Data data = file->ToModel();
            CEVOFile evo;
            CWTRFile wtr;
            for (CGPSFile* target : {static_cast<CGPSFile*>(&evo), static_cast<CGPSFile*>(&wtr)}) {
                ASSERT_TRUE(target->FromModel(data)) << at;
                ParseReport back;
                std::vector<uint8_t> written = Serialized(*target);
                ASSERT_TRUE(target->ParseBytes(written, back)) << at;
                ASSERT_FALSE(back.ReadInPart()) << at;
            }
        };
        for (size_t length = 0; length < valid.size(); ++length) {
            exercise(std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length)), length);
        }
        std::vector<uint8_t> changed = valid;
        for (size_t position = 0; position < valid.size(); ++position) {
            for (uint8_t value : {uint8_t(valid[position] ^ 0xFF), uint8_t(valid[position] ^ 0x80), uint8_t{0xFF}}) {
                changed[position] = value;
                exercise(changed, position);
            }
            changed[position] = valid[position];
        }
    };
    check(CEVOFile(), SampleEvo());
    check(CWTRFile(), SampleWtr());
}

}  // namespace
