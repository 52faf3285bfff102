// Memory for the large blocks of a GPX conversion: the document read in whole, the
// track point arrays and the prepared texts of long tracks.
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
#include <string>

namespace gpx {

// Uninitialised memory for bytes (at least 1); nullptr when there is none.
void* AllocateLarge(size_t bytes) noexcept;
void FreeLarge(void* block) noexcept;

// Asks for large pages behind the whole pages of [data, data + bytes) when the range
// is big enough to gain from them. Only a hint: the contents are untouched.
void AdviseLargePages(void* data, size_t bytes) noexcept;

struct LargeBlockDeleter {
    void operator()(void* block) const noexcept { FreeLarge(block); }
};

using LargeBlock = std::unique_ptr<uint8_t, LargeBlockDeleter>;

// ReadWholeFile into a large block: the same exclusive open, the same refusals (not
// a regular file, empty, 4 GiB or more, shrunk while read), without first filling
// the memory with zeros. On failure data is empty and size 0.
bool ReadWholeFileLarge(const std::string& path, LargeBlock& data, size_t& size);

}  // namespace gpx
