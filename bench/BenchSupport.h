// Helpers every benchmark program may use: a stopwatch, the process's peak memory,
// and running one measurement in a child process so that its peak memory is its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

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

}  // namespace bench
