// The inspection tree: the document's containers, placemarks and geometry with their
// point counts, each level made only when it is opened.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "KMLTestSupport.h"
#include "core/MemoryControls.h"
#include "support/TreeText.h"

namespace {

using kmltest::Document;
using kmltest::ParseKml;

const std::string kSample = Document(
    "<name>Trip</name><Folder id=\"f\"><name>Walks</name><Placemark><name>山</name><description>two\nlines</description>"
    "<TimeStamp><when>2014-01-01T00:00:00.25Z</when></TimeStamp><Point><coordinates>121.5,25,10</coordinates></Point>"
    "</Placemark></Folder><Placemark><name>T</name><styleUrl>#track</styleUrl><gx:MultiTrack><gx:Track>"
    "<when>2014-01-01T00:00:00Z</when><when>2014-01-01T00:00:01Z</when><gx:coord>1 2 3</gx:coord></gx:Track>"
    "</gx:MultiTrack></Placemark><Placemark><Polygon/></Placemark>");

TEST(KMLTree, ShowsTheDocumentStructureWithPointCounts) {
    auto parsed = ParseKml(kSample);
    ASSERT_TRUE(parsed.file);
    std::vector<std::string> lines = TreeLinesUtf8(*parsed.file);
    const std::vector<std::string> expected = {
        "KML file",
        "  Waypoints = 1, Routes = 0, Tracks = 1",
        "  Document structure",
        "    Document (Trip, 3 features)",
        "      Name = Trip",
        "      Folder (Walks, 1 features)",
        "        Name = Walks",
        "        Id = f",
        "        Placemark (山, 1 points)",
        "          Name = 山",
        "          Description = two lines",
        "          Time = 2014-01-01T00:00:00.250Z",
        "          Point (25.000000, 121.500000, 10.0m)",
        "      Placemark (T, 1 points)",
        "        Name = T",
        "        Description = ",
        "        Style = #track",
        "        MultiTrack (1 parts, 1 points)",
        "          Track (1 points)",
        "            Whens = 2, Coords = 1",
        "            Left out = 1 without a partner",
        "            Point 1 = 2.000000, 1.000000, 3.0m, 2014-01-01T00:00:00Z",
        "      Placemark (, 0 points)",
        "        Name = ",
        "        Description = ",
        "        Polygon (0 parts, 0 points)",
    };
    EXPECT_EQ(Joined(lines), Joined(expected));
}

// A view that makes no children until asked, as the desktop program's does.
class LazyTreeView : public MemoryTreeView {
public:
    TreeItem InsertLazyItem(TreeItem parent, const std::string& text, FillChildren fill) override {
        TreeItem item = InsertItem(parent, text);
        pending.push_back({item, std::move(fill)});
        return item;
    }
    std::vector<std::pair<TreeItem, FillChildren>> pending;
};

TEST(KMLTree, EachLevelIsMadeWhenOpened) {
    std::string points;
    for (int i = 0; i < 50000; ++i) points += "1,2 ";
    auto parsed = ParseKml(Document("<Placemark><name>L</name><LineString><coordinates>" + points +
                                    "</coordinates></LineString></Placemark>"));
    ASSERT_TRUE(parsed.file);
    LazyTreeView tree;
    parsed.file->FillTree(tree);
    EXPECT_EQ(tree.Size(), 3u);  // the file, its counts and the closed structure
    // Open each level in turn: the structure, the document, the placemark, its line.
    for (const char* opened : {"Document structure", "Document (, 1 features)", "Placemark (L, 50000 points)",
                               "LineString (50000 points)"}) {
        ASSERT_FALSE(tree.pending.empty());
        auto [item, fill] = std::move(tree.pending.back());
        tree.pending.pop_back();
        EXPECT_EQ(tree.At(item).text, opened);
        fill(tree, item);
    }
    EXPECT_GT(tree.Size(), 50000u);
}

}  // namespace
