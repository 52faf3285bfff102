// libFuzzer target: the first byte picks a format, the rest is the file. Whatever
// loads is summarised, shown as a tree and converted to every target offered, so
// that the imports and writers see the odd values a damaged file can carry.
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/GPSFileManager.h"
#include "core/MemoryControls.h"
#include "platform/FileSystem.h"
#include "formats/FormatRegistry.h"

namespace {

std::string ScratchPath(const char* what) {
    return "/tmp/wayfold-fuzz-" + std::to_string(::getpid()) + "-" + what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CGPSFileManager manager(CreateFormatPrototypes());
    static const std::string input = ScratchPath("input");
    static const std::string output = ScratchPath("output");
    if (size < 1 || manager.GetFormatCount() == 0) return 0;

    const CGPSFile* format = manager.GetFormat(data[0] % manager.GetFormatCount());
    platform::WriteWholeFile(input, std::vector<uint8_t>(data + 1, data + size));
    int recognised = 0;
    std::unique_ptr<CGPSFile> file = format->Load(input, recognised);
    if (!file) return 0;

    int32_t wayPoints = file->GetWayPointCount();
    if (wayPoints > 0) {
        std::vector<GPSWayPointInfo> records(static_cast<size_t>(wayPoints));
        file->GetWayPoints(records.data());
    }
    int32_t tracks = file->GetTrackCount();
    if (tracks > 0) {
        std::vector<GPSTrackInfo> records(static_cast<size_t>(tracks));
        file->GetTracks(records.data());
    }
    MemoryTreeView tree;
    file->FillTree(tree);

    MemoryComboBox targets;
    manager.FillTargetList(*file, &targets, -1);
    for (const auto& entry : targets.entries) {
        if (manager.Convert(*file, entry.second, output)) {
            std::unique_ptr<CGPSFile> back = manager.OpenFile(output);
        }
        platform::DeleteFile(output);
    }
    return 0;
}
