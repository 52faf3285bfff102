#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/logic/BatchConvert.h"
#include "core/FormatIds.h"
#include "formats/FormatRegistry.h"
#include "platform/SaveCalls.h"
#include "platform/TemporaryFiles.h"
#include "support/FakeFormat.h"
#include "support/TestFiles.h"

namespace {

// The batch asked as these tests ask it, by folder, files, target and new folder.
bool BatchConvert(const CGPSFileManager& manager, const std::string& folder, const std::vector<std::string>& files,
                  int32_t target, bool newFolder, const std::string& folderName, ILogSink& log,
                  ISettingsStore& settings, IBatchProgress* progress = nullptr, BatchResult* result = nullptr,
                  Language language = Language::TraditionalChinese, size_t workers = 0) {
    BatchRequest request;
    request.sourceFolder = folder;
    request.fileNames = files;
    request.targetIndex = target;
    request.createNewFolder = newFolder;
    request.newFolderName = folderName;
    request.language = language;
    request.workers = workers;
    return ::BatchConvert(manager, request, log, settings, progress, result);
}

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

// The system's calls, with or without unnamed temporary files.
platform::SaveSystemCalls Calls(bool unnamed) {
    platform::SaveSystemCalls calls = platform::SystemSaveCalls();
    calls.unnamedTemporaryFiles = unnamed;
    return calls;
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

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A call that would wait forever ends the test program instead of hanging it.
class HangGuard {
public:
    HangGuard() { ::alarm(20); }
    ~HangGuard() { ::alarm(0); }
};

// Runs a function at every step of a batch.
class OnStep : public IBatchProgress {
public:
    explicit OnStep(std::function<void(size_t, BatchStep)> act) : act_(std::move(act)) {}
    void OnBatchStep(size_t fileIndex, size_t, BatchStep step) override { act_(fileIndex, step); }

private:
    std::function<void(size_t, BatchStep)> act_;
};

// Another program holding locks on the one file this process has open in folder
// (the batch's temporary file, named or not): a child that finds it among this
// process's descriptors, opens it there as any program of the same user can, takes a
// whole-file fcntl write lock and, where the writer holds none, an flock; and keeps
// them while this lives.
class LockHolder {
public:
    LockHolder(const std::string& folder, bool flockToo) {
        std::string parent = "/proc/" + std::to_string(::getpid()) + "/fd/";
        int ready[2], release[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0) return;
        child_ = ::fork();
        if (child_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            char answer = 'n';
            for (const auto& entry : std::filesystem::directory_iterator(parent)) {
                std::error_code error;
                std::string target = std::filesystem::read_symlink(entry.path(), error).string();
                if (error || target.rfind(folder, 0) != 0 || target.size() == folder.size()) continue;
                int fd = ::open(entry.path().c_str(), O_RDWR | O_CLOEXEC);
                struct flock whole {};
                whole.l_type = F_WRLCK;
                whole.l_whence = SEEK_SET;
                if (fd >= 0 && ::fcntl(fd, F_SETLK, &whole) == 0 && (!flockToo || ::flock(fd, LOCK_EX | LOCK_NB) == 0)) {
                    answer = 'y';
                }
                break;
            }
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

// The fake formats, of which the two MapSource ones can be built from nothing a GPX
// file holds: a GPX file here stands for a file a target cannot take at all (as a
// FIT course can take nothing of a file of waypoints alone).
std::vector<std::unique_ptr<CGPSFile>> PrototypesWhereMapSourceTakesNoGpx() {
    std::vector<std::unique_ptr<CGPSFile>> prototypes;
    for (auto& prototype : FakeRegistryPrototypes()) {
        bool mapSource = prototype->formatId == kFormatIdMPS || prototype->formatId == kFormatIdGDB;
        prototypes.push_back(std::make_unique<FakeFormat>(
            prototype->formatId, prototype->GetExtension(),
            mapSource ? std::vector<int32_t>{kFormatIdGPX} : std::vector<int32_t>{}));
    }
    return prototypes;
}

class BatchConvertTest : public ::testing::Test {
protected:
    BatchConvertTest() : manager(PrototypesWhereMapSourceTakesNoGpx()) {}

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

// A file read only in part is converted as far as it was read and counted as read
// in part, never as of no known format; the batch still succeeds (the front end
// decides what the count means for it).
TEST_F(BatchConvertTest, AFileReadInPartIsCountedAsReadInPart) {
    WriteTextFile(dir.File("cut.mps"), FakeFileText(kFormatIdMPS, {"A", "B"}) + "REST\nC\n");
    WriteFake("whole.mps", kFormatIdMPS, {"D"});
    BatchResult result;
    EXPECT_TRUE(BatchConvert(manager, dir.Path(), {"cut.mps", "whole.mps"}, kGdb, false, "", log, settings, nullptr,
                             &result));
    EXPECT_EQ(result.converted, 2u);
    EXPECT_EQ(result.readInPart, 1u);
    EXPECT_EQ(result.notRecognised, 0u);
}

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
    // MPS can take nothing of a GPX file here: it is skipped with a line of its own
    // and the files after it are still converted.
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
    platform::SaveSystemCalls failing = platform::SystemSaveCalls();
    failing.fsync = FsyncFailsWithEIO;
    platform::ScopedSaveCalls calls(failing);

    EXPECT_FALSE(BatchConvert(manager, dir.Path(), {"a.mps"}, kGdb, false, "", split, settings));

    EXPECT_EQ(split.Text(), dir.Path() + "a.mps...轉檔...a.gdb...失敗!\r\n");
    EXPECT_EQ(split.notes, std::vector<std::string>{"原因: 無法寫入檔案 " + dir.File("a.gdb") + " (無法寫入磁碟: 輸入/輸出錯誤)"});
}

// A flush that fails (a failing memory card, a network file system that runs out of
// room only when the file is closed) is a failed save: the batch ends, and nothing
// has the output's name.
TEST_F(BatchConvertTest, AFailingFlushEndsTheBatchAndLeavesNoOutput) {
    struct Case {
        const char* name;
        int (*fsync)(int);
        int (*close)(int);
        std::string why;
    } cases[] = {
        {"fsync_fails", FsyncFailsWithEIO, ::close, " (無法寫入磁碟: 輸入/輸出錯誤)"},
        {"close_fails", ::fsync, CloseFailsWithENOSPC, " (關閉檔案時發生錯誤: 磁碟已滿)"},
    };
    for (const Case& c : cases) {
        for (bool unnamed : {true, false}) {
            TempDir folder;
            WriteTextFile(folder.File("a.mps"), FakeFileText(kFormatIdMPS, {"A"}));
            WriteTextFile(folder.File("b.mps"), FakeFileText(kFormatIdMPS, {"B"}));
            platform::SaveSystemCalls failing = Calls(unnamed);
            failing.fsync = c.fsync;
            failing.close = c.close;
            platform::ScopedSaveCalls calls(failing);
            log = StringLog();

            EXPECT_FALSE(BatchConvert(manager, folder.Path(), {"a.mps", "b.mps"}, kGdb, false, "", log, settings));

            EXPECT_EQ(log.Text(), folder.Path() + "a.mps...轉檔...a.gdb...失敗!\r\n    原因: 無法寫入檔案 " +
                                      folder.File("a.gdb") + c.why + "\r\n")
                << c.name;
            EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"a.mps", "b.mps"})) << c.name << unnamed;
        }
    }
}

// An existing output is never replaced, whoever holds it: a file held open by
// another program is skipped as existing, as any other.
TEST_F(BatchConvertTest, AnExistingOutputHeldByAnotherProgramIsSkipped) {
    WriteFake("a.mps", kFormatIdMPS, {"A"});
    WriteFake("a.gdb", kFormatIdGDB, {"old"});
    FileLock lock(dir.File("a.gdb"));
    ASSERT_TRUE(lock.Held());

    EXPECT_TRUE(Run({"a.mps"}, kGdb));

    EXPECT_EQ(log.Text(), dir.Path() + "a.mps...轉檔...a.gdb...檔案已存在, 省略!\r\n");
    std::vector<uint8_t> kept = ReadFile(dir.File("a.gdb"));
    EXPECT_EQ(std::string(kept.begin(), kept.end()), FakeFileText(kFormatIdGDB, {"old"}));
}

// A source that cannot be read says why, on a line of its own; the batch goes on,
// and its result tells that a file failed.
TEST_F(BatchConvertTest, AnUnreadableSourceSaysWhyAndTheResultTellsOfIt) {
    WriteTextFile(dir.File("empty.mps"), "");
    WriteFake("locked.mps", kFormatIdMPS, {"L"});
    FileLock lock(dir.File("locked.mps"));
    ASSERT_TRUE(lock.Held());
    ASSERT_EQ(::mkfifo(dir.File("pipe.mps").c_str(), 0666), 0);
    ASSERT_EQ(::mkdir(dir.File("folder.mps").c_str(), 0777), 0);
    WriteFake("z.mps", kFormatIdMPS, {"Z"});
    HangGuard guard;
    BatchResult result;

    EXPECT_FALSE(BatchConvert(manager, dir.Path(), {"missing.mps", "locked.mps", "pipe.mps", "folder.mps", "empty.mps", "z.mps"},
                              kGdb, false, "", log, settings, nullptr, &result));

    std::string p = dir.Path();
    // The line says the true reason, never "not a GPS file".
    EXPECT_EQ(log.Text(), p + "missing.mps...沒有此檔案!\r\n    原因: 無法開啟: 沒有此檔案\r\n" +
                              p + "locked.mps...被其他程式鎖定!\r\n    原因: 無法開啟: 檔案被其他程式鎖定\r\n" +
                              p + "pipe.mps...不是一般檔案!\r\n    原因: 不是一般檔案 (具名管道)\r\n" +
                              p + "folder.mps...這是目錄!\r\n    原因: 不是一般檔案 (目錄)\r\n" +
                              p + "empty.mps...檔案是空的!\r\n    原因: 檔案是空的\r\n" +
                              p + "z.mps...轉檔...z.gdb...成功!\r\n");
    StringLog english;
    std::filesystem::remove(dir.File("z.gdb"));
    EXPECT_FALSE(BatchConvert(manager, dir.Path(), {"missing.mps", "locked.mps", "folder.mps"}, kGdb, false, "",
                              english, settings, nullptr, nullptr, Language::English));
    EXPECT_EQ(english.Text(), p + "missing.mps...no such file!\r\n    Reason: cannot open: " + std::strerror(ENOENT) +
                                  "\r\n" + p + "locked.mps...locked by another program!\r\n    Reason: cannot open: " +
                                  "another program holds it locked\r\n" + p +
                                  "folder.mps...a folder!\r\n    Reason: not a regular file (a folder)\r\n");
    EXPECT_TRUE(result.ranToEnd);
    EXPECT_EQ(result.failed, 5u);
    EXPECT_EQ(result.converted, 1u);
    EXPECT_FALSE(result.Succeeded());
}

// A file no format takes is not a failed file, but a name the format it bears
// refused says what that format found, as info does (a GPX file cut short).
TEST_F(BatchConvertTest, ASourceItsFormatRefusedSaysWhatWasWrong) {
    CGPSFileManager real(CreateFormatPrototypes());
    WriteTextFile(dir.File("cut.gpx"),
                  "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"x\" "
                  "xmlns=\"http://www.topografix.com/GPX/1/1\"><wpt lat=\"1\" lon=\"2\"><na");
    WriteTextFile(dir.File("notes.mps"), "not a GPS file");
    BatchResult result;

    EXPECT_TRUE(BatchConvert(real, dir.Path(), {"cut.gpx", "notes.mps"}, kGdb, false, "", log, settings, nullptr, &result));

    std::string p = dir.Path();
    // Nothing complete before the cut: GPX takes the file and says where it is cut.
    std::string expectedStart = p + "cut.gpx...不認得此檔!\r\n    原因: GPS Exchange 檔, 檔案損壞: ";
    EXPECT_EQ(log.Text().substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(log.Text().find("不完整"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("\r\n" + p + "notes.mps...不認得此檔!\r\n"), std::string::npos) << log.Text();
    EXPECT_EQ(result.notRecognised, 2u);
}

// Whatever stands under the output's name is never opened: a FIFO there would hold
// the batch up. A name taken by something that is not a regular file is refused
// with a reason, and the result tells of it.
TEST_F(BatchConvertTest, AnOutputNameThatIsNotARegularFileIsRefusedAtOnce) {
    WriteFake("a.mps", kFormatIdMPS, {"A"});
    WriteFake("b.mps", kFormatIdMPS, {"B"});
    WriteFake("c.mps", kFormatIdMPS, {"C"});
    ASSERT_EQ(::mkfifo(dir.File("a.gdb").c_str(), 0666), 0);
    ASSERT_EQ(::mkdir(dir.File("b.gdb").c_str(), 0777), 0);
    HangGuard guard;
    BatchResult result;

    EXPECT_FALSE(BatchConvert(manager, dir.Path(), {"a.mps", "b.mps", "c.mps"}, kGdb, false, "", log, settings,
                              nullptr, &result));

    std::string p = dir.Path();
    EXPECT_EQ(log.Text(), p + "a.mps...轉檔...a.gdb...檔案已存在, 省略!\r\n    原因: 輸出檔名已被非一般檔案占用 (具名管道)\r\n" +
                              p + "b.mps...轉檔...b.gdb...檔案已存在, 省略!\r\n    原因: 輸出檔名已被非一般檔案占用 (目錄)\r\n" +
                              p + "c.mps...轉檔...c.gdb...成功!\r\n");
    EXPECT_EQ(result.failed, 2u);
    struct stat info {};
    ASSERT_EQ(::lstat(dir.File("a.gdb").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// Two batches writing the same output: the one that comes second to the name, after
// it saw it free, finds it taken, whether before it began writing or when it gives its
// file the name. It skips the file as existing and goes on; the other's file stays.
TEST_F(BatchConvertTest, TheLoserOfARaceForAnOutputNameGetsTheSkipLine) {
    for (BatchStep when : {BatchStep::Converting, BatchStep::Checking}) {
        TempDir folder;
        WriteTextFile(folder.File("a.mps"), FakeFileText(kFormatIdMPS, {"A"}));
        WriteTextFile(folder.File("b.mps"), FakeFileText(kFormatIdMPS, {"B"}));
        OnStep winner([&](size_t fileIndex, BatchStep step) {
            if (fileIndex == 0 && step == when) WriteTextFile(folder.File("a.gdb"), "the other batch's");
        });
        BatchResult result;
        log = StringLog();

        EXPECT_TRUE(BatchConvert(manager, folder.Path(), {"a.mps", "b.mps"}, kGdb, false, "", log, settings, &winner,
                                 &result));

        std::string p = folder.Path();
        EXPECT_EQ(log.Text(), p + "a.mps...轉檔...a.gdb...檔案已存在, 省略!\r\n" + p + "b.mps...轉檔...b.gdb...成功!\r\n");
        std::vector<uint8_t> kept = ReadFile(folder.File("a.gdb"));
        EXPECT_EQ(std::string(kept.begin(), kept.end()), "the other batch's");
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"a.gdb", "a.mps", "b.gdb", "b.mps"}));
        EXPECT_EQ(result.skipped, 1u);
    }
}

// Other programs may lock the written file while it is checked (a file manager's
// preview, a sync client, another Wayfold): the check reads the bytes it wrote
// through its own descriptor and passes a good file all the same.
TEST_F(BatchConvertTest, TheCheckPassesWhileAnotherProcessHoldsLocksOnTheWrittenFile) {
    for (bool unnamed : {true, false}) {
        TempDir folder;
        WriteTextFile(folder.File("a.mps"), FakeFileText(kFormatIdMPS, {"A", "B"}));
        platform::ScopedSaveCalls calls(Calls(unnamed));
        std::unique_ptr<LockHolder> holder;
        OnStep lockIt([&](size_t, BatchStep step) {
            if (step == BatchStep::Checking) holder = std::make_unique<LockHolder>(folder.Path(), unnamed);
        });
        log = StringLog();

        EXPECT_TRUE(BatchConvert(manager, folder.Path(), {"a.mps"}, kGdb, false, "", log, settings, &lockIt));

        ASSERT_TRUE(holder && holder->Held()) << unnamed;
        EXPECT_EQ(log.Text(), folder.Path() + "a.mps...轉檔...a.gdb...成功!\r\n") << unnamed;
        holder.reset();
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"a.gdb", "a.mps"}));
    }
}

// A batch killed while an output is written leaves no trace of it: with unnamed
// temporary files not even a kill that allows no cleaning up does; with named ones a
// kill from outside (SIGTERM) removes the file on the way out.
TEST_F(BatchConvertTest, ABatchKilledInTheMiddleOfASaveLeavesNoFile) {
    for (bool unnamed : {true, false}) {
        TempDir folder;
        WriteTextFile(folder.File("a.mps"), FakeFileText(kFormatIdMPS, {"A"}));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            platform::ScopedSaveCalls calls(Calls(unnamed));
            OnStep stopThere([&](size_t, BatchStep step) {
                if (step != BatchStep::Checking) return;
                char byte = 'r';
                if (::write(ready[1], &byte, 1) != 1) ::_exit(1);
                ::pause();
            });
            StringLog quiet;
            BatchConvert(manager, folder.Path(), {"a.mps"}, kGdb, false, "", quiet, settings, &stopThere);
            ::_exit(0);
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        int signal = unnamed ? SIGKILL : SIGTERM;
        ::kill(child, signal);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << unnamed;
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"a.mps"}) << unnamed;
    }
}

