// Times GPX as a target on the large MapSource file (20,000 waypoints, 1,000,000
// track points): the GDB-to-GPX batch as the dialog runs it (open, import, save,
// read back, compare counts), the MPS-to-GPX batch through its GDB intermediate, and
// the import, Save and Load on their own; each with its peak memory. The GDB batch is
// also run on a quarter and a half of the file to show how time grows with size.
//
//   bench_gpx [--scale F] [--repeat N]
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/LargeMapSource.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "formats/mps/MPSFile.h"

namespace {

using bench::Best;
using bench::LoadFile;
using bench::Measurement;
using bench::Report;

// One file converted to GPX by the batch, read-back check included. Throughput is
// counted over the GPX written.
Measurement TimeBatch(const std::string& sourcePath, const std::string& folder, const std::string& name) {
    Measurement m = bench::TimeBatch(sourcePath, folder, name, "gpx");
    m.bytes = bench::FileSize(folder + std::filesystem::path(name).stem().string() + ".gpx");
    return m;
}

// The import from the GDB file alone, or with savePath the Save of its result.
Measurement TimeImport(const std::string& gdbPath, const std::string& savePath) {
    return bench::TimeImport<CGDBFile, CGPXFile>(gdbPath, savePath);
}

Measurement TimeLoad(const std::string& gpxPath, int32_t expectedWayPoints) {
    Measurement m;
    std::unique_ptr<CGPSFile> file;
    bench::Time(m, [&] { file = LoadFile<CGPXFile>(gpxPath); });
    m.bytes = bench::FileSize(gpxPath);
    m.ok = file && file->GetWayPointCount() == expectedWayPoints;
    return m;
}

// The MPS file of the shape and its GDB form, written under folder with the stem.
bool MakeSources(const std::string& folder, const std::string& stem, const bench::LargeMapSourceShape& shape) {
    Measurement m = bench::RunIsolated([&] {
        Measurement r;
        if (!bench::WriteLargeMapSource(folder + stem + ".mps", shape)) return r;
        auto mps = LoadFile<CMPSFile>(folder + stem + ".mps");
        CGDBFile gdb;
        r.ok = mps && gdb.ImportFrom(*mps) && gdb.Save(folder + stem + ".gdb");
        return r;
    });
    return m.ok;
}

}  // namespace

int main(int argc, char** argv) {
    double scale = 1.0;
    int repeat = 3;
    if (!bench::ParseOptions(argc, argv, "bench_gpx", scale, repeat)) return 2;
    std::string folder = bench::MakeScratchFolder("wayfold-bench-gpx-");
    if (folder.empty()) return 1;
    bench::LargeMapSourceShape shape = bench::LargeMapSourceShape().Scaled(scale);
    if (!MakeSources(folder, "large", shape)) {
        std::fprintf(stderr, "could not write the source files under %s\n", folder.c_str());
        bench::RemoveFolder(folder);
        return 1;
    }
    std::string gdb = folder + "large.gdb";
    std::string gpx = folder + "saved.gpx";
    Measurement saved = bench::RunIsolated([&] { return TimeImport(gdb, gpx); });
    if (!saved.ok) {
        std::fprintf(stderr, "could not write %s\n", gpx.c_str());
        bench::RemoveFolder(folder);
        return 1;
    }
    std::printf("Source: %d waypoints, %d tracks of %d points; MPS %.1f MB, GDB %.1f MB, GPX %.1f MB; best of %d\n",
                shape.wayPoints, shape.tracks, shape.pointsPerTrack, bench::Megabytes(bench::FileSize(folder + "large.mps")),
                bench::Megabytes(bench::FileSize(gdb)), bench::Megabytes(bench::FileSize(gpx)), repeat);

    Report("Batch GDB to GPX", Best(repeat, [&] { return TimeBatch(gdb, folder + "batch-gdb/", "large.gdb"); }));
    Report("Batch MPS to GPX",
           Best(repeat, [&] { return TimeBatch(folder + "large.mps", folder + "batch-mps/", "large.mps"); }));
    Report("Import GDB to GPX", Best(repeat, [&] { return TimeImport(gdb, ""); }));
    Report("Save GPX", Best(repeat, [&] { return TimeImport(gdb, folder + "again.gpx"); }));
    Report("Load GPX", Best(repeat, [&] { return TimeLoad(gpx, shape.wayPoints); }));

    // Growth: CPU time per MB of GPX written should stay level as the file grows.
    std::printf("Growth of the GDB-to-GPX batch:\n");
    for (double part : {0.25, 0.5, 1.0}) {
        bench::LargeMapSourceShape partShape = shape.Scaled(part);
        std::string stem = "part" + std::to_string(static_cast<int>(part * 100));
        if (!MakeSources(folder, stem, partShape)) {
            std::printf("  %3.0f%%: could not write the sources\n", part * 100);
            continue;
        }
        Measurement m =
            Best(repeat, [&] { return TimeBatch(folder + stem + ".gdb", folder + stem + "/", stem + ".gdb"); });
        if (!m.ok) {
            std::printf("  %3.0f%%: FAILED\n", part * 100);
            continue;
        }
        std::printf("  %3.0f%%: %7d points  GPX %7.1f MB  cpu %7.3f s  %6.3f s per 100 MB  peak %6.1f MB\n",
                    part * 100, partShape.tracks * partShape.pointsPerTrack, bench::Megabytes(m.bytes), m.cpuSeconds,
                    m.cpuSeconds * 100.0 / bench::Megabytes(m.bytes), bench::Megabytes(m.peakMemory));
    }
    bench::RemoveFolder(folder);
    return 0;
}
