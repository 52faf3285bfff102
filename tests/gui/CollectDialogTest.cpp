// The collection dialog over the main dialog's file list: the run and its counter,
// the save, a cancelled save and a save without a run.
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest/QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "GuiFixtures.h"
#include "app/gui/CollectGPSDlg.h"
#include "app/gui/ResourceIds.h"
#include "app/gui/WayfoldDlg.h"
#include "app/logic/Settings.h"
#include "support/TestFiles.h"
#include "formats/FormatRegistry.h"

namespace {

using Lines = std::vector<std::string>;

// Each test gets its own folder of sample files, a main dialog that has already listed them and a
// collection dialog on top of that list. Tests drive the dialogs through their controls and read
// the results back from the widgets.
class CollectDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing slash matters, because file names are appended to this string directly.
        source = dir.Path() + "src/";
        ::mkdir(source.c_str(), 0777);
        // Two GDB files with 3 and 4 matches, and a GPX file with 2.
        Make("g1.gdb", "gdb", {{"PK1", 1.0}, {"PK2", 2.0}, {"XX", 3.0}, {"PK3", 4.0}});
        Make("g2.gdb", "gdb", {{"PK4", 1.0}, {"PK5", 2.0}, {"PK6", 3.0}, {"PK7", 4.0}});
        Make(gpx, "gpx", {{"PK8", 1.0}, {"ZZ", 2.0}, {"PK9", 3.0}});

        // The main dialog comes first: the collection dialog is built from its list widget and its
        // manager.
        main = std::make_unique<CWayfoldDlg>(settings);
        // The scripted answer must be in place before the click that opens the file dialog. The
        // files are given in reverse order, while the tests expect matches from g1.gdb first, so
        // the order comes from the list and not from the selection.
        ScriptedFileDialogs answers({{source + gpx, source + "g2.gdb", source + "g1.gdb"}});
        main->Control<QPushButton>(kIdcSelectFiles)->click();
        dialog = std::make_unique<CCollectGPSDlg>(main->Control<QListWidget>(kIdcFileList), source,
                                                  main->Manager(), main.get());
    }

    // Writes the points as an MPS file first and then converts that to the wanted format. The
    // intermediate file stays outside the source folder.
    void Make(const std::string& name, const std::string& extension, const std::vector<SampleWayPoint>& points) {
        std::string mps = dir.File("made-" + name + ".mps");
        WriteMpsSample(mps, points);
        ConvertSample(registry, mps, extension, source + name);
    }

    // The search has finished when click() returns, so callers can read the counter and the
    // matches at once.
    void Run(const std::string& keyword) {
        dialog->Control<QLineEdit>(kIdcKeyword)->setText(QString::fromStdString(keyword));
        dialog->Control<QPushButton>(kIdcCollectRun)->click();
    }
    std::string Counter() const { return dialog->Control<QLabel>(kIdcCollectCount)->text().toStdString(); }
    // Rows are returned in the order shown, each as the file name, a space and the waypoint name.
    Lines Matches() const {
        Lines lines;
        auto* list = dialog->Control<QListWidget>(kIdcMatchList);
        for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
        return lines;
    }

    // Members are destroyed in reverse order: the collection dialog goes before the main dialog
    // whose widgets it was given, and the main dialog before its settings. The folder goes last.
    TempDir dir;
    std::string source;
    const std::string gpx = "x.gpx";
    CGPSFileManager registry{CreateFormatPrototypes()};
    NullSettingsStore settings;
    std::unique_ptr<CWayfoldDlg> main;
    std::unique_ptr<CCollectGPSDlg> dialog;
};

TEST_F(CollectDialogTest, StartsEmpty) {
    EXPECT_EQ(Counter(), "0");
    EXPECT_TRUE(Matches().empty());
    EXPECT_EQ(dialog->Collected(), nullptr);
    EXPECT_EQ(dialog->windowTitle(), "GPS 資料蒐集");
}

