// The bytes of a whole file, for a reader to parse: read into memory of its own, or
// mapped read-only where the file is one this program has just written and reads
// back (a second copy of a large output would cost as much memory again).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/FileSystem.h"
#include "platform/LargeMemory.h"

namespace platform {

enum class FileAccess {
    Read,  // copied into memory; the file is locked only while it is read
    Map,   // mapped read-only and locked as long as the image lives
};

class FileImage {
public:
    FileImage() = default;
    FileImage(const FileImage&) = delete;
    FileImage& operator=(const FileImage&) = delete;
    ~FileImage();

    // Takes the whole file, refusing it as ReadExclusive does (missing, locked, empty,
    // 4 GiB or more, not a regular file, a short read).
    ReadResult Open(const std::string& path, FileAccess access);
    std::span<const uint8_t> Bytes() const { return {data_, size_}; }
    // For a mapped image: the pages wholly before offset leave this process's memory;
    // a later read of them fetches them from the file again. A reader that goes
    // through a large file once calls it as it goes, so that the file is never
    // resident whole. Does nothing for an image read into memory.
    void GiveBackBefore(uint64_t offset);

private:
    void Close();

    LargeBlock block_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    void* mapping_ = nullptr;
    int fd_ = -1;
    size_t givenBack_ = 0;
};

}  // namespace platform
