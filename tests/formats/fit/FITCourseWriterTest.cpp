// Writing FIT course files from the model: the messages an Edge takes, the round trip
// of a track, made-up times, course points from route points and near waypoints, and
// what the course cannot hold noted truly.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>

#include "FITFixtures.h"
#include "core/ByteSink.h"
#include "formats/fit/FITCourseLine.h"
#include "formats/fit/FITCourseWriter.h"

namespace {

using namespace fit;

constexpr double kDegreeTolerance = 1e-6;
// Metres north per degree of latitude on the sphere the course is measured on.
constexpr double kMetresPerDegree = 6371008.8 * std::numbers::pi / 180.0;

gps::TrackPoint Point(double latitude, double longitude, std::optional<double> height, std::optional<gps::Instant> time) {
    gps::TrackPoint point(latitude, longitude);
    point.SetHeight(height);
    point.SetTime(time);
    return point;
}

gps::Waypoint Waypoint(const std::string& name, double latitude, double longitude) {
    gps::Waypoint waypoint;
    waypoint.name = name;
    waypoint.latitude = latitude;
    waypoint.longitude = longitude;
    return waypoint;
}

// A track due north from 25.0, 121.5, a point every 0.001 degree (111 m).
gps::Track NorthTrack(int points, bool timed) {
    gps::Track track;
    track.name = "Yangmingshan";
    track.segments.emplace_back();
    for (int i = 0; i < points; ++i) {
        std::optional<gps::Instant> time;
        if (timed) time = gps::Instant{Utc(2024, 3, 1, 6, 0, 0).milliseconds + i * 30000};
        track.segments[0].points.push_back(Point(25.0 + 0.001 * i, 121.5, 100.0 + 0.2 * i, time));
    }
    return track;
}

// The course written and read back, with the losses noted while writing.
struct Written {
    std::unique_ptr<CFITFile> file;
    std::vector<uint8_t> bytes;
    gps::Data model;
    std::map<LossKind, uint64_t> losses;
};

// A course, as the person chose: a track with times is otherwise an activity.
Written Write(const gps::Data& data) {
    Written written;
    CFITFile course;
    course.SetWriteOptions({.fitKind = WriteOptions::FitKind::Course});
    EXPECT_TRUE(course.FromModel(data));
    for (const ConversionLoss& loss : course.Losses()) written.losses[loss.kind] = loss.count;
    ByteSink out;
    EXPECT_TRUE(course.Serialize(out));
    written.bytes = out.Take();
    ParseReport report;
    written.file = ParseFit(written.bytes, report);
    EXPECT_NE(written.file, nullptr);
    EXPECT_FALSE(report.ReadInPart()) << DescribeLeftOut(report, Language::English);
    if (written.file) written.model = written.file->ToModel();
    return written;
}

// The data messages of a file by global number, in file order.
std::vector<uint16_t> MessageOrder(const CFITFile& file) {
    std::vector<uint16_t> order;
    for (const CFITMessage& message : file.messages) {
        uint16_t global = file.definitions[message.definition].GlobalNumber;
        if (!message.IsDefinition() && (order.empty() || order.back() != global)) order.push_back(global);
    }
    return order;
}

TEST(FITCourseWriter, ATrackComesBackAsItWent) {
    gps::Data data;
    data.tracks.push_back(NorthTrack(20, true));
    data.tracks[0].segments[0].points[3].SetTemperature(21);
    Written written = Write(data);
    ASSERT_EQ(written.model.tracks.size(), 1u);
    const gps::Track& back = written.model.tracks[0];
    EXPECT_EQ(back.name, "Yangmingshan");
    ASSERT_EQ(back.segments.size(), 1u);
    const std::vector<gps::TrackPoint>& sent = data.tracks[0].segments[0].points;
    ASSERT_EQ(back.segments[0].points.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const gps::TrackPoint& p = back.segments[0].points[i];
        EXPECT_NEAR(p.latitude, sent[i].latitude, kDegreeTolerance) << i;
        EXPECT_NEAR(p.longitude, sent[i].longitude, kDegreeTolerance) << i;
        // Heights are kept to the fifth of a metre the file counts in.
        EXPECT_NEAR(*p.Height(), *sent[i].Height(), 1e-9) << i;
        EXPECT_EQ(p.Time(), sent[i].Time()) << i;
        EXPECT_EQ(p.Temperature(), sent[i].Temperature()) << i;
    }
    EXPECT_TRUE(written.losses.empty());
    EXPECT_TRUE(written.model.waypoints.empty());
}

TEST(FITCourseWriter, TheFileIsACourseAnEdgeTakes) {
    gps::Data data;
    data.tracks.push_back(NorthTrack(5, true));
    Written written = Write(data);
    const CFITFile& file = *written.file;
    ASSERT_EQ(file.parts.size(), 1u);
    EXPECT_EQ(file.parts[0].header.HeaderSize, kHeaderSize);
    EXPECT_EQ(file.parts[0].headerCrc, CrcCheck::Matches);
    EXPECT_EQ(file.parts[0].fileCrc, CrcCheck::Matches);
    EXPECT_EQ(MessageOrder(file), (std::vector<uint16_t>{kMesgFileId, kMesgCourse, kMesgLap, kMesgEvent, kMesgRecord,
                                                         kMesgEvent}));
    for (const CFITMessage& message : file.messages) {
        if (message.IsDefinition()) continue;
        CFITDataMessage values = file.DataOf(message);
        switch (values.Definition().GlobalNumber) {
            case kMesgFileId:
                EXPECT_EQ(values.Unsigned(kFileIdType), kFileTypeCourse);
                EXPECT_EQ(values.Unsigned(kFileIdTimeCreated), FitTime(2024, 3, 1, 6, 0, 0));
                EXPECT_TRUE(values.Unsigned(kFileIdSerialNumber));
                break;
            case kMesgCourse: EXPECT_EQ(values.Text(kCourseName), "Yangmingshan"); break;
            case kMesgLap:
                EXPECT_EQ(values.Unsigned(kLapStartTime), FitTime(2024, 3, 1, 6, 0, 0));
                EXPECT_EQ(values.Unsigned(kFieldTimestamp), FitTime(2024, 3, 1, 6, 2, 0));
                EXPECT_EQ(values.Unsigned(kLapTotalTimerTime), 120000u);
                EXPECT_NEAR(static_cast<double>(*values.Unsigned(kLapTotalDistance)) / 100, 4 * 0.001 * kMetresPerDegree, 0.01);
                EXPECT_EQ(values.Unsigned(kLapTotalAscent), 1u);  // 0.8 m, rounded
                break;
            case kMesgRecord: EXPECT_TRUE(values.Unsigned(kRecordDistance)); break;
            default: break;
        }
    }
}

TEST(FITCourseWriter, ATrackWithoutTimesGetsTimesAtASteadyPace) {
    gps::Data data;
    data.tracks.push_back(NorthTrack(10, false));
    data.tracks[0].segments[0].points[4].SetTime(Utc(2024, 3, 1, 6, 0, 0));  // one time is not enough
    Written written = Write(data);
    ASSERT_EQ(written.model.TrackPointCount(), 10u);
    const std::vector<gps::TrackPoint>& points = written.model.tracks[0].segments[0].points;
    // From 2000-01-01, when the first point has no time, at 20 km/h.
    EXPECT_EQ(points[0].Time(), Utc(2000, 1, 1, 0, 0, 0));
    double metres = 9 * 0.001 * kMetresPerDegree;
    double seconds = static_cast<double>(points[9].Time()->milliseconds - points[0].Time()->milliseconds) / 1000;
    EXPECT_NEAR(seconds, metres / (20 / 3.6), 1.0);
    EXPECT_EQ(written.losses[LossKind::MadeUpTimes], 10u);
}

TEST(FITCourseWriter, MadeUpTimesStartFromTheFirstTimeTheSourceGives) {
    gps::Data data;
    data.tracks.push_back(NorthTrack(3, true));
    // Times that go back cannot drive a virtual partner.
    data.tracks[0].segments[0].points[2].SetTime(Utc(2024, 3, 1, 5, 0, 0));
    Written written = Write(data);
    EXPECT_EQ(written.model.tracks[0].segments[0].points[0].Time(), Utc(2024, 3, 1, 6, 0, 0));
    EXPECT_EQ(written.losses[LossKind::MadeUpTimes], 3u);

    gps::Data untimed;
    untimed.facts.time = Utc(2023, 7, 1, 12, 0, 0);
    untimed.tracks.push_back(NorthTrack(3, false));
    Written fromFile = Write(untimed);
    EXPECT_EQ(fromFile.model.tracks[0].segments[0].points[0].Time(), Utc(2023, 7, 1, 12, 0, 0));
}

TEST(FITCourseWriter, TheFirstRouteIsTheCourseAndItsPointsCoursePoints) {
    gps::Data data;
    data.tracks.push_back(NorthTrack(3, true));
    gps::Route route;
    route.name = "Ride to the summit";
    route.description = "Sunday";
    gps::RoutePoint start{Waypoint("Start", 25.0, 121.5), {{25.0005, 121.5, 120.0}}};
    gps::Waypoint summit = Waypoint("Summit", 25.001, 121.5);
    summit.symbol = 106;
    summit.height = 1120.0;
    gps::Waypoint turn = Waypoint("Turn", 25.002, 121.501);
    turn.comment = "sharp_left";
    route.points = {start, {summit, {}}, {turn, {}}};
    data.routes.push_back(route);
    data.routes.push_back(route);
    // MapSource keeps every route point among the waypoints too: it is one course point.
    data.waypoints.push_back(summit);

    Written written = Write(data);
    ASSERT_EQ(written.model.tracks.size(), 1u);
    EXPECT_EQ(written.model.tracks[0].name, "Ride to the summit");
    ASSERT_EQ(written.model.TrackPointCount(), 4u);  // three route points and a leg point
    EXPECT_NEAR(*written.model.tracks[0].segments[0].points[1].Height(), 120.0, 1e-9);
    EXPECT_NEAR(*written.model.tracks[0].segments[0].points[2].Height(), 1120.0, 1e-9);
    ASSERT_EQ(written.model.waypoints.size(), 3u);
    EXPECT_EQ(written.model.waypoints[0].name, "Start");
    EXPECT_EQ(written.model.waypoints[0].symbol, 18u);
    EXPECT_EQ(written.model.waypoints[1].name, "Summit");
    EXPECT_EQ(written.model.waypoints[1].symbol, 106u);
    EXPECT_EQ(written.model.waypoints[2].comment, "sharp_left");
    EXPECT_EQ(written.file->GetWayPointCount(), 3);
    // The other route and the track are not in the file; neither is the description.
    EXPECT_EQ(written.losses[LossKind::OtherCourses], 2u);
    EXPECT_EQ(written.losses[LossKind::Descriptions], 1u);
    EXPECT_EQ(written.losses[LossKind::MadeUpTimes], 4u);
    EXPECT_EQ(written.losses.count(LossKind::Heights), 0u);
}

TEST(FITCourseWriter, WaypointsNearTheCourseBecomeCoursePointsInTheirOrderAlongIt) {
    gps::Data data;
    data.tracks.push_back(NorthTrack(11, true));  // 25.000 to 25.010
    double east40m = 40 / (kMetresPerDegree * std::cos(25.005 * std::numbers::pi / 180));
    gps::Waypoint water = Waypoint("Spring", 25.0081, 121.5 + east40m);
    water.symbol = 41;
    gps::Waypoint food = Waypoint("Noodles", 25.0025, 121.5);
    food.symbol = 11;
    food.height = 130.0;
    food.description = "Beef noodles";
    food.time = Utc(2019, 1, 1, 0, 0, 0);
    gps::Waypoint far = Waypoint("Temple", 25.005, 121.5 + 2 * east40m);  // 80 m off
    gps::Waypoint beyondEnd = Waypoint("Station", 25.0107, 121.5);          // 78 m past the end
    data.waypoints = {water, far, food, beyondEnd};

    Written written = Write(data);
    ASSERT_EQ(written.model.waypoints.size(), 2u);
    EXPECT_EQ(written.model.waypoints[0].name, "Noodles");
    EXPECT_EQ(written.model.waypoints[0].symbol, 11u);
    EXPECT_NEAR(written.model.waypoints[0].latitude, 25.0025, kDegreeTolerance);
    // The time at which the course passes: halfway between the points at 60 s and 90 s.
    EXPECT_EQ(written.model.waypoints[0].time, gps::Instant{Utc(2024, 3, 1, 6, 1, 15).milliseconds});
    EXPECT_EQ(written.model.waypoints[1].name, "Spring");
    EXPECT_EQ(written.model.waypoints[1].symbol, 41u);

    // The distance along the course is where the waypoint lies across from.
    for (const CFITMessage& message : written.file->messages) {
        if (message.IsDefinition()) continue;
        CFITDataMessage values = written.file->DataOf(message);
        if (values.Definition().GlobalNumber != kMesgCoursePoint) continue;
        if (values.Text(kCoursePointName) == "Spring") {
            EXPECT_NEAR(static_cast<double>(*values.Unsigned(kCoursePointDistance)) / 100, 0.0081 * kMetresPerDegree, 0.5);
            EXPECT_EQ(values.Unsigned(kFieldMessageIndex), 1u);
        }
    }
    EXPECT_EQ(written.losses[LossKind::OffCourse], 2u);
    EXPECT_EQ(written.losses[LossKind::Heights], 1u);
    EXPECT_EQ(written.losses[LossKind::Descriptions], 1u);
    EXPECT_EQ(written.losses[LossKind::Times], 1u);
}

TEST(FITCourseWriter, SegmentsAreJoinedAndLongNamesCut) {
    gps::Data data;
    gps::Track track = NorthTrack(6, true);
    track.name = std::string(60, 'n');
    track.colour = gps::kColourRed;
    track.segments.push_back({});
    track.segments[1].points.assign(track.segments[0].points.begin() + 3, track.segments[0].points.end());
    track.segments[0].points.resize(3);
    track.segments.push_back({});  // an empty segment joins nothing
    data.tracks.push_back(track);
    data.waypoints.push_back(Waypoint("A name of more than fifteen bytes", 25.001, 121.5));

    Written written = Write(data);
    ASSERT_EQ(written.model.tracks.size(), 1u);
    EXPECT_EQ(written.model.tracks[0].segments.size(), 1u);
    EXPECT_EQ(written.model.tracks[0].PointCount(), 6u);
    EXPECT_EQ(written.model.tracks[0].name, std::string(kCourseNameBytes, 'n'));
    ASSERT_EQ(written.model.waypoints.size(), 1u);
    EXPECT_EQ(written.model.waypoints[0].name, "A name of more ");
    EXPECT_EQ(written.losses[LossKind::Segments], 1u);
    EXPECT_EQ(written.losses[LossKind::NamesShortened], 2u);
    EXPECT_EQ(written.losses[LossKind::Colours], 1u);
}

TEST(FITCourseWriter, NothingToFollowBuildsNothing) {
    gps::Data data;
    data.waypoints.push_back(Waypoint("Alone", 25, 121));
    data.tracks.push_back({});
    data.routes.push_back({});
    CFITFile course;
    EXPECT_FALSE(course.FromModel(data));
    EXPECT_FALSE(CFITFile().FromModel(gps::Data{}));
}

TEST(FITCourseWriter, TheCourseLineMeasuresAndPlaces) {
    std::vector<CourseLinePoint> line(3);
    line[0].latitude = 0, line[0].longitude = 0;
    line[1].latitude = 0, line[1].longitude = 0.01;
    line[2].latitude = 0.01, line[2].longitude = 0.01;
    MeasureLine(line);
    double leg = 0.01 * kMetresPerDegree;
    EXPECT_NEAR(line[1].distance, leg, 0.01);
    EXPECT_NEAR(line[2].distance, 2 * leg, 0.01);
    LinePlacement beside = PlaceOnLine(line, 0.0001, 0.005, 50);
    EXPECT_NEAR(beside.alongMetres, leg / 2, 0.5);
    EXPECT_NEAR(beside.awayMetres, 0.0001 * kMetresPerDegree, 0.1);
    LinePlacement far = PlaceOnLine(line, 1, 1, 50);
    EXPECT_GT(far.awayMetres, 50);
}

}  // namespace
