// Times the simplify transform on one track of a million points (a wandering walk, as
// a year of one-second logging gives) and on a quarter of it, to show that its time
// grows with the number of points and not with its square: to an eTrex's 10,000
// points, to 500 points, and to 5 m. The goal: a million points in at most a second.
//
// Then a spiral of thousands of tight turns, the known worst case of the
// Douglas-Peucker order: each split takes one turn off a piece holding nearly the
// whole line, so its time grows with points times splits. It is shown on smaller
// sizes so that the run stays short; tracks people record do not wind so.
//
//   bench_simplify [--repeat N]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench/BenchSupport.h"
#include "core/transforms/Transforms.h"

namespace {

constexpr size_t kMillion = 1'000'000;

gps::Data Walk(size_t count) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> turn(-0.3, 0.3);
    std::normal_distribution<double> noise(0, 0.00002);
    gps::TrackSegment segment;
    segment.points.reserve(count);
    double latitude = 46.5;
    double longitude = 7.5;
    double heading = 0;
    for (size_t i = 0; i < count; ++i) {
        gps::TrackPoint point(latitude + noise(random), longitude + noise(random));
        point.SetTime(gps::Instant::FromSeconds(1'700'000'000 + static_cast<int64_t>(i)));
        segment.points.push_back(point);
        heading += turn(random);
        latitude += 0.00003 * std::cos(heading);
        longitude += 0.00004 * std::sin(heading);
    }
    gps::Data data;
    data.tracks.push_back(gps::Track{"ACTIVE LOG", {}, {}, {std::move(segment)}});
    return data;
}

gps::Data Spiral(size_t count) {
    gps::TrackSegment segment;
    segment.points.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const double angle = static_cast<double>(i) * 0.05;
        const double radius = 0.00001 * static_cast<double>(i) / 100;
        segment.points.emplace_back(46.5 + radius * std::cos(angle), 7.5 + radius * std::sin(angle));
    }
    gps::Data data;
    data.tracks.push_back(gps::Track{"SPIRAL", {}, {}, {std::move(segment)}});
    return data;
}

struct Run {
    const char* what;
    gps::transforms::Options options;
};

void Measure(const char* shape, size_t count, const gps::Data& source, const Run& run, int repeat) {
    gps::transforms::Report report;
    bench::Measurement best;
    for (int i = 0; i < repeat; ++i) {
        gps::Data data = source;  // the copy is not timed
        bench::Measurement m;
        bench::Time(m, [&] { report = gps::transforms::Apply(run.options, data); });
        if (i == 0 || m.cpuSeconds < best.cpuSeconds) best = m;
    }
    std::printf("%-7s %9zu points  %-22s %7.3f s cpu %7.3f s wall  %6.1f ns/point  -> %zu points, %.2f m\n", shape,
                count, run.what, best.cpuSeconds, best.seconds, best.cpuSeconds * 1e9 / static_cast<double>(count),
                report.pointsAfterSimplify, report.simplifyLargestDeviationMetres);
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured
    int repeat = 3;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[++i]));
    }
    std::vector<Run> runs(3);
    runs[0].what = "to 10,000 points";
    runs[0].options.simplifyCount = 10'000;
    runs[1].what = "to 500 points";
    runs[1].options.simplifyCount = 500;
    runs[2].what = "to 5 m";
    runs[2].options.simplifyMetres = 5.0;
    for (size_t count : {kMillion / 4, kMillion}) {
        const gps::Data walk = Walk(count);
        for (const Run& run : runs) Measure("walk", count, walk, run, repeat);
    }
    for (size_t count : {kMillion / 16, kMillion / 4}) {
        const gps::Data spiral = Spiral(count);
        Measure("spiral", count, spiral, runs[0], 1);
    }
    return 0;
}
