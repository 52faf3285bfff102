// wayfold-cli convert shapes the data on the way: the transform options reach the
// conversion (and its log), bad values are refused before anything is written, --merge
// writes every input into one output and --fit-type chooses what a FIT output is.
#include <gtest/gtest.h>

#include <string>

#include "cli/CliFixtures.h"
#include "cli/CliProcess.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"
#include "support/TestFiles.h"

namespace {

// A GPX of one track of count points a few metres apart along a gentle curve, a
// second apart from 2026-05-01 10:00:00 UTC.
std::string TrackGpx(int count) {
    // The hour is fixed and minutes are not carried into it, so count must stay at 3600 or below
    // for the times to be valid. Point 75, for instance, gets 10:01:15. The i % 7 term makes the
    // longitude waver, so the points do not lie on one straight line and simplifying has something
    // to weigh.
    std::string gpx =
        "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
        "<trk><name>WALK</name><trkseg>\n";
    for (int i = 0; i < count; ++i) {
        double lat = 25.0 + i * 0.00003;
        double lon = 121.5 + (i % 7) * 0.00001 + i * 0.00002;
        int seconds = i % 60;
        int minutes = i / 60;
        char line[200];
        std::snprintf(line, sizeof line,
                      "<trkpt lat=\"%.6f\" lon=\"%.6f\"><time>2026-05-01T10:%02d:%02dZ</time></trkpt>\n", lat, lon,
                      minutes, seconds);
        gpx += line;
    }
    return gpx + "</trkseg></trk></gpx>\n";
}

// ASSERT macros need a function returning void, so a failed read is recorded with ADD_FAILURE and
// an empty model is returned. Callers must check the number of tracks or waypoints with ASSERT
// before indexing; that check then stops the test.
gps::Data ReadModelOf(const std::string& path) {
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    OpenReport report;
    std::unique_ptr<CGPSFile> file = manager.OpenFile(path, &report);
    if (!file) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    return file->ToModel();
}

// GoogleTest builds a new fixture for each test, so every test starts with its own folder holding
// only walk.gpx: 600 points from 10:00:00 to 10:09:59. The member dir is constructed before the
// constructor body uses it.
class CliTransformsTest : public ::testing::Test {
protected:
    CliTransformsTest() { WriteTextFile(dir.File("walk.gpx"), TrackGpx(600)); }
    TempDir dir;
};

TEST_F(CliTransformsTest, SimplifyReachesTheOutputAndTheLog) {
    CliRunResult run =
        RunCli({"convert", "--simplify", "40", "--output", dir.File("out.gpx"), dir.File("walk.gpx")});
    ASSERT_EQ(run.status, 0) << run.err;
    gps::Data out = ReadModelOf(dir.File("out.gpx"));
    ASSERT_EQ(out.tracks.size(), 1u);
    size_t points = out.tracks[0].PointCount();
    // 40 is an upper limit, not an exact count; the lower limit of 2 keeps a start and an end.
    EXPECT_LE(points, 40u);
    EXPECT_GE(points, 2u);
    const gps::TrackSegment& segment = out.tracks[0].segments.front();
    // 1777629600 is 2026-05-01 10:00:00 UTC, the time of point 0, so simplifying must keep the
    // first point.
    EXPECT_EQ(segment.points.front().Time(), gps::Instant::FromSeconds(1777629600));
    // Both streams are searched together, so the test does not depend on which of them carries the
    // count.
    EXPECT_NE((run.out + run.err).find("600"), std::string::npos) << "the log says how many points there were";
}

TEST_F(CliTransformsTest, TransformsApplyToABatchToo) {
    CliRunResult run = RunCli({"convert", "--to", "gdb", "--split-tracks", "gap=3", "--time-shift", "+01:00",
                               dir.File("walk.gpx")});
    ASSERT_EQ(run.status, 0) << run.err;
    // No --output is given, so the result lies beside the input under the target's extension.
    gps::Data out = ReadModelOf(dir.File("walk.gdb"));
    // Every time moved by an hour; a second apart, the points leave no gap to split at.
    ASSERT_EQ(out.tracks.size(), 1u);
    EXPECT_EQ(out.tracks[0].segments.front().points.front().Time(), gps::Instant::FromSeconds(1777629600 + 3600));
}

TEST_F(CliTransformsTest, RepeatedPrivacyCirclesAllApply) {
    // Two circles, one round each end of the walk.
    CliRunResult run = RunCli({"convert", "--privacy", "25.0,121.5,30", "--privacy", "25.01797,121.512,30",
                               "--output", dir.File("out.gpx"), dir.File("walk.gpx")});
    ASSERT_EQ(run.status, 0) << run.err;
    gps::Data out = ReadModelOf(dir.File("out.gpx"));
    ASSERT_EQ(out.tracks.size(), 1u);
    const std::vector<gps::TrackPoint>& points = out.tracks[0].segments.front().points;
    ASSERT_FALSE(points.empty());
    // Point 3 lies at 25.00009 and point 4 at 25.00012, so at least the first four points must be
    // gone. Were only the last --privacy kept, point 0 would survive and fail this.
    EXPECT_GT(points.front().latitude, 25.0001) << "the start is gone";
    // The walk ends at 25.01797 (point 599). Staying below 25.0178 means point 593, at 25.01779,
    // is the last that may remain. The last segment is used because the cut track may have more
    // than one.
    EXPECT_LT(out.tracks[0].segments.back().points.back().latitude, 25.0178) << "the end is gone";
}

TEST_F(CliTransformsTest, BadValuesAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        std::vector<std::string> options;
        // The option that the error must mention, so that a refusal for some other reason does not
        // pass.
        const char* named;
    } cases[] = {
        {{"--simplify", "0"}, "--simplify"},
        {{"--simplify", "many"}, "--simplify"},
        {{"--crop", "1,2,3"}, "--crop"},
        {{"--privacy", "91,0,10"}, "--privacy"},
        {{"--split-tracks", "week"}, "--split-tracks"},
        {{"--time-shift", "soon"}, "--time-shift"},
        {{"--fit-type", "lap"}, "--fit-type"},
        {{"--merge"}, "--merge"},
    };
    // The --merge row has no bad value; what is refused is its use with --to, a single input and
    // no --output.
    for (const Case& c : cases) {
        std::vector<std::string> args = {"convert", "--to", "gdb"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.File("walk.gpx"));
        CliRunResult run = RunCli(args);
        EXPECT_EQ(run.status, 2) << c.named;
        EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
        // walk.gdb is where this batch would have written, so its absence shows that the refusal
        // came first.
        EXPECT_FALSE(FileExists(dir.File("walk.gdb"))) << c.named;
    }
}

