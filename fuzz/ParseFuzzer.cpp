// libFuzzer target over one format's byte entry point; the build makes one program
// per format, naming the format by its extension in WAYFOLD_FUZZ_EXTENSION.
#include <cstdint>
#include <cstdlib>

#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CGPSFile* format = fuzz::FormatWithExtension(WAYFOLD_FUZZ_EXTENSION);
    if (!format) std::abort();
    ParseReport report;
    std::unique_ptr<CGPSFile> file = format->ParseBytes({data, size}, report);
    if (!file) return 0;
    fuzz::Exercise(*file);
    if (std::unique_ptr<CGPSFile> back = fuzz::WriteAndReadBack(*file, *format)) fuzz::Exercise(*back);
    return 0;
}
