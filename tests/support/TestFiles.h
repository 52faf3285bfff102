// Temporary folders and file helpers for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder, ending with '/'.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteTextFile(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Holds an exclusive lock on a file, as another program holding it open would.
class FileLock {
public:
    explicit FileLock(const std::string& path);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// UTF-8 to CP950 and back, for readable fixtures with Chinese names.
std::string Cp950(const std::string& utf8);
std::string Utf8(const std::string& cp950);

// Runs wayfold-cli with arguments; captures standard output and the exit status.
struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};
CliResult RunCliProgram(const std::vector<std::string>& args);
