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
    int32_t wayPoints = file.GetWayPointCount();
    if (wayPoints > 0) {
        std::vector<GPSWayPointInfo> records(static_cast<size_t>(wayPoints));
        file.GetWayPoints(records.data());
    }
    int32_t tracks = file.GetTrackCount();
    if (tracks > 0) {
        std::vector<GPSTrackInfo> records(static_cast<size_t>(tracks));
        file.GetTracks(records.data());
    }
    file.GetTrackPointCount();
    file.GetRouteCount();
    file.GetMapCount();
    MemoryListBox list;
    file.FillWayPointList(&list);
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
