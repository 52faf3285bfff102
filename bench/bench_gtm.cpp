// Times the conversion of a large MPS file to GTM: the whole batch as the dialog runs
// it (open, import, save, read back, compare counts), and its steps one by one, with
// each measurement's peak memory. The batch is also run on a quarter and a half of
// the file to show how time grows with size.
//
//   bench_gtm [--scale F] [--repeat N]
#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "formats/gtm/GTMFile.h"
#include "formats/mps/MPSFile.h"

using bench::Best;
using bench::Measurement;
using bench::Report;
using bench::TimeImport;

int main(int argc, char** argv) {
    double scale = 1.0;
    int repeat = 3;
    if (!bench::ParseOptions(argc, argv, "bench_gtm", scale, repeat)) return 2;
    std::string folder = bench::MakeScratchFolder("wayfold-bench-gtm-");
    if (folder.empty()) return 1;
    bench::LargeMapSourceShape shape = bench::LargeMapSourceShape().Scaled(scale);
    std::string mps = folder + "large.mps";
    std::string gtm = folder + "large.gtm";
    if (!bench::GenerateLargeMapSource(mps, shape)) {
        std::fprintf(stderr, "could not write %s\n", mps.c_str());
        bench::RemoveFolder(folder);
        return 1;
    }
    Measurement made = bench::RunIsolated([&] { return TimeImport<CMPSFile, CGTMFile>(mps, gtm); });
    if (!made.ok) {
        std::fprintf(stderr, "could not write %s\n", gtm.c_str());
        bench::RemoveFolder(folder);
        return 1;
    }
    std::printf("MPS file: %d waypoints, %d tracks of %d points: %.1f MB; as GTM %.1f MB; best of %d\n",
                shape.wayPoints, shape.tracks, shape.pointsPerTrack, bench::Megabytes(bench::FileSize(mps)),
                bench::Megabytes(bench::FileSize(gtm)), repeat);

    Report("Import MPS to GTM", Best(repeat, [&] { return TimeImport<CMPSFile, CGTMFile>(mps, ""); }));
    Report("Save GTM", Best(repeat, [&] { return TimeImport<CMPSFile, CGTMFile>(mps, folder + "saved.gtm"); }));
    Report("Load GTM", Best(repeat, [&] { return bench::TimeLoad<CGTMFile>(gtm); }));
    auto batchToGtm = [](const std::string& source, const std::string& where) {
        return bench::TimeBatch(source, where + "batch/", "large.mps", "gtm");
    };
    Report("Batch MPS to GTM", Best(repeat, [&] { return batchToGtm(mps, folder); }));

    // Growth: the batch on smaller copies of the same shape.
    std::printf("Batch time against size:\n");
    int failures = bench::ReportGrowth(folder, shape, {0.25, 0.5}, repeat, batchToGtm);
    bench::RemoveFolder(folder);
    return failures == 0 ? 0 : 1;
}
