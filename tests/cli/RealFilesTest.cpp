// End to end over real files that MapSource, BaseCamp and GPS TrackMaker wrote (none
// written by us). They live beside the repository, in ../shared/realfiles, each with
// NAME.expected.txt: what an independent reader finds in it. Every file must open in
// wayfold-cli, read as that reader reads it, convert to every target it offers and
// read back, and survive every damaged copy of itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "app/logic/BatchConvert.h"
#include "core/DateTime.h"
#include "core/FormatIds.h"
#include "core/GPSFile.h"
#include "core/GPSFileManager.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "formats/gpx/GPXTime.h"
#include "formats/gtm/GTMFile.h"
#include "formats/mps/MPSFile.h"
#include "support/DamageTests.h"
#include "support/TestFiles.h"
#include "formats/FormatRegistry.h"

namespace {

namespace fs = std::filesystem;

constexpr char kExpectedSuffix[] = ".expected.txt";
// The expected coordinates have six decimals; a GPX output has six too.
constexpr double kDegreeTolerance = 1e-6 + 1e-9;
// The expected heights have one decimal.
constexpr double kHeightTolerance = 0.05 + 1e-6;

const std::string& RealFilesFolder() {
    static const std::string folder = WAYFOLD_REALFILES_DIR;
    return folder;
}

// The real files that have an expected listing beside them, by name, sorted.
std::vector<std::string> RealFileNames() {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(RealFilesFolder(), error)) {
        std::string name = entry.path().filename().string();
        size_t suffix = name.size() > sizeof kExpectedSuffix ? name.size() - (sizeof kExpectedSuffix - 1) : 0;
        if (suffix && name.compare(suffix, std::string::npos, kExpectedSuffix) == 0) {
            names.push_back(name.substr(0, suffix));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// ---- what a file holds, as the expected listings put it ----------------------------

struct Point {
    std::string name;
    double latitude = 0;
    double longitude = 0;
    std::optional<double> height;
    std::optional<std::string> time;  // UTC, "2006-03-28T00:10:37Z"
};

struct Track {
    std::string name;
    size_t points = 0;
    std::optional<Point> first, last;
};

struct Route {
    std::string name;
    size_t points = 0;
};

struct Contents {
    std::vector<Point> waypoints;
    std::vector<Route> routes;
    std::vector<Track> tracks;
};

std::optional<double> ParseHeight(const std::string& text) {
    if (text == "-") return std::nullopt;
    return std::stod(text);
}

std::optional<std::string> ParseTime(const std::string& text) {
    if (text == "-") return std::nullopt;
    return text;
}

// The listing's form: "waypoints N" and N lines "  'NAME' LAT LON ele=E time=T";
// "routes N" and N lines "  'NAME' points K"; "tracks N" and per track
// "  'NAME' points K" with "    first ..." and "    last  ..." lines.
Contents ParseExpected(const std::string& path) {
    static const std::regex section(R"(^(waypoints|routes|tracks) (\d+)$)");
    static const std::regex point(R"(^  '(.*)' (-?[0-9.]+) (-?[0-9.]+) ele=(\S+) time=(\S+)$)");
    static const std::regex named(R"(^  '(.*)' points (\d+)$)");
    static const std::regex end(R"(^    (first|last) +(-?[0-9.]+) (-?[0-9.]+) ele=(\S+) time=(\S+)$)");
    Contents contents;
    std::map<std::string, size_t> counts;
    std::string kind, line;
    std::ifstream in(path);
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, section)) {
            kind = m[1];
            counts[kind] = std::stoul(m[2]);
        } else if (kind == "waypoints" && std::regex_match(line, m, point)) {
            contents.waypoints.push_back({m[1], std::stod(m[2]), std::stod(m[3]), ParseHeight(m[4]), ParseTime(m[5])});
        } else if (kind == "routes" && std::regex_match(line, m, named)) {
            contents.routes.push_back({m[1], std::stoul(m[2])});
        } else if (kind == "tracks" && std::regex_match(line, m, named)) {
            contents.tracks.push_back({m[1], std::stoul(m[2]), std::nullopt, std::nullopt});
        } else if (kind == "tracks" && !contents.tracks.empty() && std::regex_match(line, m, end)) {
            Point p{"", std::stod(m[2]), std::stod(m[3]), ParseHeight(m[4]), ParseTime(m[5])};
            (m[1] == "first" ? contents.tracks.back().first : contents.tracks.back().last) = p;
        } else {
            ADD_FAILURE() << path << ": a line of an unknown form: " << line;
        }
    }
    EXPECT_EQ(counts["waypoints"], contents.waypoints.size()) << path;
    EXPECT_EQ(counts["routes"], contents.routes.size()) << path;
    EXPECT_EQ(counts["tracks"], contents.tracks.size()) << path;
    return contents;
}

