// Damaged and hostile KML: each is refused with what is wrong and where, or read as
// far as it is whole, with a warning of what was left out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KMLTestSupport.h"
#include "formats/kml/KMLReader.h"
#include "formats/xml/SafeSaxParser.h"
#include "support/DamageTests.h"

namespace {

using kmltest::Document;
using kmltest::ParseKml;
using kmltest::ParsedKml;

// Parses damaged, oversized or incomplete KML and checks which of three outcomes follows. A
// refusal gives no file but a report with the kind of problem and its byte offset; a partial read
// gives a file and a report of what was left out; places that merely lack a position are counted
// as losses of a file read in full. The tests find the expected offsets by searching the text they
// built, and compare the points that were read with those of the undamaged document. Repeat makes
// the very large or very deep inputs.
std::string Repeat(const std::string& piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// Holds the shapes the cut and damage tests need: a line inside a folder, a point with a
// description and a time with a fraction, two tracks in one MultiTrack, a coord without a height
// (7 8), and a MultiGeometry that mixes a point and a line.
const std::string kSample = Document(
    "<name>Sample</name><Folder><name>Routes</name><Placemark><name>R</name><LineString><coordinates>1,2,3 4,5,6"
    "</coordinates></LineString></Placemark></Folder>"
    "<Placemark><name>W</name><description>d</description><TimeStamp><when>2014-01-01T00:00:00.5Z</when></TimeStamp>"
    "<Point><coordinates>121,25,10</coordinates></Point></Placemark>"
    "<Placemark><name>T</name><gx:MultiTrack><gx:Track><when>2014-01-01T00:00:00Z</when><gx:coord>1 2 3</gx:coord>"
    "</gx:Track><gx:Track><when>2014-01-01T00:00:01Z</when><when>2014-01-01T00:00:02Z</when>"
    "<gx:coord>4 5 6</gx:coord><gx:coord>7 8</gx:coord></gx:Track></gx:MultiTrack></Placemark>"
    "<Placemark><name>M</name><MultiGeometry><Point><coordinates>3,4</coordinates></Point>"
    "<LineString><coordinates>1,1 2,2</coordinates></LineString></MultiGeometry></Placemark>");

TEST(KMLBadInput, NotWellFormedBeforeAnythingIsReadIsRefused) {
    std::string text = "<kml><Document><name>x</name><Placemark><name>a</b></Placemark></Document></kml>";
    ParsedKml parsed = ParseKml(text);
    EXPECT_FALSE(parsed.file);
    // The root was already seen, so the file counts as KML even though nothing of it can be used.
    EXPECT_TRUE(parsed.report.recognised);
    EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::NotWellFormed);
    // At the end tag that does not match.
    EXPECT_GE(parsed.report.refusal.offset, text.find("</b>"));
    // The offset may lie anywhere within the four bytes of the tag or right behind them, so the
    // test does not fix where in the tag the parser stops.
    EXPECT_LE(parsed.report.refusal.offset, text.find("</b>") + 4);
    EXPECT_EQ(DescribeRefusal(parsed.report, Language::English),
              "damaged file: the XML is not well-formed at byte " + std::to_string(parsed.report.refusal.offset));
}

TEST(KMLBadInput, NotWellFormedAfterPlacemarksIsReadInPart) {
    std::string good = "<kml><Document><Placemark><name>A</name><Point><coordinates>1,2</coordinates></Point>"
                       "</Placemark>";
    std::string text = good + "<Placemark><name>B</name><Point><coordinates>3,4</coordinates></Point></Plac></kml>";
    ParsedKml parsed = ParseKml(text);
    ASSERT_TRUE(parsed.file);
    ASSERT_TRUE(parsed.report.ReadInPart());
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::NotWellFormed);
    // Everything up to the end of placemark A was in order, so the problem has to lie behind it.
    EXPECT_GT(parsed.report.leftOut.offset, good.size());
    // Everything from the bad byte to the end of the text counts as ignored.
    EXPECT_EQ(parsed.report.ignoredBytes, text.size() - parsed.report.leftOut.offset);
    gps::Data data = parsed.Model();
    ASSERT_EQ(data.waypoints.size(), 2u);  // B was whole before the bad end tag
    EXPECT_EQ(data.waypoints[1].name, "B");
}

