// What wayfold-cli does with hostile names, inputs it cannot read, too little memory
// and files whose inspection tree has millions of lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "core/GPSFileManager.h"
#include "core/MemoryControls.h"
#include "formats/FormatRegistry.h"
#include "platform/CodePage.h"
#include "platform/CodePageDetection.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A name that would retitle the terminal, ring its bell and start a new line.
const std::string kHostileName = "A\x1b]0;owned\x07" "B\nC";
const std::string kHostileShown = "A\\x1b]0;owned\\x07B\\nC";

TEST(CliRobustness, ControlCharactersInNamesArePrintedEscaped) {
    TempDir dir;
    WriteOneWayPointMps(dir.File("hostile.mps"), kHostileName);
    CliRunResult info = RunCli({"info", dir.File("hostile.mps")});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(Lines(info.out).back().rfind("1 " + kHostileShown + " (", 0), 0u) << info.out;

    CliRunResult inspect = RunCli({"inspect", dir.File("hostile.mps")});
    ASSERT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_NE(inspect.out.find(kHostileShown), std::string::npos) << inspect.out;

    CliRunResult collect =
        RunCli({"collect", "--keyword", "A", "--output", dir.File("c.mps"), dir.File("hostile.mps")});
    ASSERT_EQ(collect.status, 0) << collect.err;
    EXPECT_EQ(Lines(collect.out).front(), "hostile.mps " + kHostileShown);

    for (const CliRunResult* result : {&info, &inspect, &collect}) {
        for (char c : result->out + result->err) {
            auto byte = static_cast<unsigned char>(c);
            EXPECT_TRUE(byte >= 0x20 || byte == '\n') << "a raw control character " << int(byte);
        }
    }
}

TEST(CliRobustness, TheCodePageDecidesHowTextsAreRead) {
    TempDir dir;
    WriteOneWayPointMps(dir.File("cafe.mps"), "Caf\xE9");
    CliRunResult western = RunCli({"info", "--codepage", "cp1252", dir.File("cafe.mps")});
    ASSERT_EQ(western.status, 0) << western.err;
    EXPECT_EQ(Lines(western.out).back().rfind("1 Café (", 0), 0u) << western.out;
    CliRunResult chinese = RunCli({"info", "--codepage", "cp950", dir.File("cafe.mps")});
    ASSERT_EQ(chinese.status, 0) << chinese.err;
    EXPECT_EQ(Lines(chinese.out).back().find("Café"), std::string::npos) << chinese.out;
}

// A mistyped input name must not replace a collection with an empty one: with no
// input read, nothing is written, whatever --force says, and the run fails naming
// every input it could not read.
TEST(CliRobustness, CollectOfOnlyUnreadableInputsLeavesTheOutputAsItWas) {
    TempDir dir;
    WriteOneWayPointMps(dir.File("all.mps"), "KEEP");
    const std::vector<uint8_t> before = ReadFile(dir.File("all.mps"));
    WriteTextFile(dir.File("notes.mps"), "not a GPS file");
    for (bool force : {false, true}) {
        std::vector<std::string> args = {"collect", "--keyword", "", "--output", dir.File("all.mps"),
                                         dir.File("tpyo.mps"), dir.File("notes.mps")};
        if (force) args.push_back("--force");
        CliRunResult result = RunCli(args);
        EXPECT_EQ(result.status, 1) << force;
        EXPECT_EQ(ReadFile(dir.File("all.mps")), before) << force;
        EXPECT_EQ(result.err, "wayfold-cli: cannot read tpyo.mps (cannot open: " + std::string(std::strerror(ENOENT)) + ")\n"
                              "wayfold-cli: notes.mps is not a GPS file of a known format\n"
                              "wayfold-cli: no FILE could be read; " +
                                  dir.File("all.mps") + " was not written\n");
    }
    EXPECT_EQ(fs::directory_iterator(dir.Path()) == fs::directory_iterator(), false);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// One input unreadable among readable ones: what could be read is collected and
// saved, the unreadable one is named, and the run fails.
TEST(CliRobustness, CollectSavesWhatItReadAndFailsForWhatItCouldNot) {
    TempDir dir;
    WriteOneWayPointMps(dir.File("a.mps"), "ONE");
    CliRunResult result =
        RunCli({"collect", "--keyword", "O", "--output", dir.File("out.mps"), dir.File("a.mps"), dir.File("tpyo.mps")});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "a.mps ONE\n1\n");
    EXPECT_EQ(result.err, "wayfold-cli: cannot read tpyo.mps (cannot open: " + std::string(std::strerror(ENOENT)) + ")\n");
    CGPSFileManager manager(CreateFormatPrototypes());
    std::unique_ptr<CGPSFile> collected = manager.OpenFile(dir.File("out.mps"));
    ASSERT_NE(collected, nullptr);
    EXPECT_EQ(collected->GetWayPointCount(), 1);
}

