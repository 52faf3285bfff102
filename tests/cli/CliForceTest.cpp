// What --force may and may not do: a source read only in part never replaces an
// existing output (nor a collection of inputs not all read whole) unless the person
// says --accept-partial; a save killed before naming its file leaves nothing that the
// next run into that folder does not take away; standard input leaves nothing behind.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "cli/CliFixtures.h"
#include "cli/CliProcess.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"
#include "platform/TemporaryFiles.h"
#include "support/TestFiles.h"

namespace {

// The longest cut of the file that its format reads only in part, with fewer waypoints.
std::vector<uint8_t> CutReadInPart(const std::vector<uint8_t>& bytes, const std::string& extension) {
    CGPSFileManager manager(CreateFormatPrototypes());
    OpenReport whole;
    std::unique_ptr<CGPSFile> file = manager.ParseFile(bytes, extension, whole);
    if (!file) return {};
    for (size_t length = bytes.size() - 1; length > 0; --length) {
        OpenReport report;
        std::span<const uint8_t> cut(bytes.data(), length);
        std::unique_ptr<CGPSFile> part = manager.ParseFile(cut, extension, report);
        if (part && report.parse.ReadInPart() && part->GetWayPointCount() < file->GetWayPointCount()) {
            return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
        }
    }
    ADD_FAILURE() << "no cut of the file is read in part";
    return {};
}

std::string Text(const std::string& path) {
    std::vector<uint8_t> bytes = ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

class CliForceTest : public ::testing::Test {
protected:
    CliForceTest() {
        WriteWayPointsMps(dir.File("whole.mps"), {"FIRST", "SECOND", "THIRD"});
        WriteFile(dir.File("cut.mps"), CutReadInPart(ReadFile(dir.File("whole.mps")), "mps"));
    }
    TempDir dir;
};

TEST_F(CliForceTest, ASourceReadInPartReplacesAnOutputOnlyWithAcceptPartial) {
    CliRunResult made = RunCli({"convert", "--output", dir.File("out.gpx"), dir.File("whole.mps")});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string good = Text(dir.File("out.gpx"));

    CliRunResult refused = RunCli({"convert", "--output", dir.File("out.gpx"), "--force", dir.File("cut.mps")});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("was read only in part"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--accept-partial"), std::string::npos) << refused.err;
    EXPECT_EQ(Text(dir.File("out.gpx")), good) << "the whole file's output is kept";

    CliRunResult accepted =
        RunCli({"convert", "--output", dir.File("out.gpx"), "--force", "--accept-partial", dir.File("cut.mps")});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_NE(Text(dir.File("out.gpx")), good);

    // Nothing to replace: the part read is converted, and the status says it was a part.
    CliRunResult fresh = RunCli({"convert", "--output", dir.File("new.gpx"), dir.File("cut.mps")});
    EXPECT_EQ(fresh.status, 1) << fresh.err;
    EXPECT_TRUE(FileExists(dir.File("new.gpx")));
}

// A batch tells of a file read in part in its exit status, unless that was accepted.
TEST_F(CliForceTest, ABatchWithASourceReadInPartFailsTheRunUnlessAccepted) {
    CliRunResult batch = RunCli({"convert", "--to", "gdb", dir.File("cut.mps"), dir.File("whole.mps")});
    EXPECT_EQ(batch.status, 1) << batch.err;
    EXPECT_TRUE(FileExists(dir.File("cut.gdb")));
    EXPECT_TRUE(FileExists(dir.File("whole.gdb")));
    std::filesystem::remove(dir.File("cut.gdb"));
    std::filesystem::remove(dir.File("whole.gdb"));
    CliRunResult accepted =
        RunCli({"convert", "--to", "gdb", "--accept-partial", dir.File("cut.mps"), dir.File("whole.mps")});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
}

// collect --force replaces a collection only when every input was read whole.
TEST_F(CliForceTest, CollectReplacesOnlyWhenEveryInputWasReadWhole) {
    CliRunResult made = RunCli({"collect", "--keyword", "", "--output", dir.File("all.mps"), dir.File("whole.mps")});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string good = Text(dir.File("all.mps"));
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        bool acceptPartial;
        int status;
        bool replaced;
    } cases[] = {
        {"missing_input", {"whole.mps", "missing.mps"}, false, 1, false},
        {"input_read_in_part", {"whole.mps", "cut.mps"}, false, 1, false},
        {"input_read_in_part_accepted", {"whole.mps", "cut.mps"}, true, 0, true},
        {"every_input_whole", {"whole.mps", "whole.mps"}, false, 0, true},
    };
    for (const Case& c : cases) {
        WriteFile(dir.File("all.mps"), std::vector<uint8_t>(good.begin(), good.end()));
        std::vector<std::string> args = {"collect", "--keyword", "", "--output", dir.File("all.mps"), "--force"};
        if (c.acceptPartial) args.push_back("--accept-partial");
        for (const std::string& input : c.inputs) args.push_back(dir.File(input));
        CliRunResult result = RunCli(args);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        EXPECT_EQ(Text(dir.File("all.mps")) != good, c.replaced) << c.name << ": " << result.err;
        if (!c.replaced) {
            EXPECT_NE(result.err.find("kept as it is"), std::string::npos) << c.name << ": " << result.err;
        }
    }
}

// A save killed between writing and naming (on a file system without unnamed files)
// leaves a hidden file; the next run that writes into the folder takes it away.
TEST_F(CliForceTest, AKilledSavesTemporaryFileIsRemovedByTheNextRunIntoItsFolder) {
    pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    std::string ours = platform::TemporaryFileName("out.gpx");
    std::string fields = ours.substr(ours.rfind(".wayfold-") + 9);
    std::string stale = ".out.gpx.wayfold-" + std::to_string(ended) + fields.substr(fields.find('-'));
    WriteTextFile(dir.File(stale), "half a file");
    for (const char* command : {"convert", "collect"}) {
        WriteTextFile(dir.File(stale), "half a file");
        CliRunResult result =
            std::string(command) == "convert"
                ? RunCli({"convert", "--output", dir.File("out.gpx"), "--force", dir.File("whole.mps")})
                : RunCli({"collect", "--keyword", "", "--output", dir.File("c.mps"), "--force", dir.File("whole.mps")});
        EXPECT_EQ(result.status, 0) << command << ": " << result.err;
        EXPECT_FALSE(FileExists(dir.File(stale))) << command;
    }
}

// Standard input is spooled to a file that never has a name: nothing is left in the
// temporary folder, whatever becomes of the conversion.
TEST_F(CliForceTest, StandardInputLeavesNothingInTheTemporaryFolder) {
    TempDir temporary;
    std::vector<uint8_t> bytes = ReadFile(dir.File("whole.mps"));
    CliRunResult result = RunCli(CliRun({"convert", "--from", "mps", "--to", "gpx", "--output", "-", "-"})
                                     .Input(std::string(bytes.begin(), bytes.end()))
                                     .Environment("TMPDIR", temporary.Path()));
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("SECOND"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path()));
}

}  // namespace
