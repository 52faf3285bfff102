#include "app/logic/FindNewestFile.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <memory>

int FindNewestFile(const std::string& pattern, std::string& path) {
    size_t slash = pattern.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
    std::string namePattern = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    if (namePattern.empty()) return 0;

    std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.empty() ? "." : folder.c_str()), ::closedir);
    if (!directory) return 0;

    bool found = false;
    time_t newest = 0;
    std::string best;
    while (const dirent* entry = ::readdir(directory.get())) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (::fnmatch(namePattern.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        struct stat info;
        std::string candidate = folder + name;
        // An entry that vanished or a dangling link has no time to compare.
        if (::stat(candidate.c_str(), &info) != 0) continue;
        if (!found || info.st_mtim.tv_sec > newest) {
            found = true;
            newest = info.st_mtim.tv_sec;
            best = std::move(candidate);
        }
    }
    if (!found) return 0;
    path = best;
    return 1;
}
