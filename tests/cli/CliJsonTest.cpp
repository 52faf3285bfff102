// --json: one object per line, each read back here by the JSON library and held
// against the file it describes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"
#include "platform/CodePage.h"
#include "platform/CodePageDetection.h"
#include "support/TestFiles.h"

namespace {

using nlohmann::json;

constexpr int kSchemaVersion = 1;

// The first cut of the file (from the end) that its format reads only in part.
std::vector<uint8_t> CutReadInPart(const std::vector<uint8_t>& bytes, const std::string& extension) {
    CGPSFileManager manager(CreateFormatPrototypes());
    for (size_t length = bytes.size() - 1; length > 0; --length) {
        OpenReport report;
        std::span<const uint8_t> cut(bytes.data(), length);
        if (manager.ParseFile(cut, extension, report) && report.parse.ReadInPart()) {
            return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)};
        }
    }
    ADD_FAILURE() << "no cut of the file is read in part";
    return {};
}

void ExpectFormat(const json& object, int32_t index) {
    CGPSFileManager manager(CreateFormatPrototypes());
    const CGPSFile* format = manager.GetFormat(index);
    EXPECT_EQ(object["id"], format->formatId);
    EXPECT_EQ(object["extension"], format->GetExtension());
    EXPECT_EQ(object["description"], format->GetDescription());
}

json Point(double latitude, double longitude, json height, json time) {
    return {{"latitude", latitude}, {"longitude", longitude}, {"height", height}, {"time", time}};
}

TEST(CliJson, InfoGivesOneObjectPerFileWithTheFilesValues) {
    TempDir dir;
    WriteTextFile(dir.File("sample.gpx"), kSampleGpx);
    WriteOneWayPointMps(dir.File("one.mps"));
    WriteWayPointsMps(dir.File("whole.mps"), {"FIRST", "SECOND"});
    WriteFile(dir.File("cut.mps"), CutReadInPart(ReadFile(dir.File("whole.mps")), "mps"));

    CliRunResult result =
        RunCli({"info", "--json", dir.File("sample.gpx"), dir.File("missing.mps"), dir.File("one.mps"), dir.File("cut.mps")});
    EXPECT_EQ(result.status, 1);  // for the missing file
    std::vector<json> objects = JsonLines(result.out);
    ASSERT_EQ(objects.size(), 4u);
    for (const json& object : objects) {
        EXPECT_EQ(object["wayfold"], kSchemaVersion);
        EXPECT_EQ(object["command"], "info");
    }

    const json& sample = objects[0];
    EXPECT_EQ(sample["file"], dir.File("sample.gpx"));
    ExpectFormat(sample["format"], 2);
    EXPECT_EQ(sample["counts"], (json{{"waypoints", 2}, {"routes", 1}, {"tracks", 1}, {"trackPoints", 2}, {"maps", 0}}));
    EXPECT_EQ(sample["warnings"], json::array());
    EXPECT_TRUE(sample["error"].is_null());

    const json& missing = objects[1];
    EXPECT_EQ(missing["file"], dir.File("missing.mps"));
    EXPECT_EQ(missing["error"]["kind"], "unreadable");
    EXPECT_EQ(missing["error"]["message"],
              "cannot read " + dir.File("missing.mps") + " (cannot open: " + std::strerror(ENOENT) + ")");
    for (const char* field : {"format", "counts", "waypoints", "routes", "tracks", "maps"}) {
        EXPECT_TRUE(missing[field].is_null()) << field;
    }
    EXPECT_NE(result.err.find("wayfold-cli: cannot read " + dir.File("missing.mps")), std::string::npos);

    ExpectFormat(objects[2]["format"], 0);
    EXPECT_EQ(objects[2]["counts"]["waypoints"], 1);

    const json& cut = objects[3];
    ASSERT_EQ(cut["warnings"].size(), 1u);
    EXPECT_EQ(cut["warnings"][0]["kind"], "read-in-part");
    EXPECT_EQ(cut["warnings"][0]["message"].get<std::string>().rfind(dir.File("cut.mps") + ": read only in part: ", 0), 0u);
    EXPECT_TRUE(cut["error"].is_null());

    CGPSFileManager manager(CreateFormatPrototypes());
    const json& waypoints = sample["waypoints"];
    ASSERT_EQ(waypoints.size(), 2u);
    EXPECT_EQ(waypoints[0]["name"], "TOP");
    EXPECT_EQ(waypoints[0]["latitude"], 24.5);
    EXPECT_EQ(waypoints[0]["longitude"], 121.25);
    EXPECT_EQ(waypoints[0]["height"], 871.0);
    EXPECT_EQ(waypoints[0]["time"], "2006-03-28T00:10:37Z");
    EXPECT_TRUE(waypoints[0]["symbol"]["code"].is_number_unsigned()) << waypoints[0]["symbol"];
    EXPECT_EQ(waypoints[1]["name"], "山屋");
    EXPECT_EQ(waypoints[1]["latitude"], -33.875);
    EXPECT_TRUE(waypoints[1]["height"].is_null());
    EXPECT_TRUE(waypoints[1]["time"].is_null());
    const json& routes = sample["routes"];
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0]["name"], "ROUTE");
    ASSERT_EQ(routes[0]["points"].size(), 2u);
    EXPECT_EQ(routes[0]["points"][0]["name"], "R1");
    EXPECT_EQ(routes[0]["points"][1]["name"], "R2");
    EXPECT_EQ(routes[0]["points"][1]["longitude"], 121.375);
    const json& tracks = sample["tracks"];
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(tracks[0]["name"], "ACTIVE LOG");
    EXPECT_EQ(tracks[0]["segments"], 1);
    EXPECT_EQ(tracks[0]["points"], 2);
    EXPECT_EQ(tracks[0]["first"], Point(24.125, 121.125, 100.0, "2006-03-28T01:00:00Z"));
    EXPECT_EQ(tracks[0]["last"], Point(24.25, 121.25, 200.0, "2006-03-28T01:00:10Z"));
    EXPECT_EQ(sample["maps"], json::array());
}

