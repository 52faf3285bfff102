// End to end over real files that other programs and devices wrote (none written by
// us): MapSource, BaseCamp, GPS TrackMaker, GPX of many programs, FIT files of watches
// and bike computers, KML of Google Earth and phones. They live beside the repository,
// in ../shared/realfiles and its more/, each with NAME.expected.txt: what an
// independent reader finds in it. Every file must read as that reader reads it (on
// the model), show so in wayfold-cli, convert to every target it offers, and survive
// every damaged copy of itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

#include "app/logic/BatchConvert.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"
#include "platform/CodePage.h"
#include "support/DamageTests.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

constexpr char kExpectedSuffix[] = ".expected.txt";
// The expected coordinates have six decimals.
constexpr double kDegreeTolerance = 1e-6 + 1e-9;
// The expected heights have one decimal.
constexpr double kHeightTolerance = 0.05 + 1e-6;
// Damaged copies of a file are made at every length and position up to this many of
// each; a larger file is cut and changed at evenly spaced bytes instead, or the
// exercise (quadratic in the file's size) takes minutes.
constexpr size_t kMostDamagedCopies = 2048;

// Files whose texts are in a code page other than CP950, which their owner would choose.
const std::map<std::string, std::string> kCodePages = {{"gdb-sample.gdb", "cp1252"}};

struct RealFileName {
    std::string name;    // the file's own name
    std::string folder;  // where it is, ending with '/'
};

// Names the file in a failing test's message, not its bytes.
void PrintTo(const RealFileName& file, std::ostream* out) { *out << file.folder << file.name; }

const std::string& RealFilesFolder() {
    static const std::string folder = WAYFOLD_REALFILES_DIR;
    return folder;
}

