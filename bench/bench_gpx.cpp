// Times GPX as a target on the large MapSource file (20,000 waypoints, 1,000,000
// track points): the GDB-to-GPX batch as the dialog runs it (open, import, save,
// read back, compare counts), the MPS-to-GPX batch through its GDB intermediate, and
// the import, Save and Load on their own; each with its peak memory. The GDB batch is
// also run on a quarter and a half of the file to show how time grows with size.
//
//   bench_gpx [--scale F] [--repeat N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "app/logic/BatchConvert.h"
#include "bench/BenchSupport.h"
#include "bench/LargeMapSource.h"
#include "core/GPSFileManager.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "formats/mps/MPSFile.h"

namespace {

using bench::Measurement;

class CollectingLog : public ILogSink {
public:
    void AppendLog(const std::string& text) override { log += text; }
    std::string log;
};

template <typename Format>
std::unique_ptr<CGPSFile> LoadFile(const std::string& path) {
    int recognised = 0;
    return Format().Load(path, recognised);
}

int32_t RegistryIndex(const CGPSFileManager& manager, const char* extension) {
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (manager.GetFormat(i)->GetExtension() == extension) return i;
    }
    return -1;
}

// One file converted to GPX by the batch, read-back check included. Throughput is
// counted over the GPX written.
Measurement TimeBatch(const std::string& sourcePath, const std::string& folder, const std::string& name) {
    Measurement m;
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(sourcePath, folder + name, std::filesystem::copy_options::overwrite_existing);
    std::string output = folder + std::filesystem::path(name).stem().string() + ".gpx";
    std::filesystem::remove(output);
    CGPSFileManager manager;
    CollectingLog log;
    NullSettingsStore settings;
    bool ran = false;
    bench::Time(m, [&] {
        ran = BatchConvert(manager, folder, {name}, RegistryIndex(manager, "gpx"), false, "", log, settings);
    });
    m.bytes = bench::FileSize(output);
    m.ok = ran && log.log.find(kLogSucceeded) != std::string::npos;
    return m;
}

// The import from the GDB file alone, or with savePath the Save of its result.
Measurement TimeImport(const std::string& gdbPath, const std::string& savePath) {
    Measurement m;
    auto source = LoadFile<CGDBFile>(gdbPath);
    if (!source) return m;
    CGPXFile target;
    int imported = 0;
    bench::Time(m, [&] { imported = target.ImportFrom(*source); });
    m.bytes = bench::FileSize(gdbPath);
    m.ok = imported != 0;
    if (savePath.empty() || !m.ok) return m;
    source.reset();
    bench::Time(m, [&] { m.ok = target.Save(savePath) != 0; });
    m.bytes = bench::FileSize(savePath);
    return m;
}

Measurement TimeLoad(const std::string& gpxPath, int32_t expectedWayPoints) {
    Measurement m;
    std::unique_ptr<CGPSFile> file;
    bench::Time(m, [&] { file = LoadFile<CGPXFile>(gpxPath); });
    m.bytes = bench::FileSize(gpxPath);
    m.ok = file && file->GetWayPointCount() == expectedWayPoints;
    return m;
}

Measurement Best(int repeat, const std::function<Measurement()>& measure) {
    Measurement best;
    for (int i = 0; i < repeat; ++i) {
        Measurement m = bench::RunIsolated(measure);
        if (!m.ok) return m;
        if (!best.ok || m.cpuSeconds < best.cpuSeconds) best = m;
        if (m.peakMemory > best.peakMemory) best.peakMemory = m.peakMemory;
    }
    return best;
}

void Report(const char* name, const Measurement& m) {
    if (!m.ok) {
        std::printf("%-24s FAILED\n", name);
        return;
    }
    std::printf("%-24s wall %7.3f s  cpu %7.3f s  %7.1f MB/s (cpu)  peak %6.1f MB\n", name, m.seconds,
                m.cpuSeconds, bench::MegabytesPerSecond(m), bench::Megabytes(m.peakMemory));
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
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--scale") == 0) scale = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::atoi(argv[i + 1]);
    }
    if (scale <= 0 || repeat < 1) {
        std::fprintf(stderr, "usage: bench_gpx [--scale F] [--repeat N]\n");
        return 2;
    }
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
