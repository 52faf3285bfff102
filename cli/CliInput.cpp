#include "cli/CliInput.h"

#include <cerrno>
#include <new>
#include <ostream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "cli/CliOptions.h"
#include "platform/AtomicFile.h"
#include "platform/FileImage.h"
#include "cli/CliText.h"
#include "platform/FileSystem.h"

namespace {

constexpr size_t kReadBlock = size_t(1) << 20;

// Reads the stream to its end, refusing it as a file would be refused: nothing at all
// (Empty), 4 GiB or more (TooLarge), a failed read (ReadFailed, with failure's errno)
// or no memory for it (OutOfMemory).
[[nodiscard]] platform::ReadResult ReadStream(int fd, std::vector<uint8_t>& bytes, platform::ReadFailure& failure) {
    try {
        for (;;) {
            size_t used = bytes.size();
            if (used >= platform::kMaxFileSize) return platform::ReadResult::TooLarge;
            bytes.resize(used + kReadBlock);
            ssize_t n = ::read(fd, bytes.data() + used, kReadBlock);
            if (n < 0 && errno == EINTR) {
                bytes.resize(used);
                continue;
            }
            int error = errno;
            bytes.resize(used + static_cast<size_t>(n > 0 ? n : 0));
            if (n < 0) {
                failure.error = error;
                return platform::ReadResult::ReadFailed;
            }
            if (n == 0) break;
        }
    } catch (const std::bad_alloc&) {
        bytes = {};
        failure.error = ENOMEM;
        return platform::ReadResult::OutOfMemory;
    }
    if (bytes.empty()) return platform::ReadResult::Empty;
    if (bytes.size() >= platform::kMaxFileSize) return platform::ReadResult::TooLarge;
    return platform::ReadResult::Ok;
}

// Standard input as a file nobody can see, in the temporary folder ($TMPDIR, else
// /tmp): the stream is copied into it block by block and refused as soon as it passes
// the largest file taken, so that it is never held in memory; the file is then mapped
// as any file is. It has no name from the start (or only for the instant its creation
// takes), so a kill leaves nothing behind. False when no such file can be made, before
// anything is read.
[[nodiscard]] bool SpoolStream(int fd, platform::FileImage& image, platform::ReadResult& result,
                               platform::ReadFailure& failure) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return false;
    platform::AtomicFileWriter spool;
    if (!spool.BeginNeverNamed((folder / "wayfold-input").string())) return false;
    std::vector<uint8_t> block;
    try {
        block.resize(kReadBlock);
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint64_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failure.error = errno;
            result = platform::ReadResult::ReadFailed;
            return true;
        }
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        if (total >= platform::kMaxFileSize) {
            result = platform::ReadResult::TooLarge;
            return true;
        }
        // The bytes read so far are gone from the stream: a temporary folder that
        // fills up refuses the input.
        if (!spool.Write(block.data(), static_cast<size_t>(n))) {
            failure.error = spool.Error().error != 0 ? spool.Error().error : ENOSPC;
            result = platform::ReadResult::ReadFailed;
            return true;
        }
    }
    result = image.Map(spool.Descriptor());
    failure = image.Failure();
    return true;
}

}  // namespace

std::unique_ptr<CGPSFile> OpenInput(const CGPSFileManager& manager, const InputSource& input, int inputFd,
                                    OpenReport& report) {
    if (input.path != kStandardStream) return manager.OpenFile(input.path, &report);
    report = OpenReport{};
    // A regular file given as standard input is mapped where it is; a pipe is spooled
    // to a file of its own.
    struct stat info {};
    if (::fstat(inputFd, &info) == 0 && S_ISREG(info.st_mode) && ::lseek(inputFd, 0, SEEK_CUR) == 0) {
        platform::FileImage image;
        report.read = image.Map(inputFd);
        report.readFailure = image.Failure();
        if (report.read != platform::ReadResult::Ok) return nullptr;
        return manager.ParseFile(image.Bytes(), input.fromExtension, report);
    }
    {
        platform::FileImage image;
        if (SpoolStream(inputFd, image, report.read, report.readFailure)) {
            if (report.read != platform::ReadResult::Ok) return nullptr;
            return manager.ParseFile(image.Bytes(), input.fromExtension, report);
        }
    }
    // No temporary folder to spool to: the stream is read into memory.
    std::vector<uint8_t> bytes;
    report.read = ReadStream(inputFd, bytes, report.readFailure);
    if (report.read != platform::ReadResult::Ok) return nullptr;
    // The objects copy what they keep, so the bytes may go as soon as they are read.
    return manager.ParseFile(bytes, input.fromExtension, report);
}

std::string ShownInput(const std::string& path) {
    return path == kStandardStream ? std::string("standard input") : EscapeControls(path);
}

std::string ShownOutput(const std::string& path) {
    return path == kStandardStream ? std::string("standard output") : EscapeControls(path);
}

bool RanOutOfMemory(const OpenReport& report) { return report.parse.refusal.kind == ProblemKind::OutOfMemory; }

std::string NotOpenedMessage(const std::string& path, const OpenReport& report) {
    std::string shown = ShownInput(path);
    if (report.read != platform::ReadResult::Ok) {
        return "cannot read " + shown + " (" + platform::DescribeReadFailure(report.read, report.readFailure) + ")";
    }
    if (RanOutOfMemory(report)) {
        return shown + ": out of memory: " + DescribeProblem(report.parse.refusal, Language::English);
    }
    if (report.Damaged()) return shown + ": " + DescribeRefusal(report.parse, Language::English);
    if (report.parse.refusal) {
        return shown + " is not a GPS file of a known format (" +
               DescribeProblem(report.parse.refusal, Language::English) + ")";
    }
    return shown + " is not a GPS file of a known format";
}

std::string ReadInPartMessage(const std::string& path, const OpenReport& report) {
    if (!report.parse.ReadInPart()) return {};
    return ShownInput(path) + ": " + DescribeLeftOut(report.parse, Language::English);
}

std::unique_ptr<CGPSFile> OpenOrReport(const CGPSFileManager& manager, const InputSource& input, int inputFd,
                                       std::ostream& err, OpenReport* report) {
    OpenReport unused;
    OpenReport& opened = report ? *report : unused;
    std::unique_ptr<CGPSFile> file = OpenInput(manager, input, inputFd, opened);
    if (!file) {
        err << "wayfold-cli: " << NotOpenedMessage(input.path, opened) << "\n";
    } else if (opened.parse.ReadInPart()) {
        err << "wayfold-cli: warning: " << ReadInPartMessage(input.path, opened) << "\n";
    }
    return file;
}