// ---- what a file holds, as our readers read it -----------------------------------

double Degrees(int32_t units) { return units * (180.0 / 2147483648.0); }

// A seconds count of a format as the UTC time text of the listings.
std::string UtcText(uint32_t seconds, int32_t formatId) {
    DateTimeRecord r{};
    SecondsToDateTime(seconds, r, formatId, false);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02uZ", r.year, r.month, r.day, r.hour, r.minute,
                  r.second);
    return text;
}

std::optional<std::string> FlaggedTime(uint8_t defined, uint32_t seconds, int32_t formatId) {
    if (!defined || seconds == 0xFFFFFFFFu) return std::nullopt;
    return UtcText(seconds, formatId);
}

std::optional<double> FlaggedHeight(uint8_t defined, double height) {
    if (!defined || IsUnknownHeight(height)) return std::nullopt;
    return height;
}

std::optional<double> FloatHeight(float height) {
    if (IsUnknownHeight(height)) return std::nullopt;
    return height;
}

template <typename Chunk>
std::string ChunkText(const std::string& text, const Chunk& chunk) {
    return chunk.isUtf8 ? text : Utf8(text);
}

void ReadMapSourceRoutes(const CMPSRoute& routes, Contents& c) {
    // Route points are not decoded; the count of a route is not known here.
    for (const auto& route : routes.chunks) c.routes.push_back({ChunkText(route->Name, *route), 0});
}

Contents ReadMps(const CMPSFile& mps) {
    Contents c;
    for (const auto& w : mps.WayPointList().chunks) {
        c.waypoints.push_back({Utf8(w->Name), Degrees(w->Latitude), Degrees(w->Longitude),
                               FlaggedHeight(w->HeightDefined, w->Height), std::nullopt});
    }
    ReadMapSourceRoutes(mps.RouteList(), c);
    for (const auto& t : mps.TrackList().chunks) {
        Track track{Utf8(t->Name), t->PointCount(), std::nullopt, std::nullopt};
        auto point = [&](uint32_t i) {
            CMPSTrackPoint p = t->Point(i);
            return Point{"", Degrees(p.Latitude), Degrees(p.Longitude), FlaggedHeight(p.HeightDefined, p.Height),
                         FlaggedTime(p.TimeDefined, p.Time, kFormatIdMPS)};
        };
        if (track.points) track.first = point(0), track.last = point(t->PointCount() - 1);
        c.tracks.push_back(track);
    }
    return c;
}

Contents ReadGdb(const CGDBFile& gdb) {
    Contents c;
    for (const auto& w : gdb.WayPointList().chunks) {
        c.waypoints.push_back({ChunkText(w->Name, *w), Degrees(w->Latitude), Degrees(w->Longitude),
                               FlaggedHeight(w->HeightDefined, w->Height),
                               FlaggedTime(w->TimeDefined, w->Time, kFormatIdGDB)});
    }
    ReadMapSourceRoutes(gdb.RouteList(), c);
    for (const auto& t : gdb.TrackList().chunks) {
        Track track{ChunkText(t->Name, *t), t->points.size(), std::nullopt, std::nullopt};
        auto point = [&](const CGDBTrackPoint& p) {
            return Point{"", Degrees(p.Latitude), Degrees(p.Longitude), FlaggedHeight(p.HeightDefined, p.Height),
                         FlaggedTime(p.TimeDefined, p.Time, kFormatIdGDB)};
        };
        if (track.points) track.first = point(t->points.front()), track.last = point(t->points.back());
        c.tracks.push_back(track);
    }
    return c;
}

