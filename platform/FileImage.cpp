#include "platform/FileImage.h"

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

FileImage::~FileImage() { Close(); }

void FileImage::Close() {
    if (mapping_) ::munmap(mapping_, size_);
    if (fd_ >= 0) ::close(fd_);
    mapping_ = nullptr;
    fd_ = -1;
    block_.reset();
    data_ = nullptr;
    size_ = 0;
    givenBack_ = 0;
}

void FileImage::GiveBackBefore(uint64_t offset) {
    if (!mapping_) return;
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_t end = static_cast<size_t>(std::min<uint64_t>(offset, size_)) / page * page;
    if (end <= givenBack_) return;
    ::madvise(static_cast<uint8_t*>(mapping_) + givenBack_, end - givenBack_, MADV_DONTNEED);
    givenBack_ = end;
}

ReadResult FileImage::Open(const std::string& path, FileAccess access) {
    Close();
    if (access == FileAccess::Read) {
        if (ReadResult result = ReadExclusive(
                path,
                [&](size_t bytes) {
                    block_.reset(static_cast<uint8_t*>(AllocateLarge(bytes)));
                    return block_.get();
                },
                size_);
            result != ReadResult::Ok) {
            Close();
            return result;
        }
        data_ = block_.get();
        return ReadResult::Ok;
    }

    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadResult::CannotOpen;
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadResult::CannotOpen;
    }
    uint64_t fileSize = static_cast<uint64_t>(info.st_size);
    if (fileSize == 0 || fileSize >= kMaxFileSize) {
        ::close(fd);
        return fileSize == 0 ? ReadResult::Empty : ReadResult::TooLarge;
    }
    void* mapping = ::mmap(nullptr, fileSize, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping == MAP_FAILED) {
        ::close(fd);
        return ReadResult::ReadFailed;
    }
    ::madvise(mapping, fileSize, MADV_SEQUENTIAL);
    fd_ = fd;
    mapping_ = mapping;
    data_ = static_cast<const uint8_t*>(mapping);
    size_ = static_cast<size_t>(fileSize);
    return ReadResult::Ok;
}

}  // namespace platform
