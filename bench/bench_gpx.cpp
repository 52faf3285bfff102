// Times GPX on the large MapSource file (20,000 waypoints, 1,000,000 track points):
// the GDB-to-GPX batch as the dialog runs it (open, import, save, read back, compare
// counts), the MPS-to-GPX batch through its GDB intermediate, and the import, Save
// and Load on their own; each with its peak memory. Load is what a batch from GPX
// needs before any import: the object that a GDB or MPS import starts from. The GDB
// batch and Load are also run on a quarter and a half of the file to show how time
// grows with size. The batch the other way, GPX to GDB, reads the GPX files the
// GDB-to-GPX batch wrote (the whole one and its parts) and shows its peak memory
// against input and output together. Last, hostile documents: each must be read or refused in time and
// memory bounded by its size.
//
// The GDB-to-GPX batch is held against cat on the wall clock too: the read-back
// follows the writer on the second core, so the batch should take at most 8 times
// the wall time of cat copying its output (best of the runs, in the same run).
//
//   bench_gpx [--scale F] [--repeat N] [--only batch]
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/LargeMapSource.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "formats/mps/MPSFile.h"

namespace {

using bench::Best;
using bench::BestWall;
using bench::LoadFile;
using bench::Measurement;
using bench::Report;

// The floor the GDB-to-GPX batch is held against: the processor time (user and
// system) of `cat` copying the GPX file, measured in the same run.
Measurement TimeCat(const std::string& from, const std::string& to) {
    Measurement m;
    double wall = bench::NowSeconds();
    pid_t child = ::fork();
    if (child == 0) {
        int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || ::dup2(out, 1) < 0) ::_exit(127);
        ::execlp("cat", "cat", from.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage {};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return m;
    m.seconds = bench::NowSeconds() - wall;
    m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.peakMemory = static_cast<uint64_t>(usage.ru_maxrss) * 1024;
    m.bytes = bench::FileSize(from);
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::filesystem::remove(to);
    return m;
}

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

// A GPX file the batch wrote, converted back to GDB by the batch (as folder/back.gdb).
// Throughput is counted over the GPX read.
Measurement TimeBatchToGdb(const std::string& gpxPath, const std::string& folder) {
    Measurement m = bench::TimeBatch(gpxPath, folder, "back.gpx", "gdb");
    m.bytes = bench::FileSize(gpxPath);
    return m;
}

Measurement TimeLoad(const std::string& gpxPath, int32_t expectedWayPoints, int32_t expectedPoints) {
    Measurement m;
    std::unique_ptr<CGPSFile> file;
    bench::Time(m, [&] { file = LoadFile<CGPXFile>(gpxPath); });
    m.bytes = bench::FileSize(gpxPath);
    m.ok = file && file->GetWayPointCount() == expectedWayPoints && file->GetTrackPointCount() == expectedPoints;
    return m;
}

std::string Repeat(const std::string& piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

struct HostileDocument {
    const char* name;
    std::function<std::string()> make;
};

// Documents made to cost a reader time or memory. Each is made in the measuring
// process, so the peak includes the document itself (its size is shown).
std::vector<HostileDocument> HostileDocuments() {
    auto inGpx = [](const std::string& body) { return "<gpx creator=\"x\">" + body + "</gpx>"; };
    return {
        {"10M unknown elements", [=] { return inGpx(Repeat("<x/>", 10000000)); }},
        // A point without a position is left out: these have the shortest one.
        {"4M tiny track points",
         [=] { return inGpx("<trk><trkseg>" + Repeat("<trkpt lat=\"1\" lon=\"2\"/>", 4000000) + "</trkseg></trk>"); }},
        {"1M tiny waypoints", [=] { return inGpx(Repeat("<wpt/>", 1000000)); }},
        {"1M tiny segments", [=] { return inGpx("<trk>" + Repeat("<trkseg/>", 1000000) + "</trk>"); }},
        {"50 MB attribute value", [=] { return inGpx("<wpt lat=\"" + std::string(50u << 20, '1') + "\"/>"); }},
        {"1M attributes",
         [=] {
             std::string tag = "<wpt";
             for (int i = 0; i < 1000000; ++i) tag += " a" + std::to_string(i) + "=\"\"";
             return inGpx(tag + "/>");
         }},
        {"50 MB name", [=] { return inGpx("<wpt><name>" + std::string(50u << 20, 'n') + "</name></wpt>"); }},
        {"100k nested elements", [=] { return inGpx(Repeat("<e>", 100000) + Repeat("</e>", 100000)); }},
        {"billion laughs",
         [] {
             std::string text = "<!DOCTYPE gpx [<!ENTITY l0 \"lol\">";
             for (int level = 1; level <= 9; ++level) {
                 text += "<!ENTITY l" + std::to_string(level) + " \"" +
                         Repeat("&l" + std::to_string(level - 1) + ";", 10) + "\">";
             }
             return text + "]><gpx><wpt><name>&l9;</name></wpt></gpx>";
         }},
    };
}

// Reads one hostile document in a child process; the line tells whether the
// document was read or refused, and what that cost.
void ReportHostile(const HostileDocument& document) {
    Measurement m = bench::RunIsolated([&] {
        Measurement r;
        std::string text = document.make();
        ParseReport report;
        std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        bench::Time(r, [&] { r.ok = CGPXFile().ParseBytes(bytes, report) != nullptr; });
        r.bytes = text.size();
        return r;
    });
    if (m.bytes == 0) {
        std::printf("  %-24s FAILED\n", document.name);
        return;
    }
    std::printf("  %-24s %7.1f MB  %-7s  cpu %6.3f s  peak %6.1f MB\n", document.name, bench::Megabytes(m.bytes),
                m.ok ? "read" : "refused", m.cpuSeconds, bench::Megabytes(m.peakMemory));
}

// The MPS file of the shape and its GDB form, written under folder with the stem.
bool MakeSources(const std::string& folder, const std::string& stem, const bench::LargeMapSourceShape& shape) {
    Measurement m = bench::RunIsolated([&] {
        Measurement r;
        if (!bench::WriteLargeMapSource(folder + stem + ".mps", shape)) return r;
        auto mps = LoadFile<CMPSFile>(folder + stem + ".mps");
        if (!mps) return r;
        std::optional<gps::Data> data = ReadModel(*mps);
        CGDBFile gdb;
        r.ok = data && gdb.FromModel(*data) && bench::SaveFresh(gdb, folder + stem + ".gdb");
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

    Measurement gdbBatch = BestWall(repeat, [&] { return TimeBatch(gdb, folder + "batch-gdb/", "large.gdb"); });
    Report("Batch GDB to GPX", gdbBatch);
    Measurement copy = BestWall(repeat, [&] { return TimeCat(gpx, folder + "copy.gpx"); });
    Report("cat of the GPX file", copy);
    std::printf("  the batch takes %.1f times the processor time of cat\n",
                copy.cpuSeconds > 0 ? gdbBatch.cpuSeconds / copy.cpuSeconds : 0.0);
    double wallTimes = copy.seconds > 0 ? gdbBatch.seconds / copy.seconds : 0.0;
    std::printf("  the batch takes %.1f times the wall time of cat (goal: at most 8): %s\n", wallTimes,
                gdbBatch.ok && copy.ok && wallTimes <= 8.0 ? "within" : "OVER");
    std::printf("  peak memory %.1f MB (goal: below 200 MB): %s\n", bench::Megabytes(gdbBatch.peakMemory),
                gdbBatch.peakMemory < 200000000 ? "within" : "OVER");
    if (!bench::Wanted(argc, argv, "all")) {
        bench::RemoveFolder(folder);
        return 0;
    }
    Report("Batch MPS to GPX",
           Best(repeat, [&] { return TimeBatch(folder + "large.mps", folder + "batch-mps/", "large.mps"); }));
    Report("Import GDB to GPX", Best(repeat, [&] { return TimeImport(gdb, ""); }));
    Report("Save GPX", Best(repeat, [&] { return TimeImport(gdb, folder + "again.gpx"); }));
    int32_t points = shape.tracks * shape.pointsPerTrack;
    Report("Load GPX", Best(repeat, [&] { return TimeLoad(gpx, shape.wayPoints, points); }));
    Measurement toGdb = Best(repeat, [&] { return TimeBatchToGdb(gpx, folder + "batch-gpx/"); });
    uint64_t gdbBack = bench::FileSize(folder + "batch-gpx/back.gdb");
    Report("Batch GPX to GDB", toGdb);
    std::printf("  peak %.1f MB against GPX in %.1f MB + GDB out %.1f MB: %.2f times input plus output\n",
                bench::Megabytes(toGdb.peakMemory), bench::Megabytes(toGdb.bytes), bench::Megabytes(gdbBack),
                static_cast<double>(toGdb.peakMemory) / static_cast<double>(toGdb.bytes + gdbBack));

    // Growth: CPU time per MB of GPX should stay level as the file grows, for the
    // batch (which writes the GPX) and for Load of what it wrote.
    struct GrowthRow {
        double part;
        int32_t points;
        Measurement batch;
        Measurement load;
        Measurement toGdb;
    };
    std::vector<GrowthRow> rows;
    for (double part : {0.25, 0.5, 1.0}) {
        bench::LargeMapSourceShape partShape = shape.Scaled(part);
        std::string stem = "part" + std::to_string(static_cast<int>(part * 100));
        GrowthRow row{part, partShape.tracks * partShape.pointsPerTrack, {}, {}, {}};
        if (MakeSources(folder, stem, partShape)) {
            row.batch =
                Best(repeat, [&] { return TimeBatch(folder + stem + ".gdb", folder + stem + "/", stem + ".gdb"); });
            std::string written = folder + stem + "/" + stem + ".gpx";
            if (row.batch.ok) {
                row.load = Best(repeat, [&] { return TimeLoad(written, partShape.wayPoints, row.points); });
                row.toGdb = Best(repeat, [&] { return TimeBatchToGdb(written, folder + stem + "-gdb/"); });
            }
        }
        rows.push_back(row);
    }
    auto printGrowth = [&](const char* title, Measurement GrowthRow::*measurement) {
        std::printf("%s\n", title);
        for (const GrowthRow& row : rows) {
            const Measurement& m = row.*measurement;
            if (!m.ok) {
                std::printf("  %3.0f%%: FAILED\n", row.part * 100);
                continue;
            }
            std::printf("  %3.0f%%: %7d points  GPX %7.1f MB  cpu %7.3f s  %6.3f s per 100 MB  peak %6.1f MB\n",
                        row.part * 100, row.points, bench::Megabytes(m.bytes), m.cpuSeconds,
                        m.cpuSeconds * 100.0 / bench::Megabytes(m.bytes), bench::Megabytes(m.peakMemory));
        }
    };
    printGrowth("Growth of the GDB-to-GPX batch:", &GrowthRow::batch);
    printGrowth("Growth of Load GPX:", &GrowthRow::load);
    printGrowth("Growth of the GPX-to-GDB batch:", &GrowthRow::toGdb);

    std::printf("Hostile documents (read or refused; peak includes the document):\n");
    for (const HostileDocument& document : HostileDocuments()) ReportHostile(document);
    bench::RemoveFolder(folder);
    return 0;
}