// GTM has no flags: a date of 0 is taken as none, as the independent reader does,
// and a height is always there. Names are the ten bytes as stored.
Contents ReadGtm(const CGTMFile& gtm) {
    Contents c;
    for (const auto& w : gtm.waypoints.records) {
        c.waypoints.push_back({Utf8(std::string(w.Name, sizeof w.Name)), w.Latitude, w.Longitude, w.Height,
                               FlaggedTime(w.Date != 0, w.Date, kFormatIdGTM)});
    }
    std::vector<GPSTrackInfo> infos(static_cast<size_t>(gtm.GetTrackCount()));
    if (!infos.empty()) gtm.GetTracks(infos.data());
    uint32_t start = 0;
    for (const GPSTrackInfo& info : infos) {
        Track track{Utf8(info.name), static_cast<size_t>(info.pointCount), std::nullopt, std::nullopt};
        auto point = [&](uint32_t i) {
            CGTMTrackLog::Point p = gtm.trackLog.At(i);
            return Point{"", p.Latitude, p.Longitude, p.Height, FlaggedTime(p.Date != 0, p.Date, kFormatIdGTM)};
        };
        if (track.points) track.first = point(start), track.last = point(start + info.pointCount - 1);
        start += static_cast<uint32_t>(info.pointCount);
        c.tracks.push_back(track);
    }
    for (int32_t i = 0; i < gtm.GetRouteCount(); ++i) c.routes.push_back({"", 0});
    return c;
}

Contents ReadGpx(const CGPXFile& gpx) {
    Contents c;
    for (const auto& w : gpx.wayPoints.records) {
        c.waypoints.push_back({w->Name, w->Latitude, w->Longitude, w->Height, std::nullopt});
    }
    for (const auto& t : gpx.tracks.records) {
        Track track{t->Name, t->Points, std::nullopt, std::nullopt};
        auto point = [&](const GPXTrackPoint& p) {
            std::optional<std::string> time;
            if (p.HasTime()) time = std::string(GPXTimeText().Make(p.Time));
            return Point{"", p.Latitude, p.Longitude, p.Height, time};
        };
        if (track.points) track.first = point(t->pointList[0]), track.last = point(t->pointList[t->Points - 1]);
        c.tracks.push_back(track);
    }
    return c;
}

template <typename TrackRecord>
Track EtrexTrack(const TrackRecord& t, int32_t formatId) {
    Track track{Utf8(FieldText(t.Name, sizeof t.Name)), t.Points.size(), std::nullopt, std::nullopt};
    auto point = [&](const auto& p) {
        return Point{"", Degrees(p.Latitude), Degrees(p.Longitude), FloatHeight(p.Height),
                     FlaggedTime(1, p.Time, formatId)};
    };
    if (track.points) track.first = point(t.Points.front()), track.last = point(t.Points.back());
    return track;
}

Contents ReadEvo(const CEVOFile& evo) {
    Contents c;
    for (const auto& w : evo.wayPoints.records) {
        c.waypoints.push_back({Utf8(FieldText(w.Name, sizeof w.Name)), Degrees(w.Latitude), Degrees(w.Longitude),
                               FloatHeight(w.Height), std::nullopt});
    }
    for (const auto& t : evo.tracks.records) c.tracks.push_back(EtrexTrack(t, kFormatIdEVO));
    return c;
}

Contents ReadWtr(const CWTRFile& wtr) {
    Contents c;
    for (const auto& w : wtr.wayPoints.records) {
        c.waypoints.push_back({Utf8(FieldText(w.Name, sizeof w.Name)), Degrees(w.Latitude), Degrees(w.Longitude),
                               FloatHeight(w.Height), std::nullopt});
    }
    for (const auto& t : wtr.tracks.records) c.tracks.push_back(EtrexTrack(t, kFormatIdWTR));
    return c;
}

Contents Read(const CGPSFile& file) {
    if (auto* mps = dynamic_cast<const CMPSFile*>(&file)) return ReadMps(*mps);
    if (auto* gdb = dynamic_cast<const CGDBFile*>(&file)) return ReadGdb(*gdb);
    if (auto* gtm = dynamic_cast<const CGTMFile*>(&file)) return ReadGtm(*gtm);
    if (auto* gpx = dynamic_cast<const CGPXFile*>(&file)) return ReadGpx(*gpx);
    if (auto* evo = dynamic_cast<const CEVOFile*>(&file)) return ReadEvo(*evo);
    if (auto* wtr = dynamic_cast<const CWTRFile*>(&file)) return ReadWtr(*wtr);
    ADD_FAILURE() << "no reading for format " << file.formatId;
    return {};
}

// ---- comparisons -----------------------------------------------------------------

std::string TrimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// As read from the real file itself: everything as listed.
void ExpectSamePoint(const Point& read, const Point& expected, const std::string& where) {
    EXPECT_NEAR(read.latitude, expected.latitude, kDegreeTolerance) << where;
    EXPECT_NEAR(read.longitude, expected.longitude, kDegreeTolerance) << where;
    EXPECT_EQ(read.height.has_value(), expected.height.has_value()) << where;
    if (read.height && expected.height) {
        EXPECT_NEAR(*read.height, *expected.height, kHeightTolerance) << where;
    }
    EXPECT_EQ(read.time.value_or("-"), expected.time.value_or("-")) << where;
}

