// Reading TCX: the files of watches, training programs and a rowing machine (cut
// fixtures, and the whole files where they are kept), and what real files do that
// the schema does not allow.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "TCXTestSupport.h"
#include "core/SymbolTables.h"
#include "formats/xml/XmlDateTime.h"

namespace {

using tcxtest::Document;
using tcxtest::Fixture;
using tcxtest::ParsedTcx;
using tcxtest::ParseTcx;
using tcxtest::Trackpoint;

// Every field counts points: the first is the total, the others the points that carry that
// channel. The order of the fields matters, because the tables below fill them by position; a list
// that stops early leaves the remaining counts at 0.
struct ChannelCounts {
    size_t points = 0;
    size_t heartRates = 0;
    size_t cadences = 0;
    size_t powers = 0;
    size_t speeds = 0;
    size_t distances = 0;
    size_t heights = 0;
    size_t times = 0;
};

// Visits tracks only, so waypoints and routes do not enter the counts. has_value() is a bool and
// adds 1 or 0, which means that a channel whose reading is 0 still counts as present.
ChannelCounts Count(const gps::Data& data) {
    ChannelCounts counts;
    for (const gps::Track& track : data.tracks) {
        for (const gps::TrackSegment& segment : track.segments) {
            for (const gps::TrackPoint& point : segment.points) {
                ++counts.points;
                counts.heartRates += point.HeartRate().has_value();
                counts.cadences += point.Cadence().has_value();
                counts.powers += point.Power().has_value();
                counts.speeds += point.Speed().has_value();
                counts.distances += point.Distance().has_value();
                counts.heights += point.Height().has_value();
                counts.times += point.Time().has_value();
            }
        }
    }
    return counts;
}

size_t SegmentCount(const gps::Data& data) {
    size_t count = 0;
    for (const gps::Track& track : data.tracks) count += track.segments.size();
    return count;
}

// The counts of fixtures/README.md, taken from the cut files by another reader.
struct FixtureCase {
    const char* file;
    size_t segments;
    size_t trackpoints;  // in the file, with a position or not
    ChannelCounts counts;
    const char* trackName;
};

// The inner list follows the field order of ChannelCounts. For fr410-run.tcx it reads 20 points,
// 20 heart rates, no cadences, powers or speeds, then 20 distances, heights and times, out of 21
// trackpoints in the file.
const FixtureCase kFixtures[] = {
    {"fr410-run.tcx", 3, 21, {20, 20, 0, 0, 0, 20, 20, 20}, "Aerobics"},
    {"fr305-trainingcenter.tcx", 2, 14, {12, 12, 0, 0, 0, 12, 12, 12}, "2009-05-28 20:29 Running"},
    {"kinomap-virtualrow.tcx", 1, 7, {7, 6, 7, 7, 7, 7, 7, 7}, "2021-05-08 14:29 Rowing"},
};

TEST(TCXReader, FixturesOfRealWritersGiveTheCountsAnotherReaderFinds) {
    for (const FixtureCase& fixture : kFixtures) {
        SCOPED_TRACE(fixture.file);
        ParsedTcx parsed = ParseTcx(Fixture(fixture.file));
        // Tcx() dereferences the file without a check, so the test has to stop here when there is
        // none. ASSERT leaves the whole test, so the fixtures after a failing one are not tried.
        ASSERT_TRUE(parsed.file);
        // The document counts trackpoints with or without a position, while the counts further
        // down come from the model, which has the positioned ones only: 14 against 12 for the
        // fr305 fixture.
        EXPECT_EQ(parsed.Tcx().document.TrackpointCount(), fixture.trackpoints);
        gps::Data data = parsed.Model();
        ASSERT_EQ(data.tracks.size(), 1u);
        EXPECT_EQ(data.tracks[0].name, fixture.trackName);
        EXPECT_EQ(SegmentCount(data), fixture.segments);
        ChannelCounts counts = Count(data);
        // Compared field by field rather than as a whole, so that a failure names the channel, and
        // the trace names the fixture.
        EXPECT_EQ(counts.points, fixture.counts.points);
        EXPECT_EQ(counts.heartRates, fixture.counts.heartRates);
        EXPECT_EQ(counts.cadences, fixture.counts.cadences);
        EXPECT_EQ(counts.powers, fixture.counts.powers);
        EXPECT_EQ(counts.speeds, fixture.counts.speeds);
        EXPECT_EQ(counts.distances, fixture.counts.distances);
        EXPECT_EQ(counts.heights, fixture.counts.heights);
        EXPECT_EQ(counts.times, fixture.counts.times);
        // The summaries count what the model holds.
        EXPECT_EQ(parsed.file->GetTrackPointCount(), static_cast<int32_t>(fixture.counts.points));
        EXPECT_EQ(parsed.file->GetTrackCount(), 1);
    }
}

TEST(TCXReader, AForerunnerPointArrivesWithEveryValue) {
    gps::Data data = ParseTcx(Fixture("fr410-run.tcx")).Model();
    const gps::TrackPoint& first = data.tracks.at(0).segments.at(0).points.at(0);
    EXPECT_DOUBLE_EQ(first.latitude, 35.951880198);
    EXPECT_DOUBLE_EQ(first.longitude, -79.0931872185);
    EXPECT_DOUBLE_EQ(*first.Height(), 178.942626953);
    // The expected instant comes from ParseDateTime, so this checks that the reader agrees with
    // that function and keeps milliseconds, not that the function itself is right.
    EXPECT_EQ(first.Time()->milliseconds, *xml::ParseDateTime("2012-12-26T21:29:53Z"));
    EXPECT_EQ(*first.HeartRate(), 62u);
    EXPECT_DOUBLE_EQ(*first.Distance(), 0.0);

    // The model is kept while the point is looked at.
    gps::Data rowing = ParseTcx(Fixture("kinomap-virtualrow.tcx")).Model();
    const gps::TrackPoint& rowed = rowing.tracks.at(0).segments.at(0).points.at(0);
    EXPECT_DOUBLE_EQ(*rowed.Cadence(), 9);
    // The speed is expected in single precision. 0.1f widened to double is about 0.1000000015, too
    // far from the double 0.1 for EXPECT_DOUBLE_EQ, so dropping the suffix would make this fail.
    EXPECT_DOUBLE_EQ(*rowed.Speed(), 0.1f);
    // Zero watts is a reading and must arrive as a value, not as an empty optional. The fixture
    // table relies on the same rule when it counts 7 powers in 7 points.
    EXPECT_EQ(*rowed.Power(), 0u);
    // Heights below zero are valid and have to keep their sign.
    EXPECT_DOUBLE_EQ(*rowed.Height(), -0.4);
}

TEST(TCXReader, TrackpointsWithoutAPositionAreCountedAndSaid) {
    // Kept in a variable because the offset in the report is checked against positions in this
    // same text.
    std::string text = Fixture("fr305-trainingcenter.tcx");
    ParsedTcx parsed = ParseTcx(text);
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::WithoutPosition);
    EXPECT_EQ(parsed.report.leftOut.record, RecordKind::TrackPoint);
    // These are the 14 trackpoints of the fixture table less its 12 points.
    EXPECT_EQ(parsed.report.leftOut.value, 2u);
    EXPECT_EQ(parsed.report.ignoredBytes, 0u);
    // The first of them: a trackpoint with a time alone.
    size_t first = text.find("<Time>2009-05-28T20:51:42Z</Time>");
    EXPECT_LT(parsed.report.leftOut.offset, first);
    // rfind looks back from the time to the tag that opens its trackpoint. Subtracting 1 turns the
    // strict comparison into "at or after that tag", so together with the check above the offset
    // must lie inside the trackpoint but ahead of its time.
    EXPECT_GT(parsed.report.leftOut.offset, text.rfind("<Trackpoint>", first) - 1);
    // The offset is taken from the report itself; only the wording and the count are fixed here.
    EXPECT_EQ(DescribeLeftOut(parsed.report, Language::English),
              "read only in part: 2 track points without a position were left out, the first at byte " +
                  std::to_string(parsed.report.leftOut.offset));
    EXPECT_EQ(parsed.Tcx().document.pointsWithoutPosition, 2u);
}

