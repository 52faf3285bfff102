// The read-back that follows a writer: it reads the temporary file, never the memory
// the bytes were written from, and passes exactly what the check of the whole file
// passes.
#include <gtest/gtest.h>

#include <unistd.h>

#include "core/Conversion.h"
#include "core/FollowingReadBack.h"
#include "core/FormatIds.h"
#include "core/GPSFileManager.h"
#include "support/FakeFormat.h"
#include "support/TestFiles.h"

namespace {

constexpr int32_t kGdb = 1;

// Hands the writer's news on to the follower, after changing the first byte of the
// file on the disk (through the writer's descriptor) when asked to: the bytes the
// writer handed over stay as they were.
class AlteringObserver : public IWriteObserver {
public:
    AlteringObserver(FollowingReadBack& follower, bool alter) : follower_(follower), alter_(alter) {}
    void OnBegun(int descriptor) override {
        descriptor_ = descriptor;
        follower_.OnBegun(descriptor);
    }
    void OnWritten(std::span<const uint8_t> bytes) override {
        if (alter_ && !altered_) {
            altered_ = ::pwrite(descriptor_, "X", 1, 0) == 1;
        }
        follower_.OnWritten(bytes);
    }
    bool altered_ = false;

private:
    FollowingReadBack& follower_;
    bool alter_;
    int descriptor_ = -1;
};

struct Checked {
    bool passed = false;
    ConvertOutcome outcome;
};

// A target written as the writer does it, seen by a follower through observer, and
// checked from what the follower read.
Checked WriteAndCheck(const CGPSFileManager& manager, const std::string& path, bool alter) {
    Checked checked;
    auto target = manager.CreateNew(kGdb);
    static_cast<FakeFormat&>(*target).names = {"A", "B", "C"};
    FollowingReadBack follower(*manager.GetFormat(kGdb));
    EXPECT_TRUE(follower.Following());
    AlteringObserver observer(follower, alter);
    platform::AtomicFileWriter file;
    EXPECT_EQ(target->WriteUnpublished(path, platform::ReplacePolicy::Never, file, &observer).step,
              platform::SaveStep::None);
    EXPECT_EQ(observer.altered_, alter);
    FollowingReadBack::Result read = follower.Finish();
    checked.passed = read.file && read.file->GetWayPointCount() == 3 && !read.report.ReadInPart();
    checked.outcome.wayPointsReadBack = read.file ? read.file->GetWayPointCount() : -1;
    return checked;
}

TEST(FollowingReadBack, ReadsTheFileNotTheMemoryItWasWrittenFrom) {
    CGPSFileManager manager(FakeRegistryPrototypes());
    TempDir dir;

    Checked good = WriteAndCheck(manager, dir.File("good.gdb"), false);
    EXPECT_TRUE(good.passed);
    EXPECT_EQ(good.outcome.wayPointsReadBack, 3);

    // The file no longer starts as the format: the follower read what is on the disk
    // and cannot pass it.
    Checked altered = WriteAndCheck(manager, dir.File("altered.gdb"), true);
    EXPECT_FALSE(altered.passed);
    EXPECT_EQ(altered.outcome.wayPointsReadBack, -1);
    EXPECT_FALSE(FileExists(dir.File("altered.gdb")));
}

// A conversion into a format that can be read piece by piece is decided by the
// follower itself: a follower that gave up (and left the work to a second reading of
// the whole file) would only cost time, which is what following is for.
TEST(FollowingReadBack, TheConversionIsCheckedFromWhatTheFollowerRead) {
    CGPSFileManager manager(FakeRegistryPrototypes());
    TempDir dir;
    auto source = manager.CreateNew(0);
    static_cast<FakeFormat&>(*source).names = {"A", "B", "C"};
    for (bool followed : {true, false}) {
        auto prototypes = FakeRegistryPrototypes();
        static_cast<FakeFormat&>(*prototypes[kGdb]).readsOnlyWhole = !followed;
        CGPSFileManager registry(std::move(prototypes));
        ConversionRequest request;
        request.targetIndex = kGdb;
        request.destination = ConvertDestination(dir.File(followed ? "followed.gdb" : "whole.gdb"));
        Conversion conversion(registry, std::move(request));
        ASSERT_TRUE(conversion.Build(*source, false) && conversion.Write()) << followed;
        ASSERT_TRUE(conversion.Check()) << followed;
        EXPECT_EQ(conversion.Outcome().checkedWhileWritten, followed);
        EXPECT_EQ(conversion.Outcome().wayPointsReadBack, 3);
        EXPECT_TRUE(conversion.Publish());
    }
}

// A follower that was never given a file (the save failed before a byte was written)
// passes nothing.
TEST(FollowingReadBack, AFollowerWithoutAFileReadsNothing) {
    CGPSFileManager manager(FakeRegistryPrototypes());
    FollowingReadBack follower(*manager.GetFormat(kGdb));
    FollowingReadBack::Result result = follower.Finish();
    EXPECT_FALSE(result.file);
    EXPECT_EQ(result.bytesRead, 0u);
}

}  // namespace
