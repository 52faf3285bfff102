/*
 * Checks that settings survive a round trip through an INI file, that unusable input falls back to
 * the caller's default, and that the file's path follows the environment.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/logic/Settings.h"
#include "support/TestFiles.h"

namespace {

TEST(IniSettingsStore, KeepsValuesAcrossInstances) {
    TempDir dir;
    std::string path = dir.File("Orlent/Pask/wayfold.INI");
    {
        // This store is gone before the second one opens, so the values read below must come from
        // the file.
        IniSettingsStore store(path);
        store.WriteText("Dialog", "SrcDir", "/home/user/GPS 資料/");
        store.WriteInt("Dialog", "DefConvertFormat103", 4);
        // Written raw, the line break would split the value over two lines of the file.
        store.WriteText("Dialog", "NewFolderName", "line\nbreak \\ kept");
    }
    IniSettingsStore store(path);
    EXPECT_EQ(store.ReadText("Dialog", "SrcDir", ""), "/home/user/GPS 資料/");
    EXPECT_EQ(store.ReadInt("Dialog", "DefConvertFormat103", -1), 4);
    EXPECT_EQ(store.ReadText("Dialog", "NewFolderName", ""), "line\nbreak \\ kept");
    EXPECT_EQ(store.ReadInt("Dialog", "DefConvertFormat104", -1), -1);
    // The same key under another section is a separate setting.
    EXPECT_EQ(store.ReadText("Other", "SrcDir", "none"), "none");
}

TEST(IniSettingsStore, DamagedOrMissingFilesGiveTheDefaults) {
    TempDir dir;
    struct Case {
        const char* name;
        // A std::string can hold the NUL bytes of the first case, whose explicit length keeps the
        // text from ending at its first byte.
        std::string text;
    } cases[] = {
        {"binary_garbage", std::string("\x00\xFF[Dia\x01log\n=\n", 14)},
        {"key_outside_section", "CreateNewFolder=1\n"},
        {"not_a_number", "[Dialog]\nCreateNewFolder=yes\n"},
        {"number_too_large", "[Dialog]\nCreateNewFolder=99999999999\n"},
        {"unclosed_section", "[Dialog\nCreateNewFolder=1\n"},
    };
    for (const Case& c : cases) {
        WriteTextFile(dir.File("s.INI"), c.text);
        IniSettingsStore store(dir.File("s.INI"));
        // Two of the files say 1, so getting 0 shows that a misplaced key is ignored.
        EXPECT_EQ(store.ReadInt("Dialog", "CreateNewFolder", 0), 0) << c.name;
    }
    IniSettingsStore missing(dir.File("none/s.INI"));
    EXPECT_EQ(missing.ReadText("Dialog", "SrcDir", ""), "");
}

TEST(IniSettingsStore, ReadsAHandWrittenFile) {
    TempDir dir;
    // Spaces surround the key and value, and lines end in CRLF; a kept carriage return would make
    // AutoExt differ from ".mps".
    WriteTextFile(dir.File("s.INI"), "; comment\r\n[Dialog]\r\n CreateNewFolder = 1 \r\nAutoExt=.mps\r\n");
    IniSettingsStore store(dir.File("s.INI"));
    EXPECT_EQ(store.ReadInt("Dialog", "CreateNewFolder", 0), 1);
    EXPECT_EQ(store.ReadText("Dialog", "AutoExt", ""), ".mps");
}

TEST(DefaultSettingsPath, FollowsTheXdgConfigFolder) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied because the setenv below may invalidate the pointer from getenv.
    std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    EXPECT_EQ(DefaultSettingsPath("wayfold"), "/cfg/Orlent/Pask/wayfold.INI");
    unsetenv("XDG_CONFIG_HOME");
    // Makes sure HOME is set, since the fallback path is built from it.
    setenv("HOME", std::getenv("HOME") ? std::getenv("HOME") : "/root", 1);
    EXPECT_EQ(DefaultSettingsPath("wayfold"), std::string(std::getenv("HOME")) + "/.config/Orlent/Pask/wayfold.INI");
    // If the variable was unset at the start, it simply stays unset.
    if (old) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    EXPECT_EQ(DefaultTargetKey(103), "DefConvertFormat103");
}

}  // namespace
