// The transforms over real files, with the counts a person finds by looking at the
// files' times and positions (worked out apart from this code, from the files' text
// and listings).
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/transforms/Transforms.h"
#include "transforms/RealData.h"

using namespace transformtest;
using gps::transforms::Apply;
using gps::transforms::Options;
using gps::transforms::Report;

namespace {

// Google Earth's gx:Track of 451 points, 2014-05-25 18:30:59 to 20:13:09 UTC, with
// pauses of 301 s (before point 271), 260 s (before point 6), 203 s and less.
constexpr char kGoogleTrack[] = "more/gb_google_ext.kml";

struct Piece {
    std::string name;
    size_t points;
    size_t segments;
    bool operator==(const Piece&) const = default;
};

void PrintTo(const Piece& piece, std::ostream* out) {
    *out << piece.name << ": " << piece.points << " points in " << piece.segments << " segments";
}

std::vector<Piece> Pieces(const gps::Data& data) {
    std::vector<Piece> pieces;
    for (const gps::Track& track : data.tracks) pieces.push_back({track.name, track.PointCount(), track.segments.size()});
    return pieces;
}

}  // namespace

TEST(RealTracks, SplitByDayAndByGap) {
    const std::optional<gps::Data> data = ReadRealData(kGoogleTrack);
    if (!data) GTEST_SKIP() << kGoogleTrack << " is absent";
    ASSERT_EQ(Pieces(*data), (std::vector<Piece>{{"Track", 451, 1}}));

    struct Case {
        const char* what;
        gps::transforms::SplitRule rule;
        int64_t minutes;
        std::vector<Piece> pieces;
    };
    const std::vector<Case> cases = {
        // In a zone 4:30 east of UTC the day turns at 19:30 UTC: 265 points before it.
        {"day", gps::transforms::SplitRule::Day, 0, {{"Track 2014-05-25", 265, 1}, {"Track 2014-05-26", 186, 1}}},
        {"gap of 4 minutes", gps::transforms::SplitRule::Gap, 4,
         {{"Track", 6, 1}, {"Track (2)", 265, 1}, {"Track (3)", 180, 1}}},
        {"gap of 5 minutes", gps::transforms::SplitRule::Gap, 5, {{"Track", 271, 1}, {"Track (2)", 180, 1}}},
        {"gap of 6 minutes", gps::transforms::SplitRule::Gap, 6, {{"Track", 451, 1}}},
    };
    const char* oldZone = std::getenv("TZ");
    const std::string savedZone = oldZone ? oldZone : "";
    setenv("TZ", "XYZ-4:30", 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gps::Data copy = *data;
        Options options;
        options.split = c.rule;
        options.splitGapMinutes = c.minutes;
        const Report report = Apply(options, copy);
        EXPECT_EQ(Pieces(copy), c.pieces);
        EXPECT_EQ(report.tracksAfterSplit, c.pieces.size() > 1 ? c.pieces.size() : 0);
    }
    if (oldZone) {
        setenv("TZ", savedZone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(RealTracks, PointsInsideACircleOrABox) {
    const std::optional<gps::Data> data = ReadRealData(kGoogleTrack);
    if (!data) GTEST_SKIP() << kGoogleTrack << " is absent";
    {
        // 29 points within 150 m of this place, the nearest outside 3.9 m beyond it.
        gps::Data copy = *data;
        Options options;
        options.privacy = {gps::transforms::Circle{30.2461, -97.875, 150}};
        const Report report = Apply(options, copy);
        EXPECT_EQ(report.privacyTrackPoints, 29u);
        EXPECT_EQ(Pieces(copy), (std::vector<Piece>{{"Track", 422, 2}}));
    }
    {
        // The track enters this box three times, 109 points in all.
        gps::Data copy = *data;
        Options options;
        options.crop = gps::transforms::Box{30.24, -97.90, 30.25, -97.87};
        const Report report = Apply(options, copy);
        EXPECT_EQ(report.croppedTrackPoints, 451u - 109u);
        EXPECT_EQ(report.segmentsAdded, 2u);
        EXPECT_EQ(Pieces(copy), (std::vector<Piece>{{"Track", 109, 3}}));
    }
}

TEST(RealTracks, MergedTotals) {
    std::vector<gps::Data> inputs;
    for (const char* file : {"more/gdb-sample.gdb", "mapsource.mps", "route.orig-2004.mps", "more/gdb-sample.gdb"}) {
        std::optional<gps::Data> data = ReadRealData(file);
        if (!data) GTEST_SKIP() << file << " is absent";
        inputs.push_back(std::move(*data));
    }
    gps::transforms::MergeReport report;
    const gps::Data merged = gps::transforms::Merge(std::move(inputs), &report);
    // The listings: 199 + 9 + 14 waypoints, the second copy's 199 each there already;
    // 1 + 0 + 2 + 1 routes; 9 + 9 tracks of 747 points each time.
    EXPECT_EQ(report.waypoints, 222u);
    EXPECT_EQ(report.duplicateWaypoints, 199u);
    EXPECT_EQ(report.routes, 4u);
    EXPECT_EQ(report.tracks, 18u);
    EXPECT_EQ(report.trackPoints, 1494u);
    EXPECT_EQ(merged.waypoints.size(), 222u);
    EXPECT_EQ(merged.tracks.front().name, "ACTIVE LOG 001");
}
