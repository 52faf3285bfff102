// The GTM files Wayfold writes as an independent reader sees them: gpsbabel reads
// every route point of a file of routes alone, and of any mix of waypoints, routes
// and tracks, with the heights and times GTM holds. Skipped where gpsbabel is not
// installed (Debian package gpsbabel).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "GTMFixtures.h"
#include "core/GpsData.h"
#include "support/TestFiles.h"

namespace {

bool HaveGpsbabel() { return std::system("command -v gpsbabel >/dev/null 2>&1") == 0; }

// gpsbabel's GPX of a GTM file; empty when it refused it.
std::string GpsbabelGpx(const std::string& gtmPath) {
    std::string command = "gpsbabel -i gtm -f '" + gtmPath + "' -o gpx -F - 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    return ::pclose(pipe) == 0 ? out : std::string();
}

size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

gps::Route RouteOf(const std::string& name, size_t points, double latitude) {
    gps::Route route;
    route.name = name;
    for (size_t i = 0; i < points; ++i) {
        gps::Waypoint w;
        w.name = name + "-" + std::to_string(i + 1);
        w.latitude = latitude + 0.01 * i;
        w.longitude = 121.0 + 0.01 * i;
        w.height = 100.0 + i;
        w.time = gps::Instant::FromSeconds(1'600'000'000 + 60 * static_cast<int64_t>(i));
        route.points.push_back({w, {}});
    }
    return route;
}

TEST(GTMGpsbabel, EveryRoutePointIsReadWhateverElseTheFileHolds) {
    if (!HaveGpsbabel()) GTEST_SKIP() << "gpsbabel is not installed";
    gps::Waypoint home;
    home.name = "HOME";
    home.latitude = 24.5;
    home.longitude = 121.5;
    gps::Track track;
    track.name = "WALK";
    for (int i = 0; i < 5; ++i) track.segments.emplace_back().points.emplace_back(24.0 + 0.001 * i, 121.0);
    struct Case {
        const char* name;
        bool waypoints;
        bool tracks;
    };
    const Case cases[] = {
        {"routes_alone", false, false},
        {"waypoints_and_routes", true, false},
        {"routes_and_tracks", false, true},
        {"waypoints_routes_and_tracks", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gps::Data data;
        if (c.waypoints) data.waypoints.push_back(home);
        if (c.tracks) data.tracks.push_back(track);
        data.routes = {RouteOf("NORTH", 4, 25.0), RouteOf("SOUTH", 3, 23.0)};
        CGTMFile gtm;
        ASSERT_TRUE(gtm.FromModel(data));
        TempDir dir;
        const std::string path = dir.File("out.gtm");
        WriteFile(path, SerializedGtm(gtm));
        std::string gpx = GpsbabelGpx(path);
        ASSERT_FALSE(gpx.empty()) << "gpsbabel refused the file";
        EXPECT_EQ(Count(gpx, "<rte>"), 2u);
        EXPECT_EQ(Count(gpx, "<rtept "), 7u);
        EXPECT_EQ(Count(gpx, "<wpt "), c.waypoints ? 1u : 0u);
        EXPECT_EQ(Count(gpx, "<trkpt "), c.tracks ? 5u : 0u);
        // Heights of route points travel in the route point records (NORTH-4 at
        // 103 m); gpsbabel shows no times of route points, so ours are read back here.
        EXPECT_NE(gpx.find("<ele>103"), std::string::npos) << gpx;
        ParsedGtm back = ParseGtm(SerializedGtm(gtm));
        ASSERT_TRUE(back.file);
        gps::Data read = back.file->ToModel();
        ASSERT_EQ(read.routes.size(), 2u);
        ASSERT_EQ(read.routes[0].points.size(), 4u);
        EXPECT_EQ(read.routes[0].points[3].waypoint.time, data.routes[0].points[3].waypoint.time);
        EXPECT_EQ(read.routes[0].points[3].waypoint.height, std::optional<double>(103.0));
    }
}

}  // namespace
