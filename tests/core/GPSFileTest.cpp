#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>

#include "core/ByteSink.h"
#include "core/GPSFile.h"
#include "core/MemoryControls.h"
#include "support/TestFiles.h"

namespace {

// A format that only has waypoints, to exercise the base's list helpers.
class WayPointsOnly : public CGPSFile {
public:
    explicit WayPointsOnly(std::vector<std::pair<std::string, double>> points) : points_(std::move(points)) {}
    int32_t GetWayPointCount() const override { return static_cast<int32_t>(points_.size()); }
    int GetWayPoints(GPSWayPointInfo* records) const override {
        if (!records) return 0;
        for (size_t i = 0; i < points_.size(); ++i) {
            std::strcpy(records[i].name, points_[i].first.c_str());
            records[i].height = points_[i].second;
        }
        return 1;
    }

private:
    std::vector<std::pair<std::string, double>> points_;
};

// A format whose file is size bytes of a counting pattern, written in small pieces,
// or one that fails its way out of Serialize or Parse.
class PatternFormat : public CGPSFile {
public:
    enum class Failure { None, SerializeFails, OutOfMemory };
    PatternFormat(size_t size, Failure failure = Failure::None) : size_(size), failure_(failure) {}
    bool Serialize(ByteSink& out) const override {
        if (failure_ == Failure::OutOfMemory) throw std::bad_alloc();
        uint8_t piece[4096];
        for (size_t done = 0; done < size_; done += sizeof piece) {
            for (size_t i = 0; i < sizeof piece; ++i) piece[i] = static_cast<uint8_t>((done + i) % 251);
            out.raw(piece, std::min(sizeof piece, size_ - done));
            largestPending = std::max(largestPending, out.Bytes().capacity());
        }
        return failure_ == Failure::None;
    }
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t>, ParseReport& report) const override {
        report.recognised = true;
        if (failure_ == Failure::OutOfMemory) throw std::bad_alloc();
        return nullptr;
    }
    mutable size_t largestPending = 0;

private:
    size_t size_;
    Failure failure_;
};

// A save streams: what is pending in memory never grows much past one block, however
// large the file; the file holds every byte in order.
TEST(CGPSFileSave, StreamsInBlocksInsteadOfBuildingTheWholeFile) {
    TempDir dir;
    const size_t size = 24u << 20;
    PatternFormat big(size);
    ASSERT_EQ(big.SaveFile(dir.File("big.bin"), platform::ReplacePolicy::Never).step, platform::SaveStep::None);
    EXPECT_LE(big.largestPending, 2 * ByteSink::kDefaultBlockSize);
    std::vector<uint8_t> written = ReadFile(dir.File("big.bin"));
    ASSERT_EQ(written.size(), size);
    for (size_t at : {size_t{0}, size_t{4095}, ByteSink::kDefaultBlockSize + 7, size - 1}) {
        EXPECT_EQ(written[at], static_cast<uint8_t>(at % 251)) << at;
    }
}

// A save that fails, by its own say or by running out of memory, leaves nothing behind
// and tells the step; an existing file is replaced only when the policy says so.
TEST(CGPSFileSave, FailuresLeaveNothingAndExistingFilesFollowThePolicy) {
    TempDir dir;
    struct Case {
        const char* name;
        PatternFormat::Failure failure;
        bool existing;
        platform::ReplacePolicy policy;
        platform::SaveStep step;
        bool fileAfter;
    } cases[] = {
        {"serialize_fails", PatternFormat::Failure::SerializeFails, false, platform::ReplacePolicy::Never,
         platform::SaveStep::Write, false},
        {"out_of_memory", PatternFormat::Failure::OutOfMemory, false, platform::ReplacePolicy::Never,
         platform::SaveStep::Write, false},
        {"existing_kept", PatternFormat::Failure::None, true, platform::ReplacePolicy::Never,
         platform::SaveStep::AlreadyExists, true},
        {"existing_replaced", PatternFormat::Failure::None, true, platform::ReplacePolicy::Replace,
         platform::SaveStep::None, true},
    };
    for (const Case& c : cases) {
        TempDir folder;
        std::string path = folder.File("out.bin");
        if (c.existing) WriteTextFile(path, "old");
        PatternFormat format(10, c.failure);
        EXPECT_EQ(format.SaveFile(path, c.policy).step, c.step) << c.name;
        EXPECT_EQ(FileExists(path), c.fileAfter) << c.name;
        if (c.existing) {
            std::vector<uint8_t> bytes = ReadFile(path);
            EXPECT_EQ(bytes.size(), c.policy == platform::ReplacePolicy::Replace ? 10u : 3u) << c.name;
        }
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                std::filesystem::directory_iterator()),
                  c.fileAfter ? 1 : 0)
            << c.name << ": no temporary file stays";
    }
}

