// FIT record channels (heart rate, cadence, power, speed, distance) read and written,
// and activity files: which kind a conversion writes, their laps, session and
// activity messages, and what they cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "FITFixtures.h"
#include "core/ByteSink.h"

namespace {

using namespace fit;
using FitKind = WriteOptions::FitKind;

struct Written {
    std::unique_ptr<CFITFile> file;
    gps::Data model;
    std::map<LossKind, uint64_t> losses;
};

Written Write(const gps::Data& data, FitKind kind) {
    Written written;
    CFITFile target;
    target.SetWriteOptions({.fitKind = kind});
    EXPECT_TRUE(target.FromModel(data));
    for (const ConversionLoss& loss : target.Losses()) written.losses[loss.kind] = loss.count;
    ByteSink out;
    EXPECT_TRUE(target.Serialize(out));
    ParseReport report;
    written.file = ParseFit(out.Take(), report);
    EXPECT_NE(written.file, nullptr);
    EXPECT_FALSE(report.ReadInPart()) << DescribeLeftOut(report, Language::English);
    if (written.file) written.model = written.file->ToModel();
    return written;
}

// The data messages of each global number in a file.
std::map<uint16_t, std::vector<CFITDataMessage>> Messages(const CFITFile& file) {
    std::map<uint16_t, std::vector<CFITDataMessage>> messages;
    for (const CFITMessage& message : file.messages) {
        if (!message.IsDefinition()) {
            messages[file.definitions[message.definition].GlobalNumber].push_back(file.DataOf(message));
        }
    }
    return messages;
}

// A ride of two segments (a pause between), every point with a time and channels.
gps::Track Ride(bool timed = true) {
    gps::Track track;
    track.name = "Ride";
    for (int s = 0; s < 2; ++s) {
        gps::TrackSegment& segment = track.segments.emplace_back();
        for (int i = 0; i < 5; ++i) {
            gps::TrackPoint& point = segment.points.emplace_back(25.0 + 0.001 * (s * 5 + i), 121.5);
            point.SetHeight(100.0 + i);
            if (timed) point.SetTime(gps::Instant{Utc(2024, 3, 1, 6, s * 10, 0).milliseconds + i * 20000});
            EXPECT_TRUE(point.SetHeartRate(120 + i));
            EXPECT_TRUE(point.SetCadence(85.5 + i));
            EXPECT_TRUE(point.SetPower(200 + 10 * i));
            EXPECT_TRUE(point.SetSpeed(5.5));
            EXPECT_TRUE(point.SetDistance(111.0 * (s * 5 + i)));
        }
    }
    return track;
}

TEST(FITChannels, RecordFieldsAreRead) {
    FitBuilder fit;
    fit.Define(0, kMesgRecord,
               {{kFieldTimestamp, 4, kUint32}, {kRecordLatitude, 4, kSint32}, {kRecordLongitude, 4, kSint32},
                {kRecordHeartRate, 1, kUint8}, {kRecordCadence, 1, kUint8}, {kRecordFractionalCadence, 1, kUint8},
                {kRecordPower, 2, kUint16}, {kRecordSpeed, 2, kUint16}, {kRecordEnhancedSpeed, 4, kUint32},
                {kRecordDistance, 4, kUint32}, {kRecordTemperature, 1, kSint8}});
    uint32_t time = FitTime(2020, 5, 1, 8, 0, 0);
    // Every channel; then none (each field's "no value"); then speed alone, with no
    // enhanced_speed beside it, and a heart rate of 0, which is no reading.
    fit.Data(0).u32(time).i32(Semicircles(47)).i32(Semicircles(8)).u8(150).u8(90).u8(64).u16(250).u16(4200);
    fit.Records().u32(4321).u32(123456).u8(18);
    fit.Data(0).u32(time + 1).i32(Semicircles(47)).i32(Semicircles(8)).u8(0xFF).u8(0xFF).u8(0xFF).u16(0xFFFF);
    fit.Records().u16(0xFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u8(0x7F);
    fit.Data(0).u32(time + 2).i32(Semicircles(47)).i32(Semicircles(8)).u8(0).u8(0xFF).u8(0xFF).u16(0xFFFF);
    fit.Records().u16(3000).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u8(0x7F);
    gps::Data data = ParseFit(fit.File())->ToModel();
    ASSERT_EQ(data.tracks.size(), 1u);
    const std::vector<gps::TrackPoint>& points = data.tracks[0].segments[0].points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].HeartRate(), 150u);
    EXPECT_EQ(points[0].Cadence(), 90.5);
    EXPECT_EQ(points[0].Power(), 250u);
    EXPECT_NEAR(*points[0].Speed(), 4.321, 1e-6);  // enhanced_speed wins
    EXPECT_EQ(points[0].Distance(), 1234.56);
    EXPECT_EQ(points[0].Temperature(), 18);
    EXPECT_FALSE(points[1].HeartRate() || points[1].Cadence() || points[1].Power() || points[1].Speed() ||
                 points[1].Distance() || points[1].Temperature());
    EXPECT_FALSE(points[2].HeartRate());
    EXPECT_NEAR(*points[2].Speed(), 3.0, 1e-6);
}