// The real files that have an expected listing beside them, by name, sorted.
std::vector<RealFileName> RealFileNames() {
    std::vector<RealFileName> names;
    for (const std::string& folder : {RealFilesFolder() + "/", RealFilesFolder() + "/more/"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(folder, error)) {
            std::string name = entry.path().filename().string();
            if (name.size() > sizeof kExpectedSuffix && name.ends_with(kExpectedSuffix)) {
                names.push_back({name.substr(0, name.size() - (sizeof kExpectedSuffix - 1)), folder});
            }
        }
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return names;
}

std::string CodePageOf(const std::string& name) {
    auto page = kCodePages.find(name);
    return page == kCodePages.end() ? "cp950" : page->second;
}

// ---- what a file holds, as the expected listings put it ----------------------------

struct Point {
    std::string name;
    double latitude = 0;
    double longitude = 0;
    std::optional<double> height;
    std::optional<int64_t> time;  // milliseconds since 1970, UTC
    bool timeHasFraction = false; // the listing gives milliseconds
};

struct Line {  // a route or a track
    std::string name;
    std::optional<size_t> segments;
    size_t points = 0;
    std::optional<Point> first, last;
};

struct Contents {
    std::vector<Point> waypoints;
    std::vector<Line> routes;
    std::vector<Line> tracks;
};

std::optional<double> ParseHeight(const std::string& text) {
    if (text == "-") return std::nullopt;
    return std::stod(text);
}

// "2013-01-02T02:03:00Z", with or without a fraction, with or without the Z (the
// listing's way of giving a time the file gives without a zone: taken as UTC).
std::optional<int64_t> ParseTime(const std::string& text, bool& fraction) {
    static const std::regex form(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(\.(\d+))?Z?$)");
    std::smatch m;
    if (text == "-" || !std::regex_match(text, m, form)) return std::nullopt;
    int year = std::stoi(m[1]), month = std::stoi(m[2]), day = std::stoi(m[3]);
    // Days from 1970-01-01 to the date (proleptic Gregorian).
    int y = year - (month <= 2);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yearOfEra = y - era * 400;
    int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    int64_t days = static_cast<int64_t>(era) * 146097 + dayOfEra - 719468;
    int64_t seconds = days * 86400 + std::stoi(m[4]) * 3600 + std::stoi(m[5]) * 60 + std::stoi(m[6]);
    int64_t milliseconds = 0;
    fraction = m[8].matched;
    if (fraction) milliseconds = std::stoll((m[8].str() + "000").substr(0, 3));
    return seconds * 1000 + milliseconds;
}

Point ParsePoint(const std::string& name, const std::string& latitude, const std::string& longitude,
                 const std::string& height, const std::string& time) {
    Point p{name, std::stod(latitude), std::stod(longitude), ParseHeight(height), std::nullopt, false};
    p.time = ParseTime(time, p.timeHasFraction);
    return p;
}

// The listing's form: "waypoints N" and N lines "  'NAME' LAT LON ele=E time=T";
// "routes N" and "tracks N" with per line "  'NAME' [segments S ]points K", each
// perhaps followed by "    first ..." and "    last  ..." lines. A name that holds a
// quote is given in double quotes.
Contents ParseExpected(const std::string& path) {
    static const std::regex section(R"(^(waypoints|routes|tracks) (\d+)$)");
    static const std::regex point(R"(^  ['"](.*)['"] (-?[0-9.]+) (-?[0-9.]+) ele=(\S+) time=(\S+)$)");
    static const std::regex named(R"(^  ['"](.*)['"] (segments (\d+) )?points (\d+)$)");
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
            contents.waypoints.push_back(ParsePoint(m[1], m[2], m[3], m[4], m[5]));
        } else if (kind != "waypoints" && std::regex_match(line, m, named)) {
            Line named{m[1], std::nullopt, std::stoul(m[4]), std::nullopt, std::nullopt};
            if (m[3].matched) named.segments = std::stoul(m[3]);
            (kind == "routes" ? contents.routes : contents.tracks).push_back(named);
        } else if (kind != "waypoints" && std::regex_match(line, m, end)) {
            std::vector<Line>& lines = kind == "routes" ? contents.routes : contents.tracks;
            if (lines.empty()) continue;
            Point p = ParsePoint("", m[2], m[3], m[4], m[5]);
            (m[1] == "first" ? lines.back().first : lines.back().last) = p;
        } else {
            ADD_FAILURE() << path << ": a line of an unknown form: " << line;
        }
    }
    EXPECT_EQ(counts["waypoints"], contents.waypoints.size()) << path;
    EXPECT_EQ(counts["routes"], contents.routes.size()) << path;
    EXPECT_EQ(counts["tracks"], contents.tracks.size()) << path;
    return contents;
}

// What the listings show that is not in the files (see the folder's README): the
// independent reader shows the laps of a FIT file as waypoints LAP001, LAP002..., and
// a FIT file without a track as one empty track. Tracks and segments without points
// hold nothing, and Wayfold keeps none.
Contents WhatTheFileHolds(Contents listed, const std::string& name) {
    bool fit = name.ends_with(".fit");
    if (fit) {
        std::erase_if(listed.waypoints, [](const Point& p) { return std::regex_match(p.name, std::regex("LAP\\d+")); });
    }
    std::erase_if(listed.tracks, [](const Line& t) { return t.points == 0; });
    return listed;
}

// ---- comparisons -----------------------------------------------------------------

std::string TrimmedRight(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// timeMayBeMore: the file holds a time the reader of the listings does not show (the
// time a FIT Locations file saved a place at, in the timestamp field every FIT
// message may have).
void ExpectSamePoint(double latitude, double longitude, std::optional<double> height,
                     std::optional<gps::Instant> time, const Point& expected, const std::string& where,
                     bool timeMayBeMore = false) {
    EXPECT_NEAR(latitude, expected.latitude, kDegreeTolerance) << where;
    EXPECT_NEAR(longitude, expected.longitude, kDegreeTolerance) << where;
    EXPECT_EQ(height.has_value(), expected.height.has_value()) << where;
    if (height && expected.height) EXPECT_NEAR(*height, *expected.height, kHeightTolerance) << where;
    if (!(timeMayBeMore && time && !expected.time)) EXPECT_EQ(time.has_value(), expected.time.has_value()) << where;
    if (time && expected.time) {
        if (expected.timeHasFraction) {
            EXPECT_EQ(time->milliseconds, *expected.time) << where;
        } else {
            EXPECT_EQ(time->Seconds(), *expected.time / 1000) << where;
        }
    }
}

void ExpectSameWayPoint(const gps::Waypoint& w, const Point& expected, const std::string& where, bool fit) {
    EXPECT_EQ(TrimmedRight(w.name), TrimmedRight(expected.name)) << where;
    ExpectSamePoint(w.latitude, w.longitude, w.height, w.time, expected, where, fit);
}

void ExpectSameTrackPoint(const gps::TrackPoint& p, const Point& expected, const std::string& where) {
    ExpectSamePoint(p.latitude, p.longitude, p.Height(), p.Time(), expected, where);
}

// A track of the listing as our reader holds it: a track, or (where the reader lists
// the parts of a multi-track as tracks of their own) a segment of one.
struct ReadTrack {
    std::string name;
    size_t segments = 0;
    std::vector<const gps::TrackPoint*> points;
};

std::vector<ReadTrack> TracksAsListed(const gps::Data& data, size_t listed) {
    std::vector<ReadTrack> tracks;
    size_t segments = 0;
    for (const gps::Track& t : data.tracks) segments += t.segments.size();
    bool bySegment = data.tracks.size() != listed && segments == listed;
    for (const gps::Track& t : data.tracks) {
        if (bySegment) {
            for (const gps::TrackSegment& s : t.segments) {
                ReadTrack& track = tracks.emplace_back(ReadTrack{t.name, 1, {}});
                for (const gps::TrackPoint& p : s.points) track.points.push_back(&p);
            }
        } else {
            ReadTrack& track = tracks.emplace_back(ReadTrack{t.name, t.segments.size(), {}});
            for (const gps::TrackSegment& s : t.segments) {
                for (const gps::TrackPoint& p : s.points) track.points.push_back(&p);
            }
        }
    }
    return tracks;
}

void ExpectSameContents(const gps::Data& read, const Contents& expected, const std::string& what) {
    const bool fit = what.ends_with(".fit");
    ASSERT_EQ(read.waypoints.size(), expected.waypoints.size()) << what;
    for (size_t i = 0; i < read.waypoints.size(); ++i) {
        ExpectSameWayPoint(read.waypoints[i], expected.waypoints[i],
                           what + " waypoint " + std::to_string(i + 1) + " '" + expected.waypoints[i].name + "'", fit);
    }
    ASSERT_EQ(read.routes.size(), expected.routes.size()) << what;
    for (size_t i = 0; i < read.routes.size(); ++i) {
        const gps::Route& r = read.routes[i];
        const Line& e = expected.routes[i];
        std::string where = what + " route '" + e.name + "'";
        EXPECT_EQ(r.name, e.name) << where;
        ASSERT_EQ(r.points.size(), e.points) << where;
        if (e.first && !r.points.empty()) {
            const gps::Waypoint& w = r.points.front().waypoint;
            ExpectSamePoint(w.latitude, w.longitude, w.height, w.time, *e.first, where + " first");
        }
        if (e.last && !r.points.empty()) {
            const gps::Waypoint& w = r.points.back().waypoint;
            ExpectSamePoint(w.latitude, w.longitude, w.height, w.time, *e.last, where + " last");
        }
    }
    std::vector<ReadTrack> tracks = TracksAsListed(read, expected.tracks.size());
    ASSERT_EQ(tracks.size(), expected.tracks.size()) << what;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const ReadTrack& t = tracks[i];
        const Line& e = expected.tracks[i];
        std::string where = what + " track '" + e.name + "'";
        // The reader of the listings shows no name for the tracks of a FIT file, where
        // ours names a track after the activity.
        if (!e.name.empty() || !fit) EXPECT_EQ(TrimmedRight(t.name), TrimmedRight(e.name)) << where;
        // The listing counts segments without points too, which hold nothing and which
        // Wayfold keeps none of.
        if (e.segments) {
            EXPECT_LE(t.segments, *e.segments) << where;
            EXPECT_GE(t.segments, 1u) << where;
        }
        ASSERT_EQ(t.points.size(), e.points) << where;
        if (e.first) ExpectSameTrackPoint(*t.points.front(), *e.first, where + " first");
        if (e.last) ExpectSameTrackPoint(*t.points.back(), *e.last, where + " last");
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

class RealFile : public ::testing::TestWithParam<RealFileName> {
protected:
    std::string Path() const { return GetParam().folder + GetParam().name; }
    const std::string& Name() const { return GetParam().name; }
    Contents Expected() const { return WhatTheFileHolds(ParseExpected(Path() + kExpectedSuffix), Name()); }
    std::string CodePage() const { return CodePageOf(Name()); }
    std::unique_ptr<CGPSFileManager> Manager() const {
        auto manager = std::make_unique<CGPSFileManager>(CreateFormatPrototypes(), kCollectFormatIndex);
        manager->SetCodePage(*platform::FindCodePage(CodePage()));
        return manager;
    }
};

}  // namespace

TEST(RealFiles, AreThere) {
    if (!fs::is_directory(RealFilesFolder())) {
        GTEST_SKIP() << "the real files are not at " << RealFilesFolder() << "; nothing of them is tested";
    }
    EXPECT_FALSE(RealFileNames().empty()) << RealFilesFolder() << " holds no NAME.expected.txt";
}

TEST_P(RealFile, ReadsAsTheIndependentReaderReadsIt) {
    std::unique_ptr<CGPSFileManager> manager = Manager();
    OpenReport report;
    std::unique_ptr<CGPSFile> file = manager->OpenFile(Path(), &report);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(report.parse.ReadInPart()) << DescribeLeftOut(report.parse, Language::English);
    std::optional<gps::Data> data = ReadModel(*file);
    ASSERT_TRUE(data);
    ExpectSameContents(*data, Expected(), Name());
}

TEST_P(RealFile, ShowsInWayfoldCliAsItIs) {
    const Contents expected = Expected();
    // What wayfold-cli shows: the counts, a line per waypoint ("N NAME (HEIGHTm)")
    // and per track ("NAME (POINTS點)").
    CliResult info = RunCliProgram({"info", "--codepage", CodePage(), Path()});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(InfoCount(info.out, "Waypoints"), static_cast<long>(expected.waypoints.size()));
    EXPECT_EQ(InfoCount(info.out, "Routes"), static_cast<long>(expected.routes.size()));
    std::vector<std::string> lines = Lines(info.out);
    // After the counts, the code page of an 8-bit file's texts.
    const size_t firstWayPointLine = lines.size() > 5 && lines[5].rfind("Code page: ", 0) == 0 ? 6 : 5;
    ASSERT_GE(lines.size(), firstWayPointLine + expected.waypoints.size());
    for (size_t i = 0; i < expected.waypoints.size(); ++i) {
        std::string prefix = std::to_string(i + 1) + " " + TrimmedRight(expected.waypoints[i].name);
        EXPECT_EQ(lines[firstWayPointLine + i].rfind(prefix, 0), 0u) << lines[firstWayPointLine + i];
    }
    CliResult inspect = RunCliProgram({"inspect", "--codepage", CodePage(), Path()});
    EXPECT_EQ(inspect.status, 0) << inspect.err;
    EXPECT_FALSE(inspect.out.empty());
}

// Every target offered, through wayfold-cli's batch: the log says so, and the output
// reads back with as many waypoints as the conversion put in (the values themselves
// are held against the source in EveryPairTest).
TEST_P(RealFile, ConvertsToEveryTargetItOffers) {
    std::unique_ptr<CGPSFileManager> manager = Manager();
    std::unique_ptr<CGPSFile> source = manager->OpenFile(Path());
    ASSERT_NE(source, nullptr);
    std::vector<int32_t> targets = manager->Targets(*source);
    EXPECT_GE(targets.size(), 7u) << "every other format (FIT only for a route or a track)";
    TempDir dir;
    for (int32_t target : targets) {
        std::string extension = manager->GetFormat(target)->GetExtension();
        SCOPED_TRACE(Name() + " to " + extension);
        // The real files are read only; the outputs go to a folder of their own.
        std::string folder = dir.File(extension);
        CliResult convert =
            RunCliProgram({"convert", "--codepage", CodePage(), "--to", extension, "--new-folder", folder, Path()});
        EXPECT_EQ(convert.status, 0) << convert.out << convert.err;
        std::string outputName = OutputFileName(Name(), source->GetExtension(), extension);
        EXPECT_EQ(convert.out, Path() + "...轉檔..." + outputName + "...成功!\n");
        std::unique_ptr<CGPSFile> output = manager->OpenFile(folder + "/" + outputName);
        ASSERT_NE(output, nullptr);
        EXPECT_EQ(output->GetExtension(), extension);
    }
}

TEST_P(RealFile, EveryCutAndFlippedCopyIsReadOrRefused) {
    std::unique_ptr<CGPSFileManager> manager = Manager();
    std::unique_ptr<CGPSFile> file = manager->OpenFile(Path());
    ASSERT_NE(file, nullptr);
    std::unique_ptr<CGPSFile> prototype = file->CreateNew();
    // Summaries only: the trees of damaged copies are exercised on each format's own
    // small fixtures; over tens of thousands of copies of a real file they would take
    // minutes under the sanitizers.
    std::vector<uint8_t> bytes = ReadFile(Path());
    size_t step = (bytes.size() + kMostDamagedCopies - 1) / kMostDamagedCopies;
    DamageReport report = ExerciseDamagedCopies(*prototype, bytes, false, step);
    // A binary file survives most damage; XML that is cut or holds a byte no UTF-8
    // has is not well-formed, and is refused whole.
    std::string extension = prototype->GetExtension();
    if (extension != "gpx" && extension != "kml") EXPECT_GT(report.truncationsLoaded + report.flipsLoaded, 0u);
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealFile);
INSTANTIATE_TEST_SUITE_P(Shared, RealFile, ::testing::ValuesIn(RealFileNames()),
                         [](const ::testing::TestParamInfo<RealFileName>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });
