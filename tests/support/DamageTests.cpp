#include "support/DamageTests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/Controls.h"
#include "support/TestFiles.h"

namespace {

// Takes the lines of a tree and keeps only their number, checking that each names a
// parent it was given. Formatting the lines is what the exercise runs; keeping the
// thousands of lines of every copy made it slow for no check.
class CountingTreeView : public ITreeView {
public:
    TreeItem InsertItem(TreeItem parent, const std::string&) override {
        EXPECT_LE(parent, items_) << "a tree line under a parent never inserted";
        return ++items_;
    }
    void Expand(TreeItem item) override { EXPECT_LE(item, items_) << "an item never inserted is expanded"; }

private:
    TreeItem items_ = 0;
};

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
    CountingTreeView tree;
    file.FillTree(tree);
}

bool LoadVariant(const CGPSFile& prototype, const std::string& path, const std::vector<uint8_t>& bytes) {
    // A new file each time: rewriting one in place makes some file systems (ext4)
    // flush it to disk on every close, which made the exercise wait on the disk.
    std::remove(path.c_str());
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
