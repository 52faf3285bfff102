// The conversion: its steps in order, a check that proves what was written, a name
// given only to a checked file, and nothing left by a conversion dropped on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/ByteSink.h"
#include "core/Conversion.h"
#include "core/FormatIds.h"
#include "core/GPSFileManager.h"
#include "platform/SaveCalls.h"
#include "support/FakeFormat.h"
#include "support/TestFiles.h"

namespace {

constexpr int32_t kGdb = 1;

class ConversionTest : public ::testing::Test {
protected:
    ConversionTest() : manager(FakeRegistryPrototypes()) {}

    std::string Write(const std::string& name, const std::string& text) {
        WriteTextFile(dir.File(name), text);
        return dir.File(name);
    }
    std::unique_ptr<CGPSFile> Object(int32_t id, std::vector<std::string> names = {}) {
        for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
            if (manager.GetFormat(i)->formatId == id) {
                auto file = manager.GetFormat(i)->CreateNew();
                static_cast<FakeFormat&>(*file).names = std::move(names);
                return file;
            }
        }
        return nullptr;
    }

    TempDir dir;
    CGPSFileManager manager;
};

ConversionRequest Request(int32_t targetIndex, ConvertDestination destination) {
    ConversionRequest request;
    request.targetIndex = targetIndex;
    request.destination = std::move(destination);
    return request;
}

// A conversion of source begun: built and written, not yet checked.
bool Start(const CGPSFileManager& manager, std::unique_ptr<Conversion>& conversion, const CGPSFile& source,
           int32_t targetIndex, ConvertDestination destination) {
    conversion = std::make_unique<Conversion>(manager, Request(targetIndex, std::move(destination)));
    return conversion->Build(source, false) && conversion->Write();
}

// Another program holding locks on a file of this process: a child that reaches the
// file through this process's descriptor, as any program of the same user can, takes
// a whole-file fcntl write lock and an flock, and keeps them while this lives.
class LockHolder {
public:
    explicit LockHolder(int fd) {
        std::string path = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            int held = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            char answer = held >= 0 && ::fcntl(held, F_SETLK, &whole) == 0 && ::flock(held, LOCK_EX | LOCK_NB) == 0
                              ? 'y'
                              : 'n';
            if (::write(ready[1], &answer, 1) != 1) ::_exit(1);
            while (::read(release[0], &answer, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char answer = 'n';
        held_ = ::read(ready[0], &answer, 1) == 1 && answer == 'y';
        ::close(ready[0]);
        releaseFd_ = release[1];
    }
    ~LockHolder() {
        ::close(releaseFd_);
        if (child_ > 0) ::waitpid(child_, nullptr, 0);
    }
    bool Held() const { return held_; }

private:
    pid_t child_ = -1;
    int releaseFd_ = -1;
    bool held_ = false;
};

// The stages of a checked conversion: written and on the disk but nameless, read back
// through the descriptor, and named only when published.
TEST_F(ConversionTest, AWrittenOutputHasNoNameUntilItIsPublished) {
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A", "B"});
    std::string path = dir.File("a.gdb");
    for (bool publish : {false, true}) {
        std::unique_ptr<Conversion> conversion;
        ASSERT_TRUE(Start(manager, conversion, *source, kGdb, path));
        EXPECT_EQ(conversion->Outcome().wayPointsWritten, 2);
        EXPECT_FALSE(FileExists(path));
        ASSERT_TRUE(conversion->Check());
        EXPECT_EQ(conversion->Outcome().wayPointsReadBack, 2);
        EXPECT_FALSE(FileExists(path));
        if (publish) {
            ASSERT_TRUE(conversion->Publish());
            EXPECT_EQ(conversion->Outcome().step, ConvertStep::Done);
        }
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1)
        << "the unpublished output left nothing";
    std::vector<uint8_t> bytes = ReadFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), FakeFileText(kFormatIdGDB, {"A", "B"}));
}