// As read from a converted file: the target may cut names to its field and may hold
// no height or waypoint time where the source had one (or one where it had none),
// but what it holds must be the source's.
void ExpectConvertedPoint(const Point& read, const Point& expected, bool timesKept, const std::string& where) {
    std::string name = TrimmedRight(read.name);
    EXPECT_TRUE(expected.name.empty() ? name.empty() : !name.empty() && expected.name.rfind(name, 0) == 0)
        << where << ": '" << read.name << "' for '" << expected.name << "'";
    EXPECT_NEAR(read.latitude, expected.latitude, kDegreeTolerance) << where;
    EXPECT_NEAR(read.longitude, expected.longitude, kDegreeTolerance) << where;
    if (read.height && expected.height) {
        EXPECT_NEAR(*read.height, *expected.height, kHeightTolerance) << where;
    }
    if (timesKept) {
        EXPECT_EQ(read.time.value_or("-"), expected.time.value_or("-")) << where;
    } else if (read.time && expected.time) {
        EXPECT_EQ(*read.time, *expected.time) << where;
    }
}

// targetMarksNoTime: the target can say that a track point has no time. An eTrex
// file cannot: every point holds a count, so a point without a time in the source
// comes out with one.
void ExpectSameContents(const Contents& read, const Contents& expected, bool converted, const std::string& what,
                        bool targetMarksNoTime = true) {
    ASSERT_EQ(read.waypoints.size(), expected.waypoints.size()) << what;
    for (size_t i = 0; i < read.waypoints.size(); ++i) {
        std::string where = what + " waypoint " + std::to_string(i + 1) + " '" + expected.waypoints[i].name + "'";
        if (converted) {
            ExpectConvertedPoint(read.waypoints[i], expected.waypoints[i], false, where);
        } else {
            EXPECT_EQ(read.waypoints[i].name, expected.waypoints[i].name) << where;
            ExpectSamePoint(read.waypoints[i], expected.waypoints[i], where);
        }
    }
    ASSERT_EQ(read.tracks.size(), expected.tracks.size()) << what;
    for (size_t i = 0; i < read.tracks.size(); ++i) {
        const Track& r = read.tracks[i];
        const Track& e = expected.tracks[i];
        std::string where = what + " track '" + e.name + "'";
        EXPECT_EQ(r.points, e.points) << where;
        ASSERT_EQ(r.first.has_value(), e.first.has_value()) << where;
        if (converted) {
            EXPECT_TRUE(!r.name.empty() && e.name.rfind(TrimmedRight(r.name), 0) == 0) << where << ": " << r.name;
            // Every format keeps the times of track points.
            if (r.first) ExpectConvertedPoint(*r.first, *e.first, targetMarksNoTime || e.first->time, where + " first");
            if (r.last) ExpectConvertedPoint(*r.last, *e.last, targetMarksNoTime || e.last->time, where + " last");
        } else {
            EXPECT_EQ(r.name, e.name) << where;
            if (r.first) ExpectSamePoint(*r.first, *e.first, where + " first");
            if (r.last) ExpectSamePoint(*r.last, *e.last, where + " last");
        }
    }
    if (converted) return;  // no writer writes routes
    ASSERT_EQ(read.routes.size(), expected.routes.size()) << what;
    for (size_t i = 0; i < read.routes.size(); ++i) {
        // Route points are not decoded, so only the names are compared.
        EXPECT_EQ(read.routes[i].name, expected.routes[i].name) << what << " route " << i + 1;
    }
}

// The value of a "Label: N" line of wayfold-cli info, or -1.
long InfoCount(const std::string& info, const std::string& label) {
    std::smatch m;
    if (!std::regex_search(info, m, std::regex("(^|\n)" + label + ": (\\d+)\n"))) return -1;
    return std::stol(m[2]);
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class RealFile : public ::testing::TestWithParam<std::string> {
protected:
    std::string Path() const { return RealFilesFolder() + "/" + GetParam(); }
    Contents Expected() const { return ParseExpected(Path() + kExpectedSuffix); }
};

}  // namespace

