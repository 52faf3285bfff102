// Times the elevation profile of a 100,000-point track: building its series from the
// model (geodesic distances, times, channels), and drawing it into a chart of a
// common size with every series shown, over distance and over time. The goal is a
// frame under 100 ms.
//
//   bench_profile [--points N] [--repeat N]      (QT_QPA_PLATFORM=offscreen unless set)
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/gui/ProfileChart.h"
#include "app/logic/Profile.h"
#include "bench/BenchSupport.h"

namespace {

constexpr double kGoalSeconds = 0.1;
const QSize kChartSize(1200, 220);

// A ride of a point a second over hills, with every channel recorded.
gps::Track RideOf(size_t points) {
    gps::Track track;
    track.segments.emplace_back();
    std::vector<gps::TrackPoint>& shown = track.segments.back().points;
    shown.reserve(points);
    for (size_t i = 0; i < points; ++i) {
        double t = static_cast<double>(i);
        gps::TrackPoint& point = shown.emplace_back(46.0 + t * 0.00005, 7.0 + std::sin(t * 0.0005) * 0.05);
        point.SetHeight(800 + 400 * std::sin(t * 0.0007) + 3 * std::sin(t * 0.9));
        point.SetTime(gps::Instant::FromSeconds(1'600'000'000 + static_cast<int64_t>(i)));
        (void)point.SetHeartRate(120 + 30 * std::sin(t * 0.001));
        (void)point.SetCadence(85 + 10 * std::sin(t * 0.01));
        (void)point.SetPower(200 + 80 * std::sin(t * 0.003));
    }
    return track;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    size_t points = 100'000;
    int repeat = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--points") == 0) points = std::strtoull(argv[i + 1], nullptr, 10);
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
    }
    QApplication app(argc, argv);
    gps::Track track = RideOf(points);

    double start = bench::CpuSeconds();
    stats::Profile profile = stats::ProfileOfTrack(track);
    double built = bench::CpuSeconds() - start;

    QImage image(kChartSize, QImage::Format_ARGB32_Premultiplied);
    double slowest = 0;
    double total = 0;
    size_t drawnPoints = 0;
    for (int r = 0; r < repeat; ++r) {
        profile::ChartOptions options;
        options.axis = r % 2 == 0 ? profile::Axis::Distance : profile::Axis::Time;
        options.shown = {stats::Series::Height, stats::Series::HeartRate, stats::Series::Speed, stats::Series::Cadence,
                         stats::Series::Power};
        options.cursor = points / 2;
        QPainter painter(&image);
        double frameStart = bench::CpuSeconds();
        drawnPoints = profile::DrawChart(painter, image.rect(), profile, options);
        painter.end();
        double frame = bench::CpuSeconds() - frameStart;
        slowest = std::max(slowest, frame);
        total += frame;
    }
    std::printf("profile of %zu points: series built in %.1f ms; frame %dx%d, 5 series: average %.1f ms, slowest %.1f ms "
                "(%zu points drawn); goal under %.0f ms: %s\n",
                points, built * 1000, kChartSize.width(), kChartSize.height(), total / repeat * 1000, slowest * 1000,
                drawnPoints, kGoalSeconds * 1000, slowest < kGoalSeconds ? "met" : "NOT MET");
    if (argc > 1 && std::strcmp(argv[argc - 1], "--save") == 0) image.save(QStringLiteral("bench_profile.png"));
    return slowest < kGoalSeconds ? 0 : 1;
}