// What other programs do with locks on the file cannot fail a good output: the
// check reads the file's own bytes.
TEST_F(ConversionTest, TheCheckSucceedsWhileAnotherProcessHoldsLocksOnTheOutput) {
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A", "B", "C"});
    std::unique_ptr<Conversion> conversion;
    ASSERT_TRUE(Start(manager, conversion, *source, kGdb, dir.File("a.gdb")));
    LockHolder holder(conversion->Descriptor());
    ASSERT_TRUE(holder.Held());
    EXPECT_TRUE(conversion->Check());
    EXPECT_EQ(conversion->Outcome().wayPointsReadBack, 3);
    EXPECT_TRUE(conversion->Publish());
    EXPECT_TRUE(FileExists(dir.File("a.gdb")));
}

// Another program (a second batch) took the name between the look and the publish:
// its file stays, and this one is gone.
TEST_F(ConversionTest, PublishingOntoANameTakenMeanwhileFailsAndKeepsTheirFile) {
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A"});
    std::unique_ptr<Conversion> conversion;
    ASSERT_TRUE(Start(manager, conversion, *source, kGdb, dir.File("a.gdb")));
    Write("a.gdb", "theirs");
    ASSERT_TRUE(conversion->Check());
    EXPECT_FALSE(conversion->Publish());
    EXPECT_EQ(conversion->Outcome().step, ConvertStep::Save);
    EXPECT_EQ(conversion->Outcome().saveError.step, platform::SaveStep::AlreadyExists);
    std::vector<uint8_t> bytes = ReadFile(dir.File("a.gdb"));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "theirs");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()), 1);
}

// An existing output stays unless the destination may replace it; then the new file
// takes its place in one step, and nothing else is left in the folder.
TEST_F(ConversionTest, AnExistingOutputIsReplacedOnlyWhenTheDestinationSaysSo) {
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A", "B"});
    struct Case {
        const char* name;
        platform::ReplacePolicy policy;
        bool replaced;
    } cases[] = {
        {"never", platform::ReplacePolicy::Never, false},
        {"replace", platform::ReplacePolicy::Replace, true},
    };
    for (const Case& c : cases) {
        TempDir folder;
        WriteTextFile(folder.File("a.gdb"), "theirs");
        std::unique_ptr<Conversion> conversion;
        bool written = Start(manager, conversion, *source, kGdb, ConvertDestination(folder.File("a.gdb"), c.policy));
        EXPECT_EQ(written, c.replaced) << c.name;
        if (written) {
            ASSERT_TRUE(conversion->Check()) << c.name;
            EXPECT_TRUE(conversion->Publish()) << c.name;
        } else {
            EXPECT_EQ(conversion->Outcome().step, ConvertStep::Save) << c.name;
            EXPECT_EQ(conversion->Outcome().saveError.step, platform::SaveStep::AlreadyExists) << c.name;
        }
        std::vector<uint8_t> bytes = ReadFile(folder.File("a.gdb"));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                  c.replaced ? FakeFileText(kFormatIdGDB, {"A", "B"}) : std::string("theirs"))
            << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
                  1)
            << c.name;
    }
}