TEST_F(CollectDialogTest, RunCountsFoundAndSaveWritesTheCollected) {
    // 3 matches in g1.gdb, 4 in g2.gdb and 2 in x.gpx make 9; the points XX and ZZ do not contain
    // the keyword.
    Run("PK");
    EXPECT_EQ(Counter(), "9");
    EXPECT_EQ(Matches(), (Lines{"g1.gdb PK1", "g1.gdb PK2", "g1.gdb PK3", "g2.gdb PK4", "g2.gdb PK5", "g2.gdb PK6",
                                "g2.gdb PK7", gpx + " PK8", gpx + " PK9"}));
    ASSERT_TRUE(dialog->Collected());
    EXPECT_EQ(dialog->Collected()->GetWayPointCount(), 9);

    std::string output = dir.File("collected.mps");
    ScriptedFileDialogs answers({{output}});
    dialog->Control<QPushButton>(kIdcSaveCollection)->click();

    ASSERT_EQ(answers.Requests().size(), 1u);
    EXPECT_EQ(answers.Requests()[0].kind, FileDialogRequest::Kind::SaveFile);
    EXPECT_EQ(answers.Requests()[0].initialFolder, source) << "the folder of the listed files";
    EXPECT_EQ(answers.Requests()[0].nameFilters, QStringList{"Garmin MapSource MPS 檔 (*.mps)"});
    EXPECT_EQ(answers.Requests()[0].defaultSuffix, "mps");
    EXPECT_TRUE(answers.Requests()[0].confirmOverwrite);
    // A successful save closes the dialog as accepted and leaves nothing collected behind, so the
    // file has to be checked by reading it back.
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->Collected(), nullptr);
    std::unique_ptr<CGPSFile> saved = registry.OpenFile(output);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetWayPointCount(), 9);
}

TEST_F(CollectDialogTest, EveryRunStartsAfresh) {
    Run("PK");
    // If the second run added to the first, the counter would show 10 instead of 1.
    Run("XX");
    EXPECT_EQ(Counter(), "1");
    EXPECT_EQ(Matches(), (Lines{"g1.gdb XX"}));
    ASSERT_TRUE(dialog->Collected());
    EXPECT_EQ(dialog->Collected()->GetWayPointCount(), 1);

    // A run without matches also has to clear what the previous one displayed.
    Run("nothing like this");
    EXPECT_EQ(Counter(), "0");
    EXPECT_TRUE(Matches().empty());
}

TEST_F(CollectDialogTest, CancelledSaveKeepsTheDialogAndItsList) {
    Run("PK");
    ScriptedFileDialogs answers({kCancelled});
    dialog->Control<QPushButton>(kIdcSaveCollection)->click();
    // One request shows that the save got as far as asking for a name; the cancel then has to
    // leave the list and the collected points untouched.
    EXPECT_EQ(answers.Requests().size(), 1u);
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(Matches().size(), 9u);
    ASSERT_TRUE(dialog->Collected());
    EXPECT_EQ(dialog->Collected()->GetWayPointCount(), 9);
}

// The save dialog asked before it returned an existing path, so the file is replaced.
TEST_F(CollectDialogTest, SaveReplacesTheFileThePersonAgreedToReplace) {
    std::string output = dir.File("old.mps");
    // Plain text is not a GPS file, so reading 9 waypoints from this path afterwards shows that
    // the old content is gone.
    WriteTextFile(output, "an older file");
    Run("PK");
    ScriptedFileDialogs answers({{output}});
    dialog->Control<QPushButton>(kIdcSaveCollection)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    std::unique_ptr<CGPSFile> saved = registry.OpenFile(output);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->GetWayPointCount(), 9);
}