TEST(FITActivityWriter, TheKindFollowsTheOptionsAndTheSource) {
    gps::Route route;
    route.name = "Route";
    for (int i = 0; i < 3; ++i) {
        gps::Waypoint& waypoint = route.points.emplace_back().waypoint;
        waypoint.latitude = 25.0 + 0.01 * i;
        waypoint.longitude = 121.5;
    }
    struct Case {
        const char* name;
        FitKind kind;
        bool timedTrack;
        bool withRoute;
        uint8_t fileType;
    };
    const Case cases[] = {
        {"automatic_timed_track", FitKind::Automatic, true, false, kFileTypeActivity},
        {"automatic_untimed_track", FitKind::Automatic, false, false, kFileTypeCourse},
        {"automatic_route", FitKind::Automatic, false, true, kFileTypeCourse},
        {"automatic_route_and_timed_track", FitKind::Automatic, true, true, kFileTypeActivity},
        {"course_chosen", FitKind::Course, true, false, kFileTypeCourse},
        {"activity_chosen_untimed", FitKind::Activity, false, false, kFileTypeActivity},
        {"activity_chosen_route_only", FitKind::Activity, false, true, kFileTypeCourse},
    };
    for (const Case& c : cases) {
        gps::Data data;
        if (c.withRoute) data.routes.push_back(route);
        if (c.timedTrack || !c.withRoute) data.tracks.push_back(Ride(c.timedTrack));
        Written written = Write(data, c.kind);
        ASSERT_TRUE(written.file) << c.name;
        auto messages = Messages(*written.file);
        ASSERT_EQ(messages[kMesgFileId].size(), 1u) << c.name;
        EXPECT_EQ(messages[kMesgFileId][0].Unsigned(kFileIdType), c.fileType) << c.name;
    }
}

