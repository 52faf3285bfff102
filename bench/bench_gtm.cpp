// Times the conversion of a large MPS file to GTM: the whole batch as the dialog runs
// it (open, import, save, read back, compare counts), and its steps one by one, with
// each measurement's peak memory. The batch is also run on a quarter and a half of
// the file to show how time grows with size.
//
//   bench_gtm [--scale F] [--repeat N]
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
#include "formats/gtm/GTMFile.h"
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

// The import alone, or (with savePath) the Save of its result.
Measurement TimeImport(const std::string& mpsPath, const std::string& savePath) {
    Measurement m;
    std::unique_ptr<CGPSFile> source = LoadFile<CMPSFile>(mpsPath);
    if (!source) return m;
    CGTMFile target;
    int imported = 0;
    bench::Time(m, [&] { imported = target.ImportFrom(*source); });
    m.bytes = bench::FileSize(mpsPath);
    m.ok = imported != 0;
    if (savePath.empty() || !m.ok) return m;
    source.reset();
    bench::Time(m, [&] { m.ok = target.Save(savePath) != 0; });
    m.bytes = bench::FileSize(savePath);
    return m;
}

Measurement TimeLoadGtm(const std::string& path) {
    Measurement m;
    std::unique_ptr<CGPSFile> file;
    bench::Time(m, [&] { file = LoadFile<CGTMFile>(path); });
    m.bytes = bench::FileSize(path);
    m.ok = file != nullptr;
    return m;
}

// The batch as the dialog runs it, read-back check included.
Measurement TimeBatch(const std::string& mpsPath, const std::string& folder) {
    Measurement m;
    std::filesystem::create_directory(folder);
    std::filesystem::copy_file(mpsPath, folder + "large.mps", std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove(folder + "large.gtm");
    CGPSFileManager manager;
    int32_t gtmIndex = -1;
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (manager.GetFormat(i)->GetExtension() == "gtm") gtmIndex = i;
    }
    CollectingLog log;
    NullSettingsStore settings;
    bool ran = false;
    bench::Time(m, [&] { ran = BatchConvert(manager, folder, {"large.mps"}, gtmIndex, false, "", log, settings); });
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
        std::printf("%-24s FAILED\n", name);
        return;
    }
    std::printf("%-24s wall %7.3f s  cpu %7.3f s  %7.1f MB/s (cpu)  peak %6.1f MB\n", name, m.seconds,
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
        std::fprintf(stderr, "usage: bench_gtm [--scale F] [--repeat N]\n");
        return 2;
    }
    std::string folder = bench::MakeScratchFolder("wayfold-bench-gtm-");
    if (folder.empty()) return 1;
    bench::LargeMapSourceShape shape = bench::LargeMapSourceShape().Scaled(scale);
    std::string mps = folder + "large.mps";
    std::string gtm = folder + "large.gtm";
    if (!Generate(mps, shape)) {
        std::fprintf(stderr, "could not write %s\n", mps.c_str());
        bench::RemoveFolder(folder);
        return 1;
    }
    Measurement made = bench::RunIsolated([&] { return TimeImport(mps, gtm); });
    if (!made.ok) {
        std::fprintf(stderr, "could not write %s\n", gtm.c_str());
        bench::RemoveFolder(folder);
        return 1;
    }
    std::printf("MPS file: %d waypoints, %d tracks of %d points: %.1f MB; as GTM %.1f MB; best of %d\n",
                shape.wayPoints, shape.tracks, shape.pointsPerTrack, bench::Megabytes(bench::FileSize(mps)),
                bench::Megabytes(bench::FileSize(gtm)), repeat);

    Report("Import MPS to GTM", Best(repeat, [&] { return TimeImport(mps, ""); }));
    Report("Save GTM", Best(repeat, [&] { return TimeImport(mps, folder + "saved.gtm"); }));
    Report("Load GTM", Best(repeat, [&] { return TimeLoadGtm(gtm); }));
    Report("Batch MPS to GTM", Best(repeat, [&] { return TimeBatch(mps, folder + "batch/"); }));

    // Growth: the batch on smaller copies of the same shape.
    int failures = 0;
    for (double part : {0.25, 0.5}) {
        bench::LargeMapSourceShape smaller = shape.Scaled(part);
        std::string smallFolder = folder + "part" + std::to_string(static_cast<int>(part * 100)) + "/";
        std::filesystem::create_directory(smallFolder);
        if (!Generate(smallFolder + "source.mps", smaller)) {
            ++failures;
            continue;
        }
        char name[64];
        std::snprintf(name, sizeof name, "Batch at %.2f of size", part);
        Measurement m = Best(repeat, [&] { return TimeBatch(smallFolder + "source.mps", smallFolder + "batch/"); });
        if (!m.ok) ++failures;
        Report(name, m);
    }
    bench::RemoveFolder(folder);
    return failures == 0 ? 0 : 1;
}