TEST(TCXReader, AnIndoorActivityIsSaidWhollyLeftOut) {
    // A treadmill run: times, heart rates and distances, nowhere a position.
    std::string points;
    // The four points are one second apart, with distances of 0, 3, 6 and 9 metres, so the last
    // agrees with the lap's total of 9.
    for (int i = 0; i < 4; ++i) {
        points += Trackpoint(i, "<DistanceMeters>" + std::to_string(i * 3) + "</DistanceMeters>"
                                "<HeartRateBpm><Value>120</Value></HeartRateBpm>");
    }
    ParsedTcx parsed = ParseTcx(Document(
        "<Activities><Activity Sport=\"Running\"><Id>2020-01-01T00:00:00Z</Id>"
        "<Lap StartTime=\"2020-01-01T00:00:00Z\"><TotalTimeSeconds>3</TotalTimeSeconds><DistanceMeters>9</DistanceMeters>"
        "<Calories>1</Calories><Intensity>Active</Intensity><TriggerMethod>Manual</TriggerMethod>"
        "<Track>" + points + "</Track></Lap></Activity></Activities>"));
    // Having nothing to place on a map is not a failure to parse: the file exists and the report
    // tells what was left out.
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::WithoutPosition);
    EXPECT_EQ(parsed.report.leftOut.value, 4u);
    // An activity without a single positioned point gives no track at all, rather than a track
    // with no points.
    EXPECT_TRUE(parsed.Model().tracks.empty());
    EXPECT_EQ(parsed.file->GetTrackCount(), 0);
}

