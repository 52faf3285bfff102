// Memory for blocks of many megabytes: a document read in whole, long point arrays,
// long prepared texts (the GPX format is the one that needs it).
//
// A million-point conversion touches hundreds of megabytes of fresh memory, and on
// the virtual machines we run on the first touch of every 4 KiB page is a fault that
// costs more than the work done on the page. Blocks of a few megabytes are therefore
// asked to be backed by 2 MiB pages where the system offers them; where it does not,
// they behave as ordinary memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>

namespace platform {

// Uninitialised memory for bytes (at least 1); nullptr when there is none.
void* AllocateLarge(size_t bytes) noexcept;
void FreeLarge(void* block) noexcept;

struct LargeBlockDeleter {
    void operator()(void* block) const noexcept { FreeLarge(block); }
};

using LargeBlock = std::unique_ptr<uint8_t, LargeBlockDeleter>;

// Allocator of containers that may grow to many megabytes (the prepared text of a
// long track), so that their blocks, too, come whole on large pages.
template <typename T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() noexcept = default;
    template <typename U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(size_t count) {
        if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        void* block = AllocateLarge(count * sizeof(T));
        if (!block) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) noexcept { FreeLarge(block); }
    template <typename U>
    bool operator==(const LargeAllocator<U>&) const noexcept {
        return true;
    }
};

using LargeString = std::basic_string<char, std::char_traits<char>, LargeAllocator<char>>;

}  // namespace platform
