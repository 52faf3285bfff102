#include <gtest/gtest.h>

#include <filesystem>

#include "core/FormatIds.h"
#include "core/GPSFileManager.h"
#include "core/MemoryControls.h"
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

TEST_F(RegistryTest, OfferedTargetsFollowTheConversionGraph) {
    struct Case {
        int32_t sourceId;
        int32_t defaultIndex;
        std::vector<int32_t> offered;
        int selected;
    } cases[] = {
        {kFormatIdMPS, kEvo, {kGdb, kGpx, kEvo, kWtr, kGtm}, 2},
        {kFormatIdMPS, -1, {kGdb, kGpx, kEvo, kWtr, kGtm}, 0},
        {kFormatIdMPS, kMps, {kGdb, kGpx, kEvo, kWtr, kGtm}, 0},  // remembered target not offered
        {kFormatIdGDB, kGtm, {kMps, kGpx, kEvo, kWtr, kGtm}, 4},
        {kFormatIdEVO, -1, {kMps, kGdb, kGpx, kWtr, kGtm}, 0},
        {kFormatIdWTR, kEvo, {kMps, kGdb, kGpx, kEvo, kGtm}, 3},
        {kFormatIdGPX, kMps, {}, -1},
        {kFormatIdGTM, -1, {}, -1},
    };
    for (const Case& c : cases) {
        MemoryComboBox combo;
        combo.Append("stale", 99);
        std::unique_ptr<CGPSFile> source = Object(c.sourceId);
        EXPECT_EQ(manager.FillTargetList(*source, &combo, c.defaultIndex), static_cast<int>(c.offered.size()));
        std::vector<int32_t> offered;
        for (const auto& entry : combo.entries) offered.push_back(entry.second);
        EXPECT_EQ(offered, c.offered) << "source " << c.sourceId;
        EXPECT_EQ(combo.selected, c.selected) << "source " << c.sourceId;
    }
    std::unique_ptr<CGPSFile> mps = Object(kFormatIdMPS);
    EXPECT_EQ(manager.FillTargetList(*mps, nullptr, -1), 0);
    MemoryComboBox combo;
    manager.FillTargetList(*mps, &combo, -1);
    EXPECT_EQ(combo.entries[0].first, "Fake gdb 檔 (*.gdb)");
}