// A save that cannot be written says so and keeps the dialog and what it collected,
// instead of closing as if it had saved.
TEST_F(CollectDialogTest, AFailedSaveSaysSoAndKeepsTheCollected) {
    Run("PK");
    // The parent folder does not exist, so the file cannot be created.
    std::string output = dir.File("no-such-folder/collected.mps");
    std::string shown;
    // Queued before the click, because click() does not return while the message box is open. The
    // timer fires in the box's own event loop, records the text and accepts the box so that the
    // click can finish. If no box appears, the text stays empty and the comparison below fails.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text().toStdString();
            box->accept();
        }
    });
    ScriptedFileDialogs answers({{output}});
    dialog->Control<QPushButton>(kIdcSaveCollection)->click();
    EXPECT_EQ(shown, "原因: 無法寫入檔案 " + output + " (無法在目錄中建立檔案)");
    EXPECT_NE(dialog->result(), QDialog::Accepted);
    ASSERT_TRUE(dialog->Collected());
    EXPECT_EQ(dialog->Collected()->GetWayPointCount(), 9);
}

// With no run there is nothing collected. Unlike a failed save, this closes the dialog as
// accepted, even though no file is created.
TEST_F(CollectDialogTest, SaveWithoutARunWritesNothingAndCloses) {
    std::string output = dir.File("nothing.mps");
    ScriptedFileDialogs answers({{output}});
    dialog->Control<QPushButton>(kIdcSaveCollection)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(FileExists(output));
}

