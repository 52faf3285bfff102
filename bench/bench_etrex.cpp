// Times the eTrex formats on the large MapSource file: the batch from MPS to EVO
// (direct) and to WTR (through an EVO object), and back from both to MPS, each with
// the batch's read-back check; Load and Save of EVO and WTR on their own; and the
// batches on a quarter and a half of the file, to show that time grows linearly.
//
//   bench_etrex [--scale F] [--repeat N]
#include <cstdio>
#include <string>

#include "bench/BenchSupport.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"

namespace {

using bench::Best;
using bench::Measurement;

constexpr int kNameWidth = 20;

template <typename Format>
Measurement TimeSave(const std::string& path, const std::string& savePath) {
    Measurement m;
    std::unique_ptr<CGPSFile> file = bench::LoadFile<Format>(path);
    if (!file) return m;
    int saved = 0;
    bench::Time(m, [&] { saved = bench::SaveFresh(*file, savePath); });
    m.bytes = bench::FileSize(savePath);
    m.ok = saved != 0;
    return m;
}

void ReportRow(const char* name, const Measurement& m) { bench::Report(name, m, kNameWidth); }

}  // namespace

int main(int argc, char** argv) {
    double scale = 1.0;
    int repeat = 3;
    if (!bench::ParseOptions(argc, argv, "bench_etrex", scale, repeat)) return 2;
    std::string folder = bench::MakeScratchFolder("wayfold-bench-etrex-");
    if (folder.empty()) return 1;
    bench::LargeMapSourceShape shape = bench::LargeMapSourceShape().Scaled(scale);
    std::string mps = folder + "large.mps";
    if (!bench::GenerateLargeMapSource(mps, shape)) {
        std::fprintf(stderr, "could not write %s\n", mps.c_str());
        return 1;
    }
    // The eTrex files the return trips start from, made by one batch each, in child
    // processes so that this one stays small for the peak memory of later children.
    std::string made = folder + "made/";
    if (!bench::RunIsolated([&] { return bench::TimeBatch(mps, made, "large.mps", "evo"); }).ok ||
        !bench::RunIsolated([&] { return bench::TimeBatch(mps, made, "large.mps", "wtr"); }).ok) {
        std::fprintf(stderr, "could not convert %s to EVO and WTR\n", mps.c_str());
        return 1;
    }
    std::string evo = made + "large.evo";
    std::string wtr = made + "large.wtr";
    std::printf("MPS file: %d waypoints, %d tracks of %d points: %.1f MB; as EVO %.1f MB, as WTR %.1f MB; best of %d\n",
                shape.wayPoints, shape.tracks, shape.pointsPerTrack, bench::Megabytes(bench::FileSize(mps)),
                bench::Megabytes(bench::FileSize(evo)), bench::Megabytes(bench::FileSize(wtr)), repeat);

    ReportRow("Load EVO", Best(repeat, [&] { return bench::TimeLoad<CEVOFile>(evo); }));
    ReportRow("Save EVO", Best(repeat, [&] { return TimeSave<CEVOFile>(evo, folder + "saved.evo"); }));
    ReportRow("Load WTR", Best(repeat, [&] { return bench::TimeLoad<CWTRFile>(wtr); }));
    ReportRow("Save WTR", Best(repeat, [&] { return TimeSave<CWTRFile>(wtr, folder + "saved.wtr"); }));
    auto batch = [&](const std::string& source, const char* run, const char* name, const char* target) {
        return Best(repeat, [&] { return bench::TimeBatch(source, folder + run, name, target); });
    };
    ReportRow("Batch MPS to EVO", batch(mps, "to-evo/", "large.mps", "evo"));
    ReportRow("Batch MPS to WTR", batch(mps, "to-wtr/", "large.mps", "wtr"));
    ReportRow("Batch EVO to MPS", batch(evo, "evo-to/", "large.evo", "mps"));
    ReportRow("Batch WTR to MPS", batch(wtr, "wtr-to/", "large.wtr", "mps"));

    std::printf("Batch time against size (MPS to WTR, the longest route):\n");
    auto batchToWtr = [](const std::string& source, const std::string& where) {
        return bench::TimeBatch(source, where + "run/", "source.mps", "wtr");
    };
    bench::ReportGrowth(folder, shape, {0.25, 0.5, 1.0}, repeat, batchToWtr);
    bench::RemoveFolder(folder);
    return 0;
}