// What real files do that the schema does not allow, each read as the rest is.
struct OddCase {
    const char* what;
    std::string text;
};

TEST(TCXReader, FilesThatAreNotSchemaValidAreRead) {
    // This body already breaks the schema several times: a Sport outside its three values, Notes
    // ahead of the lap, an unknown element, and a lap without its required totals. All cases share
    // it, so one set of expectations serves them all.
    const std::string activity =
        "<Activities><Activity Sport=\"Rowing\"><Id>2020-01-01T00:00:00Z</Id><Notes>odd</Notes>"
        "<Lap StartTime=\"2020-01-01T00:00:00Z\"><Unexpected>x</Unexpected><Track>" +
        Trackpoint(0, "<Position><LatitudeDegrees>1.5</LatitudeDegrees><LongitudeDegrees>2.5</LongitudeDegrees>"
                      "</Position><Extensions><ns3:TPX><ns3:Watts>200</ns3:Watts></ns3:TPX></Extensions>") +
        "</Track></Lap></Activity></Activities>";
    // The prefix ns3 is bound to the extension's namespace in the first two cases, to "x" in the
    // third and to nothing in the last two. The watts are expected in all five, so reading them
    // cannot depend on how the prefix resolves.
    const OddCase cases[] = {
        {"a line of text before the declaration", "Exported by a service\r\n" + Document(activity)},
        {"blank lines before the declaration", "\n\n  " + Document(activity)},
        {"an xsi prefix never declared",
         "<?xml version=\"1.0\"?><TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/"
         "TrainingCenterDatabase/v2\" xmlns:ns3=\"x\" xsi:schemaLocation=\"a b\">" + activity +
             "</TrainingCenterDatabase>"},
        {"an extension prefix never declared",
         "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\">" + activity +
             "</TrainingCenterDatabase>"},
        {"no namespace at all", "<TrainingCenterDatabase>" + activity + "</TrainingCenterDatabase>"},
    };
    for (const OddCase& odd : cases) {
        SCOPED_TRACE(odd.what);
        ParsedTcx parsed = ParseTcx(odd.text);
        ASSERT_TRUE(parsed.file);
        // Neither the text ahead of the declaration nor the unknown element counts as something
        // left out.
        EXPECT_FALSE(parsed.report.ReadInPart());
        gps::Data data = parsed.Model();
        ASSERT_EQ(data.tracks.size(), 1u);
        // The notes name the track when there are any. Without them the name is made from the Id
        // and the sport, as the multi-sport test shows.
        EXPECT_EQ(data.tracks[0].name, "odd");
        const gps::TrackPoint& point = data.tracks[0].segments.at(0).points.at(0);
        EXPECT_DOUBLE_EQ(point.latitude, 1.5);
        EXPECT_EQ(*point.Power(), 200u);
        // The document keeps the sport as the file spells it, even where the schema does not know
        // the word.
        EXPECT_EQ(parsed.Tcx().document.activities.at(0).sport, "Rowing");
    }
}

TEST(TCXReader, EveryActivityOfAMultiSportSessionIsATrack) {
    // second goes into both the Id and the trackpoint time. The Id text supplies one leading zero
    // itself, so only 0 to 9 give a well-formed time; 10 would become 00:00:010.
    auto activity = [](const char* sport, int second) {
        return std::string("<Activity Sport=\"") + sport + "\"><Id>2020-01-01T00:00:0" + std::to_string(second) +
               "Z</Id><Lap StartTime=\"2020-01-01T00:00:00Z\"><Track>" +
               Trackpoint(second, "<Position><LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees>"
                                  "</Position>") +
               "</Track></Lap></Activity>";
    };
    // Two activities lie inside the session, wrapped in FirstSport and NextSport, and the third
    // stands beside it. Finding three tracks proves that both levels are read, and the names prove
    // that the first two keep the order of the file.
    ParsedTcx parsed = ParseTcx(Document("<Activities><MultiSportSession><Id>2020-01-01T00:00:00Z</Id><FirstSport>" +
                                         activity("Running", 1) + "</FirstSport><NextSport>" +
                                         activity("Biking", 2) + "</NextSport></MultiSportSession>" +
                                         activity("Other", 3) + "</Activities>"));
    gps::Data data = parsed.Model();
    ASSERT_EQ(data.tracks.size(), 3u);
    // The name shows the Id only to the minute, so the second that sets the activities apart does
    // not appear in it.
    EXPECT_EQ(data.tracks[0].name, "2020-01-01 00:00 Running");
    EXPECT_EQ(data.tracks[1].name, "2020-01-01 00:00 Biking");
}