std::string EscapedForTerminal(const std::string& text) {
    std::string shown;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

// inspect prints each line as the format inserts it; the lines must be the tree the
// dialog shows, in its order, for a file of every format and for the real files.
TEST(CliRobustness, InspectPrintsTheSameTreeAsTheDialogHolds) {
    TempDir dir;
    WriteTextFile(dir.File("sample.gpx"), kSampleGpx);
    CGPSFileManager manager(CreateFormatPrototypes());
    std::unique_ptr<CGPSFile> sample = manager.OpenFile(dir.File("sample.gpx"));
    ASSERT_NE(sample, nullptr);
    std::vector<std::string> paths = {dir.File("sample.gpx")};
    for (int32_t index : manager.Targets(*sample)) {
        std::string path = dir.File("sample." + manager.GetFormat(index)->GetExtension());
        ASSERT_TRUE(manager.Convert(*sample, index, path)) << path;
        paths.push_back(path);
    }
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(WAYFOLD_REALFILES_DIR, error)) {
        std::string path = entry.path().string();
        if (entry.is_regular_file() && path.find(".expected.") == std::string::npos && entry.path().extension() != ".md") {
            paths.push_back(path);
        }
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // As the command line reads it: each file's code page found from its texts,
        // else the locale's (the environment the program inherits).
        CGPSFileManager automatic(CreateFormatPrototypes());
        automatic.SetAutomaticCodePage(platform::LocaleCodePage());
        std::unique_ptr<CGPSFile> file = automatic.OpenFile(path);
        ASSERT_NE(file, nullptr);
        MemoryTreeView tree;
        file->FillTree(tree);
        std::string expected;
        for (const std::string& line : tree.Lines()) {
            expected += EscapedForTerminal(platform::CodePageToUtf8(line, file->TextCodePage())) + "\n";
        }
        CliRunResult inspect = RunCli({"inspect", path});
        EXPECT_EQ(inspect.status, 0) << inspect.err;
        EXPECT_EQ(inspect.out, expected);
    }
}

// Running out of memory at any step (reading, the model, the tree, the summary, the
// save) ends with exit status 1 and a message, never with an abort. Each command runs
// on a large file under address-space limits from barely enough to start up to
// enough for the whole work.
TEST(CliRobustness, RunningOutOfMemoryFailsWithAMessage) {
    if (kAddressSanitizer) GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit allows";
    TempDir dir;
    WriteOneWayPointMps(dir.File("small.mps"));
    WriteLargeMps(dir.File("large.mps"), 400000);
    constexpr uint64_t kMegabyte = uint64_t(1) << 20;
    // The least address space in which the program starts and reads a small file.
    uint64_t startUp = 0;
    for (uint64_t limit = 16 * kMegabyte; limit <= 512 * kMegabyte; limit += 8 * kMegabyte) {
        if (RunCli(CliRun({"info", dir.File("small.mps")}).AddressSpaceLimit(limit)).status == 0) {
            startUp = limit;
            break;
        }
    }
    ASSERT_GT(startUp, 0u) << "the program does not start in 512 MB";

    struct Case {
        std::vector<std::string> args;
        std::vector<uint64_t> extraMegabytes;  // above what starting up takes
        // A batch runs to its end past an input it cannot read, which fails the run:
        // whether it could be read here depends on the limit.
        bool failsFirst = true;
    };
    // inspect needs little beyond the file itself, which the first limit does not
    // leave room for; above that it only takes long.
    const std::vector<uint64_t> sweep = {8, 24, 40, 64, 96};
    const Case cases[] = {
        {{"info", dir.File("large.mps")}, sweep},
        {{"info", "--json", dir.File("large.mps")}, sweep},
        {{"inspect", dir.File("large.mps")}, {8}},
        {{"convert", "--to", "gpx", "--output", dir.File("out.gpx"), "--force", dir.File("large.mps")}, sweep},
        {{"convert", "--to", "gdb", "--new-folder", dir.File("batch"), dir.File("large.mps")}, sweep, false},
        {{"collect", "--keyword", "", "--output", dir.File("all.mps"), "--force", dir.File("large.mps")}, sweep},
    };
    for (const Case& c : cases) {
        for (uint64_t extra : c.extraMegabytes) {
            uint64_t limit = startUp + extra * kMegabyte;
            SCOPED_TRACE(c.args[0] + " " + c.args[1] + " in " + std::to_string(limit / kMegabyte) + " MB");
            fs::remove_all(dir.File("batch"));
            CliRunResult result = RunCli(CliRun(c.args).AddressSpaceLimit(limit));
            EXPECT_EQ(result.signal, 0) << result.err;
            EXPECT_TRUE(result.status == 0 || result.status == 1) << result.status << ": " << result.err;
            EXPECT_EQ(result.err.find("terminate"), std::string::npos) << result.err;
            if (result.status == 1) {
                EXPECT_EQ(result.err.rfind("wayfold-cli: ", 0), 0u) << result.err;
            }
            if (c.failsFirst && extra == c.extraMegabytes.front()) {
                // The file alone takes more than is left: this run must have run out.
                EXPECT_EQ(result.status, 1);
                EXPECT_NE(result.err.find("memory"), std::string::npos) << result.err;
            }
        }
    }
}

}  // namespace