// Running out of memory while parsing is a refusal that says so, never an exception.
TEST(CGPSFileParse, RunningOutOfMemoryIsARefusal) {
    PatternFormat format(0, PatternFormat::Failure::OutOfMemory);
    ParseReport report;
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(format.ParseBytes(bytes, report), nullptr);
    EXPECT_EQ(report.refusal.kind, ProblemKind::OutOfMemory);
}

TEST(CGPSFileBase, ReportsNothingAndRefusesEverything) {
    CGPSFile base;
    TempDir dir;
    std::string path = dir.File("x.mps");
    WriteTextFile(path, "something");

    EXPECT_EQ(base.CreateNew(), nullptr);
    EXPECT_EQ(base.GetExtension(), "");
    EXPECT_EQ(base.GetDescription(), "");
    int recognised = 7;
    EXPECT_EQ(base.Load(path, recognised), nullptr);
    EXPECT_EQ(recognised, 0);
    MemoryTreeView tree;
    EXPECT_EQ(base.FillTree(tree), 0u);
    EXPECT_EQ(tree.Size(), 0u);
    GPSWayPointInfo waypoint{};
    GPSTrackInfo track{};
    EXPECT_EQ(base.GetWayPointCount(), 0);
    EXPECT_EQ(base.GetWayPoints(&waypoint), 0);
    EXPECT_EQ(base.GetTrackCount(), 0);
    EXPECT_EQ(base.GetTrackPointCount(), 0);
    EXPECT_EQ(base.GetTracks(&track), 0);
    EXPECT_EQ(base.GetRouteCount(), 0);
    EXPECT_EQ(base.GetMapCount(), 0);
    CGPSFile other(103);
    EXPECT_EQ(base.CanImportFrom(other), 0);
    EXPECT_EQ(base.ImportFrom(other), 0);
    EXPECT_EQ(base.ImportWayPoints(other, 0, "label"), 0);
    EXPECT_EQ(base.Save(dir.File("out.mps")), 0);
    EXPECT_FALSE(FileExists(dir.File("out.mps")));
    EXPECT_EQ(base.AllocWayPoints(), nullptr);
}

TEST(CGPSFileBase, FillWayPointListRoundsHeightsIntoThreeColumns) {
    WayPointsOnly file({{"TOP", 47.6}, {"LOW", 5.0}, {"DEEP", -12.4}});
    MemoryListBox list;
    list.lines = {"stale line"};
    EXPECT_EQ(file.FillWayPointList(&list), 3);
    EXPECT_EQ(list.lines, (std::vector<std::string>{"TOP  48", "LOW   5", "DEEP -12"}));
}

TEST(CGPSFileBase, FillWayPointListWithoutWayPointsEmptiesTheList) {
    WayPointsOnly file({});
    MemoryListBox list;
    list.lines = {"stale line"};
    EXPECT_EQ(file.AllocWayPoints(), nullptr);
    EXPECT_EQ(file.FillWayPointList(&list), 0);
    EXPECT_TRUE(list.lines.empty());
    EXPECT_EQ(file.FillWayPointList(nullptr), 0);
}

TEST(UnknownHeight, RecognisesBothMarkersAfterNarrowing) {
    struct Case {
        double height;
        bool unknown;
    } cases[] = {
        {1.0e25, true}, {9.9e24, true}, {static_cast<double>(1.0e25f), true},  // as a format widens its float
        {0.0, false},   {1.0e24, false}, {-1.0e25, false},     {871.9, false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsUnknownHeight(c.height), c.unknown) << c.height;
    EXPECT_TRUE(IsUnknownHeightBits(0x69045951));
    EXPECT_TRUE(IsUnknownHeightBits(0x69030681));
    EXPECT_FALSE(IsUnknownHeightBits(0x69045950));
}

}  // namespace
