// Without --codepage, each 8-bit file's code page is found from the bytes of its texts,
// whatever the person's locale; the locale decides only where the bytes leave it open.
#include <gtest/gtest.h>

#include "CliFixtures.h"
#include "CliProcess.h"
#include "platform/CodePage.h"
#include "support/TestFiles.h"

namespace {

using nlohmann::json;

// A MapSource file written in Western Europe, and one written in Taiwan.
const std::vector<std::string> kWesternNames = {"Himmelmühle, ä,ö,ü,ß", "Boissière-École", "Borgarfjörður"};
const std::vector<std::string> kTaiwanNames = {"台北車站", "陽明山國家公園", "日月潭"};

std::vector<std::string> InPage(const std::vector<std::string>& names, const char* page) {
    std::vector<std::string> bytes;
    for (const std::string& name : names) bytes.push_back(platform::Utf8ToCodePage(name, *platform::FindCodePage(page)));
    return bytes;
}

const char* const kLocales[] = {"en_US.UTF-8", "de_DE.UTF-8", "zh_TW.UTF-8"};

std::vector<std::string> WaypointNames(const json& info) {
    std::vector<std::string> names;
    for (const json& waypoint : info["waypoints"]) names.push_back(waypoint["name"]);
    return names;
}

json InfoJson(const std::string& path, const char* locale, std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"info", "--json"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    CliRunResult result = RunCli(CliRun(args).Environment("LC_ALL", locale));
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<json> objects = JsonLines(result.out);
    return objects.size() == 1 ? objects[0] : json();
}

TEST(CliCodePage, ReadsWesternAndTaiwaneseFilesRightUnderEveryLocale) {
    TempDir dir;
    WriteWayPointsMps(dir.File("western.mps"), InPage(kWesternNames, "cp1252"));
    WriteWayPointsMps(dir.File("taiwan.mps"), InPage(kTaiwanNames, "cp950"));
    for (const char* locale : kLocales) {
        SCOPED_TRACE(locale);
        json western = InfoJson(dir.File("western.mps"), locale);
        EXPECT_EQ(WaypointNames(western), kWesternNames);
        EXPECT_EQ(western["codepage"], (json{{"name", "cp1252"}, {"origin", "found"}}));
        json taiwan = InfoJson(dir.File("taiwan.mps"), locale);
        EXPECT_EQ(WaypointNames(taiwan), kTaiwanNames);
        EXPECT_EQ(taiwan["codepage"], (json{{"name", "cp950"}, {"origin", "found"}}));
    }
}

TEST(CliCodePage, InfoSaysWhichCodePageWasUsedAndHow) {
    TempDir dir;
    WriteWayPointsMps(dir.File("western.mps"), InPage(kWesternNames, "cp1252"));
    WriteWayPointsMps(dir.File("plain.mps"), {"HOME", "Trip 1"});
    WriteTextFile(dir.File("sample.gpx"), kSampleGpx);

    CliRunResult text = RunCli(CliRun({"info", dir.File("western.mps")}).Environment("LC_ALL", "zh_TW.UTF-8"));
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\nCode page: cp1252 (found from the file's texts)\n"), std::string::npos) << text.out;

    // Plain ASCII leaves it open: the locale's.
    EXPECT_EQ(InfoJson(dir.File("plain.mps"), "zh_TW.UTF-8")["codepage"], (json{{"name", "cp950"}, {"origin", "locale"}}));
    EXPECT_EQ(InfoJson(dir.File("plain.mps"), "de_DE.UTF-8")["codepage"], (json{{"name", "cp1252"}, {"origin", "locale"}}));
    // The person's choice decides, "auto" is the default.
    json chosen = InfoJson(dir.File("western.mps"), "de_DE.UTF-8", {"--codepage", "cp950"});
    EXPECT_EQ(chosen["codepage"], (json{{"name", "cp950"}, {"origin", "chosen"}}));
    EXPECT_NE(WaypointNames(chosen), kWesternNames);
    EXPECT_EQ(InfoJson(dir.File("western.mps"), "de_DE.UTF-8", {"--codepage", "auto"})["codepage"]["origin"], "found");
    // A format whose texts are UTF-8 has none.
    EXPECT_TRUE(InfoJson(dir.File("sample.gpx"), "de_DE.UTF-8")["codepage"].is_null());
    CliRunResult gpx = RunCli(CliRun({"info", dir.File("sample.gpx")}).Environment("LC_ALL", "de_DE.UTF-8"));
    EXPECT_EQ(gpx.out.find("Code page:"), std::string::npos) << gpx.out;
}

// An 8-bit output is written in the source's code page, so that the names survive a
// machine set to another region; texts the source's page cannot hold go into one that can.
TEST(CliCodePage, WritesEightBitOutputsInACodePageTheirTextsFit) {
    TempDir dir;
    WriteWayPointsMps(dir.File("western.mps"), InPage(kWesternNames, "cp1252"));
    WriteTextFile(dir.File("sample.gpx"), kSampleGpx);  // its second waypoint is 山屋
    CliRunResult western = RunCli(CliRun({"convert", "--to", "evo", dir.File("western.mps")}).Environment("LC_ALL", "zh_TW.UTF-8"));
    ASSERT_EQ(western.status, 0) << western.err;
    CliRunResult gpx = RunCli(CliRun({"convert", "--to", "mps", dir.File("sample.gpx")}).Environment("LC_ALL", "de_DE.UTF-8"));
    ASSERT_EQ(gpx.status, 0) << gpx.err;
    EXPECT_EQ(gpx.err.find("lacks"), std::string::npos) << gpx.err;

    json evo = InfoJson(dir.File("western.evo"), "zh_TW.UTF-8", {"--codepage", "cp1252"});
    EXPECT_EQ(WaypointNames(evo), kWesternNames);
    json mps = InfoJson(dir.File("sample.mps"), "de_DE.UTF-8", {"--codepage", "cp950"});
    ASSERT_EQ(mps["waypoints"].size(), 4u) << mps;  // the route's points are waypoints too
    EXPECT_EQ(mps["waypoints"][1]["name"], "山屋");
}

}  // namespace
