#include "platform/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

int OpenLocked(const std::string& path, int flags, mode_t mode = 0) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsRegularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

ReadResult ReadExclusive(const std::string& path, const std::function<uint8_t*(size_t)>& place, size_t& size) {
    size = 0;
    int fd = OpenLocked(path, O_RDONLY);
    if (fd < 0) return ReadResult::CannotOpen;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::CannotOpen;
    }
    uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    if (fileSize == 0) {
        ::close(fd);
        return ReadResult::Empty;
    }
    if (fileSize >= kMaxFileSize) {
        ::close(fd);
        return ReadResult::TooLarge;
    }
    uint8_t* buffer = place(static_cast<size_t>(fileSize));
    if (!buffer) {
        ::close(fd);
        return ReadResult::ReadFailed;
    }
    size_t done = 0;
    while (done < fileSize) {
        ssize_t n = ::read(fd, buffer + done, fileSize - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank while we read it is not read in part.
    if (done != fileSize) return ReadResult::ReadFailed;
    size = done;
    return ReadResult::Ok;
}

ReadResult ReadExclusive(const std::string& path, std::vector<uint8_t>& data) {
    std::vector<uint8_t> buffer;
    size_t size = 0;
    ReadResult result = ReadExclusive(
        path,
        [&](size_t bytes) {
            buffer.resize(bytes);
            return buffer.data();
        },
        size);
    if (result == ReadResult::Ok) data = std::move(buffer);
    return result;
}

bool CanOpenExclusive(const std::string& path) {
    int fd = OpenLocked(path, O_RDONLY);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

ExclusiveFileWriter::~ExclusiveFileWriter() {
    if (fd_ >= 0) ::close(fd_);
}

bool ExclusiveFileWriter::Open(const std::string& path) {
    if (fd_ >= 0) Close();
    failed_ = false;
    fd_ = OpenLocked(path, O_WRONLY | O_CREAT, 0666);
    if (fd_ < 0 || !IsRegularFile(fd_) || ::ftruncate(fd_, 0) != 0) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        failed_ = true;
        return false;
    }
    return true;
}

bool ExclusiveFileWriter::Write(const void* data, size_t size) {
    if (fd_ < 0 || failed_) {
        failed_ = true;
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd_, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ExclusiveFileWriter::Close() {
    if (fd_ < 0) return false;
    bool ok = !failed_;
    if (::close(fd_) != 0) ok = false;
    fd_ = -1;
    return ok;
}

bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data) {
    ExclusiveFileWriter writer;
    if (!writer.Open(path)) return false;
    writer.Write(data);
    return writer.Close();
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool CreateDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

}  // namespace platform
