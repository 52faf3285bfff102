#include "cli/CliSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ostream>

#include <poll.h>
#include <sys/stat.h>

#include "cli/CliText.h"
#include "platform/CodePage.h"
#include "platform/CodePageDetection.h"
#include "platform/FileSystem.h"

int WrongUse(std::ostream& err, const std::string& message, const char* usage) {
    if (!message.empty()) err << "wayfold-cli: " << message << "\n";
    err << usage;
    return kExitUsage;
}

std::string KnownCodePageNames() {
    std::string names;
    for (const platform::CodePage& page : platform::CodePages()) {
        if (!names.empty()) names += ", ";
        names += page.name;
    }
    return names;
}

bool ApplyCodePage(const ParsedArgs& parsed, CGPSFileManager& manager, std::ostream& err) {
    // Unless the person names one, each file's code page is found from its texts,
    // else the locale's.
    if (!parsed.Has(kCodePageOption) || parsed.Value(kCodePageOption) == kAutomaticCodePage) {
        manager.SetAutomaticCodePage(platform::LocaleCodePage());
        return true;
    }
    const platform::CodePage* page = platform::FindCodePage(parsed.Value(kCodePageOption));
    if (!page) {
        err << "wayfold-cli: unknown code page '" << parsed.Value(kCodePageOption) << "'; known code pages: "
            << kAutomaticCodePage << ", " << KnownCodePageNames() << "\n";
        return false;
    }
    manager.SetCodePage(*page);
    return true;
}

int32_t FindFormatIndex(const CGPSFileManager& manager, const std::string& extension) {
    std::string bare = !extension.empty() && extension[0] == '.' ? extension.substr(1) : extension;
    if (bare.empty()) return -1;
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (ExtensionsMatch(bare, manager.GetFormat(i)->GetExtension())) return i;
    }
    return -1;
}

std::string KnownExtensions(const CGPSFileManager& manager) {
    std::string names;
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (!names.empty()) names += ", ";
        names += manager.GetFormat(i)->GetExtension();
    }
    return names;
}

std::string StandardInputProblem(const ParsedArgs& parsed, const CGPSFileManager& manager) {
    auto standardInputs = std::count(parsed.files.begin(), parsed.files.end(), std::string(kStandardStream));
    if (standardInputs > 1) return "standard input ('-') can be read only once";
    if (!parsed.Has(kFromOption)) return {};
    if (standardInputs == 0) return "--from names the format of standard input ('-'), which is not read here";
    if (FindFormatIndex(manager, parsed.Value(kFromOption)) < 0) {
        return "no format with the extension '" + EscapeControls(parsed.Value(kFromOption)) +
               "' (known: " + KnownExtensions(manager) + ")";
    }
    return {};
}

namespace {

// Whether fd is a pipe whose reading end has been closed (`... | head`).
bool IsClosedPipe(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode)) return false;
    pollfd poll{fd, POLLOUT, 0};
    return ::poll(&poll, 1, 0) == 1 && (poll.revents & POLLERR) != 0;
}

}  // namespace

int FinishOutput(CliStreams& io, int status) {
    errno = 0;
    io.out.flush();
    if (io.out) return status;
    int error = errno;
    io.err << "wayfold-cli: cannot write to standard output";
    if (error == EPIPE || IsClosedPipe(io.outputFd)) {
        io.err << " (it was closed)";
    } else if (error != 0) {
        io.err << " (" << platform::SystemErrorMessage(error) << ")";
    }
    io.err << "\n";
    return kExitFailed;
}
