#include <gtest/gtest.h>

#include "app/logic/WaypointCollection.h"
#include "core/FormatIds.h"
#include "platform/CodePage.h"
#include "support/FakeFormat.h"
#include "support/TestFiles.h"

namespace {

class WaypointCollectionTest : public ::testing::Test {
protected:
    WaypointCollectionTest() : manager(FakeRegistryPrototypes(&calls)) {}

    CollectionSource Write(const std::string& name, int32_t id, std::vector<std::string> names) {
        WriteTextFile(dir.File(name), FakeFileText(id, names));
        return {dir.File(name), name};
    }

    TempDir dir;
    std::vector<std::string> calls;
    CGPSFileManager manager;
};

TEST_F(WaypointCollectionTest, CollectsMatchesOfEveryFormatWithTheirFilesNames) {
    std::vector<CollectionSource> sources = {
        Write("a.gdb", kFormatIdGDB, {"HOME", "peak", "HOME2"}),
        Write("b.mps", kFormatIdMPS, {"xHOMEx"}),
        Write("c.gpx", kFormatIdGPX, {"HOME", "HOMER"}),
        {dir.File("missing.gdb"), "missing.gdb"},
    };
    CollectionResult result = CollectWaypoints(manager, sources, "HOME");

    EXPECT_EQ(result.found, 5);
    EXPECT_EQ(result.failed, 0);
    EXPECT_EQ(CollectionCounterText(result.found, result.failed), "5");
    EXPECT_EQ(result.matchLines, (std::vector<std::string>{"a.gdb HOME", "a.gdb HOME2", "b.mps xHOMEx",
                                                           "c.gpx HOME", "c.gpx HOMER"}));
    EXPECT_EQ(result.filesRead, 3);
    ASSERT_EQ(result.unreadable.size(), 1u);
    EXPECT_EQ(result.unreadable[0].fileName, "missing.gdb");
    ASSERT_NE(result.collected, nullptr);
    const auto& collected = static_cast<const FakeFormat&>(*result.collected);
    // Every format's waypoints reach the collection through the model, an MPS file's too.
    EXPECT_EQ(collected.names, (std::vector<std::string>{"a.gdb-HOME", "a.gdb-HOME2", "b.mps-xHOMEx", "c.gpx-HOME",
                                                         "c.gpx-HOMER"}));
}

TEST(CollectedName, IsCutAtACharacterBoundaryInTheTargetsCodePage) {
    const platform::CodePage& cp950 = *platform::FindCodePage("cp950");
    EXPECT_EQ(CollectedName("trip1", "A", cp950), "trip1-A");
    EXPECT_EQ(CollectedName(std::string(40, 'L'), "A", cp950), std::string(31, 'L'));
    // 臺 takes two bytes in CP950 and three in UTF-8: the cut counts the file's bytes.
    std::string name;
    for (int i = 0; i < 20; ++i) name += "臺";
    std::string cut = CollectedName("t", name, cp950);
    EXPECT_EQ(platform::Utf8ToCodePage(cut, cp950).size(), 30u) << "t- and 14 characters; a 15th would end at 32";
    EXPECT_EQ(cut, "t-" + name.substr(0, 14 * 3));
}

TEST_F(WaypointCollectionTest, ListsMatchesInSortedOrderAndCountsWithoutFailures) {
    std::vector<CollectionSource> sources = {
        Write("b.gdb", kFormatIdGDB, {"z", "A"}),
        Write("a.gdb", kFormatIdGDB, {"m"}),
    };
    CollectionResult result = CollectWaypoints(manager, sources, "");
    EXPECT_EQ(result.matchLines, (std::vector<std::string>{"a.gdb m", "b.gdb A", "b.gdb z"}));
    EXPECT_EQ(CollectionCounterText(result.found, result.failed), "3");
}

TEST_F(WaypointCollectionTest, SearchesNamesAsTheyAreWithoutRegardToCodePages) {
    // 許 is B3 5C in CP950: the names are searched as UTF-8, so an ASCII backslash no
    // longer matches half of it.
    std::vector<CollectionSource> sources = {Write("a.gdb", kFormatIdGDB, {"許", "plain"})};
    EXPECT_EQ(CollectWaypoints(manager, sources, "\\").found, 0);
    EXPECT_EQ(CollectWaypoints(manager, sources, "許").found, 1);
}

// The keyword matches in any letter case, by Unicode case folding.
TEST_F(WaypointCollectionTest, MatchesTheKeywordWithoutRegardToCase) {
    std::vector<CollectionSource> sources = {
        Write("a.gdb", kFormatIdGDB, {"Cabane", "CABANE du Goûter", "cabane", "École", "Straße", "ΣΟΦΙΑ", "Ｐｅａｋ", "hut"})};
    struct Case {
        const char* keyword;
        int32_t found;
    } cases[] = {
        {"cabane", 3}, {"CABANE", 3}, {"goûter", 1}, {"GOÛTER", 1}, {"é", 1}, {"É", 1}, {"école", 1},
        {"STRASSE", 1}, {"σοφια", 1}, {"peak", 1}, {"PEAK", 1}, {"cabanes", 0}, {"", 8},
    };
    for (const Case& c : cases) EXPECT_EQ(CollectWaypoints(manager, sources, c.keyword).found, c.found) << c.keyword;
}

TEST_F(WaypointCollectionTest, StopsAfterTheFileThatReachesTheLimit) {
    std::vector<std::string> many(2500, "W");
    std::vector<CollectionSource> sources = {Write("a.gdb", kFormatIdGDB, many), Write("b.gdb", kFormatIdGDB, {"W"})};
    std::vector<std::pair<int32_t, int32_t>> progress;
    CollectionResult result =
        CollectWaypoints(manager, sources, "W", [&](int32_t found, int32_t failed) { progress.emplace_back(found, failed); });
    EXPECT_EQ(result.found, 2500);
    EXPECT_EQ(progress, (std::vector<std::pair<int32_t, int32_t>>{{2500, 0}}));
}

}  // namespace
