#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

struct PathParts {
    std::string folder;  // ends with '/', or empty for the current folder
    std::string name;
};

PathParts SplitPath(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return {std::string(), path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

// The permissions a plain creat() would give: 0666 less the umask. Read from the
// process status rather than with umask(), which would change it for a moment for
// every thread of the process.
mode_t CreationMode() {
    mode_t mask = 022;
    if (FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[128];
        while (std::fgets(line, sizeof line, status)) {
            unsigned int value = 0;
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        }
        std::fclose(status);
    }
    return 0666 & ~mask;
}

void SyncFolder(const std::string& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // Best effort: the file itself is on the disk already; a folder that cannot be
    // synced only makes the new name less durable across a power cut.
    ::fsync(fd);
    ::close(fd);
}

bool ExistsAsName(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string DescribeSaveError(const SaveError& error) {
    const char* step = "";
    switch (error.step) {
    case SaveStep::None: return "no error";
    case SaveStep::CreateTemporary: step = "cannot create a file in the output folder"; break;
    case SaveStep::Write: step = "cannot write the file"; break;
    case SaveStep::Sync: step = "cannot flush the file to the disk"; break;
    case SaveStep::AlreadyExists: return "the output file exists already";
    case SaveStep::Rename: step = "cannot give the written file its name"; break;
    }
    std::string text = step;
    if (error.error != 0) {
        text += " (";
        text += std::strerror(error.error);
        text += ")";
    }
    return text;
}

AtomicFileWriter::~AtomicFileWriter() { Abandon(); }

bool AtomicFileWriter::Fail(SaveStep step, int error) {
    if (error_.step == SaveStep::None) error_ = SaveError{step, error};
    Abandon();
    return false;
}

bool AtomicFileWriter::Begin(const std::string& path, ReplacePolicy policy) {
    Abandon();
    error_ = SaveError{};
    path_ = path;
    policy_ = policy;
    PathParts parts = SplitPath(path);
    if (parts.name.empty()) return Fail(SaveStep::CreateTemporary, EISDIR);
    // A hidden name in the same folder, so that the final rename stays on one file
    // system and a file manager does not show the file while it grows.
    std::string pattern = parts.folder + "." + parts.name + ".wayfold-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) return Fail(SaveStep::CreateTemporary, errno);
    temporaryPath_ = name.data();
    if (::fchmod(fd_, CreationMode()) != 0) return Fail(SaveStep::CreateTemporary, errno);
    return true;
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
    if (fd_ < 0) return false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing would repeat forever; count it as a full disk.
        if (written <= 0) return Fail(SaveStep::Write, written < 0 ? errno : ENOSPC);
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool AtomicFileWriter::MoveIntoPlace() {
    if (policy_ == ReplacePolicy::Replace) {
        if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) return Fail(SaveStep::Rename, errno);
        return true;
    }
    if (::renameat2(AT_FDCWD, temporaryPath_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return Fail(SaveStep::AlreadyExists, 0);
    if (errno != EINVAL && errno != ENOSYS) return Fail(SaveStep::Rename, errno);
    // The file system cannot rename without replacing. A hard link refuses an
    // existing name just as well; the temporary name is then dropped.
    if (::link(temporaryPath_.c_str(), path_.c_str()) == 0) {
        ::unlink(temporaryPath_.c_str());
        return true;
    }
    if (errno == EEXIST) return Fail(SaveStep::AlreadyExists, 0);
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Fail(SaveStep::Rename, errno);
    // Neither (a FAT memory card, say): look before renaming. Another program could
    // create the name in between; nothing more can be done on such a file system.
    if (ExistsAsName(path_)) return Fail(SaveStep::AlreadyExists, 0);
    if (::rename(temporaryPath_.c_str(), path_.c_str()) != 0) return Fail(SaveStep::Rename, errno);
    return true;
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0) return false;
    if (::fsync(fd_) != 0) return Fail(SaveStep::Sync, errno);
    if (::close(fd_) != 0) {
        fd_ = -1;
        return Fail(SaveStep::Write, errno);
    }
    fd_ = -1;
    if (!MoveIntoPlace()) return false;
    temporaryPath_.clear();
    SyncFolder(SplitPath(path_).folder);
    return true;
}

void AtomicFileWriter::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryPath_.empty()) {
        ::unlink(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
}

}  // namespace platform
