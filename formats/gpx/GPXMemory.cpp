#include "formats/gpx/GPXMemory.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace gpx {
namespace {

constexpr size_t kLargePage = size_t(2) << 20;

size_t SmallPage() {
    static const size_t size = [] {
        long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<size_t>(page) : size_t(4096);
    }();
    return size;
}

}  // namespace

void* AllocateLarge(size_t bytes) noexcept {
    if (bytes == 0) bytes = 1;
    if (bytes < kLargePage) return std::malloc(bytes);
    // Aligned to the large page, so that no part of the block sits in a small-page
    // fringe; the size is rounded up as aligned_alloc wants.
    size_t rounded = (bytes + kLargePage - 1) & ~(kLargePage - 1);
    if (rounded < bytes) return nullptr;
    void* block = std::aligned_alloc(kLargePage, rounded);
    if (block) AdviseLargePages(block, rounded);
    return block;
}

void FreeLarge(void* block) noexcept { std::free(block); }

void AdviseLargePages(void* data, size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    if (!data || bytes < kLargePage) return;
    size_t page = SmallPage();
    uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= begin) return;
    // A refusal (no large pages here) leaves ordinary pages, which is all we had.
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

bool ReadWholeFileLarge(const std::string& path, LargeBlock& data, size_t& size) {
    data.reset();
    size = 0;
    // Opened and locked as platform::ReadExclusive does, so that a file another
    // opener holds is refused here as it is everywhere else.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_size <= 0 || static_cast<uint64_t>(info.st_size) >= platform::kMaxFileSize) {
        ::close(fd);
        return false;
    }
    size_t fileSize = static_cast<size_t>(info.st_size);
    LargeBlock buffer(static_cast<uint8_t*>(AllocateLarge(fileSize)));
    if (!buffer) {
        ::close(fd);
        return false;
    }
    size_t done = 0;
    while (done < fileSize) {
        ssize_t n = ::read(fd, buffer.get() + done, fileSize - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank while we read it is not read in part.
    if (done != fileSize) return false;
    data = std::move(buffer);
    size = fileSize;
    return true;
}

}  // namespace gpx
