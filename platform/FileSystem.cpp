#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

FileKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    if (S_ISFIFO(mode)) return FileKind::Fifo;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    if (S_ISCHR(mode)) return FileKind::CharacterDevice;
    if (S_ISBLK(mode)) return FileKind::BlockDevice;
    if (S_ISLNK(mode)) return FileKind::SymbolicLink;
    return FileKind::Other;
}

const char* KindText(FileKind kind) {
    switch (kind) {
    case FileKind::Missing: return "missing";
    case FileKind::Regular: return "a regular file";
    case FileKind::Directory: return "a folder";
    case FileKind::Fifo: return "a FIFO";
    case FileKind::Socket: return "a socket";
    case FileKind::CharacterDevice: return "a character device";
    case FileKind::BlockDevice: return "a block device";
    case FileKind::SymbolicLink: return "a symbolic link that leads nowhere";
    case FileKind::Other: break;
    }
    return "not a file";
}

int Refuse(ReadResult& result, ReadFailure& failure, ReadResult why, int error, FileKind kind = FileKind::Regular) {
    result = why;
    failure = ReadFailure{error, kind};
    return -1;
}

bool IsRegularFile(int fd) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

FileKind KindOfName(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return FileKind::Missing;
    if (!S_ISLNK(info.st_mode)) return KindOfMode(info.st_mode);
    if (::stat(path.c_str(), &info) != 0) return FileKind::SymbolicLink;
    return KindOfMode(info.st_mode);
}

namespace {

// strerror_r comes in two forms, the GNU one returning its text, the POSIX one
// filling the buffer; either gives the text.
[[maybe_unused]] const char* ErrorTextOf(int result, const char* buffer) {
    return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char* ErrorTextOf(const char* text, const char*) { return text; }

}  // namespace

std::string SystemErrorMessage(int error) {
    char buffer[256] = {};
    return ErrorTextOf(strerror_r(error, buffer, sizeof buffer), buffer);
}

std::string DescribeReadFailure(ReadResult result, const ReadFailure& failure) {
    switch (result) {
    case ReadResult::Ok: return "no error";
    case ReadResult::CannotOpen: return std::string("cannot open: ") + SystemErrorMessage(failure.error);
    case ReadResult::Locked: return "cannot open: another program holds the file";
    case ReadResult::NotRegularFile: return std::string("not a regular file (") + KindText(failure.kind) + ")";
    case ReadResult::Empty: return "the file is empty";
    case ReadResult::TooLarge: return "the file is 4 GiB or larger";
    case ReadResult::ReadFailed:
        return failure.error ? std::string("cannot read: ") + SystemErrorMessage(failure.error)
                             : std::string("cannot read: the file shrank while it was read");
    case ReadResult::OutOfMemory: return "out of memory for the file's bytes";
    }
    return {};
}

int OpenRegularForReading(const std::string& path, ReadResult& result, ReadFailure& failure) {
    result = ReadResult::Ok;
    failure = ReadFailure{};
    // A look before opening keeps devices from being opened at all; the descriptor's
    // own fstat below is what decides.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Refuse(result, failure, ReadResult::CannotOpen, errno);
    if (!S_ISREG(info.st_mode)) {
        return Refuse(result, failure, ReadResult::NotRegularFile, 0, KindOfMode(info.st_mode));
    }
    // Non-blocking, so that a FIFO put in the file's place meanwhile cannot hold the
    // open up waiting for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Refuse(result, failure, ReadResult::CannotOpen, errno);
    if (::fstat(fd, &info) != 0) {
        int error = errno;
        ::close(fd);
        return Refuse(result, failure, ReadResult::CannotOpen, error);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Refuse(result, failure, ReadResult::NotRegularFile, 0, KindOfMode(info.st_mode));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        return Refuse(result, failure, error == EWOULDBLOCK ? ReadResult::Locked : ReadResult::CannotOpen, error);
    }
    // Reads of a regular file wait for the disk as they always have.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

ReadResult ReadExclusive(const std::string& path, const std::function<uint8_t*(size_t)>& place, size_t& size,
                         ReadFailure* failure) {
    ReadFailure unused;
    ReadFailure& why = failure ? *failure : unused;
    size = 0;
    ReadResult result = ReadResult::Ok;
    int fd = OpenRegularForReading(path, result, why);
    if (fd < 0) return result;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why.error = errno;
        ::close(fd);
        return ReadResult::ReadFailed;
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
        why.error = ENOMEM;
        return ReadResult::OutOfMemory;
    }
    size_t done = 0;
    while (done < fileSize) {
        ssize_t n = ::read(fd, buffer + done, fileSize - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) why.error = errno;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank while we read it is not read in part.
    if (done != fileSize) return ReadResult::ReadFailed;
    size = done;
    return ReadResult::Ok;
}

ReadResult ReadExclusive(const std::string& path, std::vector<uint8_t>& data, ReadFailure* failure) {
    std::vector<uint8_t> buffer;
    size_t size = 0;
    ReadResult result = ReadExclusive(
        path,
        [&](size_t bytes) -> uint8_t* {
            try {
                buffer.resize(bytes);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
            return buffer.data();
        },
        size, failure);
    if (result == ReadResult::Ok) data = std::move(buffer);
    return result;
}

bool CanOpenExclusive(const std::string& path) {
    ReadResult result;
    ReadFailure failure;
    int fd = OpenRegularForReading(path, result, failure);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

ExclusiveFileWriter::~ExclusiveFileWriter() {
    if (fd_ >= 0) ::close(fd_);
}

bool ExclusiveFileWriter::Open(const std::string& path) {
    // A writer opened again lets the file it had go; whether that one was written
    // whole was for the caller to ask of Close.
    if (fd_ >= 0) static_cast<void>(Close());
    failed_ = false;
    // Non-blocking: a FIFO under the name fails the open (no reader) or the check
    // below, instead of waiting for a reader.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd_ >= 0 && (!IsRegularFile(fd_) || ::flock(fd_, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd_, 0) != 0)) {
        ::close(fd_);
        fd_ = -1;
    }
    if (fd_ < 0) {
        failed_ = true;
        return false;
    }
    int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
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
    bool written = writer.Write(data);
    return writer.Close() && written;
}

bool DeleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool CreateDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

}  // namespace platform