// Each file's outcome in a batch, its output, the target, and every loss by its kind.
TEST(CliJson, ConvertGivesTheOutcomeOutputAndLossesOfEachFile) {
    TempDir dir;
    std::string lacking = kSampleGpx;
    lacking.replace(lacking.find("山屋"), std::string("山屋").size(), "Café ☃");  // CP950 has no é nor ☃
    WriteTextFile(dir.File("a.gpx"), lacking);
    WriteTextFile(dir.File("b.gpx"), kSampleGpx);
    WriteTextFile(dir.File("b.mps"), "already there");
    WriteTextFile(dir.File("c.gpx"), "not a GPS file");

    CliRunResult result =
        RunCli({"convert", "--json", "--to", "mps", dir.File("a.gpx"), dir.File("b.gpx"), dir.File("c.gpx")});
    EXPECT_EQ(result.status, 0);  // a batch skips a file of no known format, and runs to its end
    std::vector<json> objects = JsonLines(result.out);
    ASSERT_EQ(objects.size(), 3u);

    const json& converted = objects[0];
    EXPECT_EQ(converted["wayfold"], kSchemaVersion);
    EXPECT_EQ(converted["command"], "convert");
    EXPECT_EQ(converted["file"], dir.File("a.gpx"));
    EXPECT_EQ(converted["outcome"], "converted");
    EXPECT_EQ(converted["output"], dir.File("a.mps"));
    ExpectFormat(converted["target"], 0);
    ExpectFormat(converted["format"], 2);
    EXPECT_EQ(converted["counts"]["waypoints"], 2);
    // The waypoint's time, which MPS waypoints do not hold, and the name CP950 cannot spell.
    std::map<std::string, int> lossCounts;
    for (const json& loss : converted["losses"]) {
        lossCounts[loss["kind"]] = loss["count"];
        EXPECT_FALSE(loss["message"].get<std::string>().empty()) << loss;
    }
    EXPECT_EQ(lossCounts, (std::map<std::string, int>{{"texts", 1}, {"times", 1}})) << converted["losses"];
    EXPECT_TRUE(converted["reason"].is_null());
    EXPECT_TRUE(FileExists(dir.File("a.mps")));

    EXPECT_EQ(objects[1]["outcome"], "exists");
    EXPECT_EQ(objects[1]["output"], dir.File("b.mps"));
    EXPECT_EQ(objects[2]["outcome"], "unreadable");
    EXPECT_EQ(objects[2]["error"]["kind"], "not-recognised");
    EXPECT_TRUE(objects[2]["output"].is_null());

    // Standard output carries the file: the object goes to standard error.
    CliRunResult piped = RunCli(CliRun({"convert", "--json", "--to", "gdb", "--output", "-", "-"}).Input(kSampleGpx));
    ASSERT_EQ(piped.status, 0) << piped.err;
    std::vector<json> logged = JsonLines(piped.err);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0]["file"], "-");
    EXPECT_EQ(logged[0]["output"], "-");
    EXPECT_EQ(logged[0]["outcome"], "converted");
    EXPECT_EQ(piped.out.substr(0, 5), "MsRcf");
}

