#include <gtest/gtest.h>

#include "app/logic/WaypointCollection.h"
#include "core/FormatIds.h"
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

TEST_F(WaypointCollectionTest, CollectsMatchesDirectlyOrThroughAnIntermediate) {
    std::vector<CollectionSource> sources = {
        Write("a.gdb", kFormatIdGDB, {"HOME", "peak", "HOME2"}),
        Write("b.mps", kFormatIdMPS, {"xHOMEx"}),
        Write("c.gpx", kFormatIdGPX, {"HOME", "HOMER"}),
        {dir.File("missing.gdb"), "missing.gdb"},
    };
    CollectionResult result = CollectWaypoints(manager, sources, "HOME");

    EXPECT_EQ(result.found, 5);
    EXPECT_EQ(result.failed, 2) << "GPX has no route to MPS";
    EXPECT_EQ(CollectionCounterText(result.found, result.failed), "5 - 2");
    EXPECT_EQ(result.matchLines, (std::vector<std::string>{"a.gdb HOME", "a.gdb HOME2", "b.mps xHOMEx",
                                                           "c.gpx HOME", "c.gpx HOMER"}));
    ASSERT_NE(result.collected, nullptr);
    const auto& collected = static_cast<const FakeFormat&>(*result.collected);
    // GDB is taken with its label; MPS goes through GDB, and the MPS object then
    // takes waypoint 0 of the intermediate without one.
    EXPECT_EQ(collected.names, (std::vector<std::string>{"a.gdb-HOME", "a.gdb-HOME2", "b.mps-xHOMEx"}));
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

TEST_F(WaypointCollectionTest, SearchesNamesByteByByteInCp950) {
    // 許 is B3 5C in CP950: an ASCII backslash keyword matches its second byte.
    std::vector<CollectionSource> sources = {Write("a.gdb", kFormatIdGDB, {Cp950("許"), "plain"})};
    EXPECT_EQ(CollectWaypoints(manager, sources, "\\").found, 1);
    EXPECT_EQ(CollectWaypoints(manager, sources, "許").found, 1);
    EXPECT_EQ(CollectWaypoints(manager, sources, "PLAIN").found, 0) << "case-sensitive";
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
