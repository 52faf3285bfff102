#include <gtest/gtest.h>

#include <algorithm>

#include "support/TestFiles.h"

namespace {

TEST(Cli, WrongUseShowsUsageAndExitsWithTwo) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"no_command", {}},
        {"unknown_command", {"frobnicate"}},
        {"info_without_file", {"info"}},
        {"info_with_two_files", {"info", "a", "b"}},
        {"convert_without_target", {"convert", "a.mps"}},
        {"convert_without_files", {"convert", "--to", "gdb"}},
        {"convert_to_unknown_format", {"convert", "--to", "doc", "a.mps"}},
        {"convert_option_without_value", {"convert", "a.mps", "--to"}},
        {"unknown_option", {"inspect", "--deep", "a.mps"}},
        {"collect_without_output", {"collect", "--keyword", "A", "a.mps"}},
    };
    for (const Case& c : cases) {
        CliResult result = RunCliProgram(c.args);
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_NE(result.err.find("usage: wayfold-cli"), std::string::npos) << c.name;
        EXPECT_EQ(result.out, "") << c.name;
    }
}

TEST(Cli, EveryCommandExplainsItselfWithHelp) {
    for (std::string command : {"info", "targets", "convert", "inspect", "collect"}) {
        CliResult result = RunCliProgram({command, "--help"});
        EXPECT_EQ(result.status, 0) << command;
        EXPECT_EQ(result.out.rfind("usage: wayfold-cli " + command, 0), 0u) << command;
    }
    CliResult result = RunCliProgram({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("collect --keyword K --output OUT.mps FILE..."), std::string::npos);
}

TEST(Cli, UnreadableInputGivesOneLineAndExitsWithOne) {
    TempDir dir;
    WriteTextFile(dir.File("notes.txt"), "not a GPS file");
    WriteFile(dir.File("empty.mps"), {});
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"info", dir.File("missing.mps")}, "cannot read"},
        {{"info", dir.File("empty.mps")}, "cannot read"},
        {{"targets", dir.File("notes.txt")}, "not a GPS file"},
        {{"inspect", dir.File("notes.txt")}, "not a GPS file"},
    };
    for (const Case& c : cases) {
        CliResult result = RunCliProgram(c.args);
        EXPECT_EQ(result.status, 1) << c.args[1];
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST(Cli, ConvertLogsAnUnrecognisedFileAndRunsToTheEnd) {
    TempDir dir;
    WriteTextFile(dir.File("notes.mps"), "not a GPS file");
    WriteTextFile(dir.File("other.mps"), "nor this");
    CliResult result = RunCliProgram({"convert", "--to", "gdb", dir.File("notes.mps"), dir.File("other.mps")});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, dir.File("notes.mps") + "...不認得此檔!\n" + dir.File("other.mps") + "...不認得此檔!\n");
}

}  // namespace
