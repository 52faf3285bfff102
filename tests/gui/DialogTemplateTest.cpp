// The dialog templates and their builder: units, ids, geometry, styles; and the
// filters handed to the file dialogs.
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include "app/gui/AboutDlg.h"
#include "app/gui/CollectGPSDlg.h"
#include "app/gui/DialogTemplates.h"
#include "app/gui/FileDialogs.h"
#include "app/gui/FormatTexts.h"
#include "app/gui/InsideGPSFileDlg.h"
#include "app/gui/ResourceIds.h"
#include "app/gui/WayfoldDlg.h"
#include "formats/FormatRegistry.h"

namespace {

// Horizontal values are multiplied by the base width and divided by 4, vertical ones by the base
// height and divided by 8. Position and size are rounded separately, with halves going up: 351 * 6
// / 4 = 526.5 gives 527, and 1 * 12 / 8 = 1.5 gives 2.
TEST(DialogTemplateTest, DialogUnitsScaleWithTheBaseUnitsAndRoundToNearest) {
    struct Case {
        int x, y, width, height;
        DialogBaseUnits base;
        QRect pixels;
    };
    const Case cases[] = {
        {0, 0, 351, 274, {6, 13}, QRect(0, 0, 527, 445)},   // 526.5 -> 527, 445.25 -> 445
        {7, 10, 157, 257, {7, 16}, QRect(12, 20, 275, 514)},  // 12.25, 274.75
        {1, 1, 2, 4, {5, 12}, QRect(1, 2, 3, 6)},           // 1.25, 1.5, 2.5, 6
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogUnitsToPixels(c.x, c.y, c.width, c.height, c.base), c.pixels) << c.x << "," << c.y;
    }
}

TEST(DialogTemplateTest, BaseUnitsComeFromTheLatinLettersAndTheFontHeight) {
    QFont font = DialogFont(9);
    QFontMetrics metrics(font);
    int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits base = BaseUnitsOf(font);
    // Dividing the width of 52 letters by 26 gives twice the average, and adding 1 before halving
    // rounds it to the nearest pixel. A width of 338 gives 13, then 14 / 2 = 7; a width of 312
    // gives 12, then 13 / 2 = 6.
    EXPECT_EQ(base.x, (letters / 26 + 1) / 2);
    EXPECT_EQ(base.y, metrics.height());
    EXPECT_GT(base.x, 0);
    EXPECT_EQ(font.pointSize(), 9);
}

// Compares a built dialog with its own template, row by row. It returns void because the ASSERT
// macros can only be used in such functions.
void ExpectBuiltAsTemplate(const CTemplateDialog& dialog) {
    const DialogTemplate& tmpl = dialog.Template();
    EXPECT_EQ(dialog.windowTitle().toStdString(), tmpl.caption);
    EXPECT_EQ(dialog.font().pointSize(), tmpl.pointSize);
    DialogBaseUnits base = dialog.BaseUnits();
    EXPECT_EQ(dialog.size(), DialogUnitsToPixels(0, 0, tmpl.width, tmpl.height, base).size()) << tmpl.id;
    for (const ControlTemplate& row : tmpl.controls) {
        // Rows with this id cannot be looked up by id; the second loop finds them by their text.
        if (row.id == kIdcStatic) continue;
        QWidget* control = dialog.Control<QWidget>(row.id);
        ASSERT_TRUE(control) << tmpl.id << ": " << row.id;
        QRect expected = DialogUnitsToPixels(row.x, row.y, row.width, row.height, base);
        EXPECT_EQ(control->pos(), expected.topLeft()) << row.id;
        EXPECT_EQ(control->width(), expected.width()) << row.id;
        // In Windows dialog templates the height of a drop-down list includes the opened list, so
        // it says nothing about the closed control.
        if (row.kind != ControlKind::DropDownList) {
            EXPECT_EQ(control->height(), expected.height()) << row.id;
        }
        // isHidden() tells whether a control was hidden explicitly. isVisible() would not do,
        // because it is false for every child while the dialog itself has not been shown.
        EXPECT_EQ(control->isHidden(), bool(row.style & kStyleHidden)) << row.id;
        EXPECT_EQ(control->isEnabled(), !(row.style & kStyleDisabled)) << row.id;
        // The transforms' summary is written by the dialog as it opens.
        if (auto* label = qobject_cast<QLabel*>(control); label && row.id != kIdcTransformSummary) {
            EXPECT_EQ(label->text().toStdString(), row.text);
        }
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(button->text().toStdString(), row.text);
        }
    }
    // Controls without an id (labels and group boxes) are built too, with their texts.
    for (const ControlTemplate& row : tmpl.controls) {
        // Rows with empty text are skipped, as there is nothing to search for. For the rest, one
        // label or group box with the same text anywhere in the dialog is enough; its position is
        // not checked.
        if (row.id != kIdcStatic || !*row.text) continue;
        bool found = false;
        for (QLabel* label : dialog.findChildren<QLabel*>()) found = found || label->text().toStdString() == row.text;
        for (QGroupBox* box : dialog.findChildren<QGroupBox*>()) found = found || box->title().toStdString() == row.text;
        EXPECT_TRUE(found) << row.text;
    }
}

