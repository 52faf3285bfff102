// The main dialog as a person meets it: keys that must not end the program, options
// kept without a batch, input while a batch runs, the target list, Qt's own texts in
// Chinese, the tools in the context menu, a window that grows, mixed batches and
// files dropped from a file manager.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>
#include <QtTest/QTest>
#include <algorithm>
#include <functional>
#include <map>

#include "MainDialogFixture.h"
#include "app/gui/CollectGPSDlg.h"
#include "app/gui/InsideGPSFileDlg.h"
#include "app/gui/Translations.h"
#include "core/FormatIds.h"

namespace {

class MainDialogInUseTest : public MainDialogTest {
protected:
    // Shows the dialog as the program does and waits until it has the keyboard.
    void ShowActive() {
        dialog->show();
        dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    }
    // A point in the window's coordinates at the centre of a control, or of a line
    // of a list box.
    QPoint InWindow(QWidget* widget, QPoint local) const { return widget->mapTo(dialog.get(), local); }
    QPoint CentreOf(int id) const {
        QWidget* widget = Control<QWidget>(id);
        return InWindow(widget, widget->rect().center());
    }
    QPoint LineOf(int listId, int row) const {
        auto* list = Control<QListWidget>(listId);
        QRect line = list->visualItemRect(list->item(row));
        return InWindow(list->viewport(), line.center());
    }
    void ClickInWindow(QPoint where, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(dialog->windowHandle(), button, Qt::NoModifier, where);
    }
    // What a right-click or the menu key on a control sends it.
    void AskForContextMenu(int id) {
        QWidget* widget = Control<QWidget>(id);
        QContextMenuEvent event(QContextMenuEvent::Mouse, widget->rect().center(),
                                widget->mapToGlobal(widget->rect().center()));
        QApplication::sendEvent(widget, &event);
    }
    QString LogText() const { return Control<QPlainTextEdit>(kIdcLog)->toPlainText(); }
    QProgressBar* Progress() const { return Control<QProgressBar>(kIdcBatchProgress); }
};

// Finding 1: Escape and Enter ended the program, and a typed folder name was lost.

TEST_F(MainDialogInUseTest, EnterAndEscapeNeverCloseTheWindow) {
    std::string a = Mps("a.mps", kTwoPoints);
    OpenDialog();
    Choose({a});
    ShowActive();
    struct Case {
        const char* name;
        int focus;
        Qt::Key key;
    };
    const Case cases[] = {
        {"escape_in_folder_name", kIdcNewFolderName, Qt::Key_Escape},
        {"enter_in_folder_name", kIdcNewFolderName, Qt::Key_Return},
        {"keypad_enter_in_file_list", kIdcFileList, Qt::Key_Enter},
        {"escape_in_file_list", kIdcFileList, Qt::Key_Escape},
        {"enter_on_check_box", kIdcCreateNewFolder, Qt::Key_Return},
        {"escape_on_button", kIdcSelectFiles, Qt::Key_Escape},
        {"enter_in_closed_target_list", kIdcTargetFormat, Qt::Key_Return},
        {"escape_in_closed_target_list", kIdcTargetFormat, Qt::Key_Escape},
        {"enter_in_log", kIdcLog, Qt::Key_Return},
    };
    int finished = 0;
    QObject::connect(dialog.get(), &QDialog::finished, [&] { ++finished; });
    for (const Case& c : cases) {
        QWidget* target = Control<QWidget>(c.focus);
        target->setFocus();
        QTest::keyClick(QApplication::focusWidget(), c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_TRUE(dialog->isVisible()) << c.name;
    }
    EXPECT_EQ(finished, 0);

    // Escape in the opened target list closes the list, and only the list.
    auto* combo = Control<QComboBox>(kIdcTargetFormat);
    combo->showPopup();
    QWidget* popup = combo->view();
    ASSERT_TRUE(popup->isVisible());
    QTest::keyClick(popup, Qt::Key_Escape);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(dialog->isVisible());

    // Enter on a focused push button presses it.
    ScriptedFileDialogs answers({kCancelled});
    Control<QWidget>(kIdcSelectFiles)->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(answers.Requests().size(), 1u);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(finished, 0);
}

TEST_F(MainDialogInUseTest, EnterInTheFolderFieldEndsTheEditAndKeepsTheName) {
    OpenDialog();
    ShowActive();
    auto* name = Control<QLineEdit>(kIdcNewFolderName);
    name->setFocus();
    QTest::keyClicks(name, "out/2026");
    QTest::keyClick(name, Qt::Key_Return);

    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(name->text(), "out/2026");
    EXPECT_EQ(StoredSettings().ReadText(kSettingsSection, kKeyNewFolderName, "?"), "out/2026");
}

TEST_F(MainDialogInUseTest, TheWindowClosesByItsCloseButtonOrTheMenu) {
    struct Case {
        const char* name;
        std::function<void(CWayfoldDlg&)> close;
    };
    const Case cases[] = {
        {"close_button", [](CWayfoldDlg& d) { d.windowHandle()->close(); }},
        {"menu_item", [](CWayfoldDlg& d) { d.CloseAction()->trigger(); }},
        {"menu_shortcut", [](CWayfoldDlg& d) { QTest::keyClick(&d, Qt::Key_Q, Qt::ControlModifier); }},
    };
    for (const Case& c : cases) {
        OpenDialog();
        ShowActive();
        int finished = 0;
        QObject::connect(dialog.get(), &QDialog::finished, [&] { ++finished; });
        c.close(*dialog);
        EXPECT_FALSE(dialog->isVisible()) << c.name;
        EXPECT_EQ(finished, 1) << c.name;
    }
    EXPECT_EQ(dialog->CloseAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// Finding 2: option changes were kept only by a batch.

TEST_F(MainDialogInUseTest, OptionsAreKeptWithoutABatch) {
    std::string a = Mps("a.mps", kTwoPoints);
    const int32_t wtr = FormatIndex(registry, "wtr");
    {
        OpenDialog();
        Choose({a});
        ShowActive();
        QTest::mouseClick(Control<QCheckBox>(kIdcCreateNewFolder), Qt::LeftButton);
        auto* name = Control<QLineEdit>(kIdcNewFolderName);
        name->setFocus();
        QTest::keyClicks(name, "Trips");  // no Enter: closing keeps it too
        SelectTarget("wtr");
        dialog->windowHandle()->close();
    }
    OpenDialog();
    EXPECT_TRUE(Control<QCheckBox>(kIdcCreateNewFolder)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(kIdcNewFolderName)->text(), "Trips");
    EXPECT_EQ(Control<QLineEdit>(kIdcSourceFolder)->text().toStdString(), source);
    Choose({a});
    EXPECT_EQ(Control<QComboBox>(kIdcTargetFormat)->currentData().toInt(), wtr);

    // Ticked with the name emptied stays ticked; unticking is kept as well.
    ShowActive();
    Control<QLineEdit>(kIdcNewFolderName)->clear();
    dialog->windowHandle()->close();
    OpenDialog();
    EXPECT_TRUE(Control<QCheckBox>(kIdcCreateNewFolder)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(kIdcNewFolderName)->text(), "");
    ShowActive();
    QTest::mouseClick(Control<QCheckBox>(kIdcCreateNewFolder), Qt::LeftButton);
    EXPECT_EQ(StoredSettings().ReadInt(kSettingsSection, kKeyCreateNewFolder, -9), 0) << "kept at once";
    dialog->windowHandle()->close();
    OpenDialog();
    EXPECT_FALSE(Control<QCheckBox>(kIdcCreateNewFolder)->isChecked());
}

// Finding 3: input during a batch was queued and replayed; no busy cursor, no progress.

TEST_F(MainDialogInUseTest, ABatchDisablesTheControlsShowsABusyCursorAndProgress) {
    Lines paths = {Mps("a.mps", kTwoPoints), Mps("b.mps", kTwoPoints), Mps("c.mps", kTwoPoints)};
    OpenDialog();
    Choose(paths);
    SelectTarget("gdb");
    ShowActive();
    EXPECT_FALSE(Progress()->isVisible()) << "no batch yet";

    struct Seen {
        bool anyInputEnabled;
        bool logEnabled;
        bool busyCursor;
        QString progressText;
        int progressValue;
    };
    std::vector<Seen> seen;
    const int inputs[] = {kIdcSelectFiles, kIdcFileList, kIdcPickNewest, kIdcTargetFormat,
                          kIdcCreateNewFolder, kIdcNewFolderName, kIdcBatchConvert};
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!dialog->BatchRunning()) return;
        bool anyEnabled = false;
        for (int id : inputs) anyEnabled = anyEnabled || Control<QWidget>(id)->isEnabled();
        QCursor* cursor = QApplication::overrideCursor();
        seen.push_back({anyEnabled, Control<QWidget>(kIdcLog)->isEnabled(),
                        cursor && cursor->shape() == Qt::BusyCursor, Progress()->text(), Progress()->value()});
    });
    ticker.start();
    QTest::mouseClick(Control<QPushButton>(kIdcBatchConvert), Qt::LeftButton);
    ticker.stop();

    ASSERT_FALSE(seen.empty());
    std::vector<QString> texts;
    int lastValue = -1;
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.anyInputEnabled);
        EXPECT_TRUE(s.logEnabled) << "the log stays readable";
        EXPECT_TRUE(s.busyCursor);
        EXPECT_GE(s.progressValue, lastValue);
        lastValue = s.progressValue;
        if (texts.empty() || texts.back() != s.progressText) texts.push_back(s.progressText);
    }
    EXPECT_EQ(texts, (std::vector<QString>{"檔案 1 / 3", "檔案 2 / 3", "檔案 3 / 3"}));
    EXPECT_EQ(Progress()->value(), Progress()->maximum());
    EXPECT_EQ(Progress()->text(), "檔案 3 / 3");

    // Afterwards everything takes input again and the cursor is the usual one.
    for (int id : inputs) EXPECT_TRUE(Control<QWidget>(id)->isEnabled()) << id;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), Control<QWidget>(kIdcBatchConvert)) << "the focus is back";
    EXPECT_EQ(LogLines().size(), 4u);

    // The bar shows how the last batch ended until other files are chosen.
    EXPECT_TRUE(Progress()->isVisible());
    Choose({paths[0]});
    EXPECT_FALSE(Progress()->isVisible());
}

