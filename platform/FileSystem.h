// Stand-in for the handful of Win32 file calls the formats and the batch rely on.
// Every open takes an exclusive advisory lock (flock), so that two openers of the
// same file behave as two Win32 openers with share mode 0: the second one fails.
//
// Only regular files are read or written. A name that stands for a FIFO, a device, a
// socket or a folder is refused before anything could wait on it: opening a FIFO
// blocks until someone writes to it, and opening some devices does something.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Files of this size or larger are refused: the formats address files with 32-bit sizes.
constexpr uint64_t kMaxFileSize = 0xFFFFFFFFull;

enum class ReadResult {
    Ok,
    CannotOpen,      // missing, no permission, ...: ReadFailure::error says what
    Locked,          // another opener holds the file (share mode 0 on Windows)
    NotRegularFile,  // a folder, a FIFO, a device, a socket: ReadFailure::kind says which
    Empty,
    TooLarge,        // kMaxFileSize or more
    ReadFailed,      // a read failed or came up short
    OutOfMemory,     // no memory for the file's bytes
};

// What a name stands for. A symbolic link is followed; SymbolicLink is one that
// leads nowhere (or round in circles).
enum class FileKind { Missing, Regular, Directory, Fifo, Socket, CharacterDevice, BlockDevice, SymbolicLink, Other };

// Looks at a name without opening it: what it stands for, following symbolic links.
// Missing also when the name cannot be looked at (a path through a file, no
// permission): whoever goes on to use it learns why.
FileKind KindOfName(const std::string& path);

// Why a read failed, beyond its ReadResult.
struct ReadFailure {
    int error = 0;                       // errno of the failing call, 0 when none applies
    FileKind kind = FileKind::Regular;   // for NotRegularFile: what the name is
};

// The system's text for an errno, "No such file or directory". Safe on any thread,
// where strerror's buffer is shared by all.
std::string SystemErrorMessage(int error);

// A short English text for a failed read: "cannot open: No such file or directory",
// "not a regular file (a FIFO)", "the file is empty".
std::string DescribeReadFailure(ReadResult result, const ReadFailure& failure);

// Reads a whole existing file while holding an exclusive lock on it.
ReadResult ReadExclusive(const std::string& path, std::vector<uint8_t>& data, ReadFailure* failure = nullptr);
// The same read into memory of the caller's choosing: place is called once with the
// file size and returns where the bytes go (nullptr when it has no memory for them,
// which fails the read). On Ok, size holds the bytes read; otherwise what place
// handed out holds nothing of use.
ReadResult ReadExclusive(const std::string& path, const std::function<uint8_t*(size_t)>& place, size_t& size,
                         ReadFailure* failure = nullptr);

// Opens an existing regular file for reading under an exclusive lock, never waiting
// on the name (see above). Returns the descriptor, or -1 with result and failure set.
int OpenRegularForReading(const std::string& path, ReadResult& result, ReadFailure& failure);

// True when the file exists and could be opened for reading without sharing;
// a file locked by another opener counts as absent.
bool CanOpenExclusive(const std::string& path);

// Creates or replaces a file and holds an exclusive lock on it until closed.
// Writes either complete or mark the writer failed; Close reports the sum of it.
class ExclusiveFileWriter {
public:
    ExclusiveFileWriter() = default;
    ~ExclusiveFileWriter();
    ExclusiveFileWriter(const ExclusiveFileWriter&) = delete;
    ExclusiveFileWriter& operator=(const ExclusiveFileWriter&) = delete;

    // Opens without truncating, takes the lock, then truncates: a file locked by
    // someone else is left untouched, and so is anything that is not a regular file.
    [[nodiscard]] bool Open(const std::string& path);
    [[nodiscard]] bool Write(const void* data, size_t size);
    [[nodiscard]] bool Write(const std::vector<uint8_t>& data) { return Write(data.data(), data.size()); }
    [[nodiscard]] bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Closes the file; false if the open or any write failed, or the close did.
    [[nodiscard]] bool Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
    bool failed_ = false;
};

// Writes a whole file in one go; false on any failure. The partly written file is left.
[[nodiscard]] bool WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data);

bool DeleteFile(const std::string& path);
// Creates one directory level; false if it could not be created (also when it exists).
bool CreateDirectory(const std::string& path);

}  // namespace platform
