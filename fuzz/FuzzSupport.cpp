#include "fuzz/FuzzSupport.h"

#include <string>
#include <vector>

#include "core/ByteSink.h"
#include "core/MemoryControls.h"
#include "formats/FormatRegistry.h"

namespace fuzz {

const CGPSFileManager& Registry() {
    static const CGPSFileManager manager(CreateFormatPrototypes());
    return manager;
}

const CGPSFile* FormatWithExtension(const char* extension) {
    const CGPSFileManager& manager = Registry();
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (manager.GetFormat(i)->GetExtension() == extension) return manager.GetFormat(i);
    }
    return nullptr;
}

void Exercise(const CGPSFile& file) {
    file.GetWayPointCount();
    file.GetTrackCount();
    file.GetTrackPointCount();
    file.GetRouteCount();
    file.GetMapCount();
    // Every front end and conversion starts from the model of what was read.
    (void)ReadModel(file);
    MemoryTreeView tree;
    file.FillTree(tree);
}

std::unique_ptr<CGPSFile> WriteAndReadBack(const CGPSFile& file, const CGPSFile& format) {
    ByteSink out;
    if (!file.Serialize(out) || out.Failed()) return nullptr;
    ParseReport report;
    return format.ParseBytes(out.Bytes(), report);
}

}  // namespace fuzz