TEST_F(MainDialogInUseTest, ACloseDuringABatchClosesOnceWhenItHasEnded) {
    std::string a = Mps("a.mps", kTwoPoints);
    std::string b = Mps("b.mps", kTwoPoints);
    OpenDialog();
    Choose({a, b});
    SelectTarget("gdb");
    ShowActive();

    int finished = 0;
    bool runningAtClose = true;
    QString logAtClose;
    QObject::connect(dialog.get(), &QDialog::finished, [&] {
        ++finished;
        runningAtClose = dialog->BatchRunning();
        logAtClose = LogText();
    });
    // An impatient person asks twice, through the window's close button.
    QTimer::singleShot(0, [&] {
        dialog->windowHandle()->close();
        dialog->windowHandle()->close();
    });
    QTest::mouseClick(Control<QPushButton>(kIdcBatchConvert), Qt::LeftButton);
    QTest::qWait(50);

    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(runningAtClose);
    EXPECT_EQ(logAtClose.toStdString(),
              source + "a.mps...轉檔...a.gdb...成功!\n" + source + "b.mps...轉檔...b.gdb...成功!\n");
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
}

TEST_F(MainDialogInUseTest, ClicksAndKeysDuringABatchChangeNothingAfterwards) {
    std::string a = Mps("a.mps", kTwoPoints);
    std::string b = Mps("b.mps", {{"B1", 1.0}});
    OpenDialog();
    Choose({a, b});
    SelectTarget("gdb");
    ShowActive();
    ScriptedFileDialogs answers({{b}});

    QTimer::singleShot(0, [&] {
        ClickInWindow(LineOf(kIdcFileList, 1));   // another file
        ClickInWindow(CentreOf(kIdcSelectFiles));   // the open-file dialog
        ClickInWindow(CentreOf(kIdcBatchConvert));  // a second batch
        AskForContextMenu(kIdcFileCount);
        QTest::keyClick(dialog->windowHandle(), Qt::Key_I, Qt::ControlModifier);  // the inspection dialog
    });
    QTest::mouseClick(Control<QPushButton>(kIdcBatchConvert), Qt::LeftButton);
    QTest::qWait(100);

    EXPECT_EQ(Control<QListWidget>(kIdcFileList)->currentRow(), 0);
    ASSERT_TRUE(dialog->CurrentFile());
    EXPECT_EQ(dialog->CurrentFile()->GetWayPointCount(), 2) << "still a.mps";
    EXPECT_TRUE(answers.Requests().empty());
    EXPECT_FALSE(dialog->SystemMenu()->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(LogLines(), (Lines{source + "a.mps...轉檔...a.gdb...成功!", source + "b.mps...轉檔...b.gdb...成功!", ""}))
        << "one batch, not two";
    EXPECT_TRUE(dialog->isVisible());
}

// Finding 4: the target box took typed text and kept an earlier file's target; lists
// kept an earlier file's scroll position.

TEST_F(MainDialogInUseTest, TheTargetListTakesNoTypingAndFollowsTheShownFile) {
    std::string a = Mps("a.mps", kTwoPoints);
    std::string junk = source + "b.mps";
    WriteTextFile(junk, "no GPS file");
    OpenDialog();
    Choose({a, junk});
    ShowActive();
    auto* combo = Control<QComboBox>(kIdcTargetFormat);
    EXPECT_FALSE(combo->isEditable());
    combo->setFocus();
    QTest::keyClicks(combo, "KML");
    ASSERT_GE(combo->currentIndex(), 0);
    EXPECT_EQ(combo->currentText(), combo->itemText(combo->currentIndex())) << "shows an entry, never typed text";

    // A file that cannot be read offers the targets of the listed file that can: the
    // batch converts that one and says of the other that it is not a GPS file.
    const int offered = combo->count();
    Control<QListWidget>(kIdcFileList)->setCurrentRow(1);
    EXPECT_EQ(dialog->CurrentFile(), nullptr);
    EXPECT_EQ(combo->count(), offered);
    EXPECT_TRUE(BatchEnabled());
}

TEST_F(MainDialogInUseTest, NewListContentsStartAtTheTop) {
    std::vector<SampleWayPoint> many;
    std::vector<SampleTrack> tracks;
    for (int i = 0; i < 300; ++i) many.push_back({"P" + std::to_string(i), 1.0 * i});
    for (int i = 0; i < 40; ++i) tracks.push_back({"T" + std::to_string(i), 2});
    std::string first = Mps("a.mps", many, tracks);
    std::string second = Mps("b.mps", many, tracks);
    OpenDialog();
    Choose({first, second});
    ShowActive();
    auto* wayPoints = Control<QListWidget>(kIdcWayPointList);
    auto* trackList = Control<QListWidget>(kIdcTrackList);
    wayPoints->scrollToBottom();
    trackList->scrollToBottom();
    QApplication::processEvents();
    ASSERT_GT(wayPoints->verticalScrollBar()->value(), 0);
    ASSERT_GT(trackList->verticalScrollBar()->value(), 0);

    ClickInWindow(LineOf(kIdcFileList, 1));
    QApplication::processEvents();

    ASSERT_EQ(Control<QListWidget>(kIdcFileList)->currentRow(), 1);
    EXPECT_EQ(wayPoints->verticalScrollBar()->value(), 0);
    EXPECT_EQ(trackList->verticalScrollBar()->value(), 0);
}

// Finding 5: Qt's own dialogs and menus spoke English.

TEST_F(MainDialogInUseTest, QtsOwnDialogsAndMenusSpeakTraditionalChinese) {
    ASSERT_TRUE(InstallToolkitTranslations(*qApp)) << "Qt's zh_TW translations are not installed";
    OpenDialog();
    ShowActive();

    // The real open-file dialog, as button 1001 opens it.
    QString openText, cancelText;
    {
        ModalAnswer answer([&](QWidget* modal) {
            auto* fileDialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_TRUE(fileDialog);
            auto* buttons = fileDialog->findChild<QDialogButtonBox*>();
            ASSERT_TRUE(buttons);
            openText = buttons->button(QDialogButtonBox::Open)->text();
            cancelText = buttons->button(QDialogButtonBox::Cancel)->text();
        });
        Control<QPushButton>(kIdcSelectFiles)->click();
        EXPECT_TRUE(answer.Seen());
    }
    EXPECT_EQ(openText, "開啟(&O)");
    EXPECT_EQ(cancelText, "取消");

    // The standard context menu of an edit field.
    std::unique_ptr<QMenu> menu(Control<QLineEdit>(kIdcNewFolderName)->createStandardContextMenu());
    QStringList items;
    for (QAction* action : menu->actions()) items << action->text().section(QLatin1Char('\t'), 0, 0);
    EXPECT_TRUE(items.contains("複製(&C)")) << items.join(", ").toStdString();
    EXPECT_TRUE(items.contains("貼上(&P)")) << items.join(", ").toStdString();
}

// Finding 6: the inspection and collection dialogs could not be reached.

TEST_F(MainDialogInUseTest, TheToolsAreInTheContextMenuWithShortcuts) {
    std::string a = Mps("a.mps", kTwoPoints);
    OpenDialog();
    EXPECT_FALSE(dialog->InspectAction()->isEnabled()) << "nothing to inspect yet";
    EXPECT_FALSE(dialog->CollectAction()->isEnabled()) << "no files to collect from yet";
    Choose({a});
    ShowActive();

    QStringList items;
    for (QAction* action : dialog->SystemMenu()->actions()) {
        if (!action->isSeparator()) items << action->text() + " " + action->shortcut().toString();
    }
    EXPECT_EQ(items, (QStringList{"研究... Ctrl+I", "蒐集... Ctrl+K", "語言(&L) ", "文字編碼(&E) ", "FIT 檔案類型(&F) ",
                                  "地圖底圖(&M)... ", "關於 Wayfold(&A)... ", "結束(&X) Ctrl+Q"}));
    // The 「選項」 button opens the same menu.
    EXPECT_EQ(Control<QPushButton>(kIdcOptions)->menu(), dialog->SystemMenu());

    // A right-click anywhere in the window but the edit fields shows the menu.
    AskForContextMenu(kIdcWayPointCount);
    EXPECT_TRUE(dialog->SystemMenu()->isVisible());
    dialog->SystemMenu()->hide();

    int treeItems = -1;
    {
        ModalAnswer answer([&](QWidget* modal) {
            auto* inspect = qobject_cast<CInsideGPSFileDlg*>(modal);
            ASSERT_TRUE(inspect);
            treeItems = inspect->Tree()->topLevelItemCount();
        });
        QTest::keyClick(dialog.get(), Qt::Key_I, Qt::ControlModifier);
        EXPECT_TRUE(answer.Seen());
    }
    EXPECT_GT(treeItems, 0);
    ShowActive();  // back from the inspection dialog, as a window manager would

    bool collectionOpened = false;
    {
        ModalAnswer answer([&](QWidget* modal) { collectionOpened = qobject_cast<CCollectGPSDlg*>(modal); });
        QTest::keyClick(dialog.get(), Qt::Key_K, Qt::ControlModifier);
    }
    EXPECT_TRUE(collectionOpened);

    // The buttons stay as the dialog's layout has them: hidden and disabled.
    for (int hidden : {kIdcInspect, kIdcCollect}) {
        EXPECT_TRUE(Control<QPushButton>(hidden)->isHidden()) << hidden;
        EXPECT_FALSE(Control<QPushButton>(hidden)->isEnabled()) << hidden;
    }
}

// Finding 7: the window could not grow.

TEST_F(MainDialogInUseTest, TheWindowGrowsIntoItsListsAndLogAndKeepsItsSize) {
    OpenDialog();
    ShowActive();
    const QSize first = dialog->size();
    QSize room = dialog->screen()->availableGeometry().size() - first;
    const int dx = std::min(room.width(), 200) / 4 * 4;
    const int dy = std::min(room.height(), 40) / 4 * 4;
    ASSERT_GT(dx, 0);
    ASSERT_GT(dy, 0);
    std::map<int, QRect> before;
    const int ids[] = {kIdcSelectFiles, kIdcFileCount, kIdcSourceFolder, kIdcFileList, kIdcPickNewest,
                       kIdcWayPointCount, kIdcWayPointList, kIdcTrackCount, kIdcTrackList, kIdcRouteCount,
                       kIdcMapCount, kIdcReadWarning, kIdcTargetFormat, kIdcCreateNewFolder, kIdcNewFolderName,
                       kIdcBatchProgress, kIdcBatchConvert, kIdcLog, kIdcOpenOutputFolder, kIdcOptions,
                       kIdcStopBatch, kIdcMap};
    for (int id : ids) before[id] = Control<QWidget>(id)->geometry();

    dialog->resize(first + QSize(dx, dy));
    QApplication::processEvents();

    // Expected change of each control: x, y, width, height.
    struct Case {
        int id;
        int x, y, width, height;
    };
    // The source side and the target side take a quarter of the width each, the map side.
    const int side = dx / 4, quarter = dy / 4;
    const Case cases[] = {
        {kIdcSelectFiles, 0, 0, 0, 0},
        {kIdcFileCount, side, 0, 0, 0},
        {kIdcSourceFolder, 0, 0, side, 0},
        {kIdcFileList, 0, 0, side, quarter},
        {kIdcPickNewest, 0, quarter, 0, 0},
        {kIdcWayPointCount, 0, quarter, 0, 0},
        {kIdcWayPointList, 0, quarter, side, 2 * quarter},
        {kIdcTrackCount, 0, 3 * quarter, 0, 0},
        {kIdcTrackList, 0, 3 * quarter, side, quarter},
        {kIdcRouteCount, side, 3 * quarter, 0, 0},
        {kIdcMapCount, side, 3 * quarter, 0, 0},
        {kIdcReadWarning, 0, dy, side, 0},
        {kIdcTargetFormat, side, 0, side, 0},
        {kIdcCreateNewFolder, side, 0, 0, 0},
        {kIdcNewFolderName, side, 0, side, 0},
        {kIdcBatchProgress, side, 0, side, 0},
        {kIdcBatchConvert, side, 0, side, 0},
        {kIdcLog, side, 0, side, dy},
        {kIdcOpenOutputFolder, side, 0, 0, 0},
        {kIdcOptions, 2 * side, 0, 0, 0},
        {kIdcStopBatch, 2 * side, 0, 0, 0},
        {kIdcMap, 2 * side, 0, 2 * side, dy},
    };
    for (const Case& c : cases) {
        QRect now = Control<QWidget>(c.id)->geometry();
        QRect was = before[c.id];
        EXPECT_EQ(now.x() - was.x(), c.x) << c.id;
        EXPECT_EQ(now.y() - was.y(), c.y) << c.id;
        EXPECT_EQ(now.width() - was.width(), c.width) << c.id;
        EXPECT_EQ(now.height() - was.height(), c.height) << c.id;
    }

    // Never smaller than at first; the size is there again at the next start.
    EXPECT_EQ(dialog->minimumSize(), first);
    dialog->windowHandle()->close();
    OpenDialog();
    EXPECT_EQ(dialog->size(), first + QSize(dx, dy));
}

// Finding 8: a mixed batch ended at the first file the target did not fit, and a
// nested folder name failed without a reason.

TEST_F(MainDialogInUseTest, AMixedBatchConvertsWhatFitsIntoANestedFolder) {
    std::string evo = Converted("a.evo", "evo", kTwoPoints);
    std::string gpx = Converted("b.gpx", "gpx", kTwoPoints);
    std::string mps = Mps("c.mps", kTwoPoints);
    OpenDialog();
    Choose({evo, gpx, mps});
    Control<QListWidget>(kIdcFileList)->setCurrentRow(2);  // GPX is offered for the MPS file
    SelectTarget("gpx");
    Control<QCheckBox>(kIdcCreateNewFolder)->setChecked(true);
    Control<QLineEdit>(kIdcNewFolderName)->setText("out/2026");

    Control<QPushButton>(kIdcBatchConvert)->click();

    // The EVO file reaches GPX through MPS and GDB. The GPX file does too: the routing
    // takes a file into its own format through MPS and GDB, written anew.
    EXPECT_EQ(LogLines(), (Lines{source + "a.evo...轉檔...a.gpx...成功!", source + "b.gpx...轉檔...b.gpx...成功!",
                                 source + "c.mps...轉檔...c.gpx...成功!", ""}));
    auto written = registry.OpenFile(source + "out/2026/c.gpx");
    ASSERT_TRUE(written);
    EXPECT_EQ(written->formatId, kFormatIdGPX);
}

TEST_F(MainDialogInUseTest, AFailedConversionSaysWhyInTheLog) {
    std::string mps = Mps("a.mps", kTwoPoints);
    WriteTextFile(source + "taken", "a file where the folder should go");
    OpenDialog();
    Choose({mps});
    SelectTarget("gdb");
    Control<QCheckBox>(kIdcCreateNewFolder)->setChecked(true);
    Control<QLineEdit>(kIdcNewFolderName)->setText("taken/2026");

    Control<QPushButton>(kIdcBatchConvert)->click();

    Lines lines = LogLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], source + "a.mps...轉檔...a.gdb...失敗!");
    std::string reason = "    原因: 無法建立目錄 " + source + "taken/2026/";
    EXPECT_EQ(lines[1].substr(0, reason.size()), reason);
    EXPECT_EQ(Progress()->text(), "檔案 1 / 1") << "the bar stops where the batch did";
    EXPECT_LT(Progress()->value(), Progress()->maximum());
}

