// Helpers every benchmark program may use: a stopwatch, the process's peak memory,
// running one measurement in a child process so that its peak memory is its own,
// and the measurements and report lines the programs have in common.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "bench/LargeMapSource.h"
#include "core/GPSFile.h"

class CGPSFileManager;

namespace bench {

// Seconds since an arbitrary start, monotonic.
double NowSeconds();

// CPU time (user and system) this process has used so far, in seconds. On a shared
// machine it shows the cost of a measurement better than the wall clock does.
double CpuSeconds();

// Peak resident memory of this process so far (getrusage ru_maxrss), in bytes.
uint64_t PeakMemoryBytes();

// What one measurement reports back to the parent.
struct Measurement {
    double seconds = 0.0;     // wall clock
    double cpuSeconds = 0.0;  // user and system time of the same span
    uint64_t bytes = 0;       // bytes the throughput is counted over
    uint64_t peakMemory = 0;  // peak resident memory of the measuring process
    bool ok = false;
};

// Times fn on the wall clock and in CPU time into m.
template <typename Fn>
void Time(Measurement& m, Fn&& fn) {
    double cpu = CpuSeconds();
    double wall = NowSeconds();
    fn();
    m.seconds = NowSeconds() - wall;
    m.cpuSeconds = CpuSeconds() - cpu;
}

// Runs measure in a forked child (so that its peak memory starts from this small
// process, not from what earlier measurements left) and returns its report.
Measurement RunIsolated(const std::function<Measurement()>& measure);

// Throughput over the CPU time, steadier than over the wall clock on a busy machine.
double MegabytesPerSecond(const Measurement& m);
double Megabytes(uint64_t bytes);
uint64_t FileSize(const std::string& path);

// A fresh folder under the temporary folder (ending with '/'), removed by RemoveFolder.
std::string MakeScratchFolder(const std::string& prefix);
void RemoveFolder(const std::string& folder);

// The options every program takes: [--scale F] [--repeat N]. False, with the usage
// printed for program, when a value makes no sense.
bool ParseOptions(int argc, char** argv, const char* program, double& scale, int& repeat);

// The best (least CPU) of repeat isolated runs, with the highest peak memory any run
// reached; a failed run ends the series and is returned.
Measurement Best(int repeat, const std::function<Measurement()>& measure);
// The same, best by the wall clock: for what is meant to use more than one core.
Measurement BestWall(int repeat, const std::function<Measurement()>& measure);

// Whether the program was asked for only the part named (--only NAME), or for all.
bool Wanted(int argc, char** argv, const char* part);

// One line: name in a column of width, wall and CPU time, MB/s and peak memory; or
// FAILED.
void Report(const char* name, const Measurement& m, int width = 24);

// Writes the large MapSource file of shape in a child process, so that this process
// stays small for the peak memory of later children.
bool GenerateLargeMapSource(const std::string& path, const LargeMapSourceShape& shape);

// Saves file to path, removing what an earlier run left there first: saves never
// replace an existing file.
bool SaveFresh(const CGPSFile& file, const std::string& path);

// Reads a whole file as Format, or null.
std::unique_ptr<CGPSFile> LoadFileAs(const CGPSFile& format, const std::string& path);

template <typename Format>
std::unique_ptr<CGPSFile> LoadFile(const std::string& path) {
    return LoadFileAs(Format(), path);
}

template <typename Format>
Measurement TimeLoad(const std::string& path) {
    Measurement m;
    std::unique_ptr<CGPSFile> file;
    Time(m, [&] { file = LoadFile<Format>(path); });
    m.bytes = FileSize(path);
    m.ok = file != nullptr;
    return m;
}

// Imports the file at sourcePath into a new Target, counting the source's bytes;
// with savePath, times the Save of the result instead, counting the saved bytes.
template <typename Source, typename Target>
Measurement TimeImport(const std::string& sourcePath, const std::string& savePath) {
    Measurement m;
    auto source = LoadFile<Source>(sourcePath);
    if (!source) return m;
    Target target;
    bool imported = false;
    Time(m, [&] {
        std::optional<gps::Data> data = ReadModel(*source);
        imported = data && target.FromModel(*data);
    });
    m.bytes = FileSize(sourcePath);
    m.ok = imported;
    if (savePath.empty() || !m.ok) return m;
    source.reset();
    Time(m, [&] { m.ok = SaveFresh(target, savePath); });
    m.bytes = FileSize(savePath);
    return m;
}

// The registry index of the format with this extension, -1 when there is none.
int32_t FormatIndex(const CGPSFileManager& manager, const std::string& extension);

// One file through the batch as the dialog runs it (open, convert, save, read back,
// compare counts), succeeding only when the log says so. The source is copied into
// folder (made when missing) as name, and an output an earlier run left there is
// removed first, since the batch skips outputs that exist. Counts the source's bytes.
Measurement TimeBatch(const std::string& sourcePath, const std::string& folder, const std::string& name,
                      const std::string& targetExtension, size_t workers = 0);

// The batch of every named file in folder with workers (0: one per core), the outputs
// earlier runs left removed first; succeeds when every file was converted. Counts the
// sources' bytes.
Measurement TimeBatchOfFiles(const std::string& folder, const std::vector<std::string>& names,
                             const std::string& targetExtension, size_t workers);

// Time against size: for each part, a source of shape.Scaled(part) is written to
// folder/partNN/source.mps and batch(source, thatFolder) measured, best of repeat;
// one line per part with the source's size. Returns the number of parts that failed.
int ReportGrowth(const std::string& folder, const LargeMapSourceShape& shape, std::initializer_list<double> parts,
                 int repeat, const std::function<Measurement(const std::string&, const std::string&)>& batch);

}  // namespace bench