// Temporary files left by a Wayfold that died are removed by the next batch that
// writes into their folder; a live one's stays.
TEST_F(BatchConvertTest, TheNextBatchRemovesTheTemporaryFilesOfADeadProcess) {
    // The owner fields of a name made now by this (live) process.
    std::string own = platform::TemporaryFileName("x");
    std::string fields = own.substr(own.rfind(".wayfold-") + 9);
    std::string pid = fields.substr(0, fields.find('-'));
    std::string rest = fields.substr(fields.find('-'));  // "-start-boot-random"
    pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    std::string live = ".a.gdb.wayfold-" + pid + rest;
    std::string dead = ".b.gdb.wayfold-" + std::to_string(ended) + rest;
    for (const std::string& folderName : {std::string(), std::string("Out/")}) {
        if (!folderName.empty()) {
            ASSERT_TRUE(std::filesystem::create_directories(dir.File(folderName)));
        }
        WriteTextFile(dir.File(folderName + live), "half");
        WriteTextFile(dir.File(folderName + dead), "half");
    }
    WriteFake("c.mps", kFormatIdMPS, {"C"});

    EXPECT_TRUE(Run({"c.mps"}, kGdb, true, "Out"));

    EXPECT_TRUE(FileExists(dir.File("Out/" + live)));
    EXPECT_FALSE(FileExists(dir.File("Out/" + dead)));
    EXPECT_TRUE(FileExists(dir.File(dead))) << "a folder no file went into is not looked at";
    EXPECT_TRUE(FileExists(dir.File("Out/c.gdb")));
}

