#include <gtest/gtest.h>

#include <map>

#include "app/logic/BatchConvert.h"
#include "core/FormatIds.h"
#include "support/FakeFormat.h"
#include "support/TestFiles.h"

namespace {

constexpr int32_t kMps = 0, kGdb = 1, kGpx = 2;

class StringLog : public ILogSink {
public:
    void AppendLog(const std::string& text) override { text_ += text; }
    const std::string& Text() const { return text_; }

private:
    std::string text_;
};

class MapSettings : public ISettingsStore {
public:
    int32_t ReadInt(const std::string& s, const std::string& k, int32_t fallback) const override {
        auto it = values.find(s + "/" + k);
        return it == values.end() ? fallback : std::stoi(it->second);
    }
    std::string ReadText(const std::string& s, const std::string& k, const std::string& fallback) const override {
        auto it = values.find(s + "/" + k);
        return it == values.end() ? fallback : it->second;
    }
    void WriteInt(const std::string& s, const std::string& k, int32_t v) override { values[s + "/" + k] = std::to_string(v); }
    void WriteText(const std::string& s, const std::string& k, const std::string& v) override { values[s + "/" + k] = v; }
    std::map<std::string, std::string> values;
};

class BatchConvertTest : public ::testing::Test {
protected:
    BatchConvertTest() : manager(FakeRegistryPrototypes()) {}

    void WriteFake(const std::string& name, int32_t id, std::vector<std::string> names) {
        WriteTextFile(dir.File(name), FakeFileText(id, names));
    }
    bool Run(const std::vector<std::string>& files, int32_t target, bool newFolder = false,
             const std::string& folderName = "") {
        return BatchConvert(manager, dir.Path(), files, target, newFolder, folderName, log, settings);
    }

