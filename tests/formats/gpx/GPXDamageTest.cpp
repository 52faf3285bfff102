// Damaged GPX is read up to its damage: every waypoint, route point and track point
// complete before it arrives, the file is said to be read in part with the offset,
// and no damaged value ever becomes a number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GPXTestSupport.h"
#include "formats/gpx/GPXFile.h"

namespace {

using gpxtest::ParseGpx;
using gpxtest::ParsedFile;

std::string WayPoint(int n, const std::string& lat = "25.5", const std::string& extra = "") {
    return "<wpt lat=\"" + lat + "\" lon=\"121.5\"><ele>10</ele><name>W" + std::to_string(n) + "</name>" + extra +
           "</wpt>\n";
}
std::string TrackPoint(const std::string& attributes = "lat=\"25.1\" lon=\"121.1\"", const std::string& body = "") {
    return "<trkpt " + attributes + "><ele>5</ele><time>2020-01-01T00:00:00Z</time>" + body + "</trkpt>\n";
}
std::string Route() {
    return "<rte><name>R</name><rtept lat=\"1\" lon=\"2\"/><rtept lat=\"3\" lon=\"4\"/><rtept lat=\"5\" lon=\"6\"/>"
           "</rte>\n";
}
std::string Head() { return "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" creator=\"t\">\n"; }

struct Counts {
    size_t wayPoints = 0;
    size_t routes = 0;
    size_t routePoints = 0;
    size_t tracks = 0;
    size_t trackPoints = 0;
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(const CGPXFile& file) {
    Counts counts;
    counts.wayPoints = file.wayPoints.records.size();
    counts.routes = file.routes.records.size();
    for (const auto& route : file.routes.records) counts.routePoints += route->points.size();
    counts.tracks = file.tracks.records.size();
    for (const auto& track : file.tracks.records) counts.trackPoints += track->Points;
    return counts;
}

std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << c.wayPoints << " wpt, " << c.routes << " rte (" << c.routePoints << " pts), " << c.tracks << " trk ("
               << c.trackPoints << " pts)";
}

struct DamageCase {
    const char* what;
    std::string text;
    Counts expected;  // what is complete before the damage
    ProblemKind problem;
    RecordKind record;
    std::string damageMark;  // the offset reported lies at or before this text
};

std::vector<DamageCase> Cases() {
    const std::string two = Head() + WayPoint(1) + WayPoint(2);
    const std::string track = "<trk><name>T</name><trkseg>\n" + TrackPoint() + TrackPoint();
    std::vector<DamageCase> cases;
    cases.push_back({"cut inside a waypoint", two + "<wpt lat=\"1\" lon=\"2\"><na", {2, 0, 0, 0, 0},
                     ProblemKind::Truncated, RecordKind::WayPoint, "<wpt lat=\"1\" lon=\"2\"><na"});
    cases.push_back({"cut inside a start tag", two + Route() + "<trk><trkseg><trkpt lat=\"1\" l", {2, 1, 3, 0, 0},
                     ProblemKind::Truncated, RecordKind::Track, "<trkpt lat=\"1\" l"});
    cases.push_back({"cut inside a track point", two + track + "<trkpt lat=\"1\" lon=\"2\"><ele>4", {2, 0, 0, 1, 2},
                     ProblemKind::Truncated, RecordKind::TrackPoint, "<ele>4"});
    cases.push_back({"cut after a segment", two + track + "</trkseg><trkseg>" + TrackPoint(), {2, 0, 0, 1, 3},
                     ProblemKind::Truncated, RecordKind::Track, TrackPoint()});
    cases.push_back({"cut inside a route", two + "<rte><rtept lat=\"1\" lon=\"2\"/><rtept lat=", {2, 1, 1, 0, 0},
                     ProblemKind::Truncated, RecordKind::Route, "<rtept lat="});
    cases.push_back({"a flipped byte in a track point", two + track + "<trkpt lat=\"1\" lon=\"2\"><e\xefe>4</ele></trkpt>" +
                         TrackPoint() + "</trkseg></trk>" + WayPoint(3) + "</gpx>",
                     {2, 0, 0, 1, 2}, ProblemKind::NotWellFormed, RecordKind::File, "\xefe>"});
    cases.push_back({"a mismatched end tag", two + "<wpt lat=\"1\" lon=\"2\"><name>x</nam></wpt>" + WayPoint(4) + "</gpx>",
                     {2, 0, 0, 0, 0}, ProblemKind::NotWellFormed, RecordKind::File, "</wpt>"});
    cases.push_back({"a zero byte between records", two + std::string("\0", 1) + WayPoint(3) + "</gpx>",
                     {2, 0, 0, 0, 0}, ProblemKind::NotWellFormed, RecordKind::File, WayPoint(3)});
    return cases;
}

TEST(GPXDamage, CutOrDamagedFilesKeepWhatPrecedesTheDamage) {
    for (const DamageCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        ParsedFile parsed = ParseGpx(c.text);
        ASSERT_TRUE(parsed.file) << DescribeRefusal(parsed.report, Language::English);
        EXPECT_EQ(CountsOf(*parsed.file), c.expected);
        ASSERT_TRUE(parsed.report.ReadInPart());
        EXPECT_EQ(parsed.report.leftOut.kind, c.problem);
        EXPECT_EQ(parsed.report.leftOut.record, c.record);
        size_t mark = c.text.rfind(c.damageMark);
        ASSERT_NE(mark, std::string::npos);
        EXPECT_LE(parsed.report.leftOut.offset, mark + c.damageMark.size());
        EXPECT_GE(parsed.report.leftOut.offset, c.text.find("W2"));
        EXPECT_EQ(parsed.report.ignoredBytes, c.text.size() - parsed.report.leftOut.offset);
        EXPECT_NE(DescribeLeftOut(parsed.report, Language::English).find(std::to_string(parsed.report.leftOut.offset)),
                  std::string::npos);
        // A track cut short keeps its segments' points.
        for (const auto& track : parsed.file->tracks.records) EXPECT_GT(track->SegmentCount(), 0u);
    }
}

// The same damage, the bytes coming piece by piece as a file being written: the
// reader decides the same.
TEST(GPXDamage, PiecewiseReadingDecidesAsAWholeRead) {
    for (const DamageCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        ParsedFile whole = ParseGpx(c.text);
        std::unique_ptr<IIncrementalParse> feed = CGPXFile().BeginParse();
        ASSERT_TRUE(feed);
        for (size_t i = 0; i < c.text.size(); i += 3) {
            std::span<const uint8_t> piece(reinterpret_cast<const uint8_t*>(c.text.data()) + i,
                                           std::min<size_t>(3, c.text.size() - i));
            if (!feed->Feed(piece)) break;
        }
        ParseReport report;
        std::unique_ptr<CGPSFile> object = feed->Finish(report);
        ASSERT_TRUE(object);
        EXPECT_EQ(CountsOf(static_cast<const CGPXFile&>(*object)), CountsOf(*whole.file));
        EXPECT_EQ(report.leftOut.kind, whole.report.leftOut.kind);
        EXPECT_EQ(report.leftOut.offset, whole.report.leftOut.offset);
    }
}

TEST(GPXDamage, NothingCompleteBeforeTheDamageIsARefusalOfADamagedGpx) {
    for (std::string text : {Head() + "<wpt lat=\"1\" lon=\"2\"><name>cut", Head() + "<trk><trkseg><trkpt lat=\"1\"",
                             Head() + "<wpt lat=\"1\" lon=\"2\"></wpx></gpx>"}) {
        ParsedFile parsed = ParseGpx(text);
        EXPECT_FALSE(parsed.file) << text;
        // Taken as GPX, and damaged: not "no GPS file".
        EXPECT_TRUE(parsed.report.recognised) << text;
        EXPECT_NE(parsed.report.refusal.kind, ProblemKind::None) << text;
    }
}

// A coordinate, height or time that is no number, or off its range, leaves its point
// out and counted; the rest of the file is read.
TEST(GPXDamage, DamagedValuesLeaveTheirPointOut) {
    struct ValueCase {
        const char* what;
        std::string wayPoint;  // the damaged waypoint, between W1 and W3
        std::string trackPoint;  // the damaged track point, between two good ones
    };
    const std::vector<ValueCase> cases = {
        {"latitude with a damaged digit", WayPoint(2, "30d242893"), TrackPoint("lat=\"30d242893\" lon=\"1\"")},
        {"empty latitude", WayPoint(2, ""), TrackPoint("lat=\"\" lon=\"1\"")},
        {"latitude beyond the pole", WayPoint(2, "90.5"), TrackPoint("lat=\"-91\" lon=\"1\"")},
        {"longitude off the globe", "<wpt lat=\"1\" lon=\"180.01\"><name>W2</name></wpt>",
         TrackPoint("lat=\"1\" lon=\"-200\"")},
        {"no longitude", "<wpt lat=\"1\"><name>W2</name></wpt>", TrackPoint("lat=\"1\"")},
        {"no position", "<wpt><name>W2</name></wpt>", "<trkpt><ele>1</ele></trkpt>"},
        {"not a number", WayPoint(2, "nan"), TrackPoint("lat=\"inf\" lon=\"1\"")},
        {"height with a damaged digit", "<wpt lat=\"1\" lon=\"2\"><ele>1x2</ele><name>W2</name></wpt>",
         "<trkpt lat=\"1\" lon=\"2\"><ele>12.5.3</ele></trkpt>"},
        {"time that is no time", "<wpt lat=\"1\" lon=\"2\"><time>2020-13-45T00:00:00Z</time></wpt>",
         "<trkpt lat=\"1\" lon=\"2\"><time>2020-01-01T00:0a:00Z</time></trkpt>"},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = Head() + WayPoint(1) + c.wayPoint + WayPoint(3) + "<trk><trkseg>" + TrackPoint() +
                           c.trackPoint + TrackPoint() + "</trkseg></trk></gpx>";
        ParsedFile parsed = ParseGpx(text);
        ASSERT_TRUE(parsed.file);
        ASSERT_EQ(parsed.file->wayPoints.records.size(), 2u);
        EXPECT_EQ(parsed.file->wayPoints.records[1]->Name, "W3");
        for (const auto& w : parsed.file->wayPoints.records) EXPECT_EQ(w->Latitude, 25.5);
        ASSERT_EQ(parsed.file->tracks.records.size(), 1u);
        EXPECT_EQ(parsed.file->tracks.records[0]->Points, 2u);
        for (const GPXTrackPoint& p : parsed.file->tracks.records[0]->AllPoints()) EXPECT_EQ(p.Latitude, 25.1);
        ASSERT_TRUE(parsed.report.ReadInPart());
        EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::BadValue);
        EXPECT_EQ(parsed.report.leftOut.record, RecordKind::WayPoint);
        EXPECT_EQ(parsed.report.leftOut.value, 2u);  // the waypoint and the track point
        EXPECT_GE(parsed.report.leftOut.offset, text.find("W1"));
        EXPECT_LE(parsed.report.leftOut.offset, text.find("W3"));
        EXPECT_EQ(parsed.report.ignoredBytes, 0u);
    }
}

// Nothing there is no damage: an empty height or time is none, and a wpt that holds
// nothing is no waypoint.
TEST(GPXDamage, EmptyValuesAreAbsentNotDamage) {
    ParsedFile parsed = ParseGpx(Head() + "<wpt/><wpt lat=\" 1 \" lon=\"+2\"><ele></ele><time> </time></wpt>"
                                          "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><ele/></trkpt></trkseg></trk></gpx>");
    ASSERT_TRUE(parsed.file);
    EXPECT_FALSE(parsed.report.ReadInPart());
    ASSERT_EQ(parsed.file->wayPoints.records.size(), 1u);
    EXPECT_EQ(parsed.file->wayPoints.records[0]->Latitude, 1.0);
    EXPECT_EQ(parsed.file->wayPoints.records[0]->Longitude, 2.0);
    EXPECT_FALSE(parsed.file->wayPoints.records[0]->HasHeight());
    EXPECT_FALSE(parsed.file->wayPoints.records[0]->HasTime());
    EXPECT_EQ(parsed.file->tracks.records.at(0)->Points, 1u);
}

}  // namespace