TEST_F(BatchConvertTest, TheNewFolderIsMadeOnlyWhenAFileGoesIntoIt) {
    WriteTextFile(dir.File("notes.mps"), "not a GPS file");
    WriteFake("b.gpx", kFormatIdGPX, {"B"});
    WriteFake("c.mps", kFormatIdMPS, {"C"});

    EXPECT_TRUE(Run({"notes.mps", "b.gpx"}, kGdb, true, "Out"));
    EXPECT_FALSE(FileExists(dir.File("Out"))) << "nothing went into it";

    EXPECT_TRUE(Run({"notes.mps", "c.mps"}, kGdb, true, "Out"));
    EXPECT_TRUE(FileExists(dir.File("Out/c.gdb")));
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

// The check reads the written file back before it has its name: an output that
// reads back with another number of waypoints is deleted without anybody having
// seen it under its name, and the reason follows.
TEST_F(BatchConvertTest, DeletesAnOutputThatReadsBackWithAnotherWayPointCount) {
    auto prototypes = FakeRegistryPrototypes();
    static_cast<FakeFormat&>(*prototypes[kGdb]).loseWayPointOnSave = true;
    CGPSFileManager lossy(std::move(prototypes));
    for (bool unnamed : {true, false}) {
        TempDir folder;
        WriteTextFile(folder.File("a.mps"), FakeFileText(kFormatIdMPS, {"A", "B"}));
        WriteTextFile(folder.File("b.mps"), FakeFileText(kFormatIdMPS, {"C"}));
        platform::ScopedSaveCalls calls(Calls(unnamed));
        bool namedWhileChecked = true;
        OnStep look([&](size_t, BatchStep step) {
            if (step == BatchStep::Checking) namedWhileChecked = FileExists(folder.File("a.gdb"));
        });
        log = StringLog();

        EXPECT_FALSE(BatchConvert(lossy, folder.Path(), {"a.mps", "b.mps"}, kGdb, false, "", log, settings, &look));

        EXPECT_EQ(log.Text(), folder.Path() + "a.mps...轉檔...a.gdb...結果有問題, 刪除!\r\n    原因: 讀回 1 個航點, 應有 2 個\r\n");
        EXPECT_FALSE(namedWhileChecked) << unnamed;
        EXPECT_EQ(FolderEntries(folder.Path()), (std::vector<std::string>{"a.mps", "b.mps"})) << unnamed;
    }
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

    // A same-format file keeps its name and goes through the model.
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

// Keeps each file's result as the batch reports it, with the log as it stood then.
class FileRecorder : public IBatchProgress {
public:
    explicit FileRecorder(const StringLog& log) : log_(log) {}
    void OnBatchStep(size_t, size_t, BatchStep) override {}
    void OnFileDone(size_t fileIndex, const BatchFileResult& file) override {
        indexes.push_back(fileIndex);
        files.push_back(file);
        logThen.push_back(log_.Text());
    }
    std::vector<size_t> indexes;
    std::vector<BatchFileResult> files;
    std::vector<std::string> logThen;

private:
    const StringLog& log_;
};

// Every file is reported once the log has said all it says of it: its outcome, what
// it was read as and holds, and its output's name once it has one.
TEST_F(BatchConvertTest, EachFileIsReportedWithItsOutcomeOnceItsLinesAreDone) {
    WriteFake("a.gdb", kFormatIdGDB, {"A", "B"});
    WriteFake("b.gpx", kFormatIdGPX, {"B"});
    WriteFake("c.gdb", kFormatIdGDB, {"C"});
    WriteFake("c.mps", kFormatIdMPS, {});
    WriteTextFile(dir.File("notes.gdb"), "not a GPS file");
    ASSERT_EQ(::mkfifo(dir.File("d.mps").c_str(), 0666), 0);
    WriteFake("d.gdb", kFormatIdGDB, {"D"});
    FileRecorder recorder(log);
    HangGuard guard;

    EXPECT_FALSE(BatchConvert(manager, dir.Path(), {"a.gdb", "b.gpx", "c.gdb", "missing.gdb", "notes.gdb", "d.gdb"},
                              kMps, false, "", log, settings, &recorder));

    std::string p = dir.Path();
    struct Expected {
        BatchFileOutcome outcome;
        std::string output;
        int32_t waypoints;
        platform::ReadResult read;
        std::string reason;
    } expected[] = {
        {BatchFileOutcome::Converted, p + "a.mps", 2, platform::ReadResult::Ok, ""},
        {BatchFileOutcome::CannotReach, "", 1, platform::ReadResult::Ok, ""},
        {BatchFileOutcome::Exists, p + "c.mps", 1, platform::ReadResult::Ok, ""},
        {BatchFileOutcome::NotOpened, "", 0, platform::ReadResult::CannotOpen, ""},
        {BatchFileOutcome::NotOpened, "", 0, platform::ReadResult::Ok, ""},
        {BatchFileOutcome::Failed, p + "d.mps", 1, platform::ReadResult::Ok,
         "the output's name is taken by something that is not a file (a FIFO)"},
    };
    ASSERT_EQ(recorder.files.size(), std::size(expected));
    const char* names[] = {"a.gdb", "b.gpx", "c.gdb", "missing.gdb", "notes.gdb", "d.gdb"};
    for (size_t i = 0; i < std::size(expected); ++i) {
        const BatchFileResult& file = recorder.files[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(recorder.indexes[i], i);
        EXPECT_EQ(file.sourcePath, p + names[i]);
        EXPECT_EQ(file.outcome, expected[i].outcome);
        EXPECT_EQ(file.outputPath, expected[i].output);
        EXPECT_EQ(file.counts.waypoints, expected[i].waypoints);
        EXPECT_EQ(file.read.read, expected[i].read);
        EXPECT_EQ(file.reason, expected[i].reason);
        EXPECT_EQ(file.read.format != nullptr, expected[i].outcome != BatchFileOutcome::NotOpened);
        // The file's line and what follows it are in the log; the next file's are not.
        std::string line = p + names[i] + "...";
        size_t at = recorder.logThen[i].rfind(line);
        ASSERT_NE(at, std::string::npos) << recorder.logThen[i];
        EXPECT_EQ(recorder.logThen[i].substr(recorder.logThen[i].size() - 2), "\r\n");
    }
    EXPECT_EQ(recorder.files[0].wayPointsWritten, 2);
    EXPECT_EQ(recorder.logThen.back(), log.Text());
}

// A file that ends the batch is reported too, with why in English.
TEST_F(BatchConvertTest, AFileThatEndsTheBatchIsReportedWithItsReason) {
    struct Case {
        const char* name;
        bool failSave;
        bool loseWayPoint;
        const char* newFolder;
        BatchFileOutcome outcome;
        std::string reason;
    };
    const Case cases[] = {
        {"save_failed", true, false, "", BatchFileOutcome::Failed,
         "cannot write the file " + dir.File("a.gdb") + " (writing failed, the disk may be full)"},
        {"check_failed", false, true, "", BatchFileOutcome::CheckFailed, "1 waypoint read back, 2 written"},
        {"no_folder", false, false, "taken/2026", BatchFileOutcome::Failed,
         "cannot create the folder " + dir.File("taken/2026/") + " (" + std::strerror(ENOTDIR) + ")"},
    };
    WriteTextFile(dir.File("taken"), "a file where a folder should go");
    for (const Case& c : cases) {
        auto prototypes = FakeRegistryPrototypes();
        static_cast<FakeFormat&>(*prototypes[kGdb]).failSave = c.failSave;
        static_cast<FakeFormat&>(*prototypes[kGdb]).loseWayPointOnSave = c.loseWayPoint;
        CGPSFileManager failing(std::move(prototypes));
        WriteFake("a.mps", kFormatIdMPS, {"A", "B"});
        WriteFake("b.mps", kFormatIdMPS, {"C"});
        log = StringLog();
        FileRecorder recorder(log);

        EXPECT_FALSE(BatchConvert(failing, dir.Path(), {"a.mps", "b.mps"}, kGdb, *c.newFolder != '\0', c.newFolder, log,
                                  settings, &recorder))
            << c.name;

        ASSERT_EQ(recorder.files.size(), 1u) << c.name << ": the batch ended";
        EXPECT_EQ(recorder.files[0].outcome, c.outcome) << c.name;
        EXPECT_EQ(recorder.files[0].reason, c.reason) << c.name;
        EXPECT_EQ(recorder.logThen[0], log.Text()) << c.name;
    }
}

// What the target could not take reaches the sink as a loss, with its kind, and the
// file's result lists it; a sink that shows losses its own way gets them apart from
// the other warnings.
TEST_F(BatchConvertTest, LossesReachTheSinkWithTheirKindAndTheFilesResult) {
    class LossLog : public StringLog {
    public:
        void AppendLossWarning(const ConversionLoss& loss, const std::string&, const std::string& english) override {
            losses.push_back(loss);
            englishLines.push_back(english);
        }
        std::vector<ConversionLoss> losses;
        std::vector<std::string> englishLines;
    } lossLog;
    auto prototypes = FakeRegistryPrototypes();
    static_cast<FakeFormat&>(*prototypes[kGdb]).routesLostOnImport = 2;
    CGPSFileManager losing(std::move(prototypes));
    WriteFake("a.mps", kFormatIdMPS, {"A", "REST", "B"});
    FileRecorder recorder(lossLog);

    EXPECT_TRUE(BatchConvert(losing, dir.Path(), {"a.mps"}, kGdb, false, "", lossLog, settings, &recorder));

    std::string p = dir.Path();
    // The partial read is still a warning of the log's own.
    EXPECT_EQ(lossLog.Text(), p + "a.mps...轉檔...a.gdb...成功!\r\n" +
                                  "    注意: 只讀取了一部分: 第 11 位元組是不明類型 (0x52) 的記錄, 其後 7 位元組未讀取\r\n");
    ASSERT_EQ(lossLog.losses.size(), 1u);
    EXPECT_EQ(lossLog.losses[0].kind, LossKind::Routes);
    EXPECT_EQ(lossLog.losses[0].count, 2u);
    EXPECT_EQ(lossLog.englishLines, std::vector<std::string>{p + "a.gdb: 2 routes were left out: the target format holds no routes"});
    ASSERT_EQ(recorder.files.size(), 1u);
    ASSERT_EQ(recorder.files[0].losses.size(), 1u);
    EXPECT_EQ(recorder.files[0].losses[0].kind, LossKind::Routes);
    EXPECT_TRUE(recorder.files[0].read.parse.ReadInPart());
}

// The words a failed save gets in the log: the step, and what the system said where
// the step alone does not tell.
// ---- Several files at once -------------------------------------------------------

// What a batch showed: its log with the folder's path taken out, the steps and files
// its progress was told of, its result and the folder's entries afterwards.
struct BatchSeen {
    std::string log;
    std::vector<std::string> steps;
    std::vector<std::string> files;
    std::vector<std::string> entries;
    bool succeeded = false;
    size_t converted = 0, skipped = 0, notRecognised = 0, failed = 0;
    bool operator==(const BatchSeen&) const = default;
};

// Tells every step and file, and counts the descriptors the test process holds on
// files in folder (temporary files of outputs under way, named or not).
class SeeingProgress : public IBatchProgress {
public:
    explicit SeeingProgress(BatchSeen& seen) : seen_(seen) {}
    void OnBatchStep(size_t fileIndex, size_t fileCount, BatchStep step) override {
        seen_.steps.push_back(std::to_string(fileIndex) + "/" + std::to_string(fileCount) + " " +
                              std::to_string(static_cast<int>(step)));
        if (onStep) onStep(fileIndex, step);
    }
    void OnFileDone(size_t fileIndex, const BatchFileResult& file) override {
        std::string losses;
        for (const ConversionLoss& loss : file.losses) losses += " loss " + std::to_string(loss.count);
        seen_.files.push_back(std::to_string(fileIndex) + " " + std::to_string(static_cast<int>(file.outcome)) + " " +
                              file.outputPath + " " + std::to_string(file.wayPointsWritten) + losses + " " +
                              file.reason);
    }
    bool StopRequested() override { return stop; }
    std::function<void(size_t, BatchStep)> onStep;
    bool stop = false;

private:
    BatchSeen& seen_;
};

// Descriptors of this process open on files in folder: the temporary files of the
// outputs under way (an unnamed one shows as "folder/#inode (deleted)").
size_t OpenFilesIn(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.rfind(folder, 0) == 0 && target.size() > folder.size()) ++count;
    }
    return count;
}

// Waits, at most a few seconds, for what is being waited for; a test that goes on
// without it checks the same things, only less of the batch was under way.
void AwaitBriefly(const std::function<bool()>& ready) {
    for (int i = 0; i < 5000 && !ready(); ++i) ::usleep(1000);
}

BatchSeen RunAndSee(const CGPSFileManager& manager, const TempDir& folder, const std::vector<std::string>& names,
                    int32_t target, size_t workers, const std::function<void(SeeingProgress&)>& setUp = {}) {
    BatchSeen seen;
    StringLog log;
    MapSettings settings;
    SeeingProgress progress(seen);
    if (setUp) setUp(progress);
    BatchResult result;
    seen.succeeded = BatchConvert(manager, folder.Path(), names, target, false, "", log, settings, &progress, &result,
                                  Language::TraditionalChinese, workers);
    seen.log = log.Text();
    ReplaceAll(seen.log, folder.Path(), "<dir>/");
    for (std::string& file : seen.files) ReplaceAll(file, folder.Path(), "<dir>/");
    seen.entries = FolderEntries(folder.Path());
    seen.converted = result.converted;
    seen.skipped = result.skipped;
    seen.notRecognised = result.notRecognised;
    seen.failed = result.failed;
    return seen;
}

// A batch of every kind of file: converted with a loss, read in part, skipped as
// existing or as out of reach, unreadable, damaged, its output's name a folder, two
// files with one output, one file's output another's source, a file listed twice.
void WriteEveryKindOfFile(const TempDir& dir) {
    for (int i = 0; i < 12; ++i) {
        WriteTextFile(dir.File("plain" + std::to_string(i) + ".mps"), FakeFileText(kFormatIdMPS, {"P" + std::to_string(i)}));
    }
    WriteTextFile(dir.File("part.mps"), FakeFileText(kFormatIdMPS, {"A"}) + "REST\nB\n");
    WriteTextFile(dir.File("held.mps"), FakeFileText(kFormatIdMPS, {"H"}));
    WriteTextFile(dir.File("held.gdb"), FakeFileText(kFormatIdGDB, {}));
    WriteTextFile(dir.File("far.gpx"), FakeFileText(kFormatIdGPX, {"F"}));
    WriteTextFile(dir.File("notes.mps"), "not a GPS file");
    WriteTextFile(dir.File("broken.mps"), FakeFileText(kFormatIdMPS, {"A"}) + "BROKEN\n");
    std::filesystem::create_directory(dir.File("folder.gdb"));
    WriteTextFile(dir.File("folder.mps"), FakeFileText(kFormatIdMPS, {"D"}));
    WriteTextFile(dir.File("twice.mps"), FakeFileText(kFormatIdMPS, {"T"}));
    WriteTextFile(dir.File("twice"), FakeFileText(kFormatIdMPS, {"T", "U"}));
    WriteTextFile(dir.File("chain.mps"), FakeFileText(kFormatIdMPS, {"C"}));
}

const std::vector<std::string> kEveryKindOfFile = {
    "plain0.mps", "part.mps",  "plain1.mps",  "held.mps",   "plain2.mps", "far.gpx",   "missing.mps",
    "plain3.mps", "notes.mps", "broken.mps",  "plain4.mps", "folder.mps", "plain5.mps", "twice.mps",
    "twice",      "plain6.mps", "chain.mps",  "chain.gdb",  "plain7.mps", "plain7.mps", "plain8.mps",
    "plain9.mps", "plain10.mps", "plain11.mps"};

std::vector<std::unique_ptr<CGPSFile>> PrototypesThatLoseRoutes() {
    auto prototypes = PrototypesWhereMapSourceTakesNoGpx();
    static_cast<FakeFormat&>(*prototypes[kGdb]).routesLostOnImport = 2;
    return prototypes;
}

TEST(BatchWorkers, FourWorkersShowWhatOneShowsLineForLine) {
    CGPSFileManager manager(PrototypesThatLoseRoutes());
    for (bool unnamed : {true, false}) {
        platform::ScopedSaveCalls calls(Calls(unnamed));
        TempDir one, four;
        WriteEveryKindOfFile(one);
        WriteEveryKindOfFile(four);

        BatchSeen byOne = RunAndSee(manager, one, kEveryKindOfFile, kGdb, 1);
        BatchSeen byFour = RunAndSee(manager, four, kEveryKindOfFile, kGdb, 4);

        EXPECT_EQ(byOne.log, byFour.log) << unnamed;
        EXPECT_EQ(byOne.steps, byFour.steps) << unnamed;
        EXPECT_EQ(byOne.files, byFour.files) << unnamed;
        EXPECT_EQ(byOne.entries, byFour.entries) << unnamed;
        EXPECT_EQ(byOne, byFour) << unnamed;
        // The batch held every kind of file it was meant to.
        EXPECT_NE(byOne.log.find("<dir>/twice...轉檔...twice.gdb...檔案已存在, 省略!"), std::string::npos) << byOne.log;
        EXPECT_NE(byOne.log.find("<dir>/chain.gdb...轉檔...chain.gdb...檔案已存在, 省略!"), std::string::npos) << byOne.log;
        EXPECT_NE(byOne.log.find("注意: 2 條航線"), std::string::npos) << byOne.log;
        EXPECT_EQ(byOne.converted, 15u);
        EXPECT_EQ(byOne.failed, 2u);
        EXPECT_EQ(byOne.notRecognised, 2u);
    }
}

// The first file that fails its check ends the batch there, however many files were
// begun beside it: the files after it are dropped, with their temporary files, and
// only the outputs before it have names.
TEST(BatchWorkers, AFailureInTheMiddleEndsTheBatchWhereOneWorkerEndsIt) {
    auto prototypes = FakeRegistryPrototypes();
    // The lossy save drops a waypoint: files without any pass the check, a file with
    // one fails it.
    static_cast<FakeFormat&>(*prototypes[kGdb]).loseWayPointOnSave = true;
    CGPSFileManager lossy(std::move(prototypes));
    std::vector<std::string> names;
    for (bool unnamed : {true, false}) {
        platform::ScopedSaveCalls calls(Calls(unnamed));
        std::vector<BatchSeen> seen;
        for (size_t workers : {1, 4}) {
            TempDir folder;
            names.clear();
            for (int i = 0; i < 8; ++i) {
                std::string name = std::string(1, static_cast<char>('a' + i)) + ".mps";
                WriteTextFile(folder.File(name), FakeFileText(kFormatIdMPS, i == 2 ? std::vector<std::string>{"C"}
                                                                                     : std::vector<std::string>{}));
                names.push_back(name);
            }
            HangGuard guard;
            seen.push_back(RunAndSee(lossy, folder, names, kGdb, workers, [&](SeeingProgress& progress) {
                // While the failing file is checked, the files after it get under way.
                progress.onStep = [&](size_t fileIndex, BatchStep step) {
                    if (fileIndex == 2 && step == BatchStep::Checking && workers > 1) {
                        AwaitBriefly([&] { return OpenFilesIn(folder.Path()) >= 3; });
                    }
                };
            }));
        }
        EXPECT_EQ(seen[0], seen[1]) << unnamed;
        EXPECT_EQ(seen[1].log, "<dir>/a.mps...轉檔...a.gdb...成功!\r\n<dir>/b.mps...轉檔...b.gdb...成功!\r\n"
                               "<dir>/c.mps...轉檔...c.gdb...結果有問題, 刪除!\r\n    原因: 讀回 0 個航點, 應有 1 個\r\n");
        std::vector<std::string> expected = names;
        expected.insert(expected.end(), {"a.gdb", "b.gdb"});
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen[1].entries, expected) << unnamed << ": no partial, later or temporary file";
    }
}