// Enter in the keyword field runs the search and keeps the dialog with what it found;
// only Escape (or the close button) closes it.
TEST_F(CollectDialogTest, EnterSearchesAndNeverCloses) {
    dialog->show();
    dialog->activateWindow();
    // Keyboard focus only takes effect in the active window, so the test waits for activation
    // before it sets the focus and types.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    auto* keyword = dialog->Control<QLineEdit>(kIdcKeyword);
    keyword->setFocus();
    QTest::keyClicks(keyword, "PK");
    QTest::keyClick(keyword, Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Counter(), "9");
    EXPECT_EQ(Matches().size(), 9u);

    // Enter again, and on the list, still closes nothing.
    QTest::keyClick(keyword, Qt::Key_Enter, Qt::KeypadModifier);
    // The list gets the focus for this check, as a key press there could otherwise reach a default
    // button of the dialog.
    dialog->Control<QListWidget>(kIdcMatchList)->setFocus();
    QTest::keyClick(dialog->Control<QListWidget>(kIdcMatchList), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Matches().size(), 9u);
    ASSERT_TRUE(dialog->Collected());

    // Escape hides the dialog with the result Rejected, which tells it apart from a completed
    // save.
    QTest::keyClick(keyword, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

// The keyword matches in any letter case.
TEST_F(CollectDialogTest, TheKeywordMatchesInAnyLetterCase) {
    Run("pk");
    EXPECT_EQ(Counter(), "9");
    // The keyword may cover just part of a name in mixed case; with the 8 it leaves a single
    // match.
    Run("Pk8");
    EXPECT_EQ(Matches(), (Lines{"x.gpx PK8"}));
}

// The dialog can be made larger, and the list of matches and the problems below it
// take the room; the buttons keep to the right edge.
TEST_F(CollectDialogTest, GrowsAndTheListsUseTheRoom) {
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    EXPECT_NE(dialog->minimumSize(), dialog->maximumSize()) << "a fixed size";
    auto* list = dialog->Control<QListWidget>(kIdcMatchList);
    auto* problems = dialog->Control<QPlainTextEdit>(kIdcCollectProblems);
    auto* save = dialog->Control<QPushButton>(kIdcSaveCollection);
    // Taken after the window is exposed, when the layout has placed the controls. Every check
    // below compares against these starting positions.
    const QRect listBefore = list->geometry(), problemsBefore = problems->geometry(), saveBefore = save->geometry();
    const QSize before = dialog->size();
    dialog->resize(before + QSize(200, 400));
    QApplication::processEvents();
    // If the window did not get the requested size, the differences below would mean nothing, so
    // the test stops here. Of the 400 extra pixels in height the match list takes 300 and the
    // problems field 100, which is why the latter also moves down by 300.
    ASSERT_EQ(dialog->size(), before + QSize(200, 400));
    EXPECT_EQ(list->width(), listBefore.width() + 200);
    EXPECT_EQ(list->height(), listBefore.height() + 300);
    EXPECT_EQ(problems->width(), problemsBefore.width() + 200);
    EXPECT_EQ(problems->y(), problemsBefore.y() + 300);
    EXPECT_EQ(problems->height(), problemsBefore.height() + 100);
    EXPECT_EQ(save->x(), saveBefore.x() + 200);
    EXPECT_EQ(save->size(), saveBefore.size());
}

std::string ProblemsText(const CCollectGPSDlg& dialog) {
    return dialog.Control<QPlainTextEdit>(kIdcCollectProblems)->toPlainText().toStdString();
}

TEST_F(CollectDialogTest, InputsThatCouldNotBeReadAreNamed) {
    WriteTextFile(source + "notes.gdb", "not a GPS file");
    // One readable file, one that exists but has no known format, and one that does not exist.
    ScriptedFileDialogs answers({{source + "g1.gdb", source + "notes.gdb", source + "gone.gdb"}});
    main->Control<QPushButton>(kIdcSelectFiles)->click();
    // A fresh dialog is built over the new selection. The old one is destroyed only after its
    // successor has been constructed.
    dialog = std::make_unique<CCollectGPSDlg>(main->Control<QListWidget>(kIdcFileList), source, main->Manager(),
                                              main.get());
    Run("PK");
    // Only the matches of g1.gdb count. The other files from SetUp are no longer listed, so a new
    // selection replaces the old one.
    EXPECT_EQ(Counter(), "3");
    std::string problems = ProblemsText(*dialog);
    EXPECT_NE(problems.find("無法讀取 gone.gdb: 無法開啟"), std::string::npos) << problems;
    EXPECT_NE(problems.find("無法讀取 notes.gdb: 不認得此檔"), std::string::npos) << problems;
    // A file that was read must not appear among the problems.
    EXPECT_EQ(problems.find("g1.gdb"), std::string::npos) << problems;
}

// When no input could be read there is nothing to save: the save says so, asks for
// no file name and writes nothing.
TEST_F(CollectDialogTest, NothingIsSavedWhenNoInputCouldBeRead) {
    WriteTextFile(source + "notes.gdb", "not a GPS file");
    ScriptedFileDialogs choose({{source + "notes.gdb"}});
    main->Control<QPushButton>(kIdcSelectFiles)->click();
    dialog = std::make_unique<CCollectGPSDlg>(main->Control<QListWidget>(kIdcFileList), source, main->Manager(),
                                              main.get());
    // The empty keyword is no obstacle here; the result is empty because the only input could not
    // be read.
    Run("");
    EXPECT_EQ(Counter(), "0");
    EXPECT_EQ(dialog->Collected(), nullptr);
    EXPECT_NE(ProblemsText(*dialog).find("沒有讀到任何檔案"), std::string::npos);

    QString said;
    ScriptedFileDialogs answers({{dir.File("empty.mps")}});
    {
        // It has to exist before the click, which blocks while the message box is open. The
        // callback keeps the text only if the modal window really is a message box.
        ModalAnswer answer([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) said = box->text();
        });
        dialog->Control<QPushButton>(kIdcSaveCollection)->click();
        EXPECT_TRUE(answer.Seen());
    }
    EXPECT_EQ(said, "沒有讀到任何檔案, 沒有可儲存的航點。");
    // No request means that the save stopped before the file dialog, although an answer was ready
    // for it.
    EXPECT_TRUE(answers.Requests().empty());
    EXPECT_FALSE(FileExists(dir.File("empty.mps")));
    EXPECT_NE(dialog->result(), QDialog::Accepted);
}

}  // namespace