// Every cut of a document with each kind of geometry: refused or read in part, and
// what is read is what the whole document has up to the cut, nothing made up.
TEST(KMLBadInput, EveryCutIsRefusedOrReadAsFarAsItIsWhole) {
    gps::Data whole = ParseKml(kSample).Model();
    size_t partial = 0;
    // Length 0, the empty file, is included; the full length is not, since nothing would be cut.
    for (size_t length = 0; length < kSample.size(); ++length) {
        ParsedKml parsed = ParseKml(kSample.substr(0, length));
        if (!parsed.file) {
            // A very short cut may end before the text can be known as KML, and then no refusal is
            // asked for. Once it is recognised, a missing file needs a reason.
            EXPECT_TRUE(!parsed.report.recognised || parsed.report.refusal) << length;
            continue;
        }
        // Only the white space after the root may go without a word.
        if (length < kSample.rfind("</kml>") + 6) {
            ++partial;
            EXPECT_TRUE(parsed.report.ReadInPart()) << length;
        }
        gps::Data data = parsed.file->ToModel();
        // This also guards the loop below, which indexes the whole document's waypoints by the
        // position in the cut one.
        ASSERT_LE(data.waypoints.size(), whole.waypoints.size());
        for (size_t i = 0; i < data.waypoints.size(); ++i) {
            // Exact comparison is right here because both values come from the same digits. A
            // longitude of 121 cut down to 12 would show up as a difference.
            EXPECT_EQ(data.waypoints[i].latitude, whole.waypoints[i].latitude) << length;
            EXPECT_EQ(data.waypoints[i].longitude, whole.waypoints[i].longitude) << length;
            EXPECT_EQ(data.waypoints[i].height, whole.waypoints[i].height) << length;
        }
        for (size_t t = 0; t < data.tracks.size(); ++t) {
            for (size_t s = 0; s < data.tracks[t].segments.size(); ++s) {
                const auto& points = data.tracks[t].segments[s].points;
                const auto& wholePoints = whole.tracks[t].segments[s].points;
                ASSERT_LE(points.size(), wholePoints.size()) << length;
                // Points are compared from the start of the segment, so a cut may shorten it but
                // may not drop a point in the middle.
                for (size_t p = 0; p < points.size(); ++p) {
                    EXPECT_EQ(points[p].latitude, wholePoints[p].latitude) << length;
                    EXPECT_EQ(points[p].longitude, wholePoints[p].longitude) << length;
                }
            }
        }
    }
    // Without this the test would pass if each cut were simply refused. More than a third of the
    // cuts have to give a file.
    EXPECT_GT(partial, kSample.size() / 3);
}

TEST(KMLBadInput, SurvivesEveryCutAndChangedByte) {
    std::vector<uint8_t> bytes(kSample.begin(), kSample.end());
    DamageReport report = ExerciseDamagedCopies(CKMLFile(), bytes);
    // Some shortened and some altered copies have to load, or the damage would only have tested
    // the refusal.
    EXPECT_GT(report.truncationsLoaded, 0u);
    EXPECT_GT(report.flipsLoaded, 0u);
}

TEST(KMLBadInput, DeepNestingIsRefusedAtTheDepthLimit) {
    std::string head = "<kml><Document>";
    // Each folder is closed again and the document is well-formed, so depth alone is the reason
    // for the refusal.
    std::string text = head + Repeat("<Folder>", 100000) + Repeat("</Folder>", 100000) + "</Document></kml>";
    ParsedKml parsed = ParseKml(text);
    EXPECT_FALSE(parsed.file);
    EXPECT_TRUE(parsed.report.recognised);
    EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::BadValue);
    // In the start tag of the element one level too deep (kml and Document are two).
    size_t tooDeep = head.size() + 8 * (xml::kDeepestElement - 2);
    // Each "<Folder>" is 8 bytes long, and kml and Document take the first two levels. With a
    // limit of 10, for example, eight folders would fit and the ninth would start 64 bytes after
    // the head.
    EXPECT_GE(parsed.report.refusal.offset, tooDeep);
    EXPECT_LE(parsed.report.refusal.offset, tooDeep + 8);
}

