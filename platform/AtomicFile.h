// Writing a file so that it appears whole or not at all.
//
// The bytes go to a temporary file in the destination's folder; Commit flushes it to
// the disk and then gives it its name in one step. A crash, a full disk or a failed
// write therefore never leaves a partial file under the destination's name, and a
// batch that skips existing outputs never mistakes a half-written one for a result.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
    Sync,             // the data could not be flushed to the disk
    AlreadyExists,    // the destination exists and may not be replaced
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
    // An uncommitted file is removed.
    ~AtomicFileWriter();

    // Creates the temporary file beside path. False (with Error() set) when it cannot.
    bool Begin(const std::string& path, ReplacePolicy policy);
    // Writes all of data; a failed or short write fails this and every later call.
    bool Write(const void* data, size_t size);
    // Flushes the file to the disk and moves it to its name. On any failure the
    // temporary file is removed and false returned.
    bool Commit();
    // Removes the temporary file; the destination is not touched.
    void Abandon();

    const SaveError& Error() const { return error_; }
    // The temporary file's path while one exists (tests simulate crashes with it).
    const std::string& TemporaryPath() const { return temporaryPath_; }

private:
    bool Fail(SaveStep step, int error);
    bool MoveIntoPlace();

    int fd_ = -1;
    std::string path_;
    std::string temporaryPath_;
    ReplacePolicy policy_ = ReplacePolicy::Never;
    SaveError error_;
};

}  // namespace platform
