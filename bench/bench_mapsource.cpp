// Times the MapSource formats on a large MPS file: Load of both formats, the imports
// in both directions, Save of both, and the whole MPS-to-GDB batch (with its
// read-back check), reporting MB/s and each measurement's peak memory. The batch is
// also run on a quarter and a half of the file to show how time grows with size.
//
//   bench_mapsource [--scale F] [--repeat N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/logic/BatchConvert.h"
#include "bench/BenchSupport.h"
#include "bench/LargeMapSource.h"
#include "core/GPSFileManager.h"
#include "formats/gdb/GDBFile.h"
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

Measurement TimeLoad(const std::string& path, bool gdb) {
    Measurement m;
    std::unique_ptr<CGPSFile> file;
    bench::Time(m, [&] { file = gdb ? LoadFile<CGDBFile>(path) : LoadFile<CMPSFile>(path); });
    m.bytes = bench::FileSize(path);
    m.ok = file != nullptr;
    return m;
}

// Imports the file at sourcePath into a new object of Target; with savePath, times
// the Save of the result instead of the import.
template <typename Source, typename Target>
Measurement TimeImport(const std::string& sourcePath, const std::string& savePath) {
    Measurement m;
    auto source = LoadFile<Source>(sourcePath);
    if (!source) return m;
    Target target;
    int imported = 0;
    bench::Time(m, [&] { imported = target.ImportFrom(*source); });
    m.bytes = bench::FileSize(sourcePath);
    m.ok = imported != 0;
    if (savePath.empty() || !m.ok) return m;
    source.reset();
    bench::Time(m, [&] { m.ok = target.Save(savePath) != 0; });
    m.bytes = bench::FileSize(savePath);
    return m;
}

// The batch as the dialog runs it: open, convert, save, read back, compare counts.
Measurement TimeBatch(const std::string& mpsPath, const std::string& folder) {
    Measurement m;
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(mpsPath, folder + "large.mps");
    CGPSFileManager manager;
    int32_t gdbIndex = -1;
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (manager.GetFormat(i)->GetExtension() == "gdb") gdbIndex = i;
    }
    CollectingLog log;
    NullSettingsStore settings;
    bool ran = false;
    bench::Time(m, [&] { ran = BatchConvert(manager, folder, {"large.mps"}, gdbIndex, false, "", log, settings); });
    m.bytes = bench::FileSize(folder + "large.mps");
    m.ok = ran && log.log.find(kLogSucceeded) != std::string::npos;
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
        std::printf("%-28s FAILED\n", name);
        return;
    }
    std::printf("%-20s wall %7.3f s  cpu %7.3f s  %7.1f MB/s (cpu)  peak %6.1f MB\n", name, m.seconds,
                m.cpuSeconds, bench::MegabytesPerSecond(m), bench::Megabytes(m.peakMemory));
}

bool Generate(const std::string& path, const bench::LargeMapSourceShape& shape) {
    Measurement m = bench::RunIsolated([&] {
        Measurement r;
        r.ok = bench::WriteLargeMapSource(path, shape);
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
        std::fprintf(stderr, "usage: bench_mapsource [--scale F] [--repeat N]\n");
        return 2;
    }
    std::string folder = bench::MakeScratchFolder("wayfold-bench-");
    if (folder.empty()) return 1;
    bench::LargeMapSourceShape shape = bench::LargeMapSourceShape().Scaled(scale);
    std::string mps = folder + "large.mps";
    std::string gdb = folder + "large.gdb";
    if (!Generate(mps, shape)) {
        std::fprintf(stderr, "could not write %s\n", mps.c_str());
        return 1;
    }
    Measurement made = bench::RunIsolated([&] { return TimeImport<CMPSFile, CGDBFile>(mps, gdb); });
    if (!made.ok) {
        std::fprintf(stderr, "could not write %s\n", gdb.c_str());
        return 1;
    }
    uint64_t mpsSize = bench::FileSize(mps);
    uint64_t gdbSize = bench::FileSize(gdb);
    std::printf("MPS file: %d waypoints, %d tracks of %d points: %.1f MB; as GDB %.1f MB; best of %d\n",
                shape.wayPoints, shape.tracks, shape.pointsPerTrack, bench::Megabytes(mpsSize),
                bench::Megabytes(gdbSize), repeat);

    Report("Load MPS", Best(repeat, [&] { return TimeLoad(mps, false); }));
    Report("Import MPS to GDB", Best(repeat, [&] { return TimeImport<CMPSFile, CGDBFile>(mps, ""); }));
    Report("Save GDB", Best(repeat, [&] { return TimeImport<CMPSFile, CGDBFile>(mps, folder + "saved.gdb"); }));
    Report("Load GDB", Best(repeat, [&] { return TimeLoad(gdb, true); }));
    Report("Import GDB to MPS", Best(repeat, [&] { return TimeImport<CGDBFile, CMPSFile>(gdb, ""); }));
    Report("Save MPS", Best(repeat, [&] { return TimeImport<CGDBFile, CMPSFile>(gdb, folder + "saved.mps"); }));

    // Each run works in a folder of its own: the batch skips outputs that exist.
    auto runFolder = [](const std::string& parent) { return parent + "run" + std::to_string(getpid()) + "/"; };
    Measurement batch = Best(repeat, [&] { return TimeBatch(mps, runFolder(folder)); });
    Report("Batch MPS to GDB", batch);
    if (batch.ok) {
        double limit = 4.0 * static_cast<double>(mpsSize + gdbSize);
        std::printf("  peak memory %.1f MB against 4 x (input + output) = %.1f MB: %s\n",
                    bench::Megabytes(batch.peakMemory), bench::Megabytes(static_cast<uint64_t>(limit)),
                    static_cast<double>(batch.peakMemory) < limit ? "within" : "OVER");
        std::printf("  batch time %.3f s wall, %.3f s cpu, against the goal of 1 s: %s\n", batch.seconds,
                    batch.cpuSeconds, batch.seconds <= 1.0 ? "within" : "OVER (wall)");
    }

    std::printf("Batch time against size:\n");
    for (double part : {0.25, 0.5, 1.0}) {
        std::string partFolder = folder + "part" + std::to_string(static_cast<int>(part * 100)) + "/";
        std::filesystem::create_directory(partFolder);
        std::string partFile = partFolder + "source.mps";
        if (!Generate(partFile, shape.Scaled(part))) continue;
        Measurement m = Best(repeat, [&] { return TimeBatch(partFile, runFolder(partFolder)); });
        std::printf("  %4.0f%% (%6.1f MB): wall %.3f s, cpu %.3f s, %.1f MB/s (cpu)\n", part * 100,
                    bench::Megabytes(bench::FileSize(partFile)), m.seconds, m.cpuSeconds, bench::MegabytesPerSecond(m));
    }
    bench::RemoveFolder(folder);
    return 0;
}
