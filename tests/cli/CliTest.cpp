/*
 * Runs wayfold-cli with argument lists and checks what its caller sees: the exit status, standard
 * output and standard error. Status 2 stands for wrong use, 1 for a run that failed on an input or
 * output, and 0 for the rest, batches that skipped a file included. Each test that needs files
 * builds them in a TempDir of its own, so tests share no state. Within a test the order of runs
 * does matter, because an output left by one run makes the next one skip or refuse it. Where the
 * printed text is not proof enough, the output is looked up on disk or reopened through
 * CGPSFileManager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include "CliFixtures.h"
#include "WayfoldVersion.h"
#include "app/logic/BatchConvert.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"
#include "platform/CodePage.h"
#include "support/TestFiles.h"

namespace {

// None of the files named in this table is created. A run that got as far as opening one would end
// with 1, so status 2 shows that the arguments are judged before any input is touched.
TEST(Cli, WrongUseShowsUsageAndExitsWithTwo) {
    struct Case {
        // Serves only to tell the rows apart in a failure message; the program is never given it.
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
        {"output_with_two_inputs", {"convert", "--to", "gdb", "--output", "out.gdb", "a.mps", "b.mps"}},
        {"standard_input_twice", {"convert", "--to", "gdb", "--output", "-", "-", "-"}},
        {"standard_input_twice_in_info", {"info", "--json", "-", "-"}},
        {"standard_input_without_output", {"convert", "--to", "gdb", "-"}},
        {"unknown_from", {"convert", "--from", "doc", "--to", "gdb", "--output", "-", "-"}},
        {"from_without_standard_input", {"info", "--from", "gpx", "a.gpx"}},
        {"force_without_output", {"convert", "--to", "gdb", "--force", "a.mps"}},
        {"output_without_format", {"convert", "--output", "out.txt", "a.mps"}},
        {"quiet_and_verbose", {"convert", "--to", "gdb", "--quiet", "--verbose", "a.mps"}},
        {"collect_from_standard_input", {"collect", "--keyword", "A", "--output", "o.mps", "-"}},
        {"formats_with_a_file", {"formats", "a.mps"}},
    };
    for (const Case& c : cases) {
        CliResult result = RunCliProgram(c.args);
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_NE(result.err.find("usage: wayfold-cli"), std::string::npos) << c.name;
        // Usage goes to standard error alone, so a script reading standard output cannot take it
        // for a result.
        EXPECT_EQ(result.out, "") << c.name;
    }
}

// What is wrong is said first, in words a person can act on.
TEST(Cli, WrongUseSaysWhatIsWrong) {
    // The --jobs rows probe both edges of 1 to 64: 0 and 65 lie just outside. "2x" catches a
    // parser that stops at the first non-digit and would accept 2, and the long row of nines does
    // not fit in 64 bits, so a conversion that wraps or clamps silently would show up here.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        // Only a fragment of the expected text, so the wording around it may change without
        // breaking the row.
        std::string message;
    } cases[] = {
        {"output_with_two_inputs", {"convert", "--to", "gdb", "--output", "o.gdb", "a.mps", "b.mps"}, "give one FILE"},
        {"standard_input_twice", {"convert", "--to", "gdb", "--output", "-", "-", "-"}, "can be read only once"},
        {"unknown_from", {"info", "--from", "doc", "-"}, "no format with the extension 'doc' (known: mps, gdb"},
        {"unknown_to", {"convert", "--to", "doc", "a.mps"}, "no format with the extension 'doc'"},
        {"jobs_zero", {"convert", "--to", "gdb", "--jobs", "0", "a.mps"}, "--jobs takes a number of files from 1 to 64"},
        {"jobs_negative", {"convert", "--to", "gdb", "--jobs", "-2", "a.mps"}, "not '-2'"},
        {"jobs_not_a_number", {"convert", "--to", "gdb", "--jobs", "two", "a.mps"}, "not 'two'"},
        {"jobs_with_a_tail", {"convert", "--to", "gdb", "--jobs", "2x", "a.mps"}, "not '2x'"},
        {"jobs_empty", {"convert", "--to", "gdb", "--jobs=", "a.mps"}, "--jobs takes a number"},
        {"jobs_too_many", {"convert", "--to", "gdb", "--jobs", "65", "a.mps"}, "not '65'"},
        {"jobs_beyond_any_integer", {"convert", "--to", "gdb", "--jobs", "99999999999999999999999", "a.mps"},
         "--jobs takes a number"},
        {"jobs_with_output", {"convert", "--to", "gdb", "--jobs", "2", "--output", "o.gdb", "a.mps"},
         "--jobs goes with a batch"},
    };
    for (const Case& c : cases) {
        CliResult result = RunCliProgram(c.args);
        EXPECT_EQ(result.status, 2) << c.name;
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with";
        // a prefix found further on gives npos. The tests below use the same idiom.
        EXPECT_EQ(result.err.rfind("wayfold-cli: ", 0), 0u) << c.name << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.name << ": " << result.err;
    }
}

// A code page no one knows is wrong use on every command, and the message lists the
// names that are known.
TEST(Cli, UnknownCodePageIsWrongUseThatListsTheKnownNames) {
    TempDir dir;
    // The input exists and can be read, so a failure below can only come from the code page name.
    WriteOneWayPointMps(dir.File("a.mps"));
    // The expected list is "auto" followed by the names from platform::CodePages() in that order,
    // so a page added there needs no change here.
    std::string names = "auto";
    for (const platform::CodePage& page : platform::CodePages()) names += std::string(names.empty() ? "" : ", ") + page.name;
    // One row for each command that gets the bad name; formats takes no FILE, yet must refuse it
    // in the same way.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"info", "--codepage", "klingon", dir.File("a.mps")},
             {"inspect", "--codepage", "klingon", dir.File("a.mps")},
             {"targets", "--codepage", "klingon", dir.File("a.mps")},
             {"convert", "--codepage", "klingon", "--to", "gdb", dir.File("a.mps")},
             {"collect", "--codepage", "klingon", "--keyword", "O", "--output", dir.File("c.mps"), dir.File("a.mps")},
             {"formats", "--codepage", "klingon"},
         }) {
        CliResult result = RunCliProgram(args);
        EXPECT_EQ(result.status, 2) << args[0];
        EXPECT_EQ(result.err, "wayfold-cli: unknown code page 'klingon'; known code pages: " + names + "\n") << args[0];
        EXPECT_EQ(result.out, "") << args[0];
    }
    // convert would have put a.gdb beside its input and collect would have written c.mps. Their
    // absence shows that the name is refused before any work starts.
    EXPECT_FALSE(FileExists(dir.File("a.gdb")));
    EXPECT_FALSE(FileExists(dir.File("c.mps")));
    // Known names are taken in any of their spellings.
    EXPECT_EQ(RunCliProgram({"info", "--codepage", "Windows-1252", dir.File("a.mps")}).status, 0);
}

TEST(Cli, EveryCommandExplainsItselfWithHelp) {
    for (std::string command : {"info", "targets", "convert", "inspect", "collect", "formats", "codepages"}) {
        CliResult result = RunCliProgram({command, "--help"});
        EXPECT_EQ(result.status, 0) << command;
        // The usage line must start with the command's own name, so help for the whole program in
        // its place would fail.
        EXPECT_EQ(result.out.rfind("usage: wayfold-cli " + command, 0), 0u) << command;
    }
    CliResult result = RunCliProgram({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("collect --keyword K --output OUT.mps [--force] FILE..."), std::string::npos);
}

// The line says why in words: what the system said, or what the name stands for.
TEST(Cli, UnreadableInputGivesOneLineAndExitsWithOne) {
    TempDir dir;
    WriteTextFile(dir.File("notes.txt"), "not a GPS file");
    WriteFile(dir.File("empty.mps"), {});
    // Opening a FIFO that has no writer blocks until one appears. Should the program open the pipe
    // rather than refuse it by its kind, the alarm set next ends the test process after 20 seconds
    // instead of letting it hang; the alarm is cancelled once all the rows have run.
    ASSERT_EQ(::mkfifo(dir.File("pipe.mps").c_str(), 0666), 0);
    ::alarm(20);
    // The system's part of a message is built with strerror, so the expectation follows the
    // wording of the platform the test runs on.
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"info", dir.File("missing.mps")},
         "cannot read " + dir.File("missing.mps") + " (cannot open: " + std::strerror(ENOENT) + ")"},
        {{"info", dir.File("empty.mps")}, "cannot read " + dir.File("empty.mps") + " (the file is empty)"},
        {{"info", dir.File("pipe.mps")}, "cannot read " + dir.File("pipe.mps") + " (not a regular file (a FIFO))"},
        {{"inspect", dir.Path()}, "cannot read " + dir.Path() + " (not a regular file (a folder))"},
        {{"targets", dir.File("notes.txt")}, "not a GPS file"},
        {{"inspect", dir.File("notes.txt")}, "not a GPS file"},
    };
    for (const Case& c : cases) {
        CliResult result = RunCliProgram(c.args);
        EXPECT_EQ(result.status, 1) << c.args[1];
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // Counting newlines holds the error to a single line: no usage text and no second message
        // after it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.out, "");
    }
    ::alarm(0);
}

// A batch runs to its end whatever it meets, but an input it could not read fails the
// run, as a failed file does; one of no known format is skipped, as its log says.
// The same in every way the run reports.
TEST(Cli, ConvertFailsTheRunForAnInputItCannotReadInEveryMode) {
    TempDir dir;
    WriteOneWayPointMps(dir.File("a.mps"));
    WriteTextFile(dir.File("notes.mps"), "not a GPS file");
    // The empty mode is the plain run; the other three change how the run reports, and must not
    // change its status or its outputs.
    for (std::vector<std::string> mode : std::vector<std::vector<std::string>>{{}, {"--json"}, {"--verbose"}, {"--quiet"}}) {
        for (const char* other : {"missing.mps", "notes.mps"}) {
            // An a.gdb left by the previous round would be skipped as existing, and the FileExists
            // check below would then pass without any conversion.
            std::remove(dir.File("a.gdb").c_str());
            // The bad input comes first, so a.gdb can appear only if the batch went on past it.
            std::vector<std::string> args = {"convert", "--to", "gdb", dir.File(other), dir.File("a.mps")};
            // Puts the mode right after the command word, as in "convert --json --to gdb ..."; the
            // empty mode inserts nothing.
            args.insert(args.begin() + 1, mode.begin(), mode.end());
            CliResult result = RunCliProgram(args);
            std::string trace = (mode.empty() ? std::string("plain") : mode[0]) + " " + other;
            // A missing file fails the run with 1; a file that opens but has no known format is
            // only skipped and leaves 0.
            EXPECT_EQ(result.status, std::string(other) == "missing.mps" ? 1 : 0) << trace << ": " << result.err;
            EXPECT_TRUE(FileExists(dir.File("a.gdb"))) << trace;
        }
    }
    // The log line of the missing one says what is wrong with it, and standard error why.
    CliResult plain = RunCliProgram({"convert", "--to", "gdb", dir.File("missing.mps")});
    // The log on standard output and the system's reason on standard error are separate texts, so
    // each is compared in full.
    EXPECT_EQ(plain.out, dir.File("missing.mps") + "...沒有此檔案!\n");
    EXPECT_EQ(plain.err, "wayfold-cli: warning: " + dir.File("missing.mps") + ": cannot open: " + std::strerror(ENOENT) + "\n");
}

// --verbose keeps the log as it is and says on standard error, for each file, what it
// was read as, what its output was written and read back as, and every loss with its
// kind in place of the loss's warning.
TEST(Cli, ConvertVerboseSaysWhatEachFileWasReadAndWrittenAs) {
    // b.gdb exists before either run, so b.mps is read but its conversion is skipped, while a.gpx
    // goes through reading, writing and reading back.
    TempDir dir;
    WriteTextFile(dir.File("a.gpx"), kSampleGpx);
    WriteOneWayPointMps(dir.File("b.mps"));
    WriteOneWayPointMps(dir.File("b.gdb"));
    CliResult plain = RunCliProgram({"convert", "--to", "gdb", dir.File("a.gpx"), dir.File("b.mps")});
    // Without this the second run would skip a.gpx as already converted, and the two logs could
    // not be equal.
    std::remove(dir.File("a.gdb").c_str());
    CliResult verbose = RunCliProgram({"convert", "--verbose", "--to", "gdb", dir.File("a.gpx"), dir.File("b.mps")});

    EXPECT_EQ(verbose.status, 0) << verbose.err;
    EXPECT_EQ(verbose.out, plain.out);
    EXPECT_EQ(verbose.out, dir.File("a.gpx") + "...轉檔...a.gdb...成功!\n" + dir.File("b.mps") + "...轉檔...b.gdb...檔案已存在, 省略!\n");
    std::vector<std::string> lines = Lines(verbose.err);
    // The least there can be: a.gpx read, a.gdb written, b.mps read. Lines about losses come in
    // addition to these.
    ASSERT_GE(lines.size(), 3u) << verbose.err;
    EXPECT_EQ(lines[0].rfind("wayfold-cli: " + dir.File("a.gpx") + ": read as ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(": 2 waypoints, 1 route, 1 track of 2 points, 0 maps"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("wayfold-cli: " + dir.File("a.gdb") + ": written as ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("read back with "), std::string::npos) << lines[1];
    // Nothing is written for b.mps, so the line about reading it must be the last one.
    EXPECT_EQ(lines.back().rfind("wayfold-cli: " + dir.File("b.mps") + ": read as ", 0), 0u) << lines.back();
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("warning:"), std::string::npos) << "a loss is told once, with its kind: " << line;
    }
    // Each loss the plain run warned of is there with its kind.
    size_t warnings = 0;
    for (const std::string& line : Lines(plain.err)) {
        std::string prefix = "wayfold-cli: warning: " + dir.File("a.gdb") + ": ";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        std::string message = line.substr(prefix.size());
        bool found = false;
        for (const std::string& detail : lines) {
            // A match starts with the loss prefix for a.gdb and ends with the plain run's message;
            // the kind may stand in between. The size test must come before compare: it keeps the
            // unsigned subtraction from wrapping. With a detail of 60 characters and a message of
            // 25, compare starts at 35.
            found = found || (detail.rfind("wayfold-cli: loss: " + dir.File("a.gdb") + ": ", 0) == 0 &&
                              detail.size() > message.size() &&
                              detail.compare(detail.size() - message.size(), message.size(), message) == 0);
        }
        EXPECT_TRUE(found) << message;
        ++warnings;
    }
    // With no warnings the loop above checks nothing, so the verbose run must then say outright
    // that nothing was lost.
    if (warnings == 0) {
        EXPECT_NE(verbose.err.find(dir.File("a.gdb") + ": nothing was left out"), std::string::npos) << verbose.err;
    }
}

TEST(Cli, ConvertLogsAnUnrecognisedFileAndRunsToTheEnd) {
    TempDir dir;
    WriteTextFile(dir.File("notes.mps"), "not a GPS file");
    WriteTextFile(dir.File("other.mps"), "nor this");
    CliResult result = RunCliProgram({"convert", "--to", "gdb", dir.File("notes.mps"), dir.File("other.mps")});
    // Even a batch in which no file was recognised ends with 0, since skipping is not failing.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, dir.File("notes.mps") + "...不認得此檔!\n" + dir.File("other.mps") + "...不認得此檔!\n");
}

// However many files are converted at once, the batch prints what one file after the
// other prints: the same lines in the same order, and the same outputs.
TEST(Cli, ConvertJobsChangeNothingThatIsPrinted) {
    std::vector<std::string> results;
    for (const char* jobs : {"1", "4"}) {
        // A new folder for each value of --jobs; outputs left by the first run would make the
        // second skip everything.
        TempDir dir;
        std::vector<std::string> args = {"convert", "--to", "gdb", "--jobs", jobs};
        for (int i = 0; i < 6; ++i) {
            std::string name = dir.File("w" + std::to_string(i) + ".mps");
            // The files hold 1 to 6 waypoints, so their conversions are not all equal in size and
            // may finish out of order.
            WriteWayPointsMps(name, std::vector<std::string>(static_cast<size_t>(i + 1), "P"));
            args.push_back(name);
        }
        WriteTextFile(dir.File("notes.mps"), "not a GPS file");
        // Five words precede the files, so w0 and w1 sit at 5 and 6 and index 7 puts the
        // unrecognised file between w1 and w2. Its line must appear there too, not at either end.
        args.insert(args.begin() + 7, dir.File("notes.mps"));
        // Makes w4 the one that is skipped as existing, so the comparison covers a success, a skip
        // and an unrecognised file.
        WriteTextFile(dir.File("w4.gdb"), "taken");
        CliResult result = RunCliProgram(args);
        EXPECT_EQ(result.status, 0) << jobs << result.err;
        std::string shown = result.out;
        // The two runs use different temporary folders, whose paths would otherwise make the logs
        // differ.
        ReplaceAll(shown, dir.Path(), "<dir>/");
        results.push_back(shown);
        // Six waypoint files and the unrecognised one, a line each.
        EXPECT_EQ(Lines(shown).size(), 7u) << shown;
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(Cli, VersionIsTheProjectsVersion) {
    CliResult result = RunCliProgram({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("wayfold-cli ") + WAYFOLD_VERSION + "\n");
    EXPECT_EQ(result.err, "");
}

// The collection's output replaces an existing file only when --force asks for it;
// without it the file is left as it was and the run fails with the reason.
TEST(Cli, CollectReplacesAnExistingOutputOnlyWithForce) {
    TempDir dir;
    WriteOneWayPointMps(dir.File("a.mps"));
    WriteTextFile(dir.File("out.mps"), "keep me");
    // The order of the rows matters: the refusal has to run first, while out.mps still holds "keep
    // me", because the forced run replaces it.
    struct Case {
        const char* name;
        bool force;
        int status;
        bool replaced;
    } cases[] = {{"without_force", false, 1, false}, {"with_force", true, 0, true}};
    for (const Case& c : cases) {
        std::vector<std::string> args = {"collect", "--keyword", "ON", "--output", dir.File("out.mps")};
        if (c.force) args.push_back("--force");
        args.push_back(dir.File("a.mps"));
        CliResult result = RunCliProgram(args);
        EXPECT_EQ(result.status, c.status) << c.name << result.err;
        std::vector<uint8_t> bytes = ReadFile(dir.File("out.mps"));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()) != "keep me", c.replaced) << c.name;
        if (!c.force) {
            EXPECT_EQ(result.err, "wayfold-cli: " + dir.File("out.mps") + " exists; add --force to replace it\n");
        }
    }
    // Differing from "keep me" is not enough; the replaced file must open as a GPS file holding
    // the one collected waypoint.
    CGPSFileManager registry(CreateFormatPrototypes());
    std::unique_ptr<CGPSFile> collected = registry.OpenFile(dir.File("out.mps"));
    ASSERT_TRUE(collected);
    EXPECT_EQ(collected->GetWayPointCount(), 1);
}

TEST(Cli, ConvertSkipsAFileItCannotWriteAndGoesOn) {
    TempDir dir;
    WriteOneWayPointMps(dir.File("a.mps"));
    WriteOneWayPointMps(dir.File("made.mps"));
    CGPSFileManager registry(CreateFormatPrototypes());
    {
        // The inner block destroys the opened file before the command line runs on the same
        // folder.
        auto made = registry.OpenFile(dir.File("made.mps"));
        ASSERT_TRUE(made);
        // Every format reaches every other one, and its own through another: a file of
        // the target's format would be written over itself, so it is skipped as existing.
        ASSERT_TRUE(registry.Convert(*made, 1, dir.File("b.gdb")));
    }
    WriteOneWayPointMps(dir.File("c.mps"));

    // The file to be skipped comes first, so the two successes after it show that the batch went
    // on.
    CliResult result = RunCliProgram({"convert", "--to", "gdb", dir.File("b.gdb"), dir.File("a.mps"), dir.File("c.mps")});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, dir.File("b.gdb") + "...轉檔...b.gdb...檔案已存在, 省略!\n" + dir.File("a.mps") + "...轉檔...a.gdb...成功!\n" +
                              dir.File("c.mps") + "...轉檔...c.gdb...成功!\n");
    // An output that already exists is told in the log only: no warning, and status 0.
    EXPECT_EQ(result.err, "");
}

TEST(Cli, ConvertTellsWhyAConversionFailedOnStandardError) {
    TempDir dir;
    WriteOneWayPointMps(dir.File("a.mps"));
    // A regular file where a parent folder is needed makes creating taken/2026 fail for any user,
    // root included, which removing permissions would not.
    WriteTextFile(dir.File("taken"), "a file where a folder should go");

    CliResult result = RunCliProgram({"convert", "--to", "gdb", "--new-folder", "taken/2026", dir.File("a.mps")});

    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, dir.File("a.mps") + "...轉檔...a.gdb...失敗!\n");
    // Stops at the opening parenthesis, since the reason that follows is left open here. The path
    // also shows that a relative --new-folder is taken from the input's folder.
    std::string expected = "wayfold-cli: 原因: 無法建立目錄 " + dir.File("taken/2026/") + " (";
    EXPECT_EQ(result.err.substr(0, expected.size()), expected) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

}  // namespace