TEST(DialogTemplateTest, EveryDialogIsBuiltFromItsTemplate) {
    NullSettingsStore settings;
    CWayfoldDlg main(settings);
    ExpectBuiltAsTemplate(main);
    EXPECT_EQ(main.Template().id, kIddWayfoldDialog);
    // With the read warning under the tracks, the map, and the buttons to stop a batch,
    // open the outputs' folder and open the menu; the code page of the shown file; the
    // transforms' summary and button, and the button converting the selected files.
    EXPECT_EQ(main.Template().controls.size(), 35u);
    // It starts at its template size and can grow from there, never shrink.
    EXPECT_EQ(main.minimumSize(), main.size());
    // Together with the minimum size this shows that the window can grow; a fixed size would make
    // both limits equal.
    EXPECT_GT(main.maximumWidth(), main.width());
    EXPECT_TRUE(main.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(main.windowFlags() & Qt::WindowMinimizeButtonHint);

    // The dialogs below are children of main but live on the stack. Being declared after it they
    // are destroyed first and leave its child list, so main never tries to delete them.
    CAboutDlg about(&main);
    ExpectBuiltAsTemplate(about);
    EXPECT_EQ(about.Template().id, kIddAboutBox);

    CInsideGPSFileDlg inspect(nullptr, &main);
    ExpectBuiltAsTemplate(inspect);
    EXPECT_EQ(inspect.Template().id, kIddInsideGPSFile);
    EXPECT_TRUE(inspect.windowFlags() & Qt::WindowMaximizeButtonHint);

    CCollectGPSDlg collect(main.Control<QListWidget>(kIdcFileList), "", main.Manager(), &main);
    ExpectBuiltAsTemplate(collect);
    EXPECT_EQ(collect.Template().id, kIddCollectGPS);
}

TEST(DialogTemplateTest, SortedListBoxesAreMarkedAndOthersNot) {
    NullSettingsStore settings;
    CWayfoldDlg main(settings);
    // A property that was never set reads as false, so the negative checks hold for lists that
    // carry no mark.
    EXPECT_TRUE(main.Control<QListWidget>(kIdcFileList)->property("sorted").toBool());
    EXPECT_FALSE(main.Control<QListWidget>(kIdcWayPointList)->property("sorted").toBool());
    EXPECT_FALSE(main.Control<QListWidget>(kIdcTrackList)->property("sorted").toBool());
    EXPECT_FALSE(main.Control<QComboBox>(kIdcTargetFormat)->isEditable()) << "a drop-down list takes no typing";
}

TEST(DialogTemplateTest, FiltersNameEveryFormatInTheToolkitsForm) {
    CGPSFileManager registry{CreateFormatPrototypes()};
    QStringList open = OpenNameFilters(registry);
    // One entry per format plus a combined one at the front, so format i is at open[i + 1]. The
    // assertion guards that index.
    ASSERT_EQ(open.size(), registry.GetFormatCount() + 1);
    QStringList patterns;
    for (int32_t i = 0; i < registry.GetFormatCount(); ++i) {
        const CGPSFile& format = *registry.GetFormat(i);
        QString pattern = "*." + QString::fromStdString(format.GetExtension());
        patterns << pattern;
        EXPECT_EQ(open[i + 1], QString::fromStdString(format.GetDescription()) + " (" + pattern + ")");
    }
    // Checked after the loop because the combined filter needs the patterns of all formats, joined
    // by spaces in registry order.
    EXPECT_EQ(open[0], "所有 GPS 檔 (" + patterns.join(' ') + ")");
    EXPECT_EQ(SaveNameFilters(registry), QStringList{"Garmin MapSource MPS 檔 (*.mps)"});
}

}  // namespace
