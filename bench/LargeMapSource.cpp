#include "bench/LargeMapSource.h"

#include <cmath>
#include <vector>

#include "platform/CodePage.h"

namespace bench {

namespace {

// Coordinates in the Garmin unit (2^31 units = 180 degrees).
int32_t Degrees(double degrees) { return static_cast<int32_t>(std::llround(degrees * 2147483648.0 / 180.0)); }

constexpr uint32_t kFirstTime = 1700000000;  // November 2023, seconds since 1970

}  // namespace

LargeMapSourceShape LargeMapSourceShape::Scaled(double factor) const {
    auto scale = [factor](int32_t count) {
        int32_t scaled = static_cast<int32_t>(std::lround(count * factor));
        return scaled < 1 ? 1 : scaled;
    };
    LargeMapSourceShape shape;
    shape.wayPoints = scale(wayPoints);
    shape.tracks = scale(tracks);
    shape.pointsPerTrack = pointsPerTrack;
    return shape;
}

std::unique_ptr<CMPSFile> BuildLargeMapSource(const LargeMapSourceShape& shape) {
    auto file = std::make_unique<CMPSFile>();
    const std::string station = platform::Utf8ToCp950("車站");
    const std::string note = platform::Utf8ToCp950("登山口停車場, 步道起點");
    file->ReserveWayPoints(static_cast<size_t>(shape.wayPoints));
    for (int32_t i = 0; i < shape.wayPoints; ++i) {
        auto w = NewImportedWayPoint();
        w->Name = (i % 3 == 0 ? station : std::string("WPT")) + std::to_string(i);
        w->Latitude = Degrees(22.0 + (i % 1000) * 0.003);
        w->Longitude = Degrees(120.0 + (i / 1000) * 0.05);
        w->HeightDefined = 1;
        w->Height = 10.0 + (i % 3000);
        w->Description = i % 2 == 0 ? note : std::string("generated waypoint");
        w->Display = 1;
        w->Icon = static_cast<uint16_t>(i % 140);
        w->Build();
        file->AppendWayPoint(std::move(w));
    }
    file->ReserveTracks(static_cast<size_t>(shape.tracks));
    std::vector<CMPSTrackPoint> points(static_cast<size_t>(shape.pointsPerTrack));
    for (int32_t t = 0; t < shape.tracks; ++t) {
        for (int32_t i = 0; i < shape.pointsPerTrack; ++i) {
            CMPSTrackPoint& p = points[static_cast<size_t>(i)];
            p.Latitude = Degrees(23.0 + t * 0.01 + i * 0.00001);
            p.Longitude = Degrees(121.0 + std::sin(i * 0.001) * 0.1);
            p.HeightDefined = 1;
            p.Height = 500.0 + std::sin(i * 0.01) * 300.0;
            p.TimeDefined = 1;
            p.Time = kFirstTime + static_cast<uint32_t>(t) * 86400u + static_cast<uint32_t>(i);
        }
        auto track = std::make_unique<CMPSChunkTrack>();
        track->Name = platform::Utf8ToCp950("路線") + std::to_string(t + 1);
        track->ShowOnGPS = 1;
        track->Color = static_cast<uint32_t>(t % 16);
        track->Build(points);
        file->AppendTrack(std::move(track));
    }
    return file;
}

bool WriteLargeMapSource(const std::string& path, const LargeMapSourceShape& shape) {
    return BuildLargeMapSource(shape)->SaveFile(path, platform::ReplacePolicy::Never).step == platform::SaveStep::None;
}

}  // namespace bench
