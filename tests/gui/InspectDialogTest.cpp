// The inspection dialog: the tree of a file, no file, and the tree following the size.
#include <QResizeEvent>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "GuiFixtures.h"
#include "app/gui/InsideGPSFileDlg.h"
#include "app/gui/ResourceIds.h"
#include "core/MemoryControls.h"
#include "platform/CodePage.h"
#include "app/gui/QtControls.h"
#include "support/FakeFormat.h"
#include "support/TestFiles.h"
#include "formats/FormatRegistry.h"

namespace {

void CollectLines(const QTreeWidgetItem* item, int depth, std::vector<std::string>& lines) {
    lines.push_back(std::string(static_cast<size_t>(depth) * 2, ' ') + item->text(0).toStdString());
    for (int i = 0; i < item->childCount(); ++i) CollectLines(item->child(i), depth + 1, lines);
}

// Opens every item, as a person opening each branch would, so that lazy items are
// made; items made by an opening are opened in turn.
void OpenAll(QTreeWidgetItem* item) {
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) OpenAll(item->child(i));
}

std::vector<std::string> TreeLines(const QTreeWidget& tree) {
    std::vector<std::string> lines;
    for (int i = 0; i < tree.topLevelItemCount(); ++i) CollectLines(tree.topLevelItem(i), 0, lines);
    return lines;
}

TEST(InspectDialogTest, ShowsTheTreeOfTheFileInEveryFormat) {
    TempDir dir;
    CGPSFileManager registry{CreateFormatPrototypes()};
    std::string mps = dir.File("trip.mps");
    WriteMpsSample(mps, {{"山頂", 871.9}, {"WELL", kUnknownHeight}}, {{"ACTIVE LOG", 3}});
    std::vector<std::string> paths = {mps};
    for (const char* extension : {"gdb", "gpx", "evo", "wtr", "gtm", "fit", "kml", "kmz", "tcx"}) {
        if (FormatIndex(registry, extension) < 0) continue;
        std::string path = dir.File(std::string("trip.") + extension);
        ConvertSample(registry, mps, extension, path);
        paths.push_back(path);
    }

    for (const std::string& path : paths) {
        std::unique_ptr<CGPSFile> file = registry.OpenFile(path);
        ASSERT_TRUE(file) << path;
        MemoryTreeView expected;
        file->FillTree(expected);
        std::vector<std::string> expectedLines;
        for (const std::string& line : expected.Lines()) expectedLines.push_back(platform::Cp950ToUtf8(line));

        CInsideGPSFileDlg dialog(file.get(), nullptr);
        ASSERT_TRUE(dialog.Tree());
        EXPECT_EQ(dialog.Tree()->objectName(), QString::number(kIdcInspectTree));
        EXPECT_FALSE(expectedLines.empty()) << path;
        // Expanded items stay expanded.
        for (size_t i = 0; i < expected.TopLevel().size(); ++i) {
            EXPECT_EQ(dialog.Tree()->topLevelItem(static_cast<int>(i))->isExpanded(),
                      expected.At(expected.TopLevel()[i]).expanded)
                << path;
        }
        // Once every branch is open, the tree is the file's whole tree.
        for (int i = 0; i < dialog.Tree()->topLevelItemCount(); ++i) OpenAll(dialog.Tree()->topLevelItem(i));
        EXPECT_EQ(TreeLines(*dialog.Tree()), expectedLines) << path;
        EXPECT_EQ(dialog.View()->UnfilledCount(), 0u) << path;
    }
}

TEST(InspectDialogTest, WithoutAFileTheTreeIsEmpty) {
    CInsideGPSFileDlg dialog(nullptr, nullptr);
    ASSERT_TRUE(dialog.Tree());
    EXPECT_EQ(dialog.Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(dialog.windowTitle(), "GPS 檔案研究");
}

TEST(InspectDialogTest, TreeKeepsTenPixelsFromTheRightAndBottomEdges) {
    CInsideGPSFileDlg dialog(nullptr, nullptr);
    dialog.show();
    const QPoint corner = dialog.Tree()->geometry().topLeft();
    struct Case {
        int width, height;
    };
    for (const Case& c : {Case{900, 700}, Case{500, 400}}) {
        dialog.resize(c.width, c.height);
        QRect tree = dialog.Tree()->geometry();
        EXPECT_EQ(tree.topLeft(), corner);
        EXPECT_EQ(tree.right() + 1, dialog.width() - 10) << c.width;
        EXPECT_EQ(tree.bottom() + 1, dialog.height() - 10) << c.height;
    }
    dialog.hide();
}

// A format whose tree has a lazy record list: each record's fields are made only
// when the record is opened, and counted.
class LazyTreeFormat : public FakeFormat {
public:
    LazyTreeFormat() : FakeFormat(103, "mps", {}) {}
    TreeItem FillTree(ITreeView& tree) const override {
        TreeItem top = tree.InsertItem(kTreeRoot, "File");
        tree.InsertLazyItem(top, "Records", [this](ITreeView& view, TreeItem records) {
            ++filled;
            for (int i = 0; i < 3; ++i) {
                view.InsertLazyItem(records, "Record " + std::to_string(i), [this, i](ITreeView& inner, TreeItem at) {
                    ++filled;
                    inner.InsertItem(at, "Field of " + std::to_string(i));
                });
            }
        });
        tree.Expand(top);
        return top;
    }
    mutable int filled = 0;
};

TEST(InspectDialogTest, ATreeShowsItsTopAtOnceAndMakesChildrenWhenOpened) {
    LazyTreeFormat file;
    CInsideGPSFileDlg dialog(&file, nullptr);
    QTreeWidget* tree = dialog.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* records = tree->topLevelItem(0)->child(0);
    ASSERT_TRUE(records);
    EXPECT_EQ(records->text(0), "Records");
    EXPECT_EQ(file.filled, 0) << "nothing made before it is opened";
    // An expander shows that there is more.
    EXPECT_EQ(records->childCount(), 1);
    EXPECT_EQ(records->child(0)->text(0), "");
    EXPECT_EQ(dialog.View()->UnfilledCount(), 1u);

    records->setExpanded(true);
    EXPECT_EQ(file.filled, 1);
    ASSERT_EQ(records->childCount(), 3);
    EXPECT_EQ(records->child(1)->text(0), "Record 1");
    records->child(1)->setExpanded(true);
    EXPECT_EQ(file.filled, 2);
    ASSERT_EQ(records->child(1)->childCount(), 1);
    EXPECT_EQ(records->child(1)->child(0)->text(0), "Field of 1");
    // Opened again, nothing is made twice.
    records->setExpanded(false);
    records->setExpanded(true);
    EXPECT_EQ(file.filled, 2);
    EXPECT_EQ(records->childCount(), 3);
    EXPECT_EQ(dialog.View()->UnfilledCount(), 2u);
}

}  // namespace