TEST_F(RegistryTest, ConvertGoesDirectOrAlongTheShortestRoute) {
    struct Case {
        const char* name;
        int32_t sourceId;
        int32_t target;
        std::vector<std::string> calls;
    } cases[] = {
        {"mps_to_gdb_direct", kFormatIdMPS, kGdb, {"Import gdb <- mps", "Save gdb"}},
        {"mps_to_gpx_through_gdb", kFormatIdMPS, kGpx, {"Import gdb <- mps", "Import gpx <- gdb", "Save gpx"}},
        {"wtr_to_mps_through_evo", kFormatIdWTR, kMps, {"Import evo <- wtr", "Import mps <- evo", "Save mps"}},
        {"mps_to_mps_through_gdb", kFormatIdMPS, kMps, {"Import gdb <- mps", "Import mps <- gdb", "Save mps"}},
        {"wtr_to_gpx_through_three",
         kFormatIdWTR,
         kGpx,
         {"Import evo <- wtr", "Import mps <- evo", "Import gdb <- mps", "Import gpx <- gdb", "Save gpx"}},
        {"gpx_has_no_route", kFormatIdGPX, kMps, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CGPSFile> source = Object(c.sourceId, {"A"});
        calls.clear();
        int ok = manager.Convert(*source, c.target, dir.File(std::string(c.name) + ".out"));
        EXPECT_EQ(ok, c.calls.empty() ? 0 : 1) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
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
    static_cast<FakeFormat&>(*prototypes[kGdb]).failImport = true;
    CGPSFileManager failing(std::move(prototypes));
    calls.clear();
    ConvertOutcome outcome;
    EXPECT_EQ(failing.Convert(*source, kGpx, dir.File("x.gpx"), &outcome), 0);
    EXPECT_EQ(outcome.step, ConvertStep::Import);
    EXPECT_EQ(calls, (std::vector<std::string>{"Import gdb <- mps"})) << "no second import, no save";

    prototypes = FakeRegistryPrototypes(&calls);
    static_cast<FakeFormat&>(*prototypes[kGdb]).failSave = true;
    CGPSFileManager unsaved(std::move(prototypes));
    EXPECT_EQ(unsaved.Convert(*source, kGdb, dir.File("x.gdb"), &outcome), 0);
    EXPECT_EQ(outcome.step, ConvertStep::Save);

    std::unique_ptr<CGPSFile> gpx = Object(kFormatIdGPX, {"A"});
    EXPECT_EQ(manager.Convert(*gpx, kMps, dir.File("y.mps"), &outcome), 0);
    EXPECT_EQ(outcome.step, ConvertStep::NoRoute);
    EXPECT_EQ(manager.Convert(*source, kGdb, dir.File("y.gdb"), &outcome), 1);
    EXPECT_EQ(outcome.step, ConvertStep::Done);
    // A second time the output exists: the save fails at that step, and the file
    // stays as it was.
    EXPECT_EQ(manager.Convert(*source, kGdb, dir.File("y.gdb"), &outcome), 0);
    EXPECT_EQ(outcome.step, ConvertStep::Save);
    EXPECT_EQ(outcome.saveError.step, platform::SaveStep::AlreadyExists);
}

TEST_F(RegistryTest, CanConvertAgreesWithConvertForEveryPair) {
    // Same-format pairs included: Convert takes them through an intermediate where
    // one exists (MPS to MPS through GDB), though the target list never offers them.
    const int32_t ids[] = {kFormatIdMPS, kFormatIdGDB, kFormatIdGPX, kFormatIdEVO, kFormatIdWTR, kFormatIdGTM};
    for (int32_t id : ids) {
        std::unique_ptr<CGPSFile> source = Object(id, {"A"});
        for (int32_t target = -1; target <= manager.GetFormatCount(); ++target) {
            std::string out = dir.File("pair-" + std::to_string(id) + "-" + std::to_string(target));
            bool converted = manager.Convert(*source, target, out) == 1;
            EXPECT_EQ(manager.CanConvert(*source, target), converted) << "source " << id << " target " << target;
        }
    }
    std::unique_ptr<CGPSFile> mps = Object(kFormatIdMPS);
    EXPECT_TRUE(manager.CanConvert(*mps, kGpx)) << "through GDB";
    EXPECT_TRUE(manager.CanConvert(*mps, kMps)) << "through GDB";
    std::unique_ptr<CGPSFile> gpx = Object(kFormatIdGPX);
    EXPECT_FALSE(manager.CanConvert(*gpx, kMps));
}

TEST_F(RegistryTest, ImportWayPointThroughPassesTheLabelToTheIntermediateOnly) {
    std::unique_ptr<CGPSFile> source = Object(kFormatIdMPS, {"A", "B"});
    std::unique_ptr<CGPSFile> target = Object(kFormatIdMPS);
    calls.clear();
    EXPECT_EQ(manager.ImportWayPointThrough(*source, *target, 1, "trip.mps"), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"ImportWayPoint gdb <- mps 1 trip.mps",
                                               "ImportWayPoint mps <- gdb 0 (null)"}));
    EXPECT_EQ(static_cast<FakeFormat&>(*target).names, std::vector<std::string>{"trip.mps-B"});

    // Over more than one intermediate, too.
    std::unique_ptr<CGPSFile> wtr = Object(kFormatIdWTR, {"A", "B"});
    std::unique_ptr<CGPSFile> gdb = Object(kFormatIdGDB);
    calls.clear();
    EXPECT_EQ(manager.ImportWayPointThrough(*wtr, *gdb, 1, "trip.wtr"), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"ImportWayPoint evo <- wtr 1 trip.wtr",
                                               "ImportWayPoint mps <- evo 0 (null)",
                                               "ImportWayPoint gdb <- mps 0 (null)"}));
    EXPECT_EQ(static_cast<FakeFormat&>(*gdb).names, std::vector<std::string>{"trip.wtr-B"});

    std::unique_ptr<CGPSFile> gpx = Object(kFormatIdGPX, {"A"});
    EXPECT_EQ(manager.ImportWayPointThrough(*gpx, *target, 0, nullptr), 0);
    EXPECT_EQ(manager.ImportThrough(*gpx, *target), 0);
}

TEST_F(RegistryTest, FiltersListEveryFormatAndSaveOnlyMps) {
    EXPECT_EQ(manager.GetOpenFilter(),
              "所有 GPS 檔 (*.mps,*.gdb,*.gpx,*.evo,*.wtr,*.gtm)|*.mps;*.gdb;*.gpx;*.evo;*.wtr;*.gtm|"
              "Fake mps 檔 (*.mps)|*.mps|Fake gdb 檔 (*.gdb)|*.gdb|Fake gpx 檔 (*.gpx)|*.gpx|"
              "Fake evo 檔 (*.evo)|*.evo|Fake wtr 檔 (*.wtr)|*.wtr|Fake gtm 檔 (*.gtm)|*.gtm|");
    EXPECT_EQ(manager.GetSaveFilter(), "Fake mps 檔 (*.mps)|*.mps|");

    std::vector<std::unique_ptr<CGPSFile>> one;
    one.push_back(std::make_unique<FakeFormat>(kFormatIdGDB, "gdb", std::vector<int32_t>{}));
    CGPSFileManager single(std::move(one));
    EXPECT_EQ(single.GetOpenFilter(), "Fake gdb 檔 (*.gdb)|*.gdb|") << "no all-formats entry for one format";
    EXPECT_EQ(single.GetSaveFilter(), "");
    EXPECT_EQ(single.CreateCollectTarget(), nullptr);
    std::unique_ptr<CGPSFile> collect = manager.CreateCollectTarget();
    ASSERT_NE(collect, nullptr);
    EXPECT_EQ(collect->formatId, kFormatIdMPS);
}

TEST(FileExtension, TakesTheTextAfterTheLastDotOfTheName) {
    EXPECT_EQ(FileExtension("/a/b/trip.MPS"), "MPS");
    EXPECT_EQ(FileExtension("/a/b.c/trip"), "");
    EXPECT_EQ(FileExtension("trip.tar.gdb"), "gdb");
    EXPECT_EQ(FileExtension("trip."), "");
}

}  // namespace