TEST(KMLBadInput, OverlongStartTagIsRefused) {
    std::string head = Document("<Placemark><name>W</name><Point><coordinates>1,2</coordinates></Point></Placemark>");
    size_t at = head.find("</Document>");
    // The tag carries an attribute of 2 << 20, or 2097152, characters and stands between a
    // complete placemark and the end of the document.
    std::string text = head.substr(0, at) + "<Placemark id=\"" + std::string(2 << 20, 'x') + "\"/>" + head.substr(at);
    ParsedKml parsed = ParseKml(text);
    // Placemark W was complete before the long tag, yet the file is refused as a whole. A bad end
    // tag after a complete placemark leads to a partial read instead.
    EXPECT_FALSE(parsed.file);
    EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::BadValue);
    // The offset is the first byte of the tag, not the place inside it where the limit was
    // reached.
    EXPECT_EQ(parsed.report.refusal.offset, at);
}

TEST(KMLBadInput, EntitiesAreNeverExpandedNorLoaded) {
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE kml [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
                         "<kml><Document><Placemark><name>&b;</name></Placemark></Document></kml>";
    std::string external = "<!DOCTYPE kml [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><kml><Document><name>&x;</name>"
                           "</Document></kml>";
    // Expanded, &b; would become four times ten letters and &x; the text of a file on disk. Both
    // documents declare their entities in a DOCTYPE and come back without a file and not even
    // recognised, unlike the deeply nested one, which is still known as KML.
    for (const std::string& text : {laughs, external}) {
        ParsedKml parsed = ParseKml(text);
        EXPECT_FALSE(parsed.file);
        EXPECT_FALSE(parsed.report.recognised);
    }
}

TEST(KMLBadInput, HugeTextsAreKeptToTheirLimits) {
    std::string coordinates = Repeat("121.123456,25.123456,100.5 ", 400000);  // 11 MB of one text
    // A name of 3 MB and a description of 1 MB surround the case: long text between tags is
    // shortened, while a start tag of similar size is refused.
    ParsedKml parsed = ParseKml(Document("<Placemark><name>" + std::string(3 << 20, 'n') + "</name><description>" +
                                         std::string(1 << 20, 'd') + "</description><LineString><coordinates>" +
                                         coordinates + "</coordinates></LineString></Placemark>"));
    gps::Data data = parsed.Model();
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.tracks[0].name.size(), kml::kNameLimit);
    // The limit on names does not apply to coordinates. Any tuple lost or split while reading the
    // long text would change this count.
    EXPECT_EQ(data.tracks[0].PointCount(), 400000u);
}

}  // namespace