TEST(RealFiles, AreThere) {
    if (!fs::is_directory(RealFilesFolder())) {
        GTEST_SKIP() << "the real files are not at " << RealFilesFolder() << "; nothing of them is tested";
    }
    EXPECT_FALSE(RealFileNames().empty()) << RealFilesFolder() << " holds no NAME.expected.txt";
}

TEST_P(RealFile, ShowsAsTheIndependentReaderReadsIt) {
    const Contents expected = Expected();

    // What wayfold-cli shows: the counts, a line per waypoint ("N NAME (HEIGHTm)")
    // and per track ("NAME (POINTS點)").
    CliResult info = RunCliProgram({"info", Path()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(InfoCount(info.out, "Waypoints"), static_cast<long>(expected.waypoints.size()));
    EXPECT_EQ(InfoCount(info.out, "Tracks"), static_cast<long>(expected.tracks.size()));
    EXPECT_EQ(InfoCount(info.out, "Routes"), static_cast<long>(expected.routes.size()));
    std::vector<std::string> lines = Lines(info.out);
    const size_t firstWayPointLine = 5;
    ASSERT_EQ(lines.size(), firstWayPointLine + expected.waypoints.size() + expected.tracks.size());
    for (size_t i = 0; i < expected.waypoints.size(); ++i) {
        std::string prefix = std::to_string(i + 1) + " " + TrimmedRight(expected.waypoints[i].name) + " (";
        EXPECT_EQ(lines[firstWayPointLine + i].rfind(prefix, 0), 0u) << lines[firstWayPointLine + i];
    }
    for (size_t i = 0; i < expected.tracks.size(); ++i) {
        const Track& t = expected.tracks[i];
        EXPECT_EQ(lines[firstWayPointLine + expected.waypoints.size() + i],
                  t.name + " (" + std::to_string(t.points) + "點)");
    }
    CliResult inspect = RunCliProgram({"inspect", Path()});
    EXPECT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_FALSE(inspect.out.empty());

    // Every field, as our reader holds it.
    CGPSFileManager manager(CreateFormatPrototypes());
    std::unique_ptr<CGPSFile> file = manager.OpenFile(Path());
    ASSERT_NE(file, nullptr);
    ExpectSameContents(Read(*file), expected, false, GetParam());
}

TEST_P(RealFile, ConvertsToEveryTargetItOffersAndReadsBack) {
    const Contents expected = Expected();
    CliResult targets = RunCliProgram({"targets", Path()});
    ASSERT_EQ(targets.status, 0) << targets.err;
    CGPSFileManager manager(CreateFormatPrototypes());
    std::unique_ptr<CGPSFile> source = manager.OpenFile(Path());
    ASSERT_NE(source, nullptr);
    TempDir dir;
    for (const std::string& line : Lines(targets.out)) {
        std::istringstream fields(line);
        int index = -1;
        std::string extension;
        fields >> index >> extension;
        SCOPED_TRACE(GetParam() + " to " + extension);
        // The real files are read only; the outputs go to a folder of their own.
        std::string folder = dir.File(extension);
        CliResult convert = RunCliProgram({"convert", "--to", extension, "--new-folder", folder, Path()});
        EXPECT_EQ(convert.status, 0) << convert.out << convert.err;
        std::string outputName = OutputFileName(GetParam(), source->GetExtension(), extension);
        EXPECT_EQ(convert.out, Path() + "...轉檔..." + outputName + "...成功!\n");

        std::unique_ptr<CGPSFile> output = manager.OpenFile(folder + "/" + outputName);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->GetExtension(), extension);
        ExpectSameContents(Read(*output), expected, true, GetParam() + " as " + extension,
                           extension != "evo" && extension != "wtr");
    }
}

TEST_P(RealFile, EveryCutAndFlippedCopyIsReadOrRefused) {
    CGPSFileManager manager(CreateFormatPrototypes());
    std::unique_ptr<CGPSFile> file = manager.OpenFile(Path());
    ASSERT_NE(file, nullptr);
    std::unique_ptr<CGPSFile> prototype = file->CreateNew();
    // Summaries only: the trees of damaged copies are exercised on each format's own
    // small fixtures; over tens of thousands of copies of a real file they would take
    // minutes under the sanitizers.
    DamageReport report = ExerciseDamagedCopies(*prototype, ReadFile(Path()), false);
    EXPECT_GT(report.truncationsLoaded + report.flipsLoaded, 0u);
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealFile);
INSTANTIATE_TEST_SUITE_P(Shared, RealFile, ::testing::ValuesIn(RealFileNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });
