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
#include "core/FormatIds.h"
#include "core/GPSFileManager.h"
#include "core/MemoryControls.h"
#include "platform/SaveCalls.h"
#include "support/FakeFormat.h"
#include "support/TestFiles.h"

namespace {

constexpr int32_t kMps = 0, kGdb = 1, kGpx = 2, kEvo = 3, kWtr = 4, kGtm = 5;

class RegistryTest : public ::testing::Test {
protected:
    RegistryTest() : manager(FakeRegistryPrototypes(&calls)) {}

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
    std::vector<std::string> calls;
    CGPSFileManager manager;
};

TEST_F(RegistryTest, OpenFileAsksTheMatchingExtensionFirstThenTheRestInOrder) {
    struct Case {
        const char* name;
        std::string fileName;
        std::string content;
        bool opens;
        std::vector<std::string> asked;
    } cases[] = {
        {"gpx_named_mps", "trip.mps", FakeFileText(kFormatIdGPX, {"A"}), true,
         {"Load mps", "Load gdb", "Load gpx"}},
        {"extension_without_regard_to_case", "TRIP.MPS", FakeFileText(kFormatIdMPS, {}), true, {"Load mps"}},
        {"no_extension_asks_everyone", "trip", FakeFileText(kFormatIdGTM, {}), true,
         {"Load mps", "Load gdb", "Load gpx", "Load evo", "Load wtr", "Load gtm"}},
        {"dot_in_folder_is_no_extension", "x.evo/trip", FakeFileText(kFormatIdMPS, {}), true, {"Load mps"}},
        {"damaged_stops_probing", "x.gdb", FakeFileText(kFormatIdMPS, {"BROKEN"}), false, {"Load gdb", "Load mps"}},
        {"unknown_to_everyone", "x.wtr", "hello", false,
         {"Load wtr", "Load mps", "Load gdb", "Load gpx", "Load evo", "Load gtm"}},
    };
    for (const Case& c : cases) {
        std::string fileName = c.fileName;
        if (fileName.find('/') != std::string::npos) {
            std::filesystem::create_directories(dir.File(fileName.substr(0, fileName.find('/'))));
        }
        std::string path = Write(fileName, c.content);
        calls.clear();
        std::unique_ptr<CGPSFile> file = manager.OpenFile(path);
        EXPECT_EQ(file != nullptr, c.opens) << c.name;
        EXPECT_EQ(calls, c.asked) << c.name;
    }
}

// The one read of a file tells the caller why nothing came back, or what a partial
// read left out.
TEST_F(RegistryTest, OpenFileReportsWhatItFound) {
    struct Case {
        const char* name;
        std::string fileName;
        std::string content;  // empty: no file at all
        bool opens;
        platform::ReadResult read;
        int32_t formatId;  // of the format that took the file; 0 for none
        ProblemKind refusal;
        ProblemKind leftOut;
        uint64_t offset;
    } cases[] = {
        {"whole_file", "a.mps", FakeFileText(kFormatIdMPS, {"A"}), true, platform::ReadResult::Ok, kFormatIdMPS,
         ProblemKind::None, ProblemKind::None, 0},
        {"read_in_part", "a.gdb", FakeFileText(kFormatIdGDB, {"A", "REST", "B"}), true, platform::ReadResult::Ok,
         kFormatIdGDB, ProblemKind::None, ProblemKind::UnknownRecord, 11},
        {"damaged", "a.gpx", FakeFileText(kFormatIdEVO, {"A", "BROKEN"}), false, platform::ReadResult::Ok,
         kFormatIdEVO, ProblemKind::BadValue, ProblemKind::None, 11},
        {"unknown", "a.wtr", "hello", false, platform::ReadResult::Ok, 0, ProblemKind::None, ProblemKind::None, 0},
        {"missing", "none.mps", "", false, platform::ReadResult::CannotOpen, 0, ProblemKind::None,
         ProblemKind::None, 0},
    };
    for (const Case& c : cases) {
        std::string path = c.content.empty() ? dir.File(c.fileName) : Write(c.fileName, c.content);
        OpenReport report;
        report.parse.recognised = true;  // stale values must not survive
        std::unique_ptr<CGPSFile> file = manager.OpenFile(path, &report);
        EXPECT_EQ(file != nullptr, c.opens) << c.name;
        EXPECT_EQ(report.read, c.read) << c.name;
        EXPECT_EQ(report.format ? report.format->formatId : 0, c.formatId) << c.name;
        EXPECT_EQ(report.Damaged(), c.refusal != ProblemKind::None) << c.name;
        EXPECT_EQ(report.parse.refusal.kind, c.refusal) << c.name;
        EXPECT_EQ(report.parse.leftOut.kind, c.leftOut) << c.name;
        const ReadProblem& problem = c.refusal != ProblemKind::None ? report.parse.refusal : report.parse.leftOut;
        EXPECT_EQ(problem.offset, c.offset) << c.name;
    }
    // A partial read says how much of the file it did not read.
    OpenReport report;
    ASSERT_TRUE(manager.OpenFile(Write("b.gdb", FakeFileText(kFormatIdGDB, {"A", "REST", "B"})), &report));
    EXPECT_EQ(report.parse.ignoredBytes, std::string("REST\nB\n").size());
}

TEST_F(RegistryTest, EveryOtherFormatIsOfferedInRegistryOrder) {
    struct Case {
        int32_t sourceId;
        std::vector<int32_t> offered;
    } cases[] = {
        {kFormatIdMPS, {kGdb, kGpx, kEvo, kWtr, kGtm}},
        {kFormatIdGDB, {kMps, kGpx, kEvo, kWtr, kGtm}},
        {kFormatIdGPX, {kMps, kGdb, kEvo, kWtr, kGtm}},
        {kFormatIdGTM, {kMps, kGdb, kGpx, kEvo, kWtr}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGPSFile> source = Object(c.sourceId);
        EXPECT_EQ(manager.Targets(*source), c.offered) << "source " << c.sourceId;
        for (int32_t target = -1; target <= manager.GetFormatCount(); ++target) {
            bool offered = std::find(c.offered.begin(), c.offered.end(), target) != c.offered.end();
            bool own = manager.GetFormat(target) && manager.GetFormat(target)->formatId == c.sourceId;
            EXPECT_EQ(manager.CanConvert(*source, target), offered || own) << c.sourceId << " to " << target;
        }
    }
}

TEST_F(RegistryTest, ConvertReadsTheSourceIntoTheModelAndBuildsTheTargetFromIt) {
    // One import, straight from the model, whatever the two formats: no format
    // stands between two others any more.
    struct Case {
        const char* name;
        int32_t sourceId;
        int32_t target;
    } cases[] = {
        {"mps_to_gdb", kFormatIdMPS, kGdb},
        {"mps_to_gpx", kFormatIdMPS, kGpx},
        {"wtr_to_gpx", kFormatIdWTR, kGpx},
        {"gpx_to_mps", kFormatIdGPX, kMps},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGPSFile> source = Object(c.sourceId, {"A", "B"});
        calls.clear();
        ConvertOutcome outcome;
        std::string out = dir.File(std::string(c.name) + ".out");
        ASSERT_EQ(manager.Convert(*source, c.target, out, &outcome), 1) << c.name;
        std::string extension = manager.GetFormat(c.target)->GetExtension();
        // The output is read back and checked before it takes its name.
        EXPECT_EQ(calls, (std::vector<std::string>{"Import " + extension, "Save " + extension, "Load " + extension}))
            << c.name;
        EXPECT_EQ(outcome.wayPointsWritten, 2) << c.name;
        std::unique_ptr<CGPSFile> written = manager.OpenFile(out);
        ASSERT_NE(written, nullptr) << c.name;
        EXPECT_EQ(static_cast<FakeFormat&>(*written).names, (std::vector<std::string>{"A", "B"})) << c.name;
    }
    // A format is not offered as its own target, but a batch of several formats may
    // take a file of the target's format through the model as well.
    std::unique_ptr<CGPSFile> mps = Object(kFormatIdMPS, {"A"});
    EXPECT_TRUE(manager.CanConvert(*mps, kMps));
    EXPECT_EQ(manager.Convert(*mps, kMps, dir.File("same.mps")), 1);
}

TEST_F(RegistryTest, ConvertRefusesABadIndexAndReportsFailedSteps) {
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A"});
    for (int32_t index : {-1, 6, 100}) {
        calls.clear();
        ConvertOutcome outcome;
        EXPECT_EQ(manager.Convert(*source, index, dir.File("x"), &outcome), 0);
        EXPECT_EQ(outcome.step, ConvertStep::NoRoute) << index;
        EXPECT_TRUE(calls.empty());
    }

    auto prototypes = FakeRegistryPrototypes(&calls);
    static_cast<FakeFormat&>(*prototypes[kGpx]).failImport = true;
    CGPSFileManager failing(std::move(prototypes));
    calls.clear();
    ConvertOutcome outcome;
    EXPECT_EQ(failing.Convert(*source, kGpx, dir.File("x.gpx"), &outcome), 0);
    EXPECT_EQ(outcome.step, ConvertStep::Import);
    EXPECT_EQ(calls, (std::vector<std::string>{"Import gpx"})) << "no save";

    prototypes = FakeRegistryPrototypes(&calls);
    static_cast<FakeFormat&>(*prototypes[kGdb]).failSave = true;
    CGPSFileManager unsaved(std::move(prototypes));
    EXPECT_EQ(unsaved.Convert(*source, kGdb, dir.File("x.gdb"), &outcome), 0);
    EXPECT_EQ(outcome.step, ConvertStep::Save);

    EXPECT_EQ(manager.Convert(*source, kGdb, dir.File("y.gdb"), &outcome), 1);
    EXPECT_EQ(outcome.step, ConvertStep::Done);
    // A second time the output exists: the save fails at that step, and the file
    // stays as it was.
    EXPECT_EQ(manager.Convert(*source, kGdb, dir.File("y.gdb"), &outcome), 0);
    EXPECT_EQ(outcome.step, ConvertStep::Save);
    EXPECT_EQ(outcome.saveError.step, platform::SaveStep::AlreadyExists);
}

TEST_F(RegistryTest, TheCollectionSavesIntoTheFormatTheRegistryIsGiven) {
    std::unique_ptr<CGPSFile> collect = manager.CreateCollectTarget();
    ASSERT_NE(collect, nullptr);
    EXPECT_EQ(collect->formatId, kFormatIdMPS);
    CGPSFileManager intoGtm(FakeRegistryPrototypes(), kGtm);
    ASSERT_NE(intoGtm.CollectFormat(), nullptr);
    EXPECT_EQ(intoGtm.CollectFormat()->formatId, kFormatIdGTM);
    std::vector<std::unique_ptr<CGPSFile>> none;
    CGPSFileManager empty(std::move(none));
    EXPECT_EQ(empty.CreateCollectTarget(), nullptr);
}

// Every refusal of a file says why, and nothing waits on a name that is not a
// regular file (a FIFO without a writer would hold a plain open up forever).
TEST_F(RegistryTest, OpenFileSaysWhyAFileCouldNotBeRead) {
    Write("empty.mps", "");
    std::string locked = Write("locked.mps", FakeFileText(kFormatIdMPS, {"A"}));
    FileLock lock(locked);
    ASSERT_TRUE(lock.Held());
    ASSERT_EQ(::mkfifo(dir.File("pipe.mps").c_str(), 0666), 0);
    ::alarm(20);
    struct Case {
        const char* name;
        std::string path;
        platform::ReadResult read;
        int error;
        platform::FileKind kind;
    } cases[] = {
        {"missing", dir.File("none.mps"), platform::ReadResult::CannotOpen, ENOENT, platform::FileKind::Regular},
        {"locked", locked, platform::ReadResult::Locked, EWOULDBLOCK, platform::FileKind::Regular},
        {"fifo", dir.File("pipe.mps"), platform::ReadResult::NotRegularFile, 0, platform::FileKind::Fifo},
        {"folder", dir.Path(), platform::ReadResult::NotRegularFile, 0, platform::FileKind::Directory},
        {"empty", dir.File("empty.mps"), platform::ReadResult::Empty, 0, platform::FileKind::Regular},
    };
    for (const Case& c : cases) {
        calls.clear();
        OpenReport report;
        EXPECT_EQ(manager.OpenFile(c.path, &report), nullptr) << c.name;
        EXPECT_EQ(report.read, c.read) << c.name;
        EXPECT_EQ(report.readFailure.error, c.error) << c.name;
        EXPECT_EQ(report.readFailure.kind, c.kind) << c.name;
        EXPECT_TRUE(calls.empty()) << c.name << ": no format is asked";
    }
    ::alarm(0);
}

TEST(FileExtension, TakesTheTextAfterTheLastDotOfTheName) {
    EXPECT_EQ(FileExtension("/a/b/trip.MPS"), "MPS");
    EXPECT_EQ(FileExtension("/a/b.c/trip"), "");
    EXPECT_EQ(FileExtension("trip.tar.gdb"), "gdb");
    EXPECT_EQ(FileExtension("trip."), "");
}

}  // namespace
