#include "app/logic/OutputNaming.h"

#include "core/GPSFileManager.h"

std::string OutputFileName(const std::string& name, const std::string& sourceExtension,
                           const std::string& targetExtension) {
    // A dot never occurs inside a multibyte UTF-8 character, so the last one found
    // byte by byte is the last character '.'.
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) {
        std::string extension = name.substr(dot + 1);
        // A name that has the target's extension already is kept as it is, case and
        // all: beside its source it is then skipped as existing, never doubled.
        if (ExtensionsMatch(extension, targetExtension)) return name;
        if (ExtensionsMatch(extension, sourceExtension)) return name.substr(0, dot + 1) + targetExtension;
    }
    return name + "." + targetExtension;
}

std::string OutputFolder(const std::string& sourceFolder, bool createNewFolder, const std::string& newFolderName) {
    if (!createNewFolder || newFolderName.empty()) return sourceFolder;
    // An absolute path plays the part a name with a drive letter plays on Windows.
    std::string folder = newFolderName.front() == '/' ? newFolderName : sourceFolder + newFolderName;
    if (folder.back() != '/') folder += '/';
    return folder;
}
