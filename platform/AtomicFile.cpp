#include "platform/AtomicFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileSystem.h"
#include "platform/SaveCalls.h"

namespace platform {
namespace {

// How often a fresh random temporary name is tried before giving up.
constexpr int kNameAttempts = 100;

void SplitPath(const std::string& path, std::string& folder, std::string& name) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        folder.clear();
        name = path;
    } else {
        folder = path.substr(0, slash + 1);
        name = path.substr(slash + 1);
    }
}

int OpenFolder(const std::string& folder) {
    const char* path = folder.empty() ? "." : folder.c_str();
    int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder one may write in but not list still takes files; it only cannot be
    // synced, which is a matter of durability, not of correctness.
    if (fd < 0 && errno == EACCES) fd = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return fd;
}

bool NameExists(int folderFd, const std::string& name) {
    struct stat info {};
    return ::fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

std::string DescribeSaveError(const SaveError& error) {
    const char* step = "";
    switch (error.step) {
    case SaveStep::None: return "no error";
    case SaveStep::CreateTemporary: step = "cannot create a file in the output folder"; break;
    case SaveStep::Write: step = "cannot write the file"; break;
    case SaveStep::Sync: step = "cannot flush the file to the disk"; break;
    case SaveStep::Close: step = "closing the file failed"; break;
    case SaveStep::AlreadyExists: return "the output file exists already";
    case SaveStep::NotRegularFile: return "the output's name is not a regular file";
    case SaveStep::Rename: step = "cannot give the written file its name"; break;
    }
    std::string text = step;
    if (error.error != 0) {
        text += " (";
        text += SystemErrorMessage(error.error);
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

std::string AtomicFileWriter::TemporaryPath() const {
    if (temporaryName_.empty()) return {};
    return folder_ + temporaryName_;
}

bool AtomicFileWriter::Begin(const std::string& path, ReplacePolicy policy) {
    Abandon();
    neverNamed_ = false;
    error_ = SaveError{};
    try {
        path_ = path;
        policy_ = policy;
        SplitPath(path, folder_, name_);
        if (name_.empty()) return Fail(SaveStep::CreateTemporary, EISDIR);
        // Refused before a byte is written: nothing is ever opened under the name, so a
        // FIFO there cannot hold the save up.
        FileKind existing = KindOfName(path);
        if (existing == FileKind::Regular && policy == ReplacePolicy::Never) return Fail(SaveStep::AlreadyExists, 0);
        if (existing != FileKind::Missing && existing != FileKind::Regular && existing != FileKind::SymbolicLink) {
            return Fail(SaveStep::NotRegularFile, 0);
        }
        folderFd_ = OpenFolder(folder_);
        if (folderFd_ < 0) return Fail(SaveStep::CreateTemporary, errno);
        if (SaveCalls().unnamedTemporaryFiles) {
            switch (CreateUnnamed()) {
            case Unnamed::Made: return true;
            case Unnamed::Failed: return false;
            case Unnamed::NotAvailable: break;
            }
        }
        return CreateNamed();
    } catch (const std::bad_alloc&) {
        return Fail(SaveStep::CreateTemporary, ENOMEM);
    }
}

bool AtomicFileWriter::BeginNeverNamed(const std::string& path) {
    Abandon();
    error_ = SaveError{};
    try {
        path_ = path;
        policy_ = ReplacePolicy::Never;
        SplitPath(path, folder_, name_);
        if (name_.empty()) return Fail(SaveStep::CreateTemporary, EISDIR);
        folderFd_ = OpenFolder(folder_);
        if (folderFd_ < 0) return Fail(SaveStep::CreateTemporary, errno);
        if (SaveCalls().unnamedTemporaryFiles) {
            switch (CreateUnnamed()) {
            case Unnamed::Made: neverNamed_ = true; return true;
            case Unnamed::Failed: return false;
            case Unnamed::NotAvailable: break;
            }
        }
        if (!CreateNamed()) return false;
        // The descriptor is all that is ever used of it; the name goes at once.
        ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
        pending_.Release();
        neverNamed_ = true;
        return true;
    } catch (const std::bad_alloc&) {
        return Fail(SaveStep::CreateTemporary, ENOMEM);
    }
}

AtomicFileWriter::Unnamed AtomicFileWriter::CreateUnnamed() {
    // The file is given its name through /proc where linking by descriptor alone is
    // not allowed; without /proc an unnamed file could never be named.
    if (::access("/proc/self/fd", X_OK) != 0) return Unnamed::NotAvailable;
    // The mode is a plain create's: the umask and the folder's default ACL apply.
    int fd = ::openat(folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) {
        fd_ = fd;
        return Unnamed::Made;
    }
    // EOPNOTSUPP: this file system has no unnamed files (NFS, FAT); EISDIR: a kernel
    // without O_TMPFILE took it for an open of the folder.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return Unnamed::NotAvailable;
    Fail(SaveStep::CreateTemporary, errno);
    return Unnamed::Failed;
}

bool AtomicFileWriter::CreateNamed() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryFileName(name_);
        // Known to the signal handlers before it exists: a name that does not exist
        // costs them nothing, a file they do not know of would stay.
        pending_.Register(folderFd_, name);
        int fd = ::openat(folderFd_, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            int error = errno;
            pending_.Release();
            if (error == EEXIST) continue;
            return Fail(SaveStep::CreateTemporary, error);
        }
        fd_ = fd;
        temporaryName_ = name;
        // Held as long as this process lives: RemoveStaleTemporaryFiles leaves a locked
        // file alone. Where locks are not to be had, the name alone tells.
        ::flock(fd_, LOCK_EX | LOCK_NB);
        return true;
    }
    return Fail(SaveStep::CreateTemporary, EEXIST);
}

bool AtomicFileWriter::Write(const void* data, size_t size) {
    if (fd_ < 0) return false;
    flushed_ = false;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        ssize_t written = SaveCalls().write(fd_, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        // A write that takes nothing would repeat forever; count it as a full disk.
        if (written <= 0) return Fail(SaveStep::Write, written < 0 ? errno : ENOSPC);
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool AtomicFileWriter::Flush() {
    if (fd_ < 0) return false;
    if (flushed_) return true;
    if (SaveCalls().fsync(fd_) != 0) return Fail(SaveStep::Sync, errno);
    // A close flushes again and reports what a network file system put off until
    // then (space it allocates late, a server's refusal). The file must stay open
    // until it has its name (an unnamed one would be gone), so a second descriptor
    // is closed; the close of the last one has nothing left to flush.
    int second = ::dup(fd_);
    if (second < 0) return Fail(SaveStep::Close, errno);
    if (SaveCalls().close(second) != 0) return Fail(SaveStep::Close, errno);
    flushed_ = true;
    return true;
}

// Links the unnamed file under name in the folder: 0, or the errno (EEXIST when the
// name is taken: a link never replaces).
int AtomicFileWriter::LinkUnnamedAs(const std::string& name) {
    if (::linkat(fd_, "", folderFd_, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno == EEXIST) return EEXIST;
    // Linking by descriptor alone needs a privilege on older kernels (ENOENT without
    // it); the descriptor's link in /proc may be followed by anyone.
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd_);
    if (::linkat(AT_FDCWD, procPath, folderFd_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    return errno;
}

// For a replacing save of an unnamed file: a temporary name first, from which the
// rename replaces the destination in one step.
bool AtomicFileWriter::GiveUnnamedATemporaryName() {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string name = TemporaryFileName(name_);
        pending_.Register(folderFd_, name);
        int error = LinkUnnamedAs(name);
        if (error == 0) {
            temporaryName_ = name;
            return true;
        }
        pending_.Release();
        if (error != EEXIST) return Fail(SaveStep::Rename, error);
    }
    return Fail(SaveStep::Rename, EEXIST);
}

bool AtomicFileWriter::MoveIntoPlace() {
    const char* from = temporaryName_.c_str();
    const char* to = name_.c_str();
    if (policy_ == ReplacePolicy::Replace) {
        if (temporaryName_.empty() && !GiveUnnamedATemporaryName()) return false;
        if (::renameat(folderFd_, temporaryName_.c_str(), folderFd_, to) != 0) return Fail(SaveStep::Rename, errno);
        return true;
    }
    if (temporaryName_.empty()) {
        int error = LinkUnnamedAs(name_);
        if (error == EEXIST) return Fail(SaveStep::AlreadyExists, 0);
        if (error != 0) return Fail(SaveStep::Rename, error);
        return true;
    }
    if (::renameat2(folderFd_, from, folderFd_, to, RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) return Fail(SaveStep::AlreadyExists, 0);
    if (errno != EINVAL && errno != ENOSYS) return Fail(SaveStep::Rename, errno);
    // The file system cannot rename without replacing. A hard link refuses an
    // existing name just as well; the temporary name is then dropped.
    if (::linkat(folderFd_, from, folderFd_, to, 0) == 0) {
        ::unlinkat(folderFd_, from, 0);
        return true;
    }
    if (errno == EEXIST) return Fail(SaveStep::AlreadyExists, 0);
    if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS) return Fail(SaveStep::Rename, errno);
    // Neither (a FAT memory card, say): look before renaming. Another program could
    // create the name in between; nothing more can be done on such a file system.
    if (NameExists(folderFd_, name_)) return Fail(SaveStep::AlreadyExists, 0);
    if (::renameat(folderFd_, from, folderFd_, to) != 0) return Fail(SaveStep::Rename, errno);
    return true;
}

bool AtomicFileWriter::Publish() {
    if (fd_ < 0) return false;
    if (neverNamed_) return Fail(SaveStep::Rename, EINVAL);
    if (!Flush()) return false;
    try {
        if (!MoveIntoPlace()) return false;
    } catch (const std::bad_alloc&) {
        return Fail(SaveStep::Rename, ENOMEM);
    }
    // Flushed and named: the temporary name, if any, is the destination's now.
    temporaryName_.clear();
    pending_.Release();
    ::close(fd_);
    fd_ = -1;
    // Best effort: the file is on the disk already; a folder that cannot be synced
    // only makes the new name less durable across a power cut.
    ::fsync(folderFd_);
    ::close(folderFd_);
    folderFd_ = -1;
    flushed_ = false;
    return true;
}

bool AtomicFileWriter::Commit() { return Publish(); }

void AtomicFileWriter::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    // Unlinked before it leaves the table, so that a signal in between finds it still.
    if (!temporaryName_.empty() && folderFd_ >= 0) ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
    temporaryName_.clear();
    pending_.Release();
    if (folderFd_ >= 0) {
        ::close(folderFd_);
        folderFd_ = -1;
    }
    flushed_ = false;
}

}  // namespace platform