TEST_F(CliTransformsTest, MergeWritesEveryInputIntoOneOutput) {
    WriteWayPointsMps(dir.File("a.mps"), {"HOME", "PEAK"});
    WriteWayPointsMps(dir.File("b.mps"), {"HOME", "LAKE"});
    CliRunResult run = RunCli({"convert", "--merge", "--output", dir.File("all.gpx"), dir.File("a.mps"),
                               dir.File("b.mps"), dir.File("walk.gpx")});
    ASSERT_EQ(run.status, 0) << run.err;
    gps::Data out = ReadModelOf(dir.File("all.gpx"));
    // The same waypoint (name and position) once.
    ASSERT_EQ(out.waypoints.size(), 3u);
    EXPECT_EQ(out.waypoints[0].name, "HOME");
    EXPECT_EQ(out.waypoints[2].name, "LAKE");
    ASSERT_EQ(out.tracks.size(), 1u);
    EXPECT_EQ(out.tracks[0].PointCount(), 600u);
}

// Both runs convert the same walk.gpx, so any difference between the two trees comes from
// --fit-type.
TEST_F(CliTransformsTest, FitTypeChoosesACourseOrAnActivity) {
    CliRunResult course =
        RunCli({"convert", "--fit-type", "course", "--output", dir.File("course.fit"), dir.File("walk.gpx")});
    ASSERT_EQ(course.status, 0) << course.err;
    CliRunResult activity =
        RunCli({"convert", "--fit-type", "activity", "--output", dir.File("activity.fit"), dir.File("walk.gpx")});
    ASSERT_EQ(activity.status, 0) << activity.err;
    CliRunResult courseTree = RunCli({"inspect", dir.File("course.fit")});
    CliRunResult activityTree = RunCli({"inspect", dir.File("activity.fit")});
    // The file_id message names the kind of file.
    EXPECT_NE(courseTree.out.find("course"), std::string::npos);
    EXPECT_NE(activityTree.out.find("activity"), std::string::npos);
    // Guards against a tree that happens to contain both words whichever type was asked for.
    EXPECT_NE(courseTree.out, activityTree.out);
}

}  // namespace