    TempDir dir;
    CGPSFileManager manager;
    StringLog log;
    MapSettings settings;
};

TEST_F(BatchConvertTest, LogsOneLinePerFileForEveryOutcomeThatGoesOn) {
    WriteFake("a.mps", kFormatIdMPS, {"A", "B"});
    WriteFake("b.mps", kFormatIdMPS, {"C"});
    WriteFake("b.gdb", kFormatIdGDB, {});  // the output of b.mps exists already
    WriteTextFile(dir.File("c.mps"), "not a GPS file");

    EXPECT_TRUE(Run({"a.mps", "b.mps", "c.mps"}, kGdb));

    std::string p = dir.Path();
    EXPECT_EQ(log.Text(), p + "a.mps...轉檔...a.gdb...成功!\r\n" +
                              p + "b.mps...轉檔...b.gdb...檔案已存在, 省略!\r\n" +
                              p + "c.mps...不認得此檔!\r\n");
    std::vector<uint8_t> written = ReadFile(dir.File("a.gdb"));
    EXPECT_EQ(std::string(written.begin(), written.end()), FakeFileText(kFormatIdGDB, {"A", "B"}));
    EXPECT_EQ(ReadFile(dir.File("b.gdb")).size(), FakeFileText(kFormatIdGDB, {}).size()) << "never overwritten";
}

TEST_F(BatchConvertTest, SkipsAFileThatCannotReachTheTargetAndGoesOn) {
    // A GPX file cannot reach MPS: it is skipped with a line of its own and the
    // files after it are still converted.
    WriteFake("a.gdb", kFormatIdGDB, {"A"});
    WriteFake("b.gpx", kFormatIdGPX, {"B"});
    WriteFake("c.gdb", kFormatIdGDB, {"C"});

    EXPECT_TRUE(Run({"a.gdb", "b.gpx", "c.gdb"}, kMps));

    std::string p = dir.Path();
    EXPECT_EQ(log.Text(), p + "a.gdb...轉檔...a.mps...成功!\r\n" + p + "b.gpx...無法轉成此格式, 省略!\r\n" + p +
                              "c.gdb...轉檔...c.mps...成功!\r\n");
    EXPECT_FALSE(FileExists(dir.File("b.mps")));
    EXPECT_TRUE(FileExists(dir.File("c.mps")));
}

TEST_F(BatchConvertTest, AFailedConversionEndsTheBatchWithItsReason) {
    struct Case {
        const char* name;
        bool failImport;
        bool failSave;
        std::string reason;
    };
    const Case cases[] = {
        {"import_failed", true, false, "原因: 資料無法轉入 Fake gdb 檔"},
        // The failed step of the save follows the file's name.
        {"save_failed", false, true, "原因: 無法寫入檔案 " + dir.File("a.gdb") + " (寫入失敗, 磁碟可能已滿)"},
    };
    for (const Case& c : cases) {
        auto prototypes = FakeRegistryPrototypes();
        static_cast<FakeFormat&>(*prototypes[kGdb]).failImport = c.failImport;
        static_cast<FakeFormat&>(*prototypes[kGdb]).failSave = c.failSave;
        CGPSFileManager failing(std::move(prototypes));
        WriteFake("a.mps", kFormatIdMPS, {"A"});
        WriteFake("b.mps", kFormatIdMPS, {"B"});
        log = StringLog();

        EXPECT_FALSE(BatchConvert(failing, dir.Path(), {"a.mps", "b.mps"}, kGdb, false, "", log, settings)) << c.name;

        EXPECT_EQ(log.Text(), dir.Path() + "a.mps...轉檔...a.gdb...失敗!\r\n    " + c.reason + "\r\n") << c.name;
        EXPECT_FALSE(FileExists(dir.File("b.gdb"))) << c.name << ": the batch ended";
    }
}

TEST_F(BatchConvertTest, NotesGoThroughTheSinkSoAFrontEndCanKeepThemApart) {
    class SplitLog : public StringLog {
    public:
        void AppendNote(const std::string& line) override { notes.push_back(line); }
        std::vector<std::string> notes;
    } split;
    WriteFake("a.mps", kFormatIdMPS, {"A"});
    WriteFake("a.gdb", kFormatIdGDB, {"old"});
    FileLock lock(dir.File("a.gdb"));
    ASSERT_TRUE(lock.Held());

    EXPECT_FALSE(BatchConvert(manager, dir.Path(), {"a.mps"}, kGdb, false, "", split, settings));

    // A file held by another opener counts as absent, so the save is what fails:
    // it never replaces the file.
    EXPECT_EQ(split.Text(), dir.Path() + "a.mps...轉檔...a.gdb...失敗!\r\n");
    EXPECT_EQ(split.notes, std::vector<std::string>{"原因: 無法寫入檔案 " + dir.File("a.gdb") + " (檔案已存在)"});
}

// What the file's line cannot show follows it as warnings: a source read only in
// part, a damaged source and what the conversion had to leave out. The batch goes on.
TEST_F(BatchConvertTest, WarningsFollowTheFilesLine) {
    class WarningLog : public StringLog {
    public:
        void AppendWarning(const std::string& line, const std::string& english) override {
            StringLog::AppendWarning(line, english);
            englishLines.push_back(english);
        }
        std::vector<std::string> englishLines;
    } warned;
    auto prototypes = FakeRegistryPrototypes();
    static_cast<FakeFormat&>(*prototypes[kGdb]).routesLostOnImport = 2;
    CGPSFileManager losing(std::move(prototypes));
    WriteFake("a.mps", kFormatIdMPS, {"A", "REST", "B"});
    WriteFake("b.mps", kFormatIdMPS, {"A", "BROKEN"});
    WriteFake("c.mps", kFormatIdMPS, {"C"});

    EXPECT_TRUE(BatchConvert(losing, dir.Path(), {"a.mps", "b.mps", "c.mps"}, kGdb, false, "", warned, settings));

    std::string p = dir.Path();
    EXPECT_EQ(warned.Text(),
              p + "a.mps...轉檔...a.gdb...成功!\r\n" +
                  "    注意: 只讀取了一部分: 第 11 位元組是不明類型 (0x52) 的記錄, 其後 7 位元組未讀取\r\n" +
                  "    注意: 2 條航線未轉換: 此格式無法存放航線\r\n" +
                  p + "b.mps...不認得此檔!\r\n" +
                  "    原因: Fake mps 檔, 檔案損壞: 第 11 位元組的航點含有不可能的數值\r\n" +
                  p + "c.mps...轉檔...c.gdb...成功!\r\n" +
                  "    注意: 2 條航線未轉換: 此格式無法存放航線\r\n");
    // The same warnings in English, for a front end that speaks English.
    ASSERT_EQ(warned.englishLines.size(), 4u);
    EXPECT_EQ(warned.englishLines[0],
              p + "a.mps: read only in part: a record of unknown type 0x52 at byte 11; the 7 bytes from there on "
                  "were not read");
    EXPECT_EQ(warned.englishLines[1], p + "a.gdb: 2 routes were left out: the target format holds no routes");
    EXPECT_EQ(warned.englishLines[2],
              p + "b.mps: damaged file: the waypoint at byte 11 holds a value no such file holds");
}

TEST_F(BatchConvertTest, DeletesAnOutputThatReadsBackWithAnotherWayPointCount) {
    auto prototypes = FakeRegistryPrototypes();
    static_cast<FakeFormat&>(*prototypes[kGdb]).loseWayPointOnSave = true;
    CGPSFileManager lossy(std::move(prototypes));
    WriteFake("a.mps", kFormatIdMPS, {"A", "B"});
    WriteFake("b.mps", kFormatIdMPS, {"C"});

    EXPECT_FALSE(BatchConvert(lossy, dir.Path(), {"a.mps", "b.mps"}, kGdb, false, "", log, settings));

    EXPECT_EQ(log.Text(), dir.Path() + "a.mps...轉檔...a.gdb...結果有問題, 刪除!");
    EXPECT_FALSE(FileExists(dir.File("a.gdb")));
    EXPECT_FALSE(FileExists(dir.File("b.gdb")));
}

TEST_F(BatchConvertTest, OutputNamesReplaceOnlyTheExtensionWhateverItsCase) {
    WriteFake("gdb-sample.gdb", kFormatIdGDB, {"A"});
    WriteFake("TRIP.MPS", kFormatIdMPS, {"B"});
    WriteFake("mps_trip.mps", kFormatIdMPS, {"C"});

    EXPECT_TRUE(Run({"gdb-sample.gdb", "TRIP.MPS", "mps_trip.mps"}, kGpx));

    std::string p = dir.Path();
    EXPECT_EQ(log.Text(), p + "gdb-sample.gdb...轉檔...gdb-sample.gpx...成功!\r\n" +
                              p + "TRIP.MPS...轉檔...TRIP.gpx...成功!\r\n" +
                              p + "mps_trip.mps...轉檔...mps_trip.gpx...成功!\r\n");
    EXPECT_TRUE(FileExists(dir.File("TRIP.gpx")));

    // A name that has the target's extension already keeps it, case and all: a GDB
    // file named TRIP.MPS would become itself, and is skipped rather than written
    // again as TRIP.mps beside itself.
    WriteFake("OLD.MPS", kFormatIdGDB, {"D"});
    log = StringLog();
    EXPECT_TRUE(Run({"OLD.MPS"}, kMps));
    EXPECT_EQ(log.Text(), p + "OLD.MPS...轉檔...OLD.MPS...檔案已存在, 省略!\r\n");
    EXPECT_FALSE(FileExists(dir.File("OLD.mps")));
}

TEST_F(BatchConvertTest, WritesIntoANewFolderAndStoresTheSettings) {
    WriteFake("TRIP.MPS", kFormatIdMPS, {"A"});
    WriteFake("a.mps", kFormatIdMPS, {"B"});

    EXPECT_TRUE(Run({"TRIP.MPS", "a.mps"}, kGdb, true, "Out"));
    EXPECT_TRUE(FileExists(dir.File("Out/TRIP.gdb")));
    EXPECT_FALSE(FileExists(dir.File("Out/TRIP.MPS")));
    EXPECT_TRUE(FileExists(dir.File("Out/a.gdb")));
    EXPECT_EQ(settings.values["Dialog/CreateNewFolder"], "1");
    EXPECT_EQ(settings.values["Dialog/NewFolderName"], "Out");

    // A same-format file keeps its name and goes through an intermediate (MPS to
    // MPS through GDB).
    log = StringLog();
    EXPECT_TRUE(Run({"a.mps"}, kMps, true, "Out"));
    EXPECT_EQ(log.Text(), dir.Path() + "a.mps...轉檔...a.mps...成功!\r\n");
}

TEST_F(BatchConvertTest, AnEmptyFolderNameClearsTheFlag) {
    WriteFake("a.mps", kFormatIdMPS, {"A"});
    EXPECT_TRUE(Run({}, kGdb, true, ""));
    EXPECT_EQ(settings.values["Dialog/CreateNewFolder"], "0");
    EXPECT_EQ(settings.values["Dialog/NewFolderName"], "");
    EXPECT_EQ(log.Text(), "") << "an empty list runs no file";
}

TEST_F(BatchConvertTest, ANestedNewFolderIsMadeWithItsParents) {
    WriteFake("a.mps", kFormatIdMPS, {"A"});
    EXPECT_TRUE(Run({"a.mps"}, kGdb, true, "out/2026"));
    EXPECT_EQ(log.Text(), dir.Path() + "a.mps...轉檔...a.gdb...成功!\r\n");
    EXPECT_TRUE(FileExists(dir.File("out/2026/a.gdb")));
}

TEST_F(BatchConvertTest, AFolderThatCannotBeMadeFailsTheFirstFileWrittenWithItsReason) {
    // A regular file stands where a parent folder would have to be.
    WriteFake("a.mps", kFormatIdMPS, {"A"});
    WriteFake("b.mps", kFormatIdMPS, {"B"});
    WriteTextFile(dir.File("taken"), "a file, not a folder");
    WriteTextFile(dir.File("notes.mps"), "not a GPS file");

    EXPECT_FALSE(Run({"notes.mps", "a.mps", "b.mps"}, kGdb, true, "taken/2026"));

    std::string p = dir.Path();
    std::string expectedStart = p + "notes.mps...不認得此檔!\r\n" + p + "a.mps...轉檔...a.gdb...失敗!\r\n    原因: 無法建立目錄 " +
                                p + "taken/2026/ (";
    EXPECT_EQ(log.Text().substr(0, expectedStart.size()), expectedStart);
    EXPECT_EQ(log.Text().substr(log.Text().size() - 3), ")\r\n");
    EXPECT_EQ(settings.values["Dialog/CreateNewFolder"], "1");
}

TEST_F(BatchConvertTest, ReportsEachStepOfEachFileBeforeItStarts) {
    struct Recorder : IBatchProgress {
        void OnBatchStep(size_t fileIndex, size_t fileCount, BatchStep step) override {
            steps.push_back(std::to_string(fileIndex) + "/" + std::to_string(fileCount) + " " +
                            (step == BatchStep::Reading ? "read" : step == BatchStep::Converting ? "convert" : "check"));
        }
        std::vector<std::string> steps;
    } recorder;
    WriteFake("a.mps", kFormatIdMPS, {"A"});
    WriteFake("b.gpx", kFormatIdGPX, {"B"});
    WriteFake("c.mps", kFormatIdMPS, {"C"});
    WriteFake("c.gdb", kFormatIdGDB, {});

    EXPECT_TRUE(BatchConvert(manager, dir.Path(), {"a.mps", "b.gpx", "c.mps"}, kGdb, false, "", log, settings,
                             &recorder));

    EXPECT_EQ(recorder.steps, (std::vector<std::string>{"0/3 read", "0/3 convert", "0/3 check", "1/3 read", "2/3 read"}));
}

TEST(OutputFolder, FollowsTheNewFolderRules) {
    struct Case {
        const char* name;
        bool flag;
        std::string folderName;
        std::string expected;
    } cases[] = {
        {"no_new_folder", false, "Out", "/gps/"},
        {"relative", true, "Out", "/gps/Out/"},
        {"absolute", true, "/export", "/export/"},
        {"absolute_with_slash", true, "/export/", "/export/"},
        {"empty_name_means_none", true, "", "/gps/"},
    };
    for (const Case& c : cases) EXPECT_EQ(OutputFolder("/gps/", c.flag, c.folderName), c.expected) << c.name;
}

TEST(OutputFileName, ReplacesTheExtensionAfterTheLastDot) {
    struct Case {
        const char* name;
        std::string file, source, target;
        std::string expected;
    } cases[] = {
        {"extension_only_at_the_end", "gdb-sample.gdb", "gdb", "gpx", "gdb-sample.gpx"},
        {"upper_case_extension", "TRIP.MPS", "mps", "gdb", "TRIP.gdb"},
        {"mixed_case_extension", "Trip.Mps", "mps", "gtm", "Trip.gtm"},
        {"extension_inside_the_name_kept", "mps_trip.v2.mps", "mps", "gdb", "mps_trip.v2.gdb"},
        {"same_format_keeps_the_name", "a.mps", "mps", "mps", "a.mps"},
        {"same_format_keeps_the_case", "TRIP.MPS", "mps", "mps", "TRIP.MPS"},
        {"name_with_the_target_extension_kept", "trip.mps", "gdb", "mps", "trip.mps"},
        {"chinese_name", "台北.mps", "mps", "gtm", "台北.gtm"},
        {"no_dot_gets_the_extension", "TRIP", "mps", "gdb", "TRIP.gdb"},
        {"another_extension_kept_whole", "trip.dat", "gdb", "gpx", "trip.dat.gpx"},
        {"source_extension_not_last", "trip.mps.bak", "mps", "gdb", "trip.mps.bak.gdb"},
    };
    for (const Case& c : cases) EXPECT_EQ(OutputFileName(c.file, c.source, c.target), c.expected) << c.name;
}

TEST(ReplaceAll, ReplacesEveryOccurrenceOnCharacterBoundaries) {
    struct Case {
        const char* name;
        std::string text, from, to;
        int count;
        std::string result;
    } cases[] = {
        {"every_occurrence", "mps_trip.mps", "mps", "gdb", 2, "gdb_trip.gdb"},
        {"case_sensitive", "TRIP.MPS", "mps", "gdb", 0, "TRIP.MPS"},
        {"empty_from_changes_nothing", "a.mps", "", "x", 0, "a.mps"},
        {"inserted_text_not_searched_again", "aa", "a", "aa", 2, "aaaa"},
        // 鏢 is E9 8F A2: "\x8F\xA2" inside it is no match.
        {"never_inside_a_character", "\xE9\x8F\xA2.x\x8F\xA2", "\x8F\xA2", "Y", 1, "\xE9\x8F\xA2.xY"},
        {"chinese_name", "台北.mps", "mps", "gtm", 1, "台北.gtm"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(ReplaceAll(text, c.from, c.to), c.count) << c.name;
        EXPECT_EQ(text, c.result) << c.name;
    }
}

}  // namespace