// A stop asked for while the first file is under way ends the batch after it, as with
// one worker: the files begun beside it leave nothing.
TEST(BatchWorkers, AStopEndsTheBatchAfterTheFileUnderWay) {
    CGPSFileManager manager(FakeRegistryPrototypes());
    for (bool unnamed : {true, false}) {
        platform::ScopedSaveCalls calls(Calls(unnamed));
        std::vector<BatchSeen> seen;
        for (size_t workers : {1, 4}) {
            TempDir folder;
            std::vector<std::string> names;
            for (int i = 0; i < 6; ++i) {
                std::string name = "s" + std::to_string(i) + ".mps";
                WriteTextFile(folder.File(name), FakeFileText(kFormatIdMPS, {"S"}));
                names.push_back(name);
            }
            HangGuard guard;
            seen.push_back(RunAndSee(manager, folder, names, kGdb, workers, [&](SeeingProgress& progress) {
                progress.onStep = [&](size_t fileIndex, BatchStep step) {
                    if (fileIndex == 0 && step == BatchStep::Checking) {
                        progress.stop = true;
                        if (workers > 1) AwaitBriefly([&] { return OpenFilesIn(folder.Path()) >= 2; });
                    }
                };
            }));
        }
        EXPECT_EQ(seen[0], seen[1]) << unnamed;
        EXPECT_EQ(seen[1].log, "<dir>/s0.mps...轉檔...s0.gdb...成功!\r\n已停止: 其餘 5 個檔案未轉檔\r\n");
        EXPECT_EQ(seen[1].entries.size(), 7u) << unnamed;
    }
}

