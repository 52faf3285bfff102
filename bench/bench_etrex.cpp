// Times the eTrex formats on the large MapSource file: the batch from MPS to EVO
// (direct) and to WTR (through an EVO object), and back from both to MPS, each with
// the batch's read-back check; Load and Save of EVO and WTR on their own; and the
// batches on a quarter and a half of the file, to show that time grows linearly.
//
//   bench_etrex [--scale F] [--repeat N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "app/logic/BatchConvert.h"
#include "bench/BenchSupport.h"
#include "bench/LargeMapSource.h"
#include "core/GPSFileManager.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"

namespace {

using bench::Measurement;

class CollectingLog : public ILogSink {
public:
    void AppendLog(const std::string& text) override { log += text; }
    std::string log;
};

int32_t IndexOf(const CGPSFileManager& manager, const std::string& extension) {
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (manager.GetFormat(i)->GetExtension() == extension) return i;
    }
    return -1;
}

// One file through the batch as the dialog runs it, in a folder of its own (the
// batch skips outputs that exist). Counts the source's bytes.
Measurement TimeBatch(const std::string& sourcePath, const std::string& folder, const std::string& target) {
    Measurement m;
    std::filesystem::create_directories(folder);
    std::string name = std::filesystem::path(sourcePath).filename().string();
    std::filesystem::copy_file(sourcePath, folder + name, std::filesystem::copy_options::overwrite_existing);
    CGPSFileManager manager;
    CollectingLog log;
    NullSettingsStore settings;
    bool ran = false;
    bench::Time(m, [&] { ran = BatchConvert(manager, folder, {name}, IndexOf(manager, target), false, "", log, settings); });
    m.bytes = bench::FileSize(folder + name);
    m.ok = ran && log.log.find(kLogSucceeded) != std::string::npos;
    return m;
}

template <typename Format>
Measurement TimeLoad(const std::string& path) {
    Measurement m;
    std::unique_ptr<CGPSFile> file;
    int recognised = 0;
    bench::Time(m, [&] { file = Format().Load(path, recognised); });
    m.bytes = bench::FileSize(path);
    m.ok = file != nullptr;
    return m;
}

template <typename Format>
Measurement TimeSave(const std::string& path, const std::string& savePath) {
    Measurement m;
    int recognised = 0;
    std::unique_ptr<CGPSFile> file = Format().Load(path, recognised);
    if (!file) return m;
    int saved = 0;
    bench::Time(m, [&] { saved = file->Save(savePath); });
    m.bytes = bench::FileSize(savePath);
    m.ok = saved != 0;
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
        std::printf("%-20s FAILED\n", name);
        return;
    }
    std::printf("%-20s wall %7.3f s  cpu %7.3f s  %7.1f MB/s (cpu)  peak %6.1f MB\n", name, m.seconds,
                m.cpuSeconds, bench::MegabytesPerSecond(m), bench::Megabytes(m.peakMemory));
}

bool Generate(const std::string& path, const bench::LargeMapSourceShape& shape) {
    return bench::RunIsolated([&] {
               Measurement r;
               r.ok = bench::WriteLargeMapSource(path, shape);
               return r;
           })
        .ok;
}

std::string RunFolder(const std::string& parent, const std::string& what) {
    return parent + what + "-" + std::to_string(getpid()) + "/";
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
        std::fprintf(stderr, "usage: bench_etrex [--scale F] [--repeat N]\n");
        return 2;
    }
    std::string folder = bench::MakeScratchFolder("wayfold-bench-etrex-");
    if (folder.empty()) return 1;
    bench::LargeMapSourceShape shape = bench::LargeMapSourceShape().Scaled(scale);
    std::string mps = folder + "large.mps";
    if (!Generate(mps, shape)) {
        std::fprintf(stderr, "could not write %s\n", mps.c_str());
        return 1;
    }
    // The eTrex files the return trips start from, made by one batch each, in child
    // processes so that this one stays small for the peak memory of later children.
    std::string made = folder + "made/";
    if (!bench::RunIsolated([&] { return TimeBatch(mps, made, "evo"); }).ok ||
        !bench::RunIsolated([&] { return TimeBatch(mps, made, "wtr"); }).ok) {
        std::fprintf(stderr, "could not convert %s to EVO and WTR\n", mps.c_str());
        return 1;
    }
    std::string evo = made + "large.evo";
    std::string wtr = made + "large.wtr";
    std::printf("MPS file: %d waypoints, %d tracks of %d points: %.1f MB; as EVO %.1f MB, as WTR %.1f MB; best of %d\n",
                shape.wayPoints, shape.tracks, shape.pointsPerTrack, bench::Megabytes(bench::FileSize(mps)),
                bench::Megabytes(bench::FileSize(evo)), bench::Megabytes(bench::FileSize(wtr)), repeat);

    Report("Load EVO", Best(repeat, [&] { return TimeLoad<CEVOFile>(evo); }));
    Report("Save EVO", Best(repeat, [&] { return TimeSave<CEVOFile>(evo, folder + "saved.evo"); }));
    Report("Load WTR", Best(repeat, [&] { return TimeLoad<CWTRFile>(wtr); }));
    Report("Save WTR", Best(repeat, [&] { return TimeSave<CWTRFile>(wtr, folder + "saved.wtr"); }));
    Report("Batch MPS to EVO", Best(repeat, [&] { return TimeBatch(mps, RunFolder(folder, "to-evo"), "evo"); }));
    Report("Batch MPS to WTR", Best(repeat, [&] { return TimeBatch(mps, RunFolder(folder, "to-wtr"), "wtr"); }));
    Report("Batch EVO to MPS", Best(repeat, [&] { return TimeBatch(evo, RunFolder(folder, "evo-to"), "mps"); }));
    Report("Batch WTR to MPS", Best(repeat, [&] { return TimeBatch(wtr, RunFolder(folder, "wtr-to"), "mps"); }));

    std::printf("Batch time against size (MPS to WTR, the longest route):\n");
    for (double part : {0.25, 0.5, 1.0}) {
        std::string partFolder = folder + "part" + std::to_string(static_cast<int>(part * 100)) + "/";
        std::filesystem::create_directory(partFolder);
        std::string partFile = partFolder + "source.mps";
        if (!Generate(partFile, shape.Scaled(part))) continue;
        Measurement m = Best(repeat, [&] { return TimeBatch(partFile, RunFolder(partFolder, "run"), "wtr"); });
        if (!m.ok) {
            std::printf("  %4.0f%%: FAILED\n", part * 100);
            continue;
        }
        std::printf("  %4.0f%% (%6.1f MB): wall %.3f s, cpu %.3f s, %.1f MB/s (cpu), peak %.1f MB\n", part * 100,
                    bench::Megabytes(bench::FileSize(partFile)), m.seconds, m.cpuSeconds,
                    bench::MegabytesPerSecond(m), bench::Megabytes(m.peakMemory));
    }
    bench::RemoveFolder(folder);
    return 0;
}
