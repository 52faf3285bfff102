#include "platform/LargeMemory.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/FileSystem.h"

namespace platform {
namespace {

constexpr size_t kLargePage = size_t(2) << 20;

size_t SmallPage() {
    static const size_t size = [] {
        long page = ::sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<size_t>(page) : size_t(4096);
    }();
    return size;
}

// Asks for large pages behind the whole small pages of [data, data + bytes). Only a
// hint: a refusal (no large pages here) leaves ordinary pages, which is all we had.
void AdviseLargePages(void* data, size_t bytes) noexcept {
#ifdef MADV_HUGEPAGE
    if (!data || bytes < kLargePage) return;
    size_t page = SmallPage();
    uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(page - 1);
    if (end <= begin) return;
    ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

// Every block starts with this header, just before the address handed out. Blocks
// of a large page or more are mappings of their own, aligned to the large page, so
// that none of their pages is a small-page fringe and freeing them gives the memory
// back at once (a heap would keep it, and the read-back that follows an import would
// then need its memory on top). Smaller blocks come from malloc.
struct BlockHeader {
    size_t mappedBytes;  // 0: a malloc block
    size_t offset;       // from the start of the allocation to the block
};
constexpr size_t kMappedOffset = 64;
constexpr size_t kMallocOffset = sizeof(BlockHeader);
static_assert(kMallocOffset % alignof(std::max_align_t) == 0);

}  // namespace

void* AllocateLarge(size_t bytes) noexcept {
    if (bytes == 0) bytes = 1;
    if (bytes > SIZE_MAX - 2 * kLargePage - kMappedOffset) return nullptr;
    if (bytes + kMallocOffset < kLargePage) {
        auto* base = static_cast<unsigned char*>(std::malloc(bytes + kMallocOffset));
        if (!base) return nullptr;
        auto* header = reinterpret_cast<BlockHeader*>(base);
        header->mappedBytes = 0;
        header->offset = kMallocOffset;
        return base + kMallocOffset;
    }
    size_t length = (bytes + kMappedOffset + kLargePage - 1) & ~(kLargePage - 1);
    // One large page more than needed, so that an aligned start lies inside; the
    // parts before and after it go back at once.
    void* mapped = ::mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    uintptr_t start = reinterpret_cast<uintptr_t>(mapped);
    uintptr_t aligned = (start + kLargePage - 1) & ~(kLargePage - 1);
    if (aligned > start) ::munmap(mapped, aligned - start);
    uintptr_t end = start + length + kLargePage;
    if (end > aligned + length) ::munmap(reinterpret_cast<void*>(aligned + length), end - (aligned + length));
    auto* base = reinterpret_cast<unsigned char*>(aligned);
    AdviseLargePages(base, length);
    auto* header = reinterpret_cast<BlockHeader*>(base + kMappedOffset - sizeof(BlockHeader));
    header->mappedBytes = length;
    header->offset = kMappedOffset;
    return base + kMappedOffset;
}

void FreeLarge(void* block) noexcept {
    if (!block) return;
    auto* bytes = static_cast<unsigned char*>(block);
    const auto* header = reinterpret_cast<const BlockHeader*>(bytes - sizeof(BlockHeader));
    unsigned char* base = bytes - header->offset;
    if (header->mappedBytes == 0) {
        std::free(base);
    } else {
        ::munmap(base, header->mappedBytes);
    }
}

}  // namespace platform