TEST(TCXReader, ACourseIsATrackAndItsCoursePointsWaypoints) {
    ParsedTcx parsed = ParseTcx(Document(
        "<Courses><Course><Name>Hill loop</Name><Lap><TotalTimeSeconds>10</TotalTimeSeconds>"
        "<DistanceMeters>100</DistanceMeters><Intensity>Active</Intensity></Lap><Track>" +
        Trackpoint(0, "<Position><LatitudeDegrees>47</LatitudeDegrees><LongitudeDegrees>8</LongitudeDegrees></Position>"
                      "<AltitudeMeters>400</AltitudeMeters>") +
        Trackpoint(10, "<Position><LatitudeDegrees>47.001</LatitudeDegrees><LongitudeDegrees>8</LongitudeDegrees>"
                       "</Position>") +
        "</Track><CoursePoint><Name>Top</Name><Time>2020-01-01T00:00:10Z</Time><Position><LatitudeDegrees>47.001"
        "</LatitudeDegrees><LongitudeDegrees>8</LongitudeDegrees></Position><AltitudeMeters>420</AltitudeMeters>"
        "<PointType>Summit</PointType><Notes>view</Notes></CoursePoint>"
        "<CoursePoint><Name>Turn</Name><Time>2020-01-01T00:00:05Z</Time><Position><LatitudeDegrees>47.0005"
        "</LatitudeDegrees><LongitudeDegrees>8</LongitudeDegrees></Position><PointType>Left</PointType></CoursePoint>"
        "</Course></Courses>"));
    gps::Data data = parsed.Model();
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.tracks[0].name, "Hill loop");
    EXPECT_EQ(data.tracks[0].PointCount(), 2u);
    // The waypoints keep the order of the file. Top, at 10 seconds, is listed before Turn, at 5
    // seconds, so sorting them by time would break the indices used below.
    ASSERT_EQ(data.waypoints.size(), 2u);
    const gps::Waypoint& top = data.waypoints[0];
    EXPECT_EQ(top.name, "Top");
    EXPECT_EQ(*top.height, 420);
    EXPECT_EQ(top.description, "view");
    EXPECT_EQ(top.symbol, 106u);  // Garmin's summit
    EXPECT_EQ(top.time->milliseconds, *xml::ParseDateTime("2020-01-01T00:00:10Z"));
    // A turn has no symbol of its own: the plain one, and its word.
    EXPECT_EQ(data.waypoints[1].symbol, kPlainWaypointSymbol);
    // The PointType "Left" arrives in lower case as the comment, so the direction is not lost
    // although the symbol cannot show it.
    EXPECT_EQ(data.waypoints[1].comment, "left");
    EXPECT_EQ(parsed.file->GetWayPointCount(), 2);
}

