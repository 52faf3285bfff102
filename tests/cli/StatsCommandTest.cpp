// wayfold-cli stats: the table for people, the JSON for scripts, and files that
// cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/TestFiles.h"

namespace {

// A short ride: three points a minute apart climbing 60 m, with heart rate, and a
// route of two points without heights or times.
constexpr char kRideGpx[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    "<rte><name>Plan</name><rtept lat=\"0\" lon=\"0\"/><rtept lat=\"0\" lon=\"1\"/></rte>\n"
    "<trk><name>Ride</name><trkseg>\n"
    "<trkpt lat=\"0\" lon=\"0\"><ele>100</ele><time>2024-05-01T08:00:00Z</time></trkpt>\n"
    "<trkpt lat=\"0.01\" lon=\"0\"><ele>130</ele><time>2024-05-01T08:01:00Z</time></trkpt>\n"
    "<trkpt lat=\"0.02\" lon=\"0\"><ele>160</ele><time>2024-05-01T08:02:00Z</time></trkpt>\n"
    "</trkseg></trk></gpx>\n";

// Parses every line as a JSON document of its own, so a blank or malformed line throws and fails
// the calling test. Empty output gives an empty vector, which is why callers check the size before
// they index.
std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
}

TEST(StatsCommand, JsonHasEveryFieldOfEachLineAndTheTotals) {
    TempDir folder;
    WriteTextFile(folder.File("ride.gpx"), kRideGpx);
    CliResult result = RunCliProgram({"stats", "--json", folder.File("ride.gpx")});
    ASSERT_EQ(result.status, 0) << result.err;
    std::vector<nlohmann::json> lines = JsonLines(result.out);
    ASSERT_EQ(lines.size(), 1u);
    const nlohmann::json& object = lines[0];
    // Through a const reference operator[] may only be given a key that exists, so a value the
    // file lacks has to be written as null, not left out.
    EXPECT_EQ(object["command"], "stats");
    EXPECT_TRUE(object["error"].is_null());
    ASSERT_EQ(object["tracks"].size(), 1u);
    const nlohmann::json& ride = object["tracks"][0];
    EXPECT_EQ(ride["name"], "Ride");
    EXPECT_EQ(ride["points"], 3);
    // Two degrees' hundredths of latitude at the equator.
    EXPECT_NEAR(ride["distance_m"].get<double>(), 2211.5, 0.5);
    EXPECT_EQ(ride["duration_s"], 120);
    EXPECT_EQ(ride["moving_time_s"], 120);
    // The climbs 100 to 130 and 130 to 160 add up to 60. JSON numbers compare by value, so 60 and
    // 60.0 both pass.
    EXPECT_EQ(ride["ascent_m"], 60);
    EXPECT_EQ(ride["descent_m"], 0);
    EXPECT_EQ(ride["min_height_m"], 100);
    EXPECT_EQ(ride["max_height_m"], 160);
    // Both legs have the same length and take 60 s, so the fastest and the average speed agree:
    // 2211.5 m / 120 s = 18.43 m/s.
    EXPECT_NEAR(ride["max_speed_mps"].get<double>(), 18.43, 0.01);
    EXPECT_NEAR(ride["average_speed_mps"].get<double>(), 18.43, 0.01);
    // The points carry only a height and a time; a missing sensor must show as null, not as zero.
    EXPECT_TRUE(ride["heart_rate"].is_null());
    EXPECT_TRUE(ride["cadence"].is_null());
    EXPECT_TRUE(ride["power"].is_null());
    EXPECT_EQ(ride["start"], "2024-05-01T08:00:00Z");
    EXPECT_EQ(ride["end"], "2024-05-01T08:02:00Z");
    EXPECT_EQ(ride["bounds"]["north"], 0.02);
    ASSERT_EQ(object["routes"].size(), 1u);
    const nlohmann::json& plan = object["routes"][0];
    EXPECT_EQ(plan["name"], "Plan");
    EXPECT_EQ(plan["points"], 2);
    // Route points without times or heights give null here too, so "unknown" stays distinct from a
    // measured 0.
    EXPECT_TRUE(plan["duration_s"].is_null());
    EXPECT_TRUE(plan["moving_time_s"].is_null());
    EXPECT_TRUE(plan["ascent_m"].is_null());
    const nlohmann::json& file = object["file"];
    // The totals take in the route as well: 3 track points and 2 route points.
    EXPECT_EQ(file["points"], 5);
    EXPECT_NEAR(file["distance_m"].get<double>(),
                ride["distance_m"].get<double>() + plan["distance_m"].get<double>(), 0.002);
    // The route has no times, so the track's 120 s is the whole total.
    EXPECT_EQ(file["duration_s"], 120);
}

TEST(StatsCommand, TableShowsUnitsForPeople) {
    TempDir folder;
    WriteTextFile(folder.File("ride.gpx"), kRideGpx);
    CliResult result = RunCliProgram({"stats", folder.File("ride.gpx")});
    ASSERT_EQ(result.status, 0) << result.err;
    // The same ride in display units: 2211.5 m is 2.21 km, and 18.43 m/s times 3.6 is 66.3 km/h.
    // The route's one degree of longitude on the equator is 111.32 km. Each text may stand
    // anywhere in the output, so the layout is free to change.
    for (const char* expected : {"Distance", "2.21 km", "0:02:00", "60 m", "66.3 km/h", "2024-05-01T08:00:00Z", "Ride",
                                 "Plan", "111.32 km", "all"}) {
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
    }
}

TEST(StatsCommand, AFileThatCannotBeReadGivesAMessageAndNoNumbers) {
    TempDir folder;
    WriteTextFile(folder.File("ride.gpx"), kRideGpx);
    CliResult missing = RunCliProgram({"stats", folder.File("missing.gpx")});
    // Status 1 means a file could not be read; the message goes to stderr and stdout stays empty.
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("missing.gpx"), std::string::npos);

    WriteTextFile(folder.File("junk.gpx"), "not a gps file");
    // The unreadable file comes first, to show that the run goes on to the next one and still ends
    // with status 1.
    CliResult json = RunCliProgram({"stats", "--json", folder.File("junk.gpx"), folder.File("ride.gpx")});
    EXPECT_EQ(json.status, 1);
    std::vector<nlohmann::json> lines = JsonLines(json.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_FALSE(lines[0]["error"].is_null());
    // Null instead of an empty array tells a file that was not read from one without tracks.
    EXPECT_TRUE(lines[0]["tracks"].is_null());
    EXPECT_TRUE(lines[0]["file"].is_null());
    EXPECT_TRUE(lines[1]["error"].is_null());

    // Without a file argument the command line itself is wrong, which has its own status, 2.
    CliResult wrong = RunCliProgram({"stats"});
    EXPECT_EQ(wrong.status, 2);
}

TEST(StatsCommand, RealTrackDurationToTheSecond) {
    std::string path = std::string(WAYFOLD_REALFILES_DIR) + "/mps-track.orig-2003.mps";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no real files";
    CliResult result = RunCliProgram({"stats", "--json", path});
    ASSERT_EQ(result.status, 0) << result.err;
    nlohmann::json object = JsonLines(result.out).at(0);
    // 1 h 59 min 36 s is 3600 + 3540 + 36 = 7176 s.
    EXPECT_EQ(object["tracks"][0]["duration_s"], 7176);  // 17:06:21 to 19:05:57
    EXPECT_EQ(object["tracks"][0]["start"], "2002-05-25T17:06:21Z");
    EXPECT_EQ(object["tracks"][0]["points"], 64);
}

}  // namespace