// The check that reads the output beside its writer, and the check of a format read
// only whole once the file is written, catch the same bad output the same way.
TEST(BatchWorkers, BothChecksDeleteAnOutputThatReadsBackWithFewerWayPoints) {
    for (bool readsOnlyWhole : {false, true}) {
        auto prototypes = FakeRegistryPrototypes();
        auto& gdb = static_cast<FakeFormat&>(*prototypes[kGdb]);
        gdb.loseWayPointOnSave = true;
        gdb.readsOnlyWhole = readsOnlyWhole;
        CGPSFileManager lossy(std::move(prototypes));
        TempDir folder;
        WriteTextFile(folder.File("a.mps"), FakeFileText(kFormatIdMPS, {}));
        WriteTextFile(folder.File("b.mps"), FakeFileText(kFormatIdMPS, {"A", "B"}));
        WriteTextFile(folder.File("c.mps"), FakeFileText(kFormatIdMPS, {}));

        BatchSeen seen = RunAndSee(lossy, folder, {"a.mps", "b.mps", "c.mps"}, kGdb, 4);

        EXPECT_EQ(seen.log, "<dir>/a.mps...轉檔...a.gdb...成功!\r\n<dir>/b.mps...轉檔...b.gdb...結果有問題, 刪除!\r\n"
                            "    原因: 讀回 1 個航點, 應有 2 個\r\n")
            << readsOnlyWhole;
        EXPECT_EQ(seen.entries, (std::vector<std::string>{"a.gdb", "a.mps", "b.mps", "c.mps"})) << readsOnlyWhole;
    }
}

