#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include <unistd.h>

#include "core/ByteSink.h"
#include "core/GPSFile.h"
#include "core/MemoryControls.h"
#include "platform/FileImage.h"
#include "platform/SaveCalls.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

namespace {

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
        platform::SaveError error = format.SaveFile(path, c.policy);
        EXPECT_EQ(error.step, c.step) << c.name;
        if (c.failure == PatternFormat::Failure::OutOfMemory) {
            EXPECT_EQ(error.error, ENOMEM) << "says why";
        }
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

int FsyncFailsWithEIO(int) {
    errno = EIO;
    return -1;
}
int CloseFailsWithENOSPC(int fd) {
    ::close(fd);
    errno = ENOSPC;
    return -1;
}

// A flush that fails is a failed save: a failing memory card (EIO from fsync), a
// network file system that finds no room only when the file is closed.
TEST(CGPSFileSave, AFailingFlushFailsTheSaveAndLeavesNothing) {
    struct Case {
        const char* name;
        int (*fsync)(int);
        int (*close)(int);
        platform::SaveStep step;
        int error;
    } cases[] = {
        {"fsync_fails", FsyncFailsWithEIO, ::close, platform::SaveStep::Sync, EIO},
        {"close_fails", ::fsync, CloseFailsWithENOSPC, platform::SaveStep::Close, ENOSPC},
    };
    for (const Case& c : cases) {
        TempDir dir;
        platform::SaveSystemCalls failing = platform::SystemSaveCalls();
        failing.fsync = c.fsync;
        failing.close = c.close;
        platform::ScopedSaveCalls calls(failing);
        PatternFormat format(100);
        platform::SaveError error = format.SaveFile(dir.File("out.bin"), platform::ReplacePolicy::Never);
        EXPECT_EQ(error.step, c.step) << c.name;
        EXPECT_EQ(error.error, c.error) << c.name;
        EXPECT_FALSE(SaveNew(format, dir.File("out.bin"))) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.name;
    }
}

// The first half of a save: the file is written and on the disk, readable through
// its descriptor, seen block by block as it was written, and has no name until it
// is published.
TEST(CGPSFileSave, WritesUnpublishedForACheckThroughTheDescriptor) {
    struct Watcher : IWriteObserver {
        void OnWritten(std::span<const uint8_t> bytes) override {
            seen.insert(seen.end(), bytes.begin(), bytes.end());
            ++blocks;
        }
        std::vector<uint8_t> seen;
        int blocks = 0;
    } watcher;
    TempDir dir;
    const size_t size = ByteSink::kDefaultBlockSize * 2 + 100;
    PatternFormat format(size);
    platform::AtomicFileWriter file;
    ASSERT_EQ(format.WriteUnpublished(dir.File("out.bin"), platform::ReplacePolicy::Never, file, &watcher).step,
              platform::SaveStep::None);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "no name yet";
    EXPECT_EQ(watcher.blocks, 3);
    platform::FileImage image;
    ASSERT_EQ(image.Map(file.Descriptor()), platform::ReadResult::Ok);
    EXPECT_TRUE(std::equal(watcher.seen.begin(), watcher.seen.end(), image.Bytes().begin(), image.Bytes().end()));
    ASSERT_TRUE(file.Publish());
    EXPECT_EQ(ReadFile(dir.File("out.bin")), watcher.seen);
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
    EXPECT_EQ(LoadFile(base, path, recognised), nullptr);
    EXPECT_EQ(recognised, 0);
    MemoryTreeView tree;
    EXPECT_EQ(base.FillTree(tree), 0u);
    EXPECT_EQ(tree.Size(), 0u);
    EXPECT_EQ(base.GetWayPointCount(), 0);
    EXPECT_EQ(base.GetTrackCount(), 0);
    EXPECT_EQ(base.GetTrackPointCount(), 0);
    EXPECT_EQ(base.GetRouteCount(), 0);
    EXPECT_EQ(base.GetMapCount(), 0);
    CGPSFile other(103);
    // The base builds nothing from the model.
    EXPECT_FALSE(ImportInto(base, other));
    EXPECT_FALSE(SaveNew(base, dir.File("out.mps")));
    EXPECT_FALSE(FileExists(dir.File("out.mps")));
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
