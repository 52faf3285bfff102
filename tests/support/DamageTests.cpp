#include "support/DamageTests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "core/Controls.h"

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
void UseLoadedObject(const CGPSFile& file, bool fillTree) {
    // What a damaged file was read as must make a whole model: every front end and
    // every conversion start there.
    (void)ReadModel(file);
    file.GetWayPointCount();
    file.GetTrackCount();
    file.GetTrackPointCount();
    file.GetRouteCount();
    file.GetMapCount();
    if (fillTree) {
        CountingTreeView tree;
        file.FillTree(tree);
    }
}

bool ParseVariant(const CGPSFile& prototype, const std::vector<uint8_t>& bytes, bool fillTree) {
    ParseReport report;
    std::unique_ptr<CGPSFile> file = prototype.ParseBytes(bytes, report);
    if (!file) return false;
    UseLoadedObject(*file, fillTree);
    return true;
}

}  // namespace

DamageReport ExerciseDamagedCopies(const CGPSFile& prototype, const std::vector<uint8_t>& valid, bool fillTree,
                                   size_t step) {
    // In memory: the file path adds nothing the shared Load does not test on its own.
    // Each cut copy is an allocation of its own length, so that a read past its end
    // is one the sanitizers see.
    if (step == 0) step = 1;
    DamageReport report;
    for (size_t length = 0; length < valid.size(); length += step) {
        std::vector<uint8_t> cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
        if (ParseVariant(prototype, cut, fillTree)) ++report.truncationsLoaded;
    }
    std::vector<uint8_t> changed = valid;
    for (size_t position = 0; position < valid.size(); position += step) {
        for (uint8_t value : {uint8_t(valid[position] ^ 0xFF), uint8_t(valid[position] ^ 0x80), uint8_t{0xFF}}) {
            changed[position] = value;
            if (ParseVariant(prototype, changed, fillTree)) ++report.flipsLoaded;
        }
        changed[position] = valid[position];
    }
    return report;
}
