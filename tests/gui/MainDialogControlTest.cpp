// Control over the list and the batch, and no dead ends: files from the command
// line, a stop button, Delete, the outputs' folder, the window's place, why a file
// shows nothing, the code page, running out of memory, the file dialog's columns.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <QtTest/QTest>
#include <new>

#include "MainDialogFixture.h"
#include "WayfoldVersion.h"
#include "app/gui/CommandLine.h"
#include "app/gui/InsideGPSFileDlg.h"
#include "app/gui/map/MapView.h"
#include "formats/mps/MPSFile.h"
#include "support/FakeFormat.h"
#include "support/FileCalls.h"

namespace {

class MainDialogControlTest : public MainDialogTest {
protected:
    void ShowActive() {
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    QString LogText() const { return Control<QPlainTextEdit>(kIdcLog)->toPlainText(); }
    QString Warning() const { return Control<QLabel>(kIdcReadWarning)->text(); }
    QString WarningDetail() const { return Control<QLabel>(kIdcReadWarning)->toolTip(); }
};

TEST(CommandLineTest, OptionsAndFiles) {
    struct Case {
        const char* name;
        QStringList arguments;
        bool help, version;
        QStringList files;
        bool error;
    };
    const Case cases[] = {
        {"files", {"a.mps", "/x/b.gdb"}, false, false, {"a.mps", "/x/b.gdb"}, false},
        {"help", {"--help"}, true, false, {}, false},
        {"short_version", {"-v", "a.mps"}, false, true, {"a.mps"}, false},
        {"dash_dash_ends_options", {"--", "--help", "-v"}, false, false, {"--help", "-v"}, false},
        {"unknown_option", {"--bogus", "a.mps"}, false, false, {"a.mps"}, true},
    };
    for (const Case& c : cases) {
        CommandLine line = ParseCommandLine(c.arguments);
        EXPECT_EQ(line.help, c.help) << c.name;
        EXPECT_EQ(line.version, c.version) << c.name;
        EXPECT_EQ(line.files, c.files) << c.name;
        EXPECT_EQ(!line.error.isEmpty(), c.error) << c.name;
    }
    char program[] = "wayfold", help[] = "--help", end[] = "--", file[] = "a.mps";
    char* asksHelp[] = {program, help};
    char* fileNamedHelp[] = {program, end, help};
    char* justAFile[] = {program, file};
    EXPECT_TRUE(AsksForTerminalAnswer(2, asksHelp));
    EXPECT_FALSE(AsksForTerminalAnswer(3, fileNamedHelp));
    EXPECT_FALSE(AsksForTerminalAnswer(2, justAFile));
    // An unknown option is answered without a window (there may be no display); Qt's
    // own options are left to Qt, and their values are no options.
    char bogus[] = "--no-such-option", platform[] = "-platform", offscreen[] = "offscreen", style[] = "--style=fusion",
         dashValue[] = "-x";
    char* unknown[] = {program, file, bogus};
    char* qtOptions[] = {program, platform, offscreen, style, file};
    char* qtOptionValue[] = {program, platform, dashValue};
    EXPECT_TRUE(AsksForTerminalAnswer(3, unknown));
    EXPECT_FALSE(AsksForTerminalAnswer(5, qtOptions));
    EXPECT_FALSE(AsksForTerminalAnswer(3, qtOptionValue));
    CommandLine withQt = ParseCommandLine({"-platform", "offscreen", "--bogus", "a.mps"});
    EXPECT_TRUE(withQt.error.contains("--bogus")) << withQt.error.toStdString();
    EXPECT_EQ(withQt.files, QStringList{"a.mps"});
    EXPECT_EQ(VersionText().toStdString(), "wayfold " WAYFOLD_VERSION "\n");
}

TEST_F(MainDialogControlTest, CommandLineFilesAreListedTheFirstNamedShown) {
    std::string b = Mps("b.mps", {{"B1", 1.0}});
    std::string a = Mps("a.mps", kTwoPoints);
    std::string elsewhere = dir.File("other.mps");
    WriteMpsSample(elsewhere, kTwoPoints);
    OpenDialog();
    // A name relative to the working folder counts as well.
    QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(source)));
    dialog->OpenFiles({"b.mps", QString::fromStdString(a), QString::fromStdString(elsewhere),
                       QString::fromStdString(source + "gone.mps")});
    QDir::setCurrent(previous);