// Files dropped from a file manager.

TEST_F(MainDialogInUseTest, FilesDroppedFromAFileManagerAreTakenAsChosen) {
    std::string a = Mps("a.mps", kTwoPoints);
    std::string b = Converted("b.gdb", "gdb", {{"ONLY", 1.0}});
    std::string elsewhere = dir.File("other.mps");
    WriteMpsSample(elsewhere, kTwoPoints);
    OpenDialog();
    ShowActive();
    auto drop = [&](const std::vector<QUrl>& urls, bool& entered) {
        QMimeData data;
        data.setUrls(QList<QUrl>(urls.begin(), urls.end()));
        const QPoint where = CentreOf(kIdcFileList);
        QDragEnterEvent enter(where, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &enter);
        entered = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
        QDropEvent dropped(where, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dialog.get(), &dropped);
        return dropped.isAccepted() && dropped.dropAction() == Qt::CopyAction;
    };
    auto file = [](const std::string& path) { return QUrl::fromLocalFile(QString::fromStdString(path)); };

    // A drop the dialog cannot take is let in, refused, and the log says why.
    struct Refused {
        const char* name;
        std::vector<QUrl> urls;
        std::string why;
    };
    const Refused refused[] = {
        {"two_folders", {file(a), file(elsewhere)}, "它們來自不同的資料夾"},
        {"a_folder", {file(source)}, "不是檔案"},
        {"not_a_local_file", {QUrl("https://example.org/a.mps")}, "不是本機的檔案"},
        {"missing_file", {file(source + "gone.mps")}, "gone.mps 不是檔案"},
    };
    for (const Refused& r : refused) {
        bool entered = false;
        EXPECT_FALSE(drop(r.urls, entered)) << r.name;
        EXPECT_TRUE(entered) << r.name;
        EXPECT_TRUE(ListOf(kIdcFileList).empty()) << r.name;
        EXPECT_NE(LogText().toStdString().find(r.why), std::string::npos) << r.name << ": " << LogText().toStdString();
    }

    bool entered = false;
    EXPECT_TRUE(drop({file(b), file(a)}, entered));
    EXPECT_TRUE(entered);
    EXPECT_EQ(ListOf(kIdcFileList), (Lines{"a.mps", "b.gdb"}));
    EXPECT_EQ(Text(kIdcFileCount), "2");
    EXPECT_EQ(Control<QLineEdit>(kIdcSourceFolder)->text().toStdString(), source);
    EXPECT_EQ(StoredSettings().ReadText(kSettingsSection, kKeyAutoExtension, "?"), ".gdb") << "from the first dropped";
    ASSERT_TRUE(dialog->CurrentFile());
    EXPECT_EQ(Text(kIdcWayPointCount), "2");
}

}  // namespace