// A file the batch could not read, and one whose conversion failed and ended the
// batch: each has its object with why; standard output holds nothing but the objects,
// standard error says why too, and the run fails.
TEST(CliJson, ConvertTellsWhyAFileWasNotConverted) {
    TempDir dir;
    WriteOneWayPointMps(dir.File("a.mps"));
    WriteOneWayPointMps(dir.File("b.mps"));
    WriteTextFile(dir.File("taken"), "a file where a folder should go");

    CliRunResult result = RunCli({"convert", "--json", "--to", "gdb", "--new-folder", "taken/2026", dir.File("missing.mps"),
                                  dir.File("a.mps"), dir.File("b.mps")});
    EXPECT_EQ(result.status, 1);
    std::vector<json> objects = JsonLines(result.out);
    ASSERT_EQ(objects.size(), 2u) << "the batch ended at a.mps";

    const json& missing = objects[0];
    EXPECT_EQ(missing["outcome"], "unreadable");
    EXPECT_EQ(missing["error"]["kind"], "unreadable");
    EXPECT_EQ(missing["error"]["message"],
              "cannot read " + dir.File("missing.mps") + " (cannot open: " + std::strerror(ENOENT) + ")");
    EXPECT_TRUE(missing["format"].is_null());
    EXPECT_TRUE(missing["output"].is_null());

    const json& failed = objects[1];
    EXPECT_EQ(failed["file"], dir.File("a.mps"));
    EXPECT_EQ(failed["outcome"], "failed");
    EXPECT_EQ(failed["output"], dir.File("taken/2026/a.gdb"));
    EXPECT_EQ(failed["reason"],
              "cannot create the folder " + dir.File("taken/2026/") + " (" + std::strerror(ENOTDIR) + ")");
    EXPECT_TRUE(failed["error"].is_null());
    EXPECT_EQ(failed["counts"]["waypoints"], 1);

    EXPECT_NE(result.err.find("wayfold-cli: warning: " + dir.File("missing.mps") + ": cannot open: "), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("wayfold-cli: 原因: 無法建立目錄 " + dir.File("taken/2026/")), std::string::npos) << result.err;
}

TEST(CliJson, FormatsListsEveryRegisteredFormatAsTextAndJson) {
    std::vector<std::unique_ptr<CGPSFile>> formats = CreateFormatPrototypes();
    CliRunResult text = RunCli({"formats"});
    ASSERT_EQ(text.status, 0) << text.err;
    std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), formats.size() * 3);
    CliRunResult listed = RunCli({"formats", "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    std::vector<json> objects = JsonLines(listed.out);
    ASSERT_EQ(objects.size(), formats.size());
    auto kinds = [](const DataKinds& k) {
        std::vector<std::string> names;
        if (k.waypoints) names.push_back("waypoints");
        if (k.routes) names.push_back("routes");
        if (k.tracks) names.push_back("tracks");
        if (k.mapSets) names.push_back("maps");
        return names;
    };
    auto shown = [](const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
        return text.empty() ? std::string("none") : text;
    };
    for (size_t i = 0; i < formats.size(); ++i) {
        const CGPSFile& format = *formats[i];
        FormatAbilities abilities = format.Abilities();
        EXPECT_EQ(lines[i * 3], std::to_string(i) + " " + format.GetExtension() + " " + format.GetDescription());
        EXPECT_EQ(lines[i * 3 + 1], "  reads: " + shown(kinds(abilities.reads)));
        EXPECT_EQ(lines[i * 3 + 2], "  writes: " + shown(kinds(abilities.writes)));
        EXPECT_EQ(objects[i]["wayfold"], kSchemaVersion);
        EXPECT_EQ(objects[i]["index"], i);
        ExpectFormat(objects[i]["format"], static_cast<int32_t>(i));
        EXPECT_EQ(objects[i]["reads"], kinds(abilities.reads));
        EXPECT_EQ(objects[i]["writes"], kinds(abilities.writes));
    }
}

// The default marked is the locale's code page, taken where a file's texts leave
// theirs open.
TEST(CliJson, CodePagesListsEveryCodePageAndMarksTheLocalesDefault) {
    for (const char* locale : {"zh_TW.UTF-8", "de_DE.UTF-8"}) {
        CliRunResult result = RunCli(CliRun({"codepages", "--json"}).Environment("LC_ALL", locale));
        ASSERT_EQ(result.status, 0) << result.err;
        std::vector<json> objects = JsonLines(result.out);
        std::span<const platform::CodePage> pages = platform::CodePages();
        ASSERT_EQ(objects.size(), pages.size());
        for (size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(objects[i]["name"], pages[i].name);
            EXPECT_EQ(objects[i]["description"], pages[i].description);
            EXPECT_EQ(objects[i]["default"], &pages[i] == &platform::LocaleCodePage(locale)) << locale;
        }
    }
}

}  // namespace
