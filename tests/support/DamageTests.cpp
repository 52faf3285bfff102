#include "support/DamageTests.h"

#include <memory>

#include "core/MemoryControls.h"
#include "support/TestFiles.h"

namespace {

// Touches everything a loaded object hands out, so that a bad count or index made
// while reading shows up here under the sanitizers.
void UseLoadedObject(const CGPSFile& file) {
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
    MemoryTreeView tree;
    file.FillTree(tree);
}

bool LoadVariant(const CGPSFile& prototype, const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteFile(path, bytes);
    int recognised = 0;
    std::unique_ptr<CGPSFile> file = prototype.Load(path, recognised);
    if (!file) return false;
    UseLoadedObject(*file);
    return true;
}

}  // namespace

DamageReport ExerciseDamagedCopies(const CGPSFile& prototype, const std::vector<uint8_t>& valid,
                                   const std::string& extension) {
    DamageReport report;
    TempDir dir;
    std::string path = dir.File("damaged." + extension);
    for (size_t length = 0; length < valid.size(); ++length) {
        std::vector<uint8_t> cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
        if (LoadVariant(prototype, path, cut)) ++report.truncationsLoaded;
    }
    for (size_t position = 0; position < valid.size(); ++position) {
        for (uint8_t mask : {uint8_t{0xFF}, uint8_t{0x80}}) {
            std::vector<uint8_t> flipped = valid;
            flipped[position] ^= mask;
            if (LoadVariant(prototype, path, flipped)) ++report.flipsLoaded;
        }
        std::vector<uint8_t> maxed = valid;
        maxed[position] = 0xFF;
        if (LoadVariant(prototype, path, maxed)) ++report.flipsLoaded;
    }
    return report;
}
