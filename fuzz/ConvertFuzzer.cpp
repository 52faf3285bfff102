// libFuzzer target over the conversions: the first byte picks the format the rest is
// read as. Whatever is read is converted to every target offered for it, along the
// route a batch takes, written into memory and read back as the target.
#include <cstdint>

#include "core/MemoryControls.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const CGPSFileManager& manager = fuzz::Registry();
    if (size < 1 || manager.GetFormatCount() == 0) return 0;
    const CGPSFile* format = manager.GetFormat(data[0] % manager.GetFormatCount());
    ParseReport report;
    std::unique_ptr<CGPSFile> file = format->ParseBytes({data + 1, size - 1}, report);
    if (!file) return 0;

    MemoryComboBox targets;
    manager.FillTargetList(*file, &targets, -1);
    for (const auto& entry : targets.entries) {
        const CGPSFile* prototype = manager.GetFormat(entry.second);
        std::unique_ptr<CGPSFile> target = prototype->CreateNew();
        if (!target) continue;
        if (!manager.Import(*file, *target)) continue;
        if (std::unique_ptr<CGPSFile> back = fuzz::WriteAndReadBack(*target, *prototype)) fuzz::Exercise(*back);
    }
    return 0;
}
