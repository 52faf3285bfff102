// Writing TCX from the model: activities with their channels and laps, courses with
// their course points, what TCX cannot hold named with its count, and the output as
// the published schema and an independent reader take it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "TCXTestSupport.h"
#include "core/SymbolTables.h"
#include "formats/xml/XmlDateTime.h"
#include "support/TestFiles.h"

namespace {

using tcxtest::LossCount;
using tcxtest::ParsedTcx;
using tcxtest::ParseTcx;
using tcxtest::WriteTcx;
using tcxtest::WrittenTcx;

// In milliseconds, as gps::Instant holds it. It is set before any test runs.
const int64_t kStart = *xml::ParseDateTime("2021-06-01T07:00:00Z");

// Every value follows from index, so a swapped point or channel shows up in a comparison. Index 2
// gives latitude 47.0002, height 401, heart rate 122, cadence 82, power 202, speed 4 and distance
// 25.
gps::TrackPoint Point(int index, bool withChannels) {
    gps::TrackPoint point(47.0 + index * 0.0001, 8.0 + index * 0.0002);
    point.SetHeight(400.0 + index * 0.5);
    // Index 1 alone is a quarter of a second late, so a writer that cuts times to whole seconds
    // fails the round trip.
    point.SetTime(gps::Instant{kStart + index * 1000 + (index == 1 ? 250 : 0)});
    if (withChannels) {
        // These setters report whether they took the value. Checking that here keeps a refused
        // value from passing later as a channel the writer lost.
        EXPECT_TRUE(point.SetHeartRate(120 + index));
        EXPECT_TRUE(point.SetCadence(80 + index));
        EXPECT_TRUE(point.SetPower(200 + index));
        EXPECT_TRUE(point.SetSpeed(3.5 + index * 0.25));
        EXPECT_TRUE(point.SetDistance(index * 12.5));
    }
    return point;
}

// Two segments of four points, with indices 0 to 3 and 10 to 13. The jump leaves 7 seconds between
// them and gives every point values of its own.
gps::Data Ride(const std::string& name) {
    gps::Data data;
    gps::Track& track = data.tracks.emplace_back();
    track.name = name;
    for (int segment = 0; segment < 2; ++segment) {
        gps::TrackSegment& written = track.segments.emplace_back();
        for (int i = 0; i < 4; ++i) written.points.push_back(Point(segment * 10 + i, true));
    }
    return data;
}

TEST(TCXWriter, AnActivityKeepsEveryChannelOfEveryPoint) {
    gps::Data source = Ride("Evening Ride");
    WrittenTcx written = WriteTcx(source);
    EXPECT_TRUE(written.file->Losses().empty());
    ParsedTcx read = ParseTcx(written.text);
    ASSERT_TRUE(read.file);
    EXPECT_FALSE(read.report.ReadInPart());
    gps::Data back = read.Model();
    ASSERT_EQ(back.tracks.size(), 1u);
    EXPECT_EQ(back.tracks[0].name, "Evening Ride");
    ASSERT_EQ(back.tracks[0].segments.size(), 2u);
    for (size_t s = 0; s < 2; ++s) {
        // Whole points are compared, the late quarter second included, so the text must carry
        // enough digits to give back the same values.
        EXPECT_EQ(back.tracks[0].segments[s].points, source.tracks[0].segments[s].points) << "segment " << s;
    }
    const tcx::TCXActivity& activity = read.Tcx().document.activities.at(0);
    EXPECT_EQ(activity.sport, "Biking");
    EXPECT_EQ(activity.id, kStart);
    // Each segment is written as a lap of its own, which is how the division into segments
    // survives.
    ASSERT_EQ(activity.laps.size(), 2u);
    const tcx::TCXLap& lap = activity.laps[0];
    EXPECT_EQ(lap.startTime, kStart);
    // The first lap holds indices 0 to 3: 3 seconds, 3 * 12.5 = 37.5 metres, a top speed of 3.5 +
    // 3 * 0.25 = 4.25, and heart rates 120 to 123.
    EXPECT_DOUBLE_EQ(lap.totalTimeSeconds, 3);
    EXPECT_DOUBLE_EQ(lap.distanceMeters, 37.5);
    EXPECT_DOUBLE_EQ(lap.maximumSpeed, 4.25);
    EXPECT_DOUBLE_EQ(lap.averageHeartRate, 122);  // 121.5, rounded
    EXPECT_DOUBLE_EQ(lap.maximumHeartRate, 123);
    EXPECT_EQ(lap.intensity, "Active");
    EXPECT_EQ(lap.triggerMethod, "Manual");
}

TEST(TCXWriter, TheSportComesFromTheNameAndRunningCadenceStaysARunners) {
    struct Case {
        const char* name;
        const char* sport;
    };
    // The word may stand anywhere in the name, and Run counts as well as Running. Rowing and
    // walking fall to Other, as TCX has no sport for them.
    const Case cases[] = {
        {"2012-12-26 21:29 Running", "Running"},
        {"Morning Run", "Running"},
        {"2021-05-08 14:29 Cycling", "Biking"},
        {"2021-05-08 14:29 Rowing", "Other"},
        {"Walk in the park", "Other"},
    };
    for (const Case& c : cases) {
        WrittenTcx written = WriteTcx(Ride(c.name));
        EXPECT_NE(written.text.find(std::string("Sport=\"") + c.sport + "\""), std::string::npos) << c.name;
    }
    WrittenTcx run = WriteTcx(Ride("Morning Run"));
    // A run's cadence goes into the extension element alone. Its number is written unchanged, 80
    // for 80, neither halved nor doubled, and reading it back gives the ordinary cadence channel.
    EXPECT_EQ(run.text.find("<Cadence>"), std::string::npos);
    EXPECT_NE(run.text.find("<ns3:RunCadence>80</ns3:RunCadence>"), std::string::npos);
    gps::Data back = ParseTcx(run.text).Model();
    EXPECT_DOUBLE_EQ(*back.tracks.at(0).segments.at(0).points.at(0).Cadence(), 80);
}

TEST(TCXWriter, ARouteIsACourseWithItsPointsAndTheWaypointsNearIt) {
    gps::Data data;
    gps::Route& route = data.routes.emplace_back();
    route.name = "Over the pass and back home";
    route.description = "steep";
    // The points run north along one meridian from 46.00 to 46.02. That is about 2.2 km, hence the
    // distance above 2000 expected at the last point below.
    for (int i = 0; i < 3; ++i) {
        gps::RoutePoint& point = route.points.emplace_back();
        point.waypoint.name = i == 1 ? "Pass summit" : "R" + std::to_string(i);
        point.waypoint.latitude = 46.0 + i * 0.01;
        point.waypoint.longitude = 9.0;
        point.waypoint.height = 1000.0 + i;
        if (i == 1) point.waypoint.symbol = 106;  // summit
    }
    // A leg point after R0 lies between it and the summit. It becomes a point of the course's
    // track but not a course point, so the track has 4 points and the summit is at index 2.
    route.points[0].legPoints.push_back({46.005, 9.0, std::nullopt});
    gps::Waypoint& near = data.waypoints.emplace_back();
    near.name = "Spring";
    // Lies on the line between the summit at 46.01 and R2 at 46.02, so it must come third among
    // the course points, although it is no part of the route.
    near.latitude = 46.0151;
    near.longitude = 9.0;
    near.symbol = 41;  // drinking water
    near.depth = 2;
    near.comment = "cold";
    near.description = "fresh water";
    gps::Waypoint& far = data.waypoints.emplace_back();
    far.name = "Far";
    // Six degrees south of the route, too far to belong to it; this is the one waypoint counted as
    // off course.
    far.latitude = 40;
    far.longitude = 9;

    WrittenTcx written = WriteTcx(data);
    EXPECT_EQ(LossCount(*written.file, LossKind::OffCourse), 1u);
    // One for each of the four track points; the course points add none to the count.
    EXPECT_EQ(LossCount(*written.file, LossKind::MadeUpTimes), 4u);
    EXPECT_EQ(LossCount(*written.file, LossKind::NamesShortened), 2u);  // the course, and "Pass summit"
    EXPECT_EQ(LossCount(*written.file, LossKind::Depths), 1u);
    EXPECT_EQ(LossCount(*written.file, LossKind::Comments), 1u);  // the notes hold the description

    ParsedTcx read = ParseTcx(written.text);
    ASSERT_TRUE(read.file);
    const tcx::TCXCourse& course = read.Tcx().document.courses.at(0);
    // Course names are cut to 15 characters and course point names to 10, which turns "Pass
    // summit" into "Pass summi".
    EXPECT_EQ(course.name, "Over the pass a");
    EXPECT_EQ(course.notes, "steep");
    ASSERT_EQ(course.tracks.size(), 1u);
    EXPECT_EQ(course.tracks[0].points.size(), 4u);
    ASSERT_EQ(course.coursePoints.size(), 4u);
    // In the order the course passes them, at the times it does.
    EXPECT_EQ(course.coursePoints[0].name, "R0");
    EXPECT_EQ(course.coursePoints[1].name, "Pass summi");
    EXPECT_EQ(course.coursePoints[1].pointType, "Summit");
    EXPECT_EQ(course.coursePoints[2].name, "Spring");
    EXPECT_EQ(course.coursePoints[2].pointType, "Water");
    EXPECT_EQ(course.coursePoints[2].notes, "fresh water");
    EXPECT_EQ(course.coursePoints[3].name, "R2");
    EXPECT_LT(course.coursePoints[1].time, course.coursePoints[2].time);
    EXPECT_EQ(course.coursePoints[1].time, course.tracks[0].points[2].time);
    // Times at a steady pace, and the distance along the course.
    EXPECT_GT(course.tracks[0].points[3].distance, 2000);
    gps::Data back = read.Model();
    EXPECT_EQ(back.tracks.at(0).PointCount(), 4u);
    // The three route points return as waypoints beside Spring, since the reader makes one of
    // every course point.
    EXPECT_EQ(back.waypoints.size(), 4u);
}

TEST(TCXWriter, WhatTcxCannotHoldIsNamedWithItsCount) {
    gps::Data data = Ride("Ride");
    gps::TrackSegment& segment = data.tracks[0].segments[0];
    segment.points[0].SetDepth(1.5);
    segment.points[1].SetTemperature(21);
    segment.points[2].SetTemperature(22);
    ASSERT_TRUE(segment.points[3].SetCourse(90));
    // The model accepts a cadence of 300 but the writer does not, so it has to be reported as a
    // loss rather than dropped in silence.
    ASSERT_TRUE(segment.points[3].SetCadence(300));
    // One detail causes two losses, its name as a point text and its satellites as a fix quality.
    gps::TrackPointDetail& detail = segment.details.emplace_back();
    detail.index = 1;
    detail.name = "lap marker";
    detail.fixQuality.satellites = 7;
    data.tracks[0].colour = gps::kColourRed;
    // The model has no course that could carry this waypoint, so it is lost as a waypoint and not
    // as one off course.
    data.waypoints.emplace_back().name = "nowhere to go";
    data.mapSets.emplace_back();

    WrittenTcx written = WriteTcx(data);
    const std::pair<LossKind, uint64_t> expected[] = {
        {LossKind::Depths, 1},     {LossKind::Temperatures, 2}, {LossKind::Courses, 1},
        {LossKind::Cadences, 1},   {LossKind::PointTexts, 1},   {LossKind::FixQualities, 1},
        {LossKind::Colours, 1},    {LossKind::WayPoints, 1},    {LossKind::MapSets, 1},
    };
    for (const auto& [kind, count] : expected) EXPECT_EQ(LossCount(*written.file, kind), count) << LossKindName(kind);
    // Equal sizes mean that no other kind was reported, and that losses of one kind share an
    // entry: the two temperatures are a single one with count 2.
    EXPECT_EQ(written.file->Losses().size(), std::size(expected));
}

TEST(TCXWriter, ATrackWithoutTimesIsACourseWithItsChannels) {
    gps::Data data = Ride("Planned");
    for (gps::TrackSegment& segment : data.tracks[0].segments) {
        for (gps::TrackPoint& point : segment.points) point.SetTime(std::nullopt);
    }
    WrittenTcx written = WriteTcx(data);
    // Both segments of four points need times.
    EXPECT_EQ(LossCount(*written.file, LossKind::MadeUpTimes), 8u);
    ParsedTcx read = ParseTcx(written.text);
    ASSERT_TRUE(read.file);
    EXPECT_TRUE(read.Tcx().document.activities.empty());
    ASSERT_EQ(read.Tcx().document.courses.size(), 1u);
    // A course has no laps to divide it here, so each segment becomes a track of its own.
    EXPECT_EQ(read.Tcx().document.courses[0].tracks.size(), 2u);
    gps::Data back = read.Model();
    const gps::TrackPoint& point = back.tracks.at(0).segments.at(1).points.at(2);
    // The third point of the second segment has index 12, so heart rate 132 and power 212 must
    // survive the way through a course.
    EXPECT_EQ(point.HeartRate(), data.tracks[0].segments[1].points[2].HeartRate());
    EXPECT_EQ(point.Power(), data.tracks[0].segments[1].points[2].Power());
}

TEST(TCXWriter, TwoActivitiesBegunAtOnceHaveIdsOfTheirOwn) {
    gps::Data data = Ride("A");
    // Both rides start at kStart, and an activity's id is normally its start time, so writing them
    // as they are would give the same id twice.
    data.tracks.push_back(Ride("B").tracks[0]);
    ParsedTcx read = ParseTcx(WriteTcx(data).text);
    ASSERT_EQ(read.Tcx().document.activities.size(), 2u);
    EXPECT_NE(read.Tcx().document.activities[0].id, read.Tcx().document.activities[1].id);
}

// ---- independent readers --------------------------------------------------------------

gps::Data Everything() {
    // Puts the three ways out of the model into one file: a timed track as an activity, an untimed
    // track as a course, and a route as a course.
    gps::Data data = Ride("2021-06-01 07:00 Running");
    gps::Data course = Ride("No times");
    for (gps::TrackSegment& segment : course.tracks[0].segments) {
        for (gps::TrackPoint& point : segment.points) point.SetTime(std::nullopt);
    }
    data.tracks.push_back(course.tracks[0]);
    gps::Route& route = data.routes.emplace_back();
    // The ampersand and angle brackets must be escaped, or the output is not well-formed XML.
    route.name = "R & <D>";
    for (int i = 0; i < 3; ++i) {
        gps::RoutePoint& point = route.points.emplace_back();
        // Covers an empty name and one that is too long. Cut to 10 characters, the latter would
        // end in a space, and the reader test below expects "Turn left" without it.
        point.waypoint.name = i == 0 ? "" : "Turn left now please";
        point.waypoint.latitude = -33.0 - i * 0.001;
        point.waypoint.longitude = 180.0 - i * 0.0005;  // across the antimeridian
        point.waypoint.comment = "left";
    }
    return data;
}

// Returns what the command prints. Nothing comes back if it cannot be started, and a failing one
// adds a line with "exit status", which the tests below search for. Standard error is included
// only when the command redirects it.
std::string RunCommand(const std::string& command) {
    std::string output;
    // popen hands the command to a shell, which is what makes the redirections and && of the
    // callers work.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
    int status = ::pclose(pipe);
    if (status != 0) output += "\nexit status " + std::to_string(status);
    return output;
}

// The shell echoes yes only when the lookup succeeds. A failed lookup returns the exit status line
// instead, so the exact comparison is false.
bool Installed(const std::string& program) { return RunCommand("command -v " + program + " >/dev/null 2>&1 && echo yes") == "yes\n"; }

TEST(TCXWriter, OutputValidatesAgainstThePublishedSchema) {
    std::filesystem::path schema =
        std::filesystem::path(WAYFOLD_REALFILES_DIR).parent_path() / "schemas" / "local" / "tcx2-ax2.xsd";
    if (!std::filesystem::exists(schema) || !Installed("xmllint")) GTEST_SKIP() << "no schema or no xmllint";
    TempDir dir;
    WriteTextFile(dir.File("out.tcx"), WriteTcx(Everything()).text);
    // xmllint gives its verdict on standard error, so without the redirection there would be no
    // "validates" to find.
    std::string output = RunCommand("xmllint --noout --schema '" + schema.string() + "' '" + dir.File("out.tcx") + "' 2>&1");
    // The message for a bad file says "fails to validate", which does not contain this word.
    EXPECT_NE(output.find("validates"), std::string::npos) << output;
    EXPECT_EQ(output.find("exit status"), std::string::npos) << output;
}

TEST(TCXWriter, GpsbabelReadsEveryPoint) {
    if (!Installed("gpsbabel")) GTEST_SKIP() << "gpsbabel is not installed";
    TempDir dir;
    WriteTextFile(dir.File("out.tcx"), WriteTcx(Everything()).text);
    // The GPX goes to standard output for counting. Error messages are mixed in, so a failure
    // shows them.
    std::string output = RunCommand("gpsbabel -i gtrnctr -f '" + dir.File("out.tcx") + "' -o gpx -F - 2>&1");
    // Counts how often tag occurs, going on one character after each find. The space in "<trkpt "
    // keeps longer element names from matching.
    auto count = [&output](const std::string& tag) {
        size_t found = 0;
        for (size_t at = output.find(tag); at != std::string::npos; at = output.find(tag, at + 1)) ++found;
        return found;
    };
    // The activity's 8 points, the untimed track's 8 and the route's 3 (as courses).
    EXPECT_EQ(count("<trkpt "), 8u + 8 + 3) << output;
    // The route's points as course points (gpsbabel adds a waypoint for each lap).
    EXPECT_EQ(count("<name>Turn left</name>"), 2u) << output;
    EXPECT_EQ(output.find("exit status"), std::string::npos) << output;
}

}  // namespace