TEST(FITActivityWriter, ARideComesBackWithItsChannelsLapsAndSession) {
    gps::Data data;
    data.tracks.push_back(Ride());
    Written written = Write(data, FitKind::Automatic);
    ASSERT_TRUE(written.file);
    EXPECT_TRUE(written.losses.empty());

    // The segments come back as they went (the pause is a timer stop and start), each
    // point with its channels.
    ASSERT_EQ(written.model.tracks.size(), 1u);
    const gps::Track& back = written.model.tracks[0];
    const gps::Track& sent = data.tracks[0];
    ASSERT_EQ(back.segments.size(), 2u);
    for (size_t s = 0; s < 2; ++s) {
        ASSERT_EQ(back.segments[s].points.size(), sent.segments[s].points.size());
        for (size_t i = 0; i < sent.segments[s].points.size(); ++i) {
            const gps::TrackPoint& a = back.segments[s].points[i];
            const gps::TrackPoint& b = sent.segments[s].points[i];
            EXPECT_EQ(a.Time(), b.Time());
            EXPECT_EQ(a.HeartRate(), b.HeartRate());
            EXPECT_EQ(a.Cadence(), b.Cadence());
            EXPECT_EQ(a.Power(), b.Power());
            EXPECT_NEAR(*a.Speed(), *b.Speed(), 1e-3);
            EXPECT_EQ(a.Distance(), b.Distance());
            EXPECT_NEAR(*a.Height(), *b.Height(), 0.2);
        }
    }

    auto messages = Messages(*written.file);
    ASSERT_EQ(messages[kMesgLap].size(), 2u);
    ASSERT_EQ(messages[kMesgSession].size(), 1u);
    ASSERT_EQ(messages[kMesgActivity].size(), 1u);
    const CFITDataMessage& first = messages[kMesgLap][0];
    EXPECT_EQ(first.Unsigned(kLapStartTime), FitTime(2024, 3, 1, 6, 0, 0));
    EXPECT_EQ(first.Unsigned(kLapTotalTimerTime), 80000u);  // 80 s in ms
    EXPECT_EQ(first.Unsigned(kLapTotalDistance), 44400u);  // 444 m in cm
    EXPECT_EQ(first.Unsigned(kLapAverageHeartRate), 122u);
    EXPECT_EQ(first.Unsigned(kLapMaximumHeartRate), 124u);
    EXPECT_EQ(first.Unsigned(kLapMaximumPower), 240u);
    // The second lap runs from where the first ended: 444 m to 999 m.
    EXPECT_EQ(messages[kMesgLap][1].Unsigned(kLapTotalDistance), 55500u);
    const CFITDataMessage& session = messages[kMesgSession][0];
    EXPECT_EQ(session.Unsigned(kSessionNumberOfLaps), 2u);
    EXPECT_EQ(session.Unsigned(kSessionTotalTimerTime), 160000u);
    // Elapsed runs across the pause: 06:00:00 to 06:11:20.
    EXPECT_EQ(session.Unsigned(kSessionTotalElapsedTime), 680000u);
    EXPECT_EQ(session.Unsigned(kSessionTotalDistance), 99900u);
    EXPECT_EQ(session.Unsigned(kSessionMaximumCadence), 90u);  // 89.5, rounded
    EXPECT_EQ(messages[kMesgActivity][0].Unsigned(kActivityNumberOfSessions), 1u);
    EXPECT_EQ(messages[kMesgActivity][0].Unsigned(kActivityTotalTimerTime), 160000u);
    // A timer start before each segment and a stop after it.
    EXPECT_EQ(messages[kMesgEvent].size(), 4u);
}

TEST(FITActivityWriter, WhatAnActivityCannotHoldIsNamedWithItsCount) {
    gps::Data data;
    data.tracks.push_back(Ride());
    data.tracks.push_back(Ride());
    data.waypoints.emplace_back().name = "Cafe";
    gps::TrackPoint& point = data.tracks[0].segments[0].points[0];
    ASSERT_TRUE(point.SetHeartRate(255));  // FIT's "no value"
    ASSERT_TRUE(point.SetCourse(90));
    point.SetDepth(3);
    Written written = Write(data, FitKind::Automatic);
    EXPECT_EQ(written.losses[LossKind::Tracks], 1u);
    EXPECT_EQ(written.losses[LossKind::WayPoints], 1u);
    EXPECT_EQ(written.losses[LossKind::HeartRates], 1u);
    EXPECT_EQ(written.losses[LossKind::Courses], 1u);
    EXPECT_EQ(written.losses[LossKind::Depths], 1u);
}

TEST(FITCourseWriter, ACourseOfATrackCarriesItsChannels) {
    gps::Data data;
    data.tracks.push_back(Ride());
    Written written = Write(data, FitKind::Course);
    ASSERT_EQ(written.model.tracks.size(), 1u);
    const gps::TrackSegment& back = written.model.tracks[0].segments[0];
    ASSERT_EQ(back.points.size(), 10u);
    EXPECT_EQ(back.points[7].HeartRate(), 122u);
    EXPECT_EQ(back.points[7].Cadence(), 87.5);
    EXPECT_EQ(back.points[7].Power(), 220u);
    EXPECT_EQ(written.losses[LossKind::Segments], 1u);
}

}  // namespace