// A coordinate that damage has touched is no position: its point is refused and
// counted, with the byte of the first, and everything else is read.
TEST(KMLBadInput, DamagedCoordinatesRefuseTheirPointsAndSaySo) {
    struct Case {
        const char* name;
        const char* geometry;  // of the second of three placemarks
        size_t wayPoints;      // read in all
        size_t trackPoints;
        RecordKind record;
    };
    // A bad height costs the whole point, even with a sound latitude and longitude. In a line or
    // track only the damaged tuple goes: four tuples leave 3 points and two coords leave 1. The
    // two way points expected in each case are A and C, which stand around the damage.
    const Case cases[] = {
        {"letter_in_latitude", "<Point><coordinates>121,2S,10</coordinates></Point>", 2, 0, RecordKind::WayPoint},
        {"bracket_in_longitude", "<Point><coordinates>1)21,25</coordinates></Point>", 2, 0, RecordKind::WayPoint},
        {"latitude_beyond_the_pole", "<Point><coordinates>121,95.5</coordinates></Point>", 2, 0, RecordKind::WayPoint},
        {"longitude_past_the_date_line", "<Point><coordinates>181,25</coordinates></Point>", 2, 0,
         RecordKind::WayPoint},
        {"damaged_height", "<Point><coordinates>121,25,1O</coordinates></Point>", 2, 0, RecordKind::WayPoint},
        {"one_tuple_of_a_line", "<LineString><coordinates>1,1 2,2 3,x 4,4</coordinates></LineString>", 2, 3,
         RecordKind::TrackPoint},
        {"one_coord_of_a_track",
         "<gx:Track><when>2014-01-01T00:00:00Z</when><when>2014-01-01T00:00:01Z</when>"
         "<gx:coord>1 2 3</gx:coord><gx:coord>1 9#.5 3</gx:coord></gx:Track>",
         2, 1, RecordKind::TrackPoint},
    };
    for (const Case& c : cases) {
        std::string text = Document(std::string("<Placemark><name>A</name><Point><coordinates>1,2</coordinates></Point>"
                                                "</Placemark><Placemark><name>B</name>") +
                                    c.geometry +
                                    "</Placemark><Placemark><name>C</name><Point><coordinates>3,4</coordinates>"
                                    "</Point></Placemark>");
        ParsedKml parsed = ParseKml(text);
        ASSERT_TRUE(parsed.file) << c.name;
        // The XML is well-formed throughout, so the partial read comes from the refused position
        // alone.
        ASSERT_TRUE(parsed.report.ReadInPart()) << c.name;
        EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::BadValue) << c.name;
        EXPECT_EQ(parsed.report.leftOut.record, c.record) << c.name;
        // For refused positions the value is their number, and each case has just one.
        EXPECT_EQ(parsed.report.leftOut.value, 1u) << c.name;
        size_t placemark = text.find("<name>B</name>");
        EXPECT_GT(parsed.report.leftOut.offset, placemark) << c.name;
        // Together with the check before it, this places the offset inside placemark B, between
        // its name and the name of C.
        EXPECT_LT(parsed.report.leftOut.offset, text.find("<name>C</name>")) << c.name;
        gps::Data data = parsed.Model();
        EXPECT_EQ(data.waypoints.size(), c.wayPoints) << c.name;
        size_t trackPoints = 0;
        for (const gps::Track& track : data.tracks) trackPoints += track.PointCount();
        EXPECT_EQ(trackPoints, c.trackPoints) << c.name;
        // Nothing was made of the damage: no point at 0,0 or at a prefix of the text.
        for (const gps::Waypoint& waypoint : data.waypoints) EXPECT_NE(waypoint.name, "B") << c.name;
    }
}

// Google's Location History writes places without coordinates; each is skipped and
// counted, and every place after it is read.
TEST(KMLBadInput, PlacesWithoutCoordinatesAreSkippedAndReadingGoesOn) {
    std::string body;
    for (int i = 0; i < 4; ++i) {
        body += "<Placemark><name>Visit " + std::to_string(i) + "</name>";
        // Even visits have an empty coordinates element; odd ones have a position, at longitudes
        // 121.1 and 121.3.
        body += i % 2 == 0 ? "<Point><coordinates/></Point>"
                           : "<Point><coordinates>121." + std::to_string(i) + ",25</coordinates></Point>";
        body += "</Placemark>";
    }
    // Coordinates of nothing but spaces count as missing too, not as damaged.
    body += "<Placemark><name>Empty</name><Point><coordinates>  </coordinates></Point></Placemark>";
    body += "<Placemark><name>Last</name><Point><coordinates>120,24</coordinates></Point></Placemark>";
    ParsedKml parsed = ParseKml(Document(body));
    ASSERT_TRUE(parsed.file);
    // A missing position is no damage: the file counts as read in full and the gap is reported
    // through Losses() instead.
    EXPECT_FALSE(parsed.report.ReadInPart());
    gps::Data data = parsed.Model();
    // Visit 1, Visit 3 and Last remain, in document order.
    ASSERT_EQ(data.waypoints.size(), 3u);
    EXPECT_EQ(data.waypoints[0].name, "Visit 1");
    EXPECT_EQ(data.waypoints[2].name, "Last");
    ASSERT_EQ(parsed.file->Losses().size(), 1u);
    EXPECT_EQ(parsed.file->Losses()[0].kind, LossKind::Positions);
    // Visit 0, Visit 2 and Empty share one entry, whichever way their coordinates were left out.
    EXPECT_EQ(parsed.file->Losses()[0].count, 3u);
}

