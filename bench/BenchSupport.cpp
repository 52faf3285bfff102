/*
 * Times conversions for the benchmark programs, with each repeated run in a forked child that
 * sends its Measurement back through a pipe. Best and BestWall choose among such runs, and Report
 * and ReportGrowth print the figures. The batch timers clear old outputs and build the manager
 * before the clock starts, so only the conversion is counted. A Measurement starts with ok false,
 * so a run that breaks off early reads as failed.
 */
#include "bench/BenchSupport.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/logic/BatchConvert.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"
#include "platform/FileImage.h"

namespace bench {

namespace {

// Keeps the batch's log in memory, where TimeBatch looks for the success text.
class CollectingLog : public ILogSink {
public:
    void AppendLog(const std::string& text) override { log += text; }
    std::string log;
};

}  // namespace

double NowSeconds() {
    using Clock = std::chrono::steady_clock;
    return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
    rusage usage{};
    // RUSAGE_SELF adds up all threads of this process, so with several workers the CPU time can
    // exceed the wall time. Child processes are not in it, which is why the timing happens inside
    // the child.
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1.0e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

uint64_t PeakMemoryBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;  // Linux reports KiB
}

// The result crosses the pipe as raw bytes. That works because Measurement holds only plain
// numbers and a bool; a string or pointer member would mean nothing in the parent.
Measurement RunIsolated(const std::function<Measurement()>& measure) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        Measurement result = measure();
        // Read after measure() has returned, so that the peak covers the whole run.
        result.peakMemory = PeakMemoryBytes();
        ssize_t written = write(pipeEnds[1], &result, sizeof result);
        // _exit skips the exit handlers and the flushing of stdio, so output the parent had
        // buffered before the fork is not printed twice.
        _exit(written == static_cast<ssize_t>(sizeof result) ? 0 : 1);
    }
    // The parent must drop its writing end before it reads. Otherwise a child that died without
    // writing would leave read waiting for an end of file that never comes.
    close(pipeEnds[1]);
    Measurement result;
    // A failed fork gives -1 here, which ends in the same empty, not ok result as a child that
    // sent too little.
    ssize_t got = child > 0 ? read(pipeEnds[0], &result, sizeof result) : -1;
    close(pipeEnds[0]);
    // Collects the ended child, so that repeated runs leave no zombie processes.
    if (child > 0) waitpid(child, nullptr, 0);
    if (got != static_cast<ssize_t>(sizeof result)) return {};
    return result;
}

// A megabyte is a million bytes here, not 1,048,576.
double Megabytes(uint64_t bytes) { return static_cast<double>(bytes) / 1.0e6; }

double MegabytesPerSecond(const Measurement& m) {
    // A span too short to show any CPU time gives 0 instead of a division by zero.
    return m.cpuSeconds > 0 ? Megabytes(m.bytes) / m.cpuSeconds : 0.0;
}

uint64_t FileSize(const std::string& path) {
    struct stat info {};
    // A missing file and an empty one both give 0.
    return stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

std::string MakeScratchFolder(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    // mkdtemp writes the unique name over the six X in place, so pattern then names the real
    // folder. An empty string means that none was made.
    if (!mkdtemp(pattern.data())) return {};
    return pattern + "/";
}

void RemoveFolder(const std::string& folder) {
    // Passing an error code keeps a failed removal from throwing.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

bool ParseOptions(int argc, char** argv, const char* program, double& scale, int& repeat) {
    scale = 1.0;
    repeat = 3;
    // Arguments are taken in pairs. An unknown name is passed over with its value, which lets
    // --only NAME through for Wanted to read.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--scale") == 0) scale = std::atof(argv[i + 1]);
        if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::atoi(argv[i + 1]);
    }
    // atof and atoi give 0 for text that is no number, so "--scale x" ends here too.
    if (scale <= 0 || repeat < 1) {
        std::fprintf(stderr, "usage: %s [--scale F] [--repeat N]\n", program);
        return false;
    }
    return true;
}

Measurement Best(int repeat, const std::function<Measurement()>& measure) {
    Measurement best;
    for (int i = 0; i < repeat; ++i) {
        Measurement m = RunIsolated(measure);
        if (!m.ok) return m;
        // best.ok is false until a run has been stored, so the first one is taken whatever its
        // time.
        if (!best.ok || m.cpuSeconds < best.cpuSeconds) best = m;
        if (m.peakMemory > best.peakMemory) best.peakMemory = m.peakMemory;
    }
    return best;
}

Measurement BestWall(int repeat, const std::function<Measurement()>& measure) {
    Measurement best;
    for (int i = 0; i < repeat; ++i) {
        Measurement m = RunIsolated(measure);
        if (!m.ok) return m;
        // CPU time adds up over the threads and would hide what parallel work gains, so elapsed
        // time decides here.
        if (!best.ok || m.seconds < best.seconds) best = m;
        if (m.peakMemory > best.peakMemory) best.peakMemory = m.peakMemory;
    }
    return best;
}

bool Wanted(int argc, char** argv, const char* part) {
    // Unlike ParseOptions this steps by one, so --only is found at any position with an argument
    // after it. The first one decides.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--only") == 0) return std::strcmp(argv[i + 1], part) == 0;
    }
    return true;
}

