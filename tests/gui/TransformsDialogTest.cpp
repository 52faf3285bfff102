// The transforms dialog and what the main dialog does with its choices.
#include <QApplication>
#include <QMessageBox>

#include "MainDialogFixture.h"
#include "app/gui/Language.h"
#include "app/gui/TransformsDlg.h"
#include "app/logic/TransformSettings.h"

namespace {

class TransformsDialogTest : public MainDialogTest {};

TEST_F(TransformsDialogTest, ChoicesAreKeptAndShownAgainAtTheNextStart) {
    {
        IniSettingsStore store(settingsPath);
        CTransformsDlg transforms(store, nullptr);
        transforms.Control<QCheckBox>(kIdcSimplifyOn)->setChecked(true);
        transforms.Control<QLineEdit>(kIdcSimplifyValue)->setText("500");
        transforms.Control<QCheckBox>(kIdcSplitOn)->setChecked(true);
        transforms.Control<QComboBox>(kIdcSplitRule)->setCurrentIndex(1);
        transforms.Control<QLineEdit>(kIdcSplitMinutes)->setText("30");
        transforms.Control<QCheckBox>(kIdcKeepWaypoints)->setChecked(false);
        transforms.OnOk();
        EXPECT_EQ(transforms.result(), QDialog::Accepted);
        EXPECT_EQ(transforms.Options().simplifyCount, 500u);
        EXPECT_EQ(transforms.Options().splitGapMinutes, 30);
        EXPECT_FALSE(transforms.Options().keepWaypoints);
    }
    IniSettingsStore store(settingsPath);
    CTransformsDlg again(store, nullptr);
    EXPECT_TRUE(again.Control<QCheckBox>(kIdcSimplifyOn)->isChecked());
    EXPECT_EQ(again.Control<QLineEdit>(kIdcSimplifyValue)->text(), "500");
    EXPECT_EQ(again.Control<QComboBox>(kIdcSplitRule)->currentIndex(), 1);
    EXPECT_EQ(again.Control<QLineEdit>(kIdcSplitMinutes)->text(), "30");
    EXPECT_FALSE(again.Control<QCheckBox>(kIdcKeepWaypoints)->isChecked());
    EXPECT_TRUE(again.Control<QCheckBox>(kIdcKeepTracks)->isChecked());

    // The main dialog says what a batch will do before it runs.
    InstallLanguage(*qApp, UiLanguage::English);
    OpenDialog();
    EXPECT_EQ(Text(kIdcTransformSummary),
              "Transforms: Only routes and tracks; split tracks at gaps over 30 minutes; simplify to 500 points");
    InstallLanguage(*qApp, UiLanguage::Chinese);
    EXPECT_EQ(Text(kIdcTransformSummary), "資料轉換: 只留航線、航跡; 間隔超過 30 分鐘處分割航跡; 簡化為最多 500 點");
    EXPECT_EQ(dialog->Transforms().simplifyCount, 500u);
}

TEST_F(TransformsDialogTest, ABadValueIsRefusedNamingTheFieldAndNothingIsKept) {
    const struct {
        int box;
        int edit;
        const char* value;
        const char* field;
    } cases[] = {
        {kIdcSimplifyOn, kIdcSimplifyValue, "0", "簡化航跡與航線"},
        {kIdcSimplifyOn, kIdcSimplifyValue, "many", "簡化航跡與航線"},
        {kIdcCropOn, kIdcCrop, "1,2,3", "只留範圍內"},
        {kIdcPrivacyOn, kIdcPrivacy, "91,0,10", "隱私圓"},
        {kIdcTimeShiftOn, kIdcTimeShift, "0", "時間位移"},
    };
    for (const auto& c : cases) {
        IniSettingsStore store(settingsPath);
        CTransformsDlg transforms(store, nullptr);
        transforms.Control<QCheckBox>(kIdcReverse)->setChecked(true);
        transforms.Control<QCheckBox>(c.box)->setChecked(true);
        transforms.Control<QLineEdit>(c.edit)->setText(c.value);
        QString said;
        {
            ModalAnswer answer([&said](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal)) said = box->text();
            });
            transforms.OnOk();
            EXPECT_TRUE(answer.Seen()) << c.value;
        }
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.field))) << said.toStdString();
        EXPECT_TRUE(said.contains("--")) << said.toStdString();
        EXPECT_NE(transforms.result(), QDialog::Accepted);
        EXPECT_FALSE(KeptTransforms(IniSettingsStore(settingsPath)).reverse) << "nothing kept after " << c.value;
    }
}

TEST_F(TransformsDialogTest, ConvertSelectedConvertsOnlyTheSelectedFiles) {
    std::string a = Mps("a.mps", kTwoPoints);
    std::string b = Mps("b.mps", {{"B1", 1.0}});
    std::string c = Mps("c.mps", {{"C1", 1.0}});
    OpenDialog();
    Choose({a, b, c});
    SelectTarget("gdb");
    auto* list = Control<QListWidget>(kIdcFileList);
    list->clearSelection();
    EXPECT_FALSE(Control<QPushButton>(kIdcConvertSelected)->isEnabled());
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    ASSERT_TRUE(Control<QPushButton>(kIdcConvertSelected)->isEnabled());

    Control<QPushButton>(kIdcConvertSelected)->click();

    EXPECT_EQ(LogLines(), (Lines{source + "a.mps...轉檔...a.gdb...成功!", source + "c.mps...轉檔...c.gdb...成功!", ""}));
    EXPECT_TRUE(FileExists(source + "a.gdb"));
    EXPECT_FALSE(FileExists(source + "b.gdb"));
    EXPECT_TRUE(FileExists(source + "c.gdb"));
    // Converting them all afterwards still takes every file.
    Control<QPushButton>(kIdcBatchConvert)->click();
    EXPECT_TRUE(FileExists(source + "b.gdb"));
}

}  // namespace
