// The calls with which a save writes and flushes its file, kept in one place so that
// tests can make them fail as a failing memory card does (EIO, or a write the kernel
// says it made while nothing reached the card) or a network file system that
// allocates only when the data leaves (ENOSPC, EDQUOT from fsync or close); and
// whether saves use unnamed temporary files, so that tests can take the road of a
// file system that has none.
//
// A seam in the program rather than the linker's --wrap: the tests of three programs
// (platform, core, app) make saves fail, a wrapped close would catch every close of a
// test program (GoogleTest's, the fixtures', the children's) where only the save's
// matter, and a seam works the same under the sanitizers and with any linker.
#pragma once

#include <cstddef>

#include <sys/types.h>

namespace platform {

struct SaveSystemCalls {
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*close)(int fd);
    bool unnamedTemporaryFiles;  // O_TMPFILE where the file system has it
};

// The system's own calls, unnamed temporary files allowed.
SaveSystemCalls SystemSaveCalls();
// The calls saves use now.
const SaveSystemCalls& SaveCalls();

// Puts other calls in place for its lifetime. Only while no save runs on another thread.
class ScopedSaveCalls {
public:
    explicit ScopedSaveCalls(const SaveSystemCalls& calls);
    ~ScopedSaveCalls();
    ScopedSaveCalls(const ScopedSaveCalls&) = delete;
    ScopedSaveCalls& operator=(const ScopedSaveCalls&) = delete;

private:
    SaveSystemCalls calls_;
    const SaveSystemCalls* previous_;
};

}  // namespace platform
