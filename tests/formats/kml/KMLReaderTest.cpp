// What the reader takes from the KML of Google Earth and of the programs that write
// it: placemarks and their geometry, as the model holds them.
#include <gtest/gtest.h>

#include <string>

#include "KMLTestSupport.h"

namespace {

using kmltest::Document;
using kmltest::ParseKml;
using kmltest::ParsedKml;

// Milliseconds since 1970 in UTC, the unit of the other instants in these tests; the last three
// digits are the .702.
constexpr int64_t kTime = 1397312776702;  // 2014-04-12T14:26:16.702Z

// The first placemark has a name, description, time and height wrapped in awkward white space and
// CDATA; the second leaves out what is optional. Between them they show what is trimmed and what
// stays absent.
TEST(KMLReader, PointPlacemarksAreWaypoints) {
    ParsedKml parsed = ParseKml(Document(
        "<Placemark><name>\n<![CDATA[Top (départ)]]>\n  </name><description> <![CDATA[<b>a</b> & b]]> </description>"
        "<TimeStamp><when>2014-04-12T14:26:16.702Z</when></TimeStamp>"
        "<Point><coordinates>-71.324739,-40.139527,791.5999755859375</coordinates></Point></Placemark>"
        "<Placemark><name>Flat</name><Point><altitudeMode>clampToGround</altitudeMode>"
        "<coordinates> 121.5,25.0 </coordinates></Point></Placemark>"));
    gps::Data data = parsed.Model();
    ASSERT_EQ(data.waypoints.size(), 2u);
    const gps::Waypoint& top = data.waypoints[0];
    // The line breaks and spaces around the CDATA section are dropped, while the text inside it is
    // kept as it stands.
    EXPECT_EQ(top.name, "Top (départ)");
    // Markup inside CDATA is plain text to the XML parser, so the tags and the bare ampersand come
    // through unchanged.
    EXPECT_EQ(top.description, "<b>a</b> & b");
    // KML writes longitude before latitude, so this is the second number of the coordinates.
    EXPECT_DOUBLE_EQ(top.latitude, -40.139527);
    EXPECT_DOUBLE_EQ(top.longitude, -71.324739);
    // Exact comparison works because this decimal is exactly representable in binary.
    EXPECT_EQ(top.height, 791.5999755859375);
    EXPECT_EQ(top.time, gps::Instant{kTime});
    const gps::Waypoint& flat = data.waypoints[1];
    EXPECT_EQ(flat.name, "Flat");
    // With two values in the coordinates the height is absent, not 0, which would claim sea level.
    EXPECT_FALSE(flat.height);
    EXPECT_FALSE(flat.time);
    EXPECT_DOUBLE_EQ(flat.latitude, 25.0);
    EXPECT_TRUE(data.tracks.empty());
    EXPECT_TRUE(data.routes.empty());
    EXPECT_EQ(parsed.file->GetWayPointCount(), 2);
    EXPECT_FALSE(parsed.report.ReadInPart());
}

// A line is a track by default. A folder's name or id, or the placemark's style, can make it a
// route, and each case tries one such mark.
TEST(KMLReader, LineStringsAreTracksUnlessMarkedAsRoutes) {
    // The tuples are parted by a space, then by a line break and a tab, and the last one has no
    // height. Any white space has to work as a separator.
    const std::string line =
        "<LineString><coordinates>121.0,25.0,10 121.1,25.1,20\n\t121.2,25.2</coordinates></LineString>";
    struct Case {
        const char* name;
        std::string body;
        size_t routes;
        size_t tracks;
    };
    // The marks are matched with some tolerance: spaces around the folder name are ignored, a
    // Chinese name counts, the id also works from an outer folder through an unnamed inner one,
    // and the style is known by the part after the # whatever file precedes it. A gx:Track stays a
    // track even in a folder of routes.
    const Case cases[] = {
        {"plain", "<Placemark><name>L</name>" + line + "</Placemark>", 0, 1},
        {"folder_named_routes", "<Folder><name> Routes </name><Placemark><name>L</name>" + line + "</Placemark></Folder>",
         1, 0},
        {"folder_named_in_chinese", "<Folder><name>航線</name><Placemark><name>L</name>" + line + "</Placemark></Folder>",
         1, 0},
        {"folder_with_our_id", "<Folder id=\"routes\"><name>x</name><Folder><Placemark><name>L</name>" + line +
                                   "</Placemark></Folder></Folder>",
         1, 0},
        {"route_style", "<Placemark><name>L</name><styleUrl>other.kml#route</styleUrl>" + line + "</Placemark>", 1, 0},
        {"folder_of_tracks", "<Folder><name>Tracks</name><Placemark><name>L</name>" + line + "</Placemark></Folder>", 0,
         1},
        {"timed_track_in_routes", "<Folder><name>Routes</name><Placemark><name>L</name><gx:Track>"
                                  "<when>2014-01-01T00:00:00Z</when><gx:coord>1 2 3</gx:coord></gx:Track>"
                                  "</Placemark></Folder>",
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gps::Data data = ParseKml(Document(c.body)).Model();
        // Both sizes are asserted, not just expected, because the code below indexes into the
        // vectors. A failure here ends the test, so the later cases do not run.
        ASSERT_EQ(data.routes.size(), c.routes);
        ASSERT_EQ(data.tracks.size(), c.tracks);
        if (c.routes) {
            const gps::Route& route = data.routes[0];
            EXPECT_EQ(route.name, "L");
            ASSERT_EQ(route.points.size(), 3u);
            EXPECT_EQ(route.points[1].waypoint.height, 20.0);
            EXPECT_FALSE(route.points[2].waypoint.height);
            EXPECT_DOUBLE_EQ(route.points[2].waypoint.longitude, 121.2);
        }
        // Comparing with a std::string compares the characters; two const char pointers would
        // compare addresses. The timed case is left out because its track has one point with a
        // height of 3, not the three points of the shared line.
        if (c.tracks && c.name != std::string("timed_track_in_routes")) {
            ASSERT_EQ(data.tracks[0].segments.size(), 1u);
            EXPECT_EQ(data.tracks[0].segments[0].points.size(), 3u);
            EXPECT_EQ(data.tracks[0].segments[0].points[0].Height(), 10.0);
        }
    }
}

// Both bodies hold the same three points, so one set of checks serves for both. The n-th when
// belongs to the n-th coord however the elements are interleaved, and coords are parted by white
// space instead of commas.
TEST(KMLReader, GxTrackPairsWhensWithCoordsInOrder) {
    // Google Earth writes every when first; My Tracks interleaves them.
    for (const char* body :
         {"<gx:Track><altitudeMode>absolute</altitudeMode><when>2014-04-12T14:26:16.702Z</when>"
          "<when>2014-04-12T16:26:17+02:00</when><when>2014-04-12T14:26:18.5Z</when>"
          "<gx:coord>-71.1 -40.1 791.6</gx:coord><gx:coord>-71.2 -40.2</gx:coord><gx:coord>-71.3 -40.3 5</gx:coord>"
          "<gx:angles>0 0 0</gx:angles></gx:Track>",
          "<gx:Track><when>2014-04-12T14:26:16.702Z</when><gx:coord>-71.1 -40.1 791.6</gx:coord>"
          "<when>2014-04-12T16:26:17+02:00</when><gx:coord>-71.2   -40.2</gx:coord>"
          "<when>2014-04-12T14:26:18.5Z</when><gx:coord>\n-71.3 -40.3 5\n</gx:coord></gx:Track>"}) {
        SCOPED_TRACE(body);
        // The first piece is made a std::string because body is a char pointer, and two of those
        // cannot be joined with +.
        ParsedKml parsed = ParseKml(Document(std::string("<Placemark><name>T</name>") + body + "</Placemark>"));
        gps::Data data = parsed.Model();
        ASSERT_EQ(data.tracks.size(), 1u);
        EXPECT_EQ(data.tracks[0].name, "T");
        ASSERT_EQ(data.tracks[0].segments.size(), 1u);
        const std::vector<gps::TrackPoint>& points = data.tracks[0].segments[0].points;
        ASSERT_EQ(points.size(), 3u);
        EXPECT_EQ(points[0].Time(), gps::Instant{kTime});
        // 16:26:17+02:00 is 14:26:17 in UTC, 298 ms after the first point. Ignoring the offset
        // would put it two hours later.
        EXPECT_EQ(points[1].Time(), gps::Instant{1397312777000});
        EXPECT_EQ(points[2].Time(), gps::Instant{1397312778500});
        EXPECT_EQ(points[0].Height(), 791.6);
        // The second coord has two values, so its point has no height while its neighbours keep
        // theirs.
        EXPECT_FALSE(points[1].Height());
        EXPECT_DOUBLE_EQ(points[2].longitude, -71.3);
        EXPECT_DOUBLE_EQ(points[2].latitude, -40.3);
        // The gx:angles element in the first body is passed over without marking the file as read
        // in part.
        EXPECT_FALSE(parsed.report.ReadInPart());
    }
}

// Pairs are made from the front until the shorter list ends. Three whens and one coord give one
// point and 2 left over; one when and two coords give one point and 1 left over.
TEST(KMLReader, TrackCountsThatDifferLeaveTheExtraOnesOutWithAWarning) {
    struct Case {
        const char* name;
        std::string track;
        size_t points;
        uint64_t unpaired;
    };
    const Case cases[] = {
        {"more_whens", "<when>2014-01-01T00:00:00Z</when><when>2014-01-01T00:00:01Z</when>"
                       "<when>2014-01-01T00:00:02Z</when><gx:coord>1 2</gx:coord>",
         1, 2},
        {"more_coords", "<when>2014-01-01T00:00:00Z</when><gx:coord>1 2</gx:coord><gx:coord>3 4</gx:coord>", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string head = "<Placemark><name>T</name><gx:Track>";
        // The text is kept in a variable because the offset checks below search it for the track's
        // start tag.
        std::string text = Document(head + c.track + "</gx:Track></Placemark>");
        ParsedKml parsed = ParseKml(text);
        gps::Data data = parsed.Model();
        ASSERT_EQ(data.tracks.size(), 1u);
        EXPECT_EQ(data.tracks[0].PointCount(), c.points);
        EXPECT_EQ(data.tracks[0].segments[0].points[0].Time(), gps::Instant{1388534400000});
        ASSERT_TRUE(parsed.report.ReadInPart());
        EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::BadValue);
        EXPECT_EQ(parsed.report.leftOut.record, RecordKind::Track);
        // The value counts the elements left without a partner, whichever of the two lists they
        // come from.
        EXPECT_EQ(parsed.report.leftOut.value, c.unpaired);
        // Where: at the track's start tag.
        EXPECT_GE(parsed.report.leftOut.offset, text.find("<gx:Track>"));
        // The start tag is 10 characters long, so the offset may fall anywhere from its opening
        // bracket to just after its closing one.
        EXPECT_LE(parsed.report.leftOut.offset, text.find("<gx:Track>") + 10);
    }
    // Coords without a position and whens that are no time keep their pairing.
    gps::Data data = ParseKml(Document("<Placemark><gx:Track><when>2014-01-01T00:00:00Z</when><when>soon</when>"
                                       "<when>2014-01-01T00:00:02Z</when><gx:coord/><gx:coord>1 2</gx:coord>"
                                       "<gx:coord>3 4</gx:coord></gx:Track></Placemark>"))
                         .Model();
    ASSERT_EQ(data.tracks.size(), 1u);
    // The empty coord uses up the first when and gives no point, so three pairs leave two points.
    ASSERT_EQ(data.tracks[0].PointCount(), 2u);
    // This point is paired with the when that says "soon": the position is kept and the time stays
    // absent.
    EXPECT_FALSE(data.tracks[0].segments[0].points[0].Time());
    // Two seconds past the start of 2014, the third when. Had the empty coord been skipped before
    // pairing, this point would have got "soon" instead.
    EXPECT_EQ(data.tracks[0].segments[0].points[1].Time(), gps::Instant{1388534402000});
}

// Each gx:Track inside becomes a segment in document order, so the hour between the two recordings
// remains a break inside one track. The settings that stand beside the tracks add no segments.
TEST(KMLReader, MultiTrackIsOneTrackWithASegmentPerTrack) {
    gps::Data data = ParseKml(Document(
                                  "<Placemark><name>Ride</name><gx:MultiTrack><altitudeMode>absolute</altitudeMode>"
                                  "<gx:interpolate>1</gx:interpolate>"
                                  "<gx:Track><when>2014-01-01T00:00:00Z</when><gx:coord>1 2 3</gx:coord></gx:Track>"
                                  "<gx:Track><when>2014-01-01T01:00:00Z</when><when>2014-01-01T01:00:01Z</when>"
                                  "<gx:coord>4 5 6</gx:coord><gx:coord>7 8 9</gx:coord></gx:Track>"
                                  "</gx:MultiTrack></Placemark>"))
                         .Model();
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.tracks[0].name, "Ride");
    ASSERT_EQ(data.tracks[0].segments.size(), 2u);
    EXPECT_EQ(data.tracks[0].segments[0].points.size(), 1u);
    EXPECT_EQ(data.tracks[0].segments[1].points.size(), 2u);
    EXPECT_EQ(data.tracks[0].segments[1].points[1].Height(), 9.0);
}

// KML 2.3 has Track, MultiTrack and coord in its own namespace, without the gx prefix. Both the
// bare Track and the one inside a MultiTrack have to be found.
TEST(KMLReader, Kml23TracksAreReadAsGxTracks) {
    std::string text =
        "<kml xmlns=\"http://www.opengis.net/kml/2.3\"><Document><name>New</name><Placemark><name>T</name>"
        "<MultiTrack><Track><when>2020-02-29T12:00:00.123456Z</when><coord>10 20 30</coord></Track></MultiTrack>"
        "</Placemark><Placemark><Track><when>2020-03-01</when><coord>11 21</coord></Track></Placemark></Document></kml>";
    gps::Data data = ParseKml(text).Model();
    EXPECT_EQ(data.facts.name, "New");
    ASSERT_EQ(data.tracks.size(), 2u);
    ASSERT_EQ(data.tracks[0].PointCount(), 1u);
    // Instants hold milliseconds, so .123456 is cut to 123.
    EXPECT_EQ(data.tracks[0].segments[0].points[0].Time(), gps::Instant{1582977600123});
    EXPECT_EQ(data.tracks[0].segments[0].points[0].Height(), 30.0);
    // A when with a date alone is taken as midnight UTC of that day.
    EXPECT_EQ(data.tracks[1].segments[0].points[0].Time(), gps::Instant{1583020800000});
}

// One placemark can give both a waypoint and a track. Its lines are gathered into a single track
// even from a nested MultiGeometry, so the track count does not grow with the number of lines.
TEST(KMLReader, MultiGeometryGivesWaypointsAndOneTrackOfItsLines) {
    gps::Data data = ParseKml(Document("<Placemark><name>M</name><MultiGeometry>"
                                       "<Point><coordinates>1,2</coordinates></Point>"
                                       "<LineString><coordinates>1,2 3,4</coordinates></LineString>"
                                       "<Polygon><outerBoundaryIs><LinearRing><coordinates>1,2 3,4 5,6 1,2"
                                       "</coordinates></LinearRing></outerBoundaryIs></Polygon>"
                                       "<MultiGeometry><LineString><coordinates>5,6 7,8 9,10</coordinates>"
                                       "</LineString></MultiGeometry></MultiGeometry></Placemark>"))
                         .Model();
    ASSERT_EQ(data.waypoints.size(), 1u);
    EXPECT_EQ(data.waypoints[0].name, "M");
    ASSERT_EQ(data.tracks.size(), 1u);
    // The polygon's outline is a segment too.
    ASSERT_EQ(data.tracks[0].segments.size(), 3u);
    // The segments follow document order: the line of 2 points, the outline of 4 with its closing
    // point, then the nested line of 3.
    EXPECT_EQ(data.tracks[0].segments[1].points.size(), 4u);
    EXPECT_EQ(data.tracks[0].segments[2].points.size(), 3u);
}

// The outermost folder stands in for a Document here. The name of the folder inside it must not
// replace the one already taken.
TEST(KMLReader, TheFirstContainerNamesTheFile) {
    std::string text = "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Folder><name>Trip</name>"
                       "<description>Two days</description><Folder><name>Inner</name></Folder></Folder></kml>";
    gps::Data data = ParseKml(text).Model();
    EXPECT_EQ(data.facts.name, "Trip");
    EXPECT_EQ(data.facts.description, "Two days");
}

// Coordinates that are no position (damaged, off the globe, of too few or too many
// values, a height that is no number) are refused and counted; the rest of the line
// is kept.
TEST(KMLReader, CoordinatesThatAreNoPositionAreRefusedAndCounted) {
    // Ten tuples, of which three are positions: 1,2 then +1.5,2.5 and 1e2,2. The other seven fail
    // on a letter, a longitude above 180, a latitude above 90, a single value, a height that is no
    // number, a fourth value and nan.
    ParsedKml parsed = ParseKml(Document("<Placemark><LineString><coordinates>1,2 x,3 200,1 1,95 4 5,6,z 7,8,9,10 "
                                         "+1.5,2.5 nan,1 1e2,2</coordinates></LineString></Placemark>"));
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::BadValue);
    EXPECT_EQ(parsed.report.leftOut.value, 7u);
    gps::Data data = parsed.Model();
    ASSERT_EQ(data.tracks.size(), 1u);
    const std::vector<gps::TrackPoint>& points = data.tracks[0].segments[0].points;
    ASSERT_EQ(points.size(), 3u);
    // A leading plus sign is accepted.
    EXPECT_DOUBLE_EQ(points[1].longitude, 1.5);
    // Exponents are accepted too: 1e2 is longitude 100, still within range.
    EXPECT_DOUBLE_EQ(points[2].longitude, 100);
}

// Covers another XML format, plain text, empty input, a declaration with no root, and KML elements
// without the kml root. The root element decides, so a Document on its own is not enough.
TEST(KMLReader, OtherXmlIsNotKml) {
    for (const char* text : {"<gpx><wpt/></gpx>", "not xml at all", "", "<?xml version=\"1.0\"?>",
                             "<Document><Placemark/></Document>"}) {
        SCOPED_TRACE(text);
        ParsedKml parsed = ParseKml(text);
        EXPECT_FALSE(parsed.file);
        // This sets input that is not KML apart from a KML file with damaged parts, which still
        // yields a file and reports what was left out.
        EXPECT_FALSE(parsed.report.recognised);
    }
}

}  // namespace
