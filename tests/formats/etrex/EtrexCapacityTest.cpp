// A track longer than an eTrex holds is simplified to what it holds, not cut: the
// walk keeps its first and last points, its segments, and the loss says how many
// points were dropped and how.
#include <gtest/gtest.h>

#include "EtrexFixtures.h"
#include "core/ConversionLoss.h"
#include "core/Units.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/EtrexModel.h"
#include "formats/etrex/WTRFile.h"

namespace {

// A track of the given segment lengths, its points numbered along the walk.
gps::Track Walk(const std::vector<size_t>& segmentLengths) {
    gps::Track track;
    track.name = "LONG WALK";
    size_t number = 0;
    for (size_t length : segmentLengths) {
        gps::TrackSegment& segment = track.segments.emplace_back();
        for (size_t i = 0; i < length; ++i, ++number) {
            gps::TrackPoint& point = segment.points.emplace_back(20.0 + number * 1e-5, 120.0 + (number % 7) * 1e-5);
            point.SetHeight(static_cast<double>(number));
        }
    }
    return track;
}

struct Written {
    std::vector<int32_t> latitudes;
    std::vector<float> heights;
    size_t segmentStarts = 0;
};

template <typename File>
Written WrittenPoints(const File& file) {
    Written written;
    for (const auto& point : file.tracks.records.at(0).Points) {
        written.latitudes.push_back(point.Latitude);
        written.heights.push_back(point.Height);
        if (point.NewSegment) ++written.segmentStarts;
    }
    return written;
}

template <typename File>
void ExpectFitted(const char* format) {
    SCOPED_TRACE(format);
    struct Case {
        const char* name;
        std::vector<size_t> segments;
        size_t written;
        size_t segmentStarts;
    };
    const Case cases[] = {
        {"as_many_as_the_device_holds", {etrex::kMostTrackPoints}, etrex::kMostTrackPoints, 1},
        {"one_point_more", {etrex::kMostTrackPoints + 1}, etrex::kMostTrackPoints, 1},
        {"two_segments_of_25000_points", {12000, 13000}, etrex::kMostTrackPoints, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gps::Data data;
        data.tracks.push_back(Walk(c.segments));
        const size_t total = data.tracks[0].PointCount();
        const gps::TrackPoint first = data.tracks[0].segments.front().points.front();
        const gps::TrackPoint last = data.tracks[0].segments.back().points.back();
        File file;
        ASSERT_TRUE(file.FromModel(data));
        Written written = WrittenPoints(file);
        ASSERT_EQ(written.latitudes.size(), c.written);
        EXPECT_EQ(written.segmentStarts, c.segmentStarts);
        EXPECT_NEAR(UnitsToDegrees(written.latitudes.front()), first.latitude, 1e-6);
        EXPECT_NEAR(UnitsToDegrees(written.latitudes.back()), last.latitude, 1e-6);
        EXPECT_EQ(written.heights.back(), static_cast<float>(*last.Height()));
        EXPECT_EQ(LossCount(file, LossKind::TrackPointsSimplified), total - c.written);
        EXPECT_EQ(LossCount(file, LossKind::TrackPoints), 0u);
    }
}

TEST(EtrexCapacity, ATrackLongerThanTheDeviceHoldsIsSimplifiedToIt) {
    ExpectFitted<CEVOFile>("evo");
    ExpectFitted<CWTRFile>("wtr");
}

TEST(EtrexCapacity, TheLossSaysHowManyPointsWereDroppedAndHow) {
    struct Case {
        uint64_t count;
        Language language;
        const char* expected;
    };
    const Case cases[] = {
        {1, Language::English, "1 track point was dropped: a track longer than the target format holds was simplified"},
        {15000, Language::English, "15000 track points were dropped: tracks longer than the target format holds were simplified"},
        {15000, Language::TraditionalChinese, "15000 個航跡點被刪除"},
    };
    for (const Case& c : cases) {
        std::string text = DescribeLoss({LossKind::TrackPointsSimplified, c.count, {}}, c.language);
        EXPECT_EQ(text.rfind(c.expected, 0), 0u) << text;
    }
    EXPECT_STREQ(LossKindName(LossKind::TrackPointsSimplified), "track-points-simplified");
}

}  // namespace
