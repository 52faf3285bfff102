// The newest-file pick: latest write time wins, folders count, ties keep the first.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include "app/logic/FindNewestFile.h"
#include "support/TestFiles.h"

namespace {

void SetTime(const std::string& path, time_t seconds, long nanoseconds = 0) {
    struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

TEST(FindNewestFileTest, PicksTheLatestWrittenMatchingEntry) {
    TempDir dir;
    struct Entry {
        const char* name;
        bool folder;
        time_t time;
    };
    const Entry entries[] = {
        {"old.mps", false, 1000}, {"new.mps", false, 2000}, {"newest.gdb", false, 9000}, {"mid.MPS", false, 1500},
    };
    for (const Entry& e : entries) {
        if (e.folder) {
            ::mkdir(dir.File(e.name).c_str(), 0777);
        } else {
            WriteTextFile(dir.File(e.name), "x");
        }
        SetTime(dir.File(e.name), e.time);
    }
    std::string path;
    ASSERT_EQ(FindNewestFile(dir.Path() + "*.mps", path), 1);
    EXPECT_EQ(path, dir.File("new.mps"));

    // Names match without regard to case, as on the original platform.
    SetTime(dir.File("mid.MPS"), 3000);
    ASSERT_EQ(FindNewestFile(dir.Path() + "*.mps", path), 1);
    EXPECT_EQ(path, dir.File("mid.MPS"));

    // A folder named like a file is an entry too.
    ::mkdir(dir.File("later.mps").c_str(), 0777);
    SetTime(dir.File("later.mps"), 4000);
    ASSERT_EQ(FindNewestFile(dir.Path() + "*.mps", path), 1);
    EXPECT_EQ(path, dir.File("later.mps"));
}

TEST(FindNewestFileTest, TimesAreComparedInWholeSeconds) {
    TempDir dir;
    WriteTextFile(dir.File("a.mps"), "x");
    WriteTextFile(dir.File("b.mps"), "x");
    SetTime(dir.File("a.mps"), 5000, 100);
    SetTime(dir.File("b.mps"), 5000, 900000000);
    std::string first;
    ASSERT_EQ(FindNewestFile(dir.Path() + "*.mps", first), 1);
    // Within one second neither replaces the other: the pick is whichever the folder
    // lists first, and the same on every call.
    std::string again;
    ASSERT_EQ(FindNewestFile(dir.Path() + "*.mps", again), 1);
    EXPECT_EQ(first, again);
    EXPECT_TRUE(first == dir.File("a.mps") || first == dir.File("b.mps"));
}

TEST(FindNewestFileTest, NothingMatchingLeavesThePathAlone) {
    TempDir dir;
    WriteTextFile(dir.File("a.gdb"), "x");
    struct Case {
        const char* name;
        std::string pattern;
    };
    const Case cases[] = {
        {"no_match", dir.Path() + "*.mps"},
        {"missing_folder", dir.Path() + "gone/*.mps"},
        {"empty_name_pattern", dir.Path()},
    };
    for (const Case& c : cases) {
        std::string path = "unchanged";
        EXPECT_EQ(FindNewestFile(c.pattern, path), 0) << c.name;
        EXPECT_EQ(path, "unchanged") << c.name;
    }
}

}  // namespace
