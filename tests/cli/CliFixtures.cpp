#include "CliFixtures.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/Units.h"
#include "formats/mps/MPSFile.h"
#include "support/FileCalls.h"

void WriteOneWayPointMps(const std::string& path, const std::string& nameCp950) {
    WriteWayPointsMps(path, {nameCp950});
}

void WriteWayPointsMps(const std::string& path, const std::vector<std::string>& namesCp950) {
    CMPSFile file;
    for (const std::string& name : namesCp950) {
        auto wayPoint = NewImportedWayPoint();
        wayPoint->Name = name;
        wayPoint->Build();
        file.AppendWayPoint(std::move(wayPoint));
    }
    ASSERT_TRUE(SaveNew(file, path));
}

void WriteLargeMps(const std::string& path, int pointCount) {
    CMPSFile file;
    auto wayPoint = NewImportedWayPoint();
    wayPoint->Name = "START";
    wayPoint->Build();
    file.AppendWayPoint(std::move(wayPoint));
    std::vector<CMPSTrackPoint> points(static_cast<size_t>(pointCount));
    for (int i = 0; i < pointCount; ++i) {
        CMPSTrackPoint& p = points[static_cast<size_t>(i)];
        p.Latitude = DegreesToUnits(23.0 + i * 0.00001);
        p.Longitude = DegreesToUnits(121.0);
        p.HeightDefined = 1;
        p.Height = 500.0 + i % 300;
        p.TimeDefined = 1;
        p.Time = 1200000000u + static_cast<uint32_t>(i);
    }
    auto track = std::make_unique<CMPSChunkTrack>();
    track->Name = "LONG";
    track->ShowOnGPS = 1;
    track->Build(points);
    file.AppendTrack(std::move(track));
    ASSERT_TRUE(SaveNew(file, path));
}

const char kSampleGpx[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
    " <wpt lat=\"24.5\" lon=\"121.25\"><ele>871</ele><time>2006-03-28T00:10:37Z</time>"
    "<name>TOP</name><sym>Summit</sym></wpt>\n"
    " <wpt lat=\"-33.875\" lon=\"151.2\"><name>山屋</name></wpt>\n"
    " <rte><name>ROUTE</name><rtept lat=\"24.5\" lon=\"121.25\"><name>R1</name></rtept>"
    "<rtept lat=\"24.625\" lon=\"121.375\"><name>R2</name></rtept></rte>\n"
    " <trk><name>ACTIVE LOG</name><trkseg>"
    "<trkpt lat=\"24.125\" lon=\"121.125\"><ele>100</ele><time>2006-03-28T01:00:00Z</time></trkpt>"
    "<trkpt lat=\"24.25\" lon=\"121.25\"><ele>200</ele><time>2006-03-28T01:00:10Z</time></trkpt>"
    "</trkseg></trk>\n"
    "</gpx>\n";

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

std::vector<nlohmann::json> JsonLines(const std::string& text) {
    std::vector<nlohmann::json> objects;
    for (const std::string& line : Lines(text)) {
        nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        EXPECT_FALSE(object.is_discarded()) << "not JSON: " << line;
        objects.push_back(std::move(object));
    }
    return objects;
}