TEST(TCXReader, ChannelValuesOutOfRangeAreLeftOutAndCounted) {
    // Gives each trackpoint a position, so that it stays in the model and only its channel values
    // are at stake.
    auto at = [](const std::string& inside) {
        return "<Position><LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees></Position>" + inside;
    };
    // Six values here are refused: heart rates 0 and 300, watts -5, speed NaN, cadence abc and
    // distance -1. Cadence 80 and heart rate 140 are good, and the latter shares its point with
    // two bad values, so a bad value must not take its neighbours along.
    std::string track = Trackpoint(0, at("<HeartRateBpm><Value>0</Value></HeartRateBpm><Cadence>80</Cadence>")) +
                        Trackpoint(1, at("<HeartRateBpm><Value>300</Value></HeartRateBpm>")) +
                        Trackpoint(2, at("<Extensions><ns3:TPX><ns3:Watts>-5</ns3:Watts><ns3:Speed>NaN</ns3:Speed>"
                                         "</ns3:TPX></Extensions>")) +
                        Trackpoint(3, at("<Cadence>abc</Cadence><DistanceMeters>-1</DistanceMeters>"
                                         "<HeartRateBpm><Value>140</Value></HeartRateBpm>"));
    std::string text = Document("<Activities><Activity Sport=\"Biking\"><Id>2020-01-01T00:00:00Z</Id>"
                                "<Lap StartTime=\"2020-01-01T00:00:00Z\"><Track>" + track +
                                "</Track></Lap></Activity></Activities>");
    ParsedTcx parsed = ParseTcx(text);
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::BadValue);
    EXPECT_EQ(parsed.report.leftOut.record, RecordKind::TrackPoint);
    // The record is a trackpoint but the number counts values: 6 of them, from 4 points.
    EXPECT_EQ(parsed.report.leftOut.value, 6u);
    // The offset belongs to the first refused value and lies ahead of the heart rate's 0, not at a
    // later one.
    EXPECT_LT(parsed.report.leftOut.offset, text.find("<Value>0</Value>"));
    ChannelCounts counts = Count(parsed.Model());
    // All four points survive; a refused channel value never costs the point its place.
    EXPECT_EQ(counts.points, 4u);
    EXPECT_EQ(counts.heartRates, 1u);
    EXPECT_EQ(counts.cadences, 1u);
    EXPECT_EQ(counts.powers, 0u);
    EXPECT_EQ(counts.speeds, 0u);
    EXPECT_EQ(counts.distances, 0u);
}

TEST(TCXReader, OtherDocumentsAreNotTaken) {
    // Two have other root elements, one has the right word without any markup, and one is empty.
    // The name of the root in plain text must not be enough to claim a document.
    const std::string others[] = {
        "<?xml version=\"1.0\"?><gpx version=\"1.1\"><trk/></gpx>",
        "<kml><Document/></kml>",
        "TrainingCenterDatabase",
        "",
    };
    for (const std::string& other : others) {
        ParsedTcx parsed = ParseTcx(other);
        EXPECT_FALSE(parsed.file) << other;
        EXPECT_FALSE(parsed.report.recognised) << other;
    }
}

// ---- the whole files, where they are kept ------------------------------------------------

std::string RealFile(const std::string& name) {
    std::filesystem::path path = std::filesystem::path(WAYFOLD_REALFILES_DIR) / "training" / name;
    // Binary mode keeps line ends as they are, so the parser sees the exact bytes of the file.
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty text, which the caller takes to mean that it is
    // not kept here. An empty file would be passed over in the same way.
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The counts of ../shared/realfiles/training/README.md.
struct RealCase {
    const char* file;
    size_t trackpoints;
    ChannelCounts counts;  // points with a position, their channels
};

TEST(TCXReader, RealFilesGiveTheCountsAnIndependentReaderFinds) {
    // Only the first four counts are given. Speeds, distances, heights and times stay at their
    // default of 0 and are not compared below, so those zeros say nothing about the files.
    const RealCase cases[] = {
        {"tcxp_test-fr410.tcx", 384, {383, 383, 0, 0}},
        {"db_20090528-202902-trainingcenter-fr305.tcx", 494, {492, 492, 0, 0}},
        {"rd_testtcx_210614-kinomap-virtualrow.tcx", 1042, {1042, 1041, 1042, 1042}},
    };
    // Counts the files compared, so that a run without any of them is reported as skipped instead
    // of passed. One file at hand is enough for the test to count.
    size_t read = 0;
    for (const RealCase& real : cases) {
        std::string text = RealFile(real.file);
        if (text.empty()) continue;
        SCOPED_TRACE(real.file);
        ParsedTcx parsed = ParseTcx(text);
        ASSERT_TRUE(parsed.file);
        EXPECT_EQ(parsed.Tcx().document.TrackpointCount(), real.trackpoints);
        // For the three files this gives 384 - 383 = 1, 494 - 492 = 2 and 1042 - 1042 = 0.
        EXPECT_EQ(parsed.Tcx().document.pointsWithoutPosition, real.trackpoints - real.counts.points);
        ChannelCounts counts = Count(parsed.Model());
        EXPECT_EQ(counts.points, real.counts.points);
        EXPECT_EQ(counts.heartRates, real.counts.heartRates);
        EXPECT_EQ(counts.cadences, real.counts.cadences);
        EXPECT_EQ(counts.powers, real.counts.powers);
        ++read;
    }
    if (read == 0) GTEST_SKIP() << "the real files are not at hand";
}

}  // namespace