// A KML cut anywhere gives back its points in order up to the cut, each whole, never
// a point made of part of a number; every placemark that ended before the cut is
// there, and the warning says the file was cut, at a byte no further than its end.
TEST(KMLBadInput, ACutFileGivesBackEveryPointBeforeTheCut) {
    std::string body;
    for (int i = 0; i < 3; ++i) {
        body += "<Placemark><name>P" + std::to_string(i) + "</name><Point><coordinates>12" + std::to_string(i) +
                ".125,25.5,10</coordinates></Point></Placemark>";
    }
    body += "<Placemark><name>Line</name><LineString><coordinates>1.5,1.25,7 2.5,2.25,8 3.5,3.25,9 4.5,4.25,10"
            "</coordinates></LineString></Placemark>";
    body += "<Placemark><name>Ride</name><gx:Track><when>2014-01-01T00:00:00Z</when><when>2014-01-01T00:00:01Z</when>"
            "<gx:coord>5.5 5.25 11</gx:coord><gx:coord>6.5 6.25 12</gx:coord></gx:Track></Placemark>";
    const std::string text = Document(body);
    gps::Data whole = ParseKml(text).Model();
    // Way points go in first and track points after them, which is also their order in the text.
    // What a cut file gives must therefore be the beginning of this list.
    std::vector<std::pair<double, double>> all;
    for (const gps::Waypoint& w : whole.waypoints) all.emplace_back(w.latitude, w.longitude);
    for (const gps::Track& t : whole.tracks) {
        for (const gps::TrackPoint& p : t.segments[0].points) all.emplace_back(p.latitude, p.longitude);
    }
    // Three way points, four points of the line and two of the ride.
    ASSERT_EQ(all.size(), 9u);
    const size_t firstPlacemark = text.find("<Placemark>");
    // The closing tags of the document are left out of the range, so each cut falls among the
    // placemarks.
    for (size_t cut = firstPlacemark; cut < text.size() - std::string("</Document></kml>").size(); ++cut) {
        SCOPED_TRACE(cut);
        ParsedKml parsed = ParseKml(text.substr(0, cut));
        if (!parsed.file) {
            // Refused only when nothing was whole yet, and said as cut short.
            EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::Truncated);
            // "</Placemark>" is 12 bytes long. From the end of the first one on, there is a
            // complete point and a refusal is no longer accepted.
            EXPECT_LT(cut, text.find("</Placemark>") + 12);
            continue;
        }
        ASSERT_TRUE(parsed.report.ReadInPart());
        EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::Truncated);
        EXPECT_LE(parsed.report.leftOut.offset, cut);
        gps::Data data = parsed.Model();
        std::vector<std::pair<double, double>> read;
        for (const gps::Waypoint& w : data.waypoints) read.emplace_back(w.latitude, w.longitude);
        for (const gps::Track& t : data.tracks) {
            for (const gps::TrackPoint& p : t.segments[0].points) read.emplace_back(p.latitude, p.longitude);
        }
        ASSERT_LE(read.size(), all.size());
        // A cut after "2.2" in "2.5,2.25,8" must drop that point: a latitude of 2.2 would differ
        // from the 2.25 expected here.
        for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], all[i]) << i;
        size_t ended = 0;
        // Counts the end tags that lie completely before the cut; one that is cut through does not
        // count.
        for (size_t at = text.find("</Placemark>"); at != std::string::npos && at + 12 <= cut;
             at = text.find("</Placemark>", at + 1)) {
            ++ended;
        }
        // The first three placemarks hold one point each, the fourth adds the four of the line to
        // make 7, and the fifth the two of the ride to make 9.
        size_t expected = ended <= 3 ? ended : ended == 4 ? 7 : 9;
        // More points than this are fine, since points of a placemark still open at the cut may
        // have been read as well.
        EXPECT_GE(read.size(), expected);
    }
}
