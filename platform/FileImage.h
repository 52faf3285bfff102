// The bytes of a whole file, for a reader to parse: read into memory of its own, or
// mapped read-only. A file this program has just written is read back by mapping the
// descriptor it wrote through (a second copy of a large output would cost as much
// memory again, and a name could lead to a file someone else holds or has put there).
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
    // 4 GiB or more, not a regular file, a short read); Failure() tells more.
    [[nodiscard]] ReadResult Open(const std::string& path, FileAccess access);
    // Maps the whole file open at fd, read-only, without a name and without a lock:
    // whatever other programs do with the file's name or its locks does not matter.
    // fd stays the caller's; the image does not need it once this returns.
    [[nodiscard]] ReadResult Map(int fd);
    std::span<const uint8_t> Bytes() const { return {data_, size_}; }
    const ReadFailure& Failure() const { return failure_; }
    // For a mapped image: the pages wholly before offset leave this process's memory;
    // a later read of them fetches them from the file again. A reader that goes
    // through a large file once calls it as it goes, so that the file is never
    // resident whole. Does nothing for an image read into memory.
    void GiveBackBefore(uint64_t offset);

private:
    void Close();
    ReadResult MapOpen(int fd);

    LargeBlock block_;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    void* mapping_ = nullptr;
    int fd_ = -1;
    size_t givenBack_ = 0;
    ReadFailure failure_;
};

}  // namespace platform
