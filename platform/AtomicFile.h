// Writing a file so that it appears whole and checked, or not at all.
//
// The bytes go to a temporary file in the destination's folder: an unnamed one
// (O_TMPFILE) where the file system has them, so that nobody can see, open or lock
// it and a kill leaves nothing at all; else a hidden named one (TemporaryFiles.h).
// Flush puts the bytes on the disk while the file is still private; a caller may then
// read them back through Descriptor() and decide; Publish gives the file its name in
// one step. A crash, a full disk, a failed flush or a failed check therefore never
// leaves a partial or bad file under the destination's name, and a batch that skips
// existing outputs never mistakes a half-written one for a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/TemporaryFiles.h"

namespace platform {

enum class ReplacePolicy {
    Never,    // an existing file of that name, locked or not, stays as it is; the save fails
    Replace,  // a person chose to replace it: the new file takes its place in one step
};

// The step at which a save failed.
enum class SaveStep {
    None,
    CreateTemporary,  // the folder does not exist, or no file can be made in it
    Write,            // a write failed or was short (a full disk, a size limit)
    Sync,             // the data could not be flushed to the disk (fsync)
    Close,            // closing the file reported an error the flush had put off
    AlreadyExists,    // the destination exists and may not be replaced
    NotRegularFile,   // the destination's name is a folder, a FIFO, a device or a socket
    Rename,           // the temporary file could not be given its name
};

struct SaveError {
    SaveStep step = SaveStep::None;
    int error = 0;  // errno of the failing call, 0 when none applies
};

// A short English text for a failed step, with the system's text for error.
std::string DescribeSaveError(const SaveError& error);

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    // An unpublished file is removed.
    ~AtomicFileWriter();

    // Creates the temporary file beside path. False (with Error() set) when it cannot,
    // and at once when path names something that is not a regular file, or (for
    // Never) a file that exists.
    [[nodiscard]] bool Begin(const std::string& path, ReplacePolicy policy);
    // A file for bytes that are read back and sent elsewhere, never published (a
    // stream's output), in path's folder: unnamed where the file system has unnamed
    // files, else named only for the instant between its creation and its unlinking,
    // so that a kill at any later moment leaves nothing in the folder. Publish fails.
    [[nodiscard]] bool BeginNeverNamed(const std::string& path);
    // Writes all of data; a failed or short write fails this and every later call.
    [[nodiscard]] bool Write(const void* data, size_t size);
    // Puts the bytes on the disk: fsync, then the close of a second descriptor, which
    // reports what a network file system puts off until the file is closed. The file
    // stays private. On failure it is removed.
    [[nodiscard]] bool Flush();
    // Gives the flushed file its name (flushing first if that is still to do). On any
    // failure the temporary file is removed and nothing has the name.
    [[nodiscard]] bool Publish();
    // Flush and Publish.
    [[nodiscard]] bool Commit();
    // Removes the temporary file; the destination is not touched.
    void Abandon();

    const SaveError& Error() const { return error_; }
    const std::string& Path() const { return path_; }
    // The temporary file's descriptor from Begin until Publish or Abandon, else -1:
    // a check reads the written bytes through it, never by a name.
    int Descriptor() const { return fd_; }
    // The temporary file's path while it has a name: empty for an unnamed one.
    std::string TemporaryPath() const;

private:
    enum class Unnamed { Made, NotAvailable, Failed };
    bool Fail(SaveStep step, int error);
    Unnamed CreateUnnamed();
    bool CreateNamed();
    int LinkUnnamedAs(const std::string& name);
    bool GiveUnnamedATemporaryName();
    bool MoveIntoPlace();

    int folderFd_ = -1;
    int fd_ = -1;
    std::string path_;
    std::string folder_;
    std::string name_;
    std::string temporaryName_;  // in folder_; empty while the file has no name
    PendingTemporaryName pending_;
    ReplacePolicy policy_ = ReplacePolicy::Never;
    bool flushed_ = false;
    bool neverNamed_ = false;
    SaveError error_;
};

}  // namespace platform