    EXPECT_EQ(ListOf(kIdcFileList), (Lines{"a.mps", "b.mps"}));
    EXPECT_EQ(Text(kIdcFileCount), "2");
    EXPECT_EQ(Control<QLineEdit>(kIdcSourceFolder)->text().toStdString(), source);
    ASSERT_TRUE(dialog->CurrentFile());
    EXPECT_EQ(Text(kIdcWayPointCount), "1") << "b.mps, the first named, is shown";
    EXPECT_TRUE(BatchEnabled());
    // What was left out, and why.
    std::string log = LogText().toStdString();
    EXPECT_NE(log.find("未列出其他資料夾中的檔案 (只列出 " + source + " 中的檔案):"), std::string::npos) << log;
    EXPECT_NE(log.find("    " + elsewhere), std::string::npos) << log;
    EXPECT_NE(log.find("未列出不是檔案的名稱:\n    " + source + "gone.mps"), std::string::npos) << log;
}

TEST_F(MainDialogControlTest, TheStopButtonEndsTheBatchAfterTheFileUnderWay) {
    Lines paths = {Mps("a.mps", kTwoPoints), Mps("b.mps", kTwoPoints), Mps("c.mps", kTwoPoints)};
    OpenDialog();
    Choose(paths);
    SelectTarget("gdb");
    ShowActive();
    auto* stop = Control<QPushButton>(kIdcStopBatch);
    EXPECT_FALSE(stop->isVisible()) << "no batch, nothing to stop";

    bool visibleDuringBatch = false, enabledDuringBatch = false;
    QTimer::singleShot(0, [&] {
        visibleDuringBatch = stop->isVisible();
        enabledDuringBatch = stop->isEnabled();
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    Control<QPushButton>(kIdcBatchConvert)->click();

    EXPECT_TRUE(visibleDuringBatch);
    EXPECT_TRUE(enabledDuringBatch);
    EXPECT_FALSE(stop->isVisible());
    EXPECT_EQ(LogLines(), (Lines{source + "a.mps...轉檔...a.gdb...成功!", "已停止: 其餘 2 個檔案未轉檔", ""}));
    EXPECT_TRUE(FileExists(source + "a.gdb"));
    EXPECT_FALSE(FileExists(source + "b.gdb"));
    EXPECT_FALSE(FileExists(source + "c.gdb"));
    // No temporary file is left beside the outputs.
    EXPECT_EQ(QDir(QString::fromStdString(source)).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(Control<QProgressBar>(kIdcBatchProgress)->text(), "檔案 1 / 3") << "the bar stops at the last file converted";

    // The next batch runs to its end again.
    Control<QPushButton>(kIdcBatchConvert)->click();
    EXPECT_EQ(LogLines().size(), 4u);
}

TEST_F(MainDialogControlTest, DeleteTakesTheSelectedFilesOffTheList) {
    Lines paths = {Mps("a.mps", kTwoPoints), Mps("b.mps", {{"B1", 1.0}}), Mps("c.mps", kTwoPoints)};
    OpenDialog();
    Choose(paths);
    ShowActive();
    auto* list = Control<QListWidget>(kIdcFileList);
    list->setFocus();
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    QTest::keyClick(list, Qt::Key_Delete);

    EXPECT_EQ(ListOf(kIdcFileList), (Lines{"b.mps"}));
    EXPECT_EQ(Text(kIdcFileCount), "1");
    EXPECT_EQ(dialog->FileCount(), 1);
    EXPECT_EQ(Text(kIdcWayPointCount), "1") << "b.mps is shown";
    EXPECT_TRUE(BatchEnabled());

    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_TRUE(ListOf(kIdcFileList).empty());
    EXPECT_EQ(Text(kIdcFileCount), "0");
    EXPECT_EQ(Text(kIdcWayPointCount), "0");
    EXPECT_EQ(dialog->CurrentFile(), nullptr);
    EXPECT_FALSE(BatchEnabled());
    EXPECT_TRUE(dialog->isVisible());
}

// After Delete the file after the last one taken off is selected and shown; at the
// end of the list, the one before.
TEST_F(MainDialogControlTest, DeleteKeepsTheSelectionAtTheNextFile) {
    Lines paths = {Mps("a.mps", kTwoPoints), Mps("b.mps", {{"B1", 1.0}}), Mps("c.mps", {{"C1", 1.0}, {"C2", 2.0}, {"C3", 3.0}}),
                   Mps("d.mps", {{"D1", 1.0}, {"D2", 2.0}, {"D3", 3.0}, {"D4", 4.0}})};
    OpenDialog();
    Choose(paths);
    ShowActive();
    auto* list = Control<QListWidget>(kIdcFileList);
    list->setFocus();
    list->setCurrentRow(1, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(ListOf(kIdcFileList), (Lines{"a.mps", "c.mps", "d.mps"}));
    EXPECT_EQ(list->currentRow(), 1);
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems()[0]->text(), "c.mps");
    EXPECT_EQ(Text(kIdcWayPointCount), "3") << "c.mps is shown";

    list->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(ListOf(kIdcFileList), (Lines{"a.mps", "c.mps"}));
    EXPECT_EQ(list->currentItem()->text(), "c.mps");
    EXPECT_TRUE(list->currentItem()->isSelected());
    EXPECT_EQ(Text(kIdcWayPointCount), "3");
}

// Where no file manager answers, the log says so and gives the folder's path to copy.
TEST_F(MainDialogControlTest, OpenOutputFolderSaysSoWhenNothingOpensIt) {
    OpenDialog();
    Choose({Mps("a.mps", kTwoPoints)});
    SelectTarget("gdb");
    Control<QPushButton>(kIdcBatchConvert)->click();
    ASSERT_TRUE(FileExists(source + "a.gdb"));
    auto* open = Control<QPushButton>(kIdcOpenOutputFolder);
    ASSERT_TRUE(open->isEnabled());
    open->click();  // the offscreen platform opens nothing
    Lines log = LogLines();
    EXPECT_NE(std::find(log.begin(), log.end(), "無法開啟輸出資料夾: 沒有檔案管理程式回應。資料夾的路徑 (可複製):"), log.end())
        << LogText().toStdString();
    EXPECT_TRUE(LogText().contains(QString::fromStdString(source))) << LogText().toStdString();
}

TEST_F(MainDialogControlTest, OpenOutputFolderOpensWhereTheBatchWrote) {
    OpenDialog();
    auto* open = Control<QPushButton>(kIdcOpenOutputFolder);
    EXPECT_FALSE(open->isEnabled()) << "no batch yet";
    Choose({Mps("a.mps", kTwoPoints)});
    SelectTarget("gdb");
    Control<QCheckBox>(kIdcCreateNewFolder)->setChecked(true);
    Control<QLineEdit>(kIdcNewFolderName)->setText("out/2026");
    Control<QPushButton>(kIdcBatchConvert)->click();
    ASSERT_TRUE(FileExists(source + "out/2026/a.gdb"));

    OpenedUrls opened(QStringLiteral("file"));
    ASSERT_TRUE(open->isEnabled());
    open->click();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(QString::fromStdString(source + "out/2026/")));
}

TEST_F(MainDialogControlTest, TheWindowComesBackWhereItWas) {
    OpenDialog();
    ShowActive();
    dialog->move(130, 95);
    QApplication::processEvents();
    const QPoint placed = dialog->pos();
    const QRect inside = dialog->geometry();
    dialog->windowHandle()->close();
    IniSettingsStore stored = StoredSettings();
    EXPECT_EQ(stored.ReadInt(kSettingsSection, kKeyWindowX, -1), placed.x());
    EXPECT_EQ(stored.ReadInt(kSettingsSection, kKeyWindowY, -1), placed.y());
    // Qt's record gives back the window's inside where it was (the frame around it is
    // the window manager's).
    OpenDialog();
    EXPECT_EQ(dialog->geometry(), inside);

    // A place on no screen (a screen since removed) is not taken.
    IniSettingsStore(settingsPath).WriteInt(kSettingsSection, kKeyWindowX, 50000);
    OpenDialog();
    EXPECT_NE(dialog->pos().x(), 50000);
}

// A window closed maximized comes back maximized, and its normal size and place are
// kept for when it is restored.
TEST_F(MainDialogControlTest, TheWindowComesBackMaximized) {
    OpenDialog();
    ShowActive();
    dialog->move(140, 90);
    QApplication::processEvents();
    const QRect normal = dialog->geometry();
    dialog->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(dialog->isMaximized());
    dialog->windowHandle()->close();
    OpenDialog();
    ShowActive();
    EXPECT_TRUE(dialog->isMaximized());
    EXPECT_EQ(dialog->normalGeometry().topLeft(), normal.topLeft());
    dialog->showNormal();
    QApplication::processEvents();
    dialog->windowHandle()->close();
    OpenDialog();
    ShowActive();
    EXPECT_FALSE(dialog->isMaximized());
    EXPECT_EQ(dialog->geometry().topLeft(), normal.topLeft());
}

// A selected file that shows nothing says why, in a line under the summary (the
// whole of it in the line's tooltip) and on the map.
TEST_F(MainDialogControlTest, AFileThatCannotBeReadSaysWhy) {
    std::string good = Mps("a.mps", kTwoPoints);
    WriteTextFile(source + "b.mps", "");
    WriteTextFile(source + "c.mps", "no GPS file at all");
    std::string gone = Mps("d.mps", kTwoPoints);
    const std::string folder = source + "e.mps";
    ::mkdir(folder.c_str(), 0777);
    OpenDialog();
    Choose({good, source + "b.mps", source + "c.mps", gone, folder});
    platform::DeleteFile(gone);
    struct Case {
        int row;
        std::string line;
        std::string detail;
    };
    const Case cases[] = {
        {1, "⚠ 檔案是空的", source + "b.mps: 檔案是空的"},
        {2, "⚠ 不認得此檔", "沒有一種格式認得 " + source + "c.mps 的內容"},
        {3, "⚠ 無法開啟檔案", source + "d.mps: 無法開啟: 沒有此檔案"},
        {4, "⚠ 無法開啟檔案", source + "e.mps: 不是一般檔案 (目錄)"},
        {0, "", ""},
    };
    auto* map = dialog->Map();
    for (const Case& c : cases) {
        Control<QListWidget>(kIdcFileList)->setCurrentRow(c.row);
        EXPECT_EQ(Warning().toStdString(), c.line) << c.row;
        EXPECT_EQ(WarningDetail().toStdString(), c.detail) << c.row;
        if (!c.line.empty()) {
            EXPECT_NE(map->Message().toStdString().find(c.detail), std::string::npos) << map->Message().toStdString();
            EXPECT_TRUE(BatchEnabled()) << "a.mps can still be converted";
        }
    }
}

// MPS names in the code page found from the file or the one the person chose: è and
// É are 0xE8 and 0xC9 in Western European (CP1252), where Big5 has other characters.
TEST_F(MainDialogControlTest, ChoosingACodePageReadsTheShownFileAgain) {
    CMPSFile file;
    auto chunk = NewImportedWayPoint();
    chunk->Name = "Boissi\xE8re-\xC9" "cole";
    chunk->Latitude = 0x11000000;
    chunk->Longitude = 0x55000000;
    chunk->HeightDefined = 1;
    chunk->Height = 12.0;
    chunk->Depth = kUnknownHeight;
    chunk->Build();
    file.AppendWayPoint(std::move(chunk));
    ASSERT_TRUE(SaveNew(file, source + "cafe.mps"));
    OpenDialog();
    auto action = [this](const char* data) {
        for (QAction* each : dialog->CodePageMenu()->actions()) {
            if (each->data().toString() == data) return each;
        }
        return static_cast<QAction*>(nullptr);
    };
    // The first entry, and the default: each file's own, found from its texts.
    ASSERT_TRUE(action("auto"));
    EXPECT_EQ(dialog->CodePageMenu()->actions().first(), action("auto"));
    EXPECT_TRUE(action("auto")->isChecked());
    Choose({source + "cafe.mps"});
    EXPECT_EQ(ListOf(kIdcWayPointList), (Lines{"1 Boissière-École (12m)"}));
    EXPECT_EQ(Text(kIdcCodePage), "cp1252 (判斷)");
    EXPECT_EQ(Control<QLabel>(kIdcCodePage)->toolTip().toStdString(), "文字編碼: cp1252 (由檔案的文字判斷)");

    QAction* chinese = action("cp950");
    ASSERT_TRUE(chinese);
    EXPECT_EQ(chinese->text(), "繁體中文 (Big5, CP950)");
    chinese->trigger();
    EXPECT_NE(ListOf(kIdcWayPointList), (Lines{"1 Boissière-École (12m)"}));
    EXPECT_EQ(Text(kIdcCodePage), "cp950 (所選)");
    EXPECT_TRUE(chinese->isChecked());
    EXPECT_FALSE(action("auto")->isChecked());
    EXPECT_EQ(StoredSettings().ReadText(kSettingsSection, kKeyCodePage, ""), "cp950");

    // The next start reads in the chosen code page, until automatic is chosen again.
    OpenDialog();
    EXPECT_FALSE(dialog->Manager().AutomaticCodePage());
    EXPECT_EQ(std::string(dialog->Manager().CodePage().name), "cp950");
    Choose({source + "cafe.mps"});
    EXPECT_EQ(Text(kIdcCodePage), "cp950 (所選)");
    action("auto")->trigger();
    EXPECT_EQ(ListOf(kIdcWayPointList), (Lines{"1 Boissière-École (12m)"}));
    EXPECT_EQ(StoredSettings().ReadText(kSettingsSection, kKeyCodePage, ""), "auto");
    EXPECT_TRUE(dialog->Manager().AutomaticCodePage());
}

// A format whose tree and model take more memory than there is.
class HungryFormat : public FakeFormat {
public:
    HungryFormat() : FakeFormat(103, "mps", {}) {}
    std::unique_ptr<CGPSFile> CreateNew() const override { return std::make_unique<HungryFormat>(); }
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override {
        std::unique_ptr<CGPSFile> read = FakeFormat::Parse(bytes, report);
        if (!read) return nullptr;
        auto hungry = std::make_unique<HungryFormat>();
        hungry->names = static_cast<FakeFormat&>(*read).names;
        return hungry;
    }
    TreeItem FillTree(ITreeView&) const override { throw std::bad_alloc(); }
};

TEST_F(MainDialogControlTest, RunningOutOfMemoryEndsInAMessage) {
    WriteTextFile(source + "big.mps", FakeFileText(103, {"A", "B"}));
    std::vector<std::unique_ptr<CGPSFile>> prototypes;
    prototypes.push_back(std::make_unique<HungryFormat>());
    settings = std::make_unique<IniSettingsStore>(settingsPath);
    dialog = std::make_unique<CWayfoldDlg>(*settings, std::make_unique<CGPSFileManager>(std::move(prototypes)));
    Choose({source + "big.mps"});
    ASSERT_TRUE(dialog->CurrentFile());

    // The message comes first; the inspection dialog then shows what was made.
    QString shown;
    bool inspectionShown = false;
    QTimer answer;
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown = box->text();
            box->reject();
        } else if (auto* inspect = qobject_cast<CInsideGPSFileDlg*>(modal)) {
            inspectionShown = true;
            inspect->reject();
        }
    });
    answer.start();
    dialog->InspectAction()->trigger();
    answer.stop();
    EXPECT_EQ(shown, "記憶體不足, 無法完成這項工作。");
    EXPECT_TRUE(inspectionShown);
}

// The real open-file dialog opens wide enough for its size and date columns.
TEST_F(MainDialogControlTest, TheFileDialogShowsItsColumnsWhole) {
    std::string a = Mps("a-file-with-a-rather-long-name-2026-05-17.mps", kTwoPoints);
    {
        IniSettingsStore before(settingsPath);
        before.WriteText(kSettingsSection, kKeySourceFolder, source);
    }
    OpenDialog();
    ShowActive();
    int width = 0;
    bool sizeColumnWhole = false;
    {
        ModalAnswer answer([&](QWidget* modal) {
            auto* fileDialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(fileDialog);
            width = fileDialog->width();
            auto* details = fileDialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            ASSERT_TRUE(details);
            QHeaderView* header = details->header();
            sizeColumnWhole = header->sectionResizeMode(1) == QHeaderView::ResizeToContents &&
                              header->sectionResizeMode(3) == QHeaderView::ResizeToContents;
        });
        Control<QPushButton>(kIdcSelectFiles)->click();
        EXPECT_TRUE(answer.Seen());
    }
    EXPECT_GE(width, 800);
    EXPECT_TRUE(sizeColumnWhole);
}

}  // namespace
