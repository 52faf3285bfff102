// The program's language: Chinese under a Chinese locale and under C or POSIX,
// English under any other, and the menu's choice over both; every text of the
// dialogs, the batch log and --help follow it.
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdlib>
#include <gtest/gtest.h>

#include "MainDialogFixture.h"
#include "app/gui/CollectGPSDlg.h"
#include "app/gui/CommandLine.h"
#include "app/gui/Language.h"

namespace {

class LanguageTest : public MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override {
        dialog.reset();
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        InstallLanguage(*qApp, UiLanguage::Chinese);
        MainDialogTest::TearDown();
    }
    // Starts as the program does: the language from the settings and the locale.
    CWayfoldDlg& Start() {
        IniSettingsStore stored(settingsPath);
        InstallLanguage(*qApp, ChosenLanguage(stored));
        return OpenDialog();
    }
    std::string ButtonText(int id) const { return Control<QPushButton>(id)->text().toStdString(); }

    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(LanguageOfLocale, ChineseForChineseAndForNoLanguageEnglishElse) {
    struct Case {
        const char* locale;
        UiLanguage language;
    } cases[] = {
        {"zh_TW.UTF-8", UiLanguage::Chinese}, {"zh_CN.GB18030", UiLanguage::Chinese}, {"zh", UiLanguage::Chinese},
        {"C", UiLanguage::Chinese},           {"C.UTF-8", UiLanguage::Chinese},       {"POSIX", UiLanguage::Chinese},
        {"", UiLanguage::Chinese},            {"en_US.UTF-8", UiLanguage::English},   {"de_DE", UiLanguage::English},
        {"fr_FR@euro", UiLanguage::English},  {"ja_JP.UTF-8", UiLanguage::English},
    };
    for (const Case& c : cases) EXPECT_EQ(LanguageOfLocale(c.locale), c.language) << c.locale;
}

TEST_F(LanguageTest, MessagesFollowLcAllThenLcMessagesThenLang) {
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(MessagesLocale(), "de_DE.UTF-8");
    setenv("LC_MESSAGES", "zh_TW.UTF-8", 1);
    EXPECT_EQ(MessagesLocale(), "zh_TW.UTF-8");
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(MessagesLocale(), "C");
}

TEST_F(LanguageTest, TheLocaleChoosesTheDialogsLanguage) {
    setenv("LANG", "en_US.UTF-8", 1);
    Start();
    EXPECT_EQ(ButtonText(kIdcSelectFiles), "Choose files...");
    EXPECT_EQ(ButtonText(kIdcBatchConvert), "Convert all...");
    {
        CCollectGPSDlg collect(Control<QListWidget>(kIdcFileList), source, dialog->Manager(), dialog.get());
        EXPECT_EQ(collect.windowTitle(), "GPS Waypoint Collection");
    }

    setenv("LANG", "zh_TW.UTF-8", 1);
    Start();
    EXPECT_EQ(ButtonText(kIdcSelectFiles), "選擇待轉檔(可複選)...");
    CCollectGPSDlg collect(Control<QListWidget>(kIdcFileList), source, dialog->Manager(), dialog.get());
    EXPECT_EQ(collect.windowTitle(), "GPS 資料蒐集");
}

TEST_F(LanguageTest, TheMenuChoiceOverridesTheLocaleAndIsKept) {
    setenv("LANG", "zh_TW.UTF-8", 1);
    Start();
    Choose({Mps("a.mps", kTwoPoints)});
    // Chosen in the menu: the texts change at once, the target list with them.
    dialog->LanguageMenu()->actions().at(2)->trigger();  // English
    EXPECT_EQ(ButtonText(kIdcSelectFiles), "Choose files...");
    EXPECT_EQ(Control<QComboBox>(kIdcTargetFormat)->currentText(), "Garmin MapSource GDB file (*.gdb)");
    EXPECT_EQ(dialog->LanguageMenu()->title(), "&Language");
    EXPECT_EQ(StoredSettings().ReadText(kSettingsSection, kKeyLanguage, "?"), "en");

    // The next start under a Chinese locale keeps the choice.
    Start();
    EXPECT_EQ(ButtonText(kIdcSelectFiles), "Choose files...");
    EXPECT_TRUE(dialog->LanguageMenu()->actions().at(2)->isChecked());

    // And back to Chinese under an English locale, by the menu.
    setenv("LANG", "en_US.UTF-8", 1);
    dialog->LanguageMenu()->actions().at(1)->trigger();
    EXPECT_EQ(ButtonText(kIdcSelectFiles), "選擇待轉檔(可複選)...");
    Start();
    EXPECT_EQ(ButtonText(kIdcSelectFiles), "選擇待轉檔(可複選)...");

    // "As the system says" follows the locale again.
    dialog->LanguageMenu()->actions().at(0)->trigger();
    EXPECT_EQ(ButtonText(kIdcSelectFiles), "Choose files...");
    EXPECT_EQ(StoredSettings().ReadText(kSettingsSection, kKeyLanguage, "?"), "");
}

// In English no text of the main dialog, its menu or the log is left in Chinese.
TEST_F(LanguageTest, InEnglishEveryTextIsEnglish) {
    setenv("LANG", "en_US.UTF-8", 1);
    Start();
    std::string junk = source + "b.mps";
    WriteTextFile(junk, "not a GPS file");
    Choose({Mps("a.mps", kTwoPoints, {{"ACTIVE LOG", 523}, {"BACK", 1}}), junk});
    EXPECT_EQ(ListOf(kIdcTrackList), (Lines{"ACTIVE LOG (523 points)", "BACK (1 point)"}));
    SelectTarget("gdb");
    Control<QPushButton>(kIdcBatchConvert)->click();

    const QRegularExpression chinese(QStringLiteral("[\\x{3400}-\\x{9FFF}]"));
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) texts << button->text();
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>()) texts << box->title();
    for (QMenu* menu : dialog->findChildren<QMenu*>()) {
        texts << menu->title();
        for (QAction* action : menu->actions()) {
            // Each language is named in itself.
            if (action->text() != QStringLiteral("中文 (繁體)")) texts << action->text();
        }
    }
    texts << dialog->windowTitle() << Control<QComboBox>(kIdcTargetFormat)->currentText();
    for (const QString& text : texts) EXPECT_FALSE(text.contains(chinese)) << text.toStdString();

    EXPECT_EQ(LogLines(), (Lines{source + "a.mps...converting to...a.gdb...done!", source + "b.mps...not a GPS file!", ""}));
    Control<QListWidget>(kIdcFileList)->setCurrentRow(1);
    EXPECT_EQ(Control<QLabel>(kIdcReadWarning)->text(), "⚠ Not a GPS file");
    EXPECT_TRUE(HelpText().startsWith("Usage: wayfold [OPTION] [FILE...]\n"));
}

}  // namespace