void Report(const char* name, const Measurement& m, int width) {
    if (!m.ok) {
        std::printf("%-*s FAILED\n", width, name);
        return;
    }
    // The '*' takes the column width from the arguments. A longer name is not cut but pushes its
    // line to the right.
    std::printf("%-*s wall %7.3f s  cpu %7.3f s  %7.1f MB/s (cpu)  peak %6.1f MB\n", width, name, m.seconds,
                m.cpuSeconds, MegabytesPerSecond(m), Megabytes(m.peakMemory));
}

// Only ok matters in what comes back; the file the child wrote stays on disk.
bool GenerateLargeMapSource(const std::string& path, const LargeMapSourceShape& shape) {
    return RunIsolated([&] {
               Measurement r;
               r.ok = WriteLargeMapSource(path, shape);
               return r;
           })
        .ok;
}

int32_t FormatIndex(const CGPSFileManager& manager, const std::string& extension) {
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (manager.GetFormat(i)->GetExtension() == extension) return i;
    }
    return -1;
}

// The format object is there only for its ParseBytes. The report is dropped, so the caller learns
// that loading failed but not why.
std::unique_ptr<CGPSFile> LoadFileAs(const CGPSFile& format, const std::string& path) {
    platform::FileImage image;
    if (image.Open(path, platform::FileAccess::Read) != platform::ReadResult::Ok) return nullptr;
    ParseReport report;
    return format.ParseBytes(image.Bytes(), report);
}

bool SaveFresh(const CGPSFile& file, const std::string& path) {
    std::filesystem::remove(path);
    return file.SaveFile(path, platform::ReplacePolicy::Never).step == platform::SaveStep::None;
}

Measurement TimeBatch(const std::string& sourcePath, const std::string& folder, const std::string& name,
                      const std::string& targetExtension, size_t workers) {
    Measurement m;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(sourcePath, folder + name, std::filesystem::copy_options::overwrite_existing);
    // For "source.mps" and the extension "gpx" this removes "source.gpx". The folder must end with
    // '/', as the paths are simply joined.
    std::filesystem::remove(folder + std::filesystem::path(name).stem().string() + "." + targetExtension);
    CGPSFileManager manager(CreateFormatPrototypes());
    int32_t target = FormatIndex(manager, targetExtension);
    CollectingLog log;
    NullSettingsStore settings;
    bool ran = false;
    Time(m, [&] {
        BatchRequest request;
        request.sourceFolder = folder;
        request.fileNames = {name};
        request.targetIndex = target;
        request.workers = workers;
        ran = BatchConvert(manager, request, log, settings);
    });
    m.bytes = FileSize(folder + name);
    // A batch that ran may still have failed on its file, so the log is asked as well.
    m.ok = ran && log.log.find(kLogSucceeded) != std::string::npos;
    return m;
}

Measurement TimeBatchOfFiles(const std::string& folder, const std::vector<std::string>& names,
                             const std::string& targetExtension, size_t workers) {
    Measurement m;
    for (const std::string& name : names) {
        std::filesystem::remove(folder + std::filesystem::path(name).stem().string() + "." + targetExtension);
        m.bytes += FileSize(folder + name);
    }
    CGPSFileManager manager(CreateFormatPrototypes());
    int32_t target = FormatIndex(manager, targetExtension);
    CollectingLog log;
    NullSettingsStore settings;
    BatchResult result;
    Time(m, [&] {
        BatchRequest request;
        request.sourceFolder = folder;
        request.fileNames = names;
        request.targetIndex = target;
        request.workers = workers;
        bool ran = BatchConvert(manager, request, log, settings, nullptr, &result);
        static_cast<void>(ran);  // result says more
    });
    // Comparing the counts makes a single file that was not converted fail the whole measurement.
    m.ok = result.Succeeded() && result.converted == names.size();
    return m;
}

int ReportGrowth(const std::string& folder, const LargeMapSourceShape& shape, std::initializer_list<double> parts,
                 int repeat, const std::function<Measurement(const std::string&, const std::string&)>& batch) {
    int failures = 0;
    for (double part : parts) {
        // A part of 0.25 gets the folder "part25/". The cast drops fractions, so parts less than a
        // hundredth apart can share a folder.
        std::string partFolder = folder + "part" + std::to_string(static_cast<int>(part * 100)) + "/";
        std::filesystem::create_directory(partFolder);
        std::string source = partFolder + "source.mps";
        // Stays not ok when the source cannot be written, so that case is reported like a failed
        // batch.
        Measurement m;
        if (GenerateLargeMapSource(source, shape.Scaled(part))) {
            m = Best(repeat, [&] { return batch(source, partFolder); });
        }
        if (!m.ok) {
            std::printf("  %4.0f%%: FAILED\n", part * 100);
            ++failures;
            continue;
        }
        std::printf("  %4.0f%% (%6.1f MB): wall %.3f s, cpu %.3f s, %.1f MB/s (cpu), peak %.1f MB\n", part * 100,
                    Megabytes(FileSize(source)), m.seconds, m.cpuSeconds, MegabytesPerSecond(m),
                    Megabytes(m.peakMemory));
    }
    return failures;
}

}  // namespace bench