// Sets $TMPDIR for its lifetime.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const std::string& folder) {
        if (const char* previous = std::getenv("TMPDIR")) previous_ = previous;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~ScopedTemporaryFolder() {
        if (previous_) {
            ::setenv("TMPDIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }

private:
    std::optional<std::string> previous_;
};

// A stream that keeps what it is sent, or fails with error once it holds limit bytes.
class RecordingStream : public IOutputStream {
public:
    int Send(std::span<const uint8_t> bytes) override {
        if (received.size() + bytes.size() > limit) return error;
        received.insert(received.end(), bytes.begin(), bytes.end());
        return 0;
    }
    std::string Text() const { return std::string(received.begin(), received.end()); }

    std::vector<uint8_t> received;
    size_t limit = SIZE_MAX;
    int error = EPIPE;
};

// A stream gets the output only once it has been written to a temporary file in the
// temporary folder and checked there; the file never has a name, even where the file
// system has no unnamed files (a kill then leaves nothing), and nothing is left once
// the bytes are sent.
TEST_F(ConversionTest, AStreamGetsTheOutputOnlyOnceItIsCheckedAndNothingIsLeft) {
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A", "B"});
    for (bool unnamed : {true, false}) {
        TempDir temporary;
        ScopedTemporaryFolder tmpdir(temporary.Path());
        platform::SaveSystemCalls saveCalls = platform::SystemSaveCalls();
        saveCalls.unnamedTemporaryFiles = unnamed;
        platform::ScopedSaveCalls scoped(saveCalls);
        RecordingStream stream;
        std::unique_ptr<Conversion> conversion;
        ASSERT_TRUE(Start(manager, conversion, *source, kGdb, ConvertDestination(stream))) << unnamed;
        ASSERT_TRUE(conversion->Check()) << unnamed;
        EXPECT_EQ(conversion->Outcome().wayPointsReadBack, 2);
        EXPECT_TRUE(stream.received.empty()) << "nothing is sent before the check";
        EXPECT_TRUE(std::filesystem::is_empty(temporary.Path())) << unnamed << ": a stream's file is never named";
        ASSERT_TRUE(conversion->Publish()) << unnamed;
        EXPECT_EQ(conversion->Outcome().step, ConvertStep::Done);
        EXPECT_EQ(stream.Text(), FakeFileText(kFormatIdGDB, {"A", "B"}));
        EXPECT_TRUE(std::filesystem::is_empty(temporary.Path())) << unnamed;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A stream whose reader goes away (`| head -c 10`) fails the send with its reason;
// the temporary file is gone all the same.
TEST_F(ConversionTest, AStreamThatStopsTakingBytesFailsTheSendAndLeavesNothing) {
    TempDir temporary;
    ScopedTemporaryFolder tmpdir(temporary.Path());
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A"});
    RecordingStream stream;
    stream.limit = 3;
    std::unique_ptr<Conversion> conversion;
    ASSERT_TRUE(Start(manager, conversion, *source, kGdb, ConvertDestination(stream)));
    ASSERT_TRUE(conversion->Check());
    EXPECT_FALSE(conversion->Publish());
    EXPECT_EQ(conversion->Outcome().step, ConvertStep::Send);
    EXPECT_EQ(conversion->Outcome().saveError.error, EPIPE);
    EXPECT_EQ(conversion->Descriptor(), -1);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
}

// A format whose files read back as another format's: Serialize writes a fake GPX
// file, which its own Parse does not take.
class MimicFormat : public FakeFormat {
public:
    MimicFormat() : FakeFormat(901, "mim", {}) {}
    std::unique_ptr<CGPSFile> CreateNew() const override { return std::make_unique<MimicFormat>(); }
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t>, ParseReport&) const override { return nullptr; }
    bool Serialize(ByteSink& out) const override {
        out.raw(FakeFileText(kFormatIdGPX, names));
        return true;
    }
};

// The check reads the output back as the format it was written as and counts its
// waypoints: an output that reads back with fewer, or that only another format takes
// (with as many), fails the check and never had a name.
TEST_F(ConversionTest, TheCheckCatchesAnOutputThatDoesNotReadBackAsBuilt) {
    struct Case {
        const char* name;
        bool mimic;  // else a GDB that loses a waypoint on saving
        int32_t wayPointsReadBack;
        int32_t readBackFormatId;
    } cases[] = {
        {"fewer_waypoints", false, 1, kFormatIdGDB},
        {"another_format", true, -1, kFormatIdGPX},
    };
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A", "B"});
    for (const Case& c : cases) {
        auto prototypes = FakeRegistryPrototypes();
        static_cast<FakeFormat&>(*prototypes[kGdb]).loseWayPointOnSave = !c.mimic;
        prototypes.push_back(std::make_unique<MimicFormat>());
        CGPSFileManager faulty(std::move(prototypes));
        const int32_t kMimic = 6;
        {
            std::unique_ptr<Conversion> conversion;
            ASSERT_TRUE(Start(faulty, conversion, *source, c.mimic ? kMimic : kGdb, dir.File(c.mimic ? "a.mim" : "a.gdb")))
                << c.name;
            EXPECT_FALSE(conversion->Check()) << c.name;
            EXPECT_EQ(conversion->Outcome().step, ConvertStep::Check) << c.name;
            EXPECT_EQ(conversion->Outcome().wayPointsWritten, 2) << c.name;
            EXPECT_EQ(conversion->Outcome().wayPointsReadBack, c.wayPointsReadBack) << c.name;
            ASSERT_NE(conversion->Outcome().readBack.format, nullptr) << c.name;
            EXPECT_EQ(conversion->Outcome().readBack.format->formatId, c.readBackFormatId) << c.name;
            EXPECT_FALSE(conversion->Outcome().outOfMemory) << c.name;
        }
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.name << ": the bad output never had a name";
    }
}

// A format whose import or whose read-back runs out of memory.
class HungryFormat : public CGPSFile {
public:
    enum class Where { Import, ReadBack };
    explicit HungryFormat(Where where) : CGPSFile(900), where_(where) {}
    std::unique_ptr<CGPSFile> CreateNew() const override { return std::make_unique<HungryFormat>(where_); }
    std::string GetExtension() const override { return "hgy"; }
    bool FromModel(const gps::Data& data) override {
        if (where_ == Where::Import) throw std::bad_alloc();
        count_ = static_cast<int32_t>(data.waypoints.size());
        return true;
    }
    int32_t GetWayPointCount() const override { return count_; }
    bool Serialize(ByteSink& out) const override {
        out.raw("HUNGRY\n");
        return true;
    }
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override {
        if (std::string(bytes.begin(), bytes.end()) != "HUNGRY\n") return nullptr;
        report.recognised = true;
        throw std::bad_alloc();
    }

private:
    Where where_;
    int32_t count_ = 0;
};

// Running out of memory while converting or checking is a failed step that says so;
// it never ends the program.
TEST_F(ConversionTest, RunningOutOfMemoryFailsTheStepItHappensIn) {
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A"});
    for (HungryFormat::Where where : {HungryFormat::Where::Import, HungryFormat::Where::ReadBack}) {
        auto prototypes = FakeRegistryPrototypes();
        prototypes.push_back(std::make_unique<HungryFormat>(where));
        CGPSFileManager hungry(std::move(prototypes));
        const int32_t kHungry = 6;
        std::unique_ptr<Conversion> conversion;
        bool written = Start(hungry, conversion, *source, kHungry, dir.File("a.hgy"));
        if (where == HungryFormat::Where::Import) {
            EXPECT_FALSE(written);
            EXPECT_EQ(conversion->Outcome().step, ConvertStep::Import);
            EXPECT_EQ(hungry.Convert(*source, kHungry, dir.File("a.hgy")), 0);
        } else {
            ASSERT_TRUE(written);
            EXPECT_FALSE(conversion->Check());
            EXPECT_EQ(conversion->Outcome().step, ConvertStep::Check);
        }
        EXPECT_TRUE(conversion->Outcome().outOfMemory);
        conversion->Abandon();
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
    }
}

// Formats whose files read back with every waypoint but not as they were built: one
// whose reader stops before the end of what was written (a damaged file read in part),
// one whose target holds a track that its files do not keep.
class CutShortFormat : public FakeFormat {
public:
    CutShortFormat() : FakeFormat(902, "cut", {}) {}
    std::unique_ptr<CGPSFile> CreateNew() const override { return std::make_unique<CutShortFormat>(); }
    bool Serialize(ByteSink& out) const override {
        out.raw(FakeFileText(formatId, names) + "REST\nlost\n");
        return true;
    }
};
class TrackLosingFormat : public FakeFormat {
public:
    TrackLosingFormat() : FakeFormat(903, "trk", {}) {}
    std::unique_ptr<CGPSFile> CreateNew() const override { return std::make_unique<TrackLosingFormat>(); }
    DataCounts CountContents() const override {
        DataCounts counts = FakeFormat::CountContents();
        counts.tracks = 1;
        counts.segments = 1;
        counts.trackPoints = 5;
        return counts;
    }
};

// The check proves the output: the same waypoints are not enough when its reader
// left part of it out, or when another kind of record did not come back.
TEST_F(ConversionTest, TheCheckRefusesAReadBackThatIsDamagedOrLacksAnyKindOfRecord) {
    struct Case {
        const char* name;
        int32_t index;  // in the registry below
        bool damaged;
        std::optional<CountedKind> differs;
    } cases[] = {
        {"read_in_part", 6, true, std::nullopt},
        {"track_lost", 7, false, CountedKind::Tracks},
    };
    auto prototypes = FakeRegistryPrototypes();
    prototypes.push_back(std::make_unique<CutShortFormat>());
    prototypes.push_back(std::make_unique<TrackLosingFormat>());
    CGPSFileManager faulty(std::move(prototypes));
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A", "B"});
    for (const Case& c : cases) {
        std::unique_ptr<Conversion> conversion;
        ASSERT_TRUE(Start(faulty, conversion, *source, c.index, dir.File(c.name))) << c.name;
        EXPECT_FALSE(conversion->Check()) << c.name;
        const ConvertOutcome& outcome = conversion->Outcome();
        EXPECT_EQ(outcome.step, ConvertStep::Check) << c.name;
        EXPECT_EQ(outcome.wayPointsReadBack, 2) << c.name << ": every waypoint came back";
        EXPECT_EQ(outcome.ReadBackDamaged(), c.damaged) << c.name;
        EXPECT_EQ(FirstDifference(outcome.written, outcome.readBackCounts), c.differs) << c.name;
        EXPECT_FALSE(conversion->Publish()) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << c.name;
    }
}

// A source read only in part never replaces an existing output unless a person
// allowed it; a new output, or a whole source, is written as always.
TEST_F(ConversionTest, ASourceReadInPartReplacesAFileOnlyWhenAllowed) {
    struct Case {
        const char* name;
        bool readInPart;
        bool existing;
        bool acceptPartial;
        bool replaced;
    } cases[] = {
        {"whole_source", false, true, false, true},
        {"partial_source", true, true, false, false},
        {"partial_source_accepted", true, true, true, true},
        {"partial_source_new_file", true, false, false, true},
    };
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A", "B"});
    for (const Case& c : cases) {
        TempDir folder;
        std::string path = folder.File("a.gdb");
        if (c.existing) WriteTextFile(path, "theirs");
        ConversionRequest request = Request(kGdb, ConvertDestination(path, platform::ReplacePolicy::Replace));
        request.acceptPartial = c.acceptPartial;
        Conversion conversion(manager, std::move(request));
        bool done = conversion.Build(*source, c.readInPart) && conversion.Write() && conversion.Check() &&
                    conversion.Publish();
        EXPECT_EQ(done, c.replaced) << c.name;
        if (!done) EXPECT_EQ(conversion.Outcome().step, ConvertStep::Worsens) << c.name;
        std::vector<uint8_t> bytes = ReadFile(path);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
                  c.replaced ? FakeFileText(kFormatIdGDB, {"A", "B"}) : std::string("theirs"))
            << c.name;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
                  1)
            << c.name;
    }
}

// Steps out of order fail, and a conversion dropped anywhere leaves nothing.
TEST_F(ConversionTest, StepsRunInOrderAndADroppedConversionLeavesNothing) {
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A"});
    {
        Conversion conversion(manager, Request(kGdb, dir.File("a.gdb")));
        EXPECT_FALSE(conversion.Write());
        EXPECT_FALSE(conversion.Publish());
    }
    for (int steps = 1; steps <= 3; ++steps) {
        Conversion conversion(manager, Request(kGdb, dir.File("a.gdb")));
        ASSERT_TRUE(conversion.Build(*source, false));
        if (steps > 1) ASSERT_TRUE(conversion.Write());
        if (steps > 2) ASSERT_TRUE(conversion.Check());
        EXPECT_FALSE(conversion.Build(*source, false)) << "a step runs once";
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

}  // namespace