TEST(BatchWorkerCount, IsOnePerCoreAtMostOnePerFile) {
    EXPECT_EQ(BatchWorkerCount(4, 10), 4u);
    EXPECT_EQ(BatchWorkerCount(4, 2), 2u);
    EXPECT_EQ(BatchWorkerCount(4, 0), 1u);
    EXPECT_EQ(BatchWorkerCount(1, 10), 1u);
    size_t cores = std::max(1u, std::thread::hardware_concurrency());
    EXPECT_EQ(BatchWorkerCount(0, 1000), cores);
}

TEST(SaveStepText, NamesTheStepAndTheSystemsReason) {
    struct Case {
        platform::SaveStep step;
        int error;
        std::string text;
    } cases[] = {
        {platform::SaveStep::None, 0, ""},
        {platform::SaveStep::CreateTemporary, ENOENT, " (無法在目錄中建立檔案)"},
        {platform::SaveStep::CreateTemporary, EROFS, " (無法在目錄中建立檔案: 唯讀的檔案系統)"},
        {platform::SaveStep::Write, 0, " (寫入失敗, 磁碟可能已滿)"},
        {platform::SaveStep::Write, EDQUOT, " (寫入失敗: 超過磁碟配額)"},
        {platform::SaveStep::Write, ENOMEM, " (記憶體不足)"},
        {platform::SaveStep::Sync, EIO, " (無法寫入磁碟: 輸入/輸出錯誤)"},
        {platform::SaveStep::Close, ENOSPC, " (關閉檔案時發生錯誤: 磁碟已滿)"},
        {platform::SaveStep::AlreadyExists, 0, " (檔案已存在)"},
        {platform::SaveStep::NotRegularFile, 0, " (此名稱不是一般檔案)"},
        {platform::SaveStep::Rename, EXDEV, std::string(" (無法命名檔案: 系統錯誤: ") + std::strerror(EXDEV) + ")"},
    };
    for (const Case& c : cases) EXPECT_EQ(SaveStepText({c.step, c.error}), c.text) << c.text;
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
