// What a KML holds beyond positions and times: Google Earth's track channels (heart
// rate, cadence, power) read and written, polygons read as tracks of their
// outlines, and what has no place in the model named as lost.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "KMLTestSupport.h"
#include "core/ByteSink.h"
#include "core/Conversion.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"

namespace {

using kmltest::Document;
using kmltest::ParseKml;
using kmltest::ParsedKml;
using kmltest::Serialized;
using kmltest::Text;

// Turns the file's list of losses into a map by kind, so a test can ask for one kind whatever the
// order of the list. A kind that was not reported reads as 0 through operator[], so a missing loss
// shows up as 0 against the expected count.
std::map<LossKind, uint64_t> LossesOf(const CGPSFile& file) {
    std::map<LossKind, uint64_t> losses;
    // The count is assigned, not added: a second entry of the same kind would replace the first.
    for (const ConversionLoss& loss : file.Losses()) losses[loss.kind] = loss.count;
    return losses;
}

// A track of three points as Google Earth records one, with its channels declared in
// a Schema and given in arrays; the second point has no heart rate.
const std::string kRide = Document(
    "<Schema id=\"schema\"><gx:SimpleArrayField name=\"heartrate\" type=\"int\"/>"
    "<gx:SimpleArrayField name=\"cadence\" type=\"int\"/><gx:SimpleArrayField name=\"power\" type=\"float\"/>"
    "</Schema>"
    "<Placemark><name>Ride</name><gx:Track>"
    "<when>2010-05-28T02:02:09Z</when><when>2010-05-28T02:02:35Z</when><when>2010-05-28T02:02:44Z</when>"
    "<gx:coord>-122.207881 37.371915 156</gx:coord><gx:coord>-122.205712 37.373288 152</gx:coord>"
    "<gx:coord>-122.204678 37.373939 147</gx:coord>"
    "<ExtendedData><SchemaData schemaUrl=\"#schema\">"
    "<gx:SimpleArrayData name=\"cadence\"><gx:value>86</gx:value><gx:value>103</gx:value>"
    "<gx:value>108.5</gx:value></gx:SimpleArrayData>"
    "<gx:SimpleArrayData name=\"heartrate\"><gx:value>181</gx:value><gx:value/><gx:value>176</gx:value>"
    "</gx:SimpleArrayData>"
    "<gx:SimpleArrayData name=\"power\"><gx:value>327.0</gx:value><gx:value>177.0</gx:value>"
    "<gx:value>179.0</gx:value></gx:SimpleArrayData>"
    "</SchemaData></ExtendedData></gx:Track></Placemark>");

// The schema declares heartrate first while the data gives cadence first, so the arrays have to be
// matched by name. Within an array the position decides: value i belongs to point i.
TEST(KMLChannels, GoogleEarthTrackChannelsAreRead) {
    ParsedKml parsed = ParseKml(kRide);
    ASSERT_TRUE(parsed.file);
    // The empty heart rate value counts as no reading, not as a refused one, so the file still
    // counts as read in full.
    EXPECT_FALSE(parsed.report.ReadInPart());
    gps::Data data = parsed.Model();
    ASSERT_EQ(data.tracks.size(), 1u);
    const std::vector<gps::TrackPoint>& points = data.tracks[0].segments[0].points;
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].HeartRate(), 181u);
    // The empty value holds its place in the array. Were it skipped, 176 would land on this point
    // and the third would have none.
    EXPECT_FALSE(points[1].HeartRate());
    EXPECT_EQ(points[2].HeartRate(), 176u);
    // The schema declares cadence as int, yet the fraction survives: the declared type does not
    // round the value.
    EXPECT_EQ(points[2].Cadence(), 108.5);
    EXPECT_EQ(points[0].Power(), 327u);
    EXPECT_TRUE(parsed.file->Losses().empty());
}

// Sends the ride through the writer and the reader and compares the result with what was sent,
// after adding data that KML cannot carry so that the losses can be counted in the same run.
TEST(KMLChannels, ChannelsGoOutAndComeBackWithTheirSchema) {
    gps::Data data = ParseKml(kRide).Model();
    // Speed and distance have no place in KML; the untimed line has none for channels.
    ASSERT_TRUE(data.tracks[0].segments[0].points[0].SetSpeed(4.5));
    ASSERT_TRUE(data.tracks[0].segments[0].points[1].SetDistance(120));
    gps::Track& line = data.tracks.emplace_back();
    line.name = "Line";
    ASSERT_TRUE(line.segments.emplace_back().points.emplace_back(1, 2).SetPower(100));
    CKMLFile kml;
    ASSERT_TRUE(kml.FromModel(data));
    std::map<LossKind, uint64_t> losses = LossesOf(kml);
    EXPECT_EQ(losses[LossKind::Speeds], 1u);
    EXPECT_EQ(losses[LossKind::Distances], 1u);
    // The 100 of the untimed line is the one power lost; the three powers of the ride are written
    // and do not count.
    EXPECT_EQ(losses[LossKind::Powers], 1u);
    // count() is used here because operator[] could not tell a kind that is absent from one listed
    // with a count of 0.
    EXPECT_EQ(losses.count(LossKind::HeartRates), 0u);
    std::string text = Text(Serialized(kml));
    EXPECT_EQ(kmltest::XmlProblems(text), "");
    EXPECT_NE(text.find("<Schema id=\"channels\">"), std::string::npos);
    EXPECT_NE(text.find("<gx:SimpleArrayData name=\"heartrate\">"), std::string::npos);
    // The part after the # has to repeat the id of the Schema above, or the arrays would refer to
    // no declaration.
    EXPECT_NE(text.find("<SchemaData schemaUrl=\"#channels\">"), std::string::npos);
    ParsedKml back = ParseKml(text);
    ASSERT_TRUE(back.file);
    gps::Data again = back.Model();
    // The line of a single point comes back too, as a track after the ride.
    ASSERT_EQ(again.tracks.size(), 2u);
    // This reference is taken after the last emplace_back on data.tracks. Growing the vector may
    // move its elements, which would leave an earlier reference dangling.
    const std::vector<gps::TrackPoint>& sent = data.tracks[0].segments[0].points;
    const std::vector<gps::TrackPoint>& points = again.tracks[0].segments[0].points;
    ASSERT_EQ(points.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        // On the second point both sides are empty, so this also checks that a missing heart rate
        // does not come back as 0.
        EXPECT_EQ(points[i].HeartRate(), sent[i].HeartRate()) << i;
        EXPECT_EQ(points[i].Cadence(), sent[i].Cadence()) << i;
        EXPECT_EQ(points[i].Power(), sent[i].Power()) << i;
    }
}

// What a placemark keeps nowhere of a point beyond its position is named with its count.
TEST(KMLLosses, PointDetailsAndWaypointExtrasAreNamed) {
    gps::Data data;
    gps::Waypoint& waypoint = data.waypoints.emplace_back();
    waypoint.name = "Spring";
    waypoint.source = "survey";
    waypoint.type = "water";
    waypoint.symbolText = "Drinking Fountain";
    waypoint.fixQuality.satellites = 7;
    gps::TrackSegment& segment = data.tracks.emplace_back().segments.emplace_back();
    segment.points.emplace_back(1, 2);
    segment.points.emplace_back(1, 3);
    // A detail is tied to its point by index, here the second one, and is stored beside the points
    // in the segment.
    segment.details.push_back({.index = 1, .name = "Gate"});
    segment.details.back().fixQuality.hdop = 1.5;
    CKMLFile kml;
    ASSERT_TRUE(kml.FromModel(data));
    std::map<LossKind, uint64_t> losses = LossesOf(kml);
    EXPECT_EQ(losses[LossKind::Sources], 1u);
    EXPECT_EQ(losses[LossKind::Types], 1u);
    EXPECT_EQ(losses[LossKind::Symbols], 1u);
    // One comes from the waypoint's satellites and one from the hdop of the track point's detail:
    // both kinds of point add to the same count.
    EXPECT_EQ(losses[LossKind::FixQualities], 2u);
    // This is the detail's name, Gate. The waypoint's name, Spring, is not counted.
    EXPECT_EQ(losses[LossKind::PointTexts], 1u);
}

TEST(KMLChannels, ChannelValuesThatAreNoReadingAreRefusedAndCounted) {
    std::string text = kRide;
    // The length covers the whole element: 10 characters of start tag, 3 digits and 11 of end tag.
    // If the text in kRide changed and find returned npos, replace would throw std::out_of_range.
    text.replace(text.find("<gx:value>181</gx:value>"), 24, "<gx:value>0</gx:value>");
    // Here the value has 5 characters, so the length is 26. It is the second point's power.
    text.replace(text.find("<gx:value>177.0</gx:value>"), 26, "<gx:value>1x7.0</gx:value>");
    ParsedKml parsed = ParseKml(text);
    ASSERT_TRUE(parsed.file);
    ASSERT_TRUE(parsed.report.ReadInPart());
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::BadValue);
    EXPECT_EQ(parsed.report.leftOut.record, RecordKind::TrackPoint);
    // One heart rate of 0 and one malformed power: the value holds how many readings were refused.
    EXPECT_EQ(parsed.report.leftOut.value, 2u);
    EXPECT_EQ(parsed.report.ignoredBytes, 0u);
    gps::Data data = parsed.Model();
    const std::vector<gps::TrackPoint>& points = data.tracks[0].segments[0].points;
    // A refused reading costs its point that reading alone; position and time stay, so no point is
    // dropped.
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FALSE(points[0].HeartRate());
    EXPECT_FALSE(points[1].Power());
    // The refused value before it still holds its place, so 179 stays with the third point.
    EXPECT_EQ(points[2].Power(), 179u);
}

TEST(KMLPolygons, APolygonIsATrackOfItsOutlinesNamedAsItsPlacemark) {
    // The inner boundary comes first in the file; the outer is the first segment.
    ParsedKml parsed = ParseKml(Document(
        "<Folder><name>Routes</name><Placemark><name>Field</name><Polygon><innerBoundaryIs><LinearRing><coordinates>"
        "1.2,1.2 1.4,1.2 1.4,1.4 1.2,1.2</coordinates></LinearRing></innerBoundaryIs>"
        "<outerBoundaryIs><LinearRing><coordinates>1,1 2,1 2,2 1,2 1,1</coordinates></LinearRing></outerBoundaryIs>"
        "</Polygon></Placemark></Folder>"));
    ASSERT_TRUE(parsed.file);
    gps::Data data = parsed.Model();
    EXPECT_TRUE(data.routes.empty());  // an outline is no route, even in a folder of routes
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.tracks[0].name, "Field");
    ASSERT_EQ(data.tracks[0].segments.size(), 2u);
    // The last coordinate, which repeats the first to close the ring, is kept as a point: four
    // corners give five points.
    EXPECT_EQ(data.tracks[0].segments[0].points.size(), 5u);
    EXPECT_EQ(data.tracks[0].segments[1].points.size(), 4u);
    // The area itself has no place in the model: named as lost in any conversion.
    EXPECT_EQ(LossesOf(*parsed.file)[LossKind::Polygons], 1u);
}

TEST(KMLLosses, DataOfTheFilesOwnIsNamedAsLost) {
    ParsedKml parsed = ParseKml(Document(
        "<Placemark><name>A</name><ExtendedData><Data name=\"note\"><value>x</value></Data></ExtendedData>"
        "<Point><coordinates>1,2</coordinates></Point></Placemark>"
        "<Placemark><name>T</name><gx:Track><when>2010-05-28T02:02:09Z</when><when>2010-05-28T02:02:10Z</when>"
        "<gx:coord>1 2 3</gx:coord><gx:coord>1 2 4</gx:coord><ExtendedData><SchemaData schemaUrl=\"#s\">"
        "<gx:SimpleArrayData name=\"temperature\"><gx:value>20</gx:value><gx:value>21</gx:value>"
        "</gx:SimpleArrayData></SchemaData></ExtendedData></gx:Track></Placemark>"));
    ASSERT_TRUE(parsed.file);
    // The placemark and two track points.
    EXPECT_EQ(parsed.Model().facts.extensionDataPoints, 3u);
    // A channel the model has no field for does not cost the track its points.
    EXPECT_EQ(parsed.Model().tracks[0].segments[0].points.size(), 2u);
}

// The polygon's area, which the source noted while it was read, is named among the
// losses of a conversion from it, whichever path the conversion takes.
TEST(KMLPolygons, AConversionNamesTheAreasItLeftOut) {
    CGPSFileManager manager(CreateFormatPrototypes());
    // Stays -1 if no format has the extension, which the assertion below catches before it is used
    // as an index.
    int32_t gpx = -1;
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (manager.GetFormat(i)->GetExtension() == "gpx") gpx = i;
    }
    ASSERT_GE(gpx, 0);
    const std::string text = Document(
        "<Placemark><name>Field</name><Polygon><outerBoundaryIs><LinearRing><coordinates>1,1 2,1 2,2 1,1"
        "</coordinates></LinearRing></outerBoundaryIs></Polygon></Placemark>");
    // Runs the conversion twice: once with the source lent by reference, once with it handed over
    // by move.
    for (bool taken : {false, true}) {
        // The source is parsed anew in each pass, since the pass that hands it over leaves
        // parsed.file empty.
        ParsedKml parsed = ParseKml(text);
        ASSERT_TRUE(parsed.file);
        ConversionRequest request;
        request.targetIndex = gpx;
        request.destination = ConvertDestination("unused.gpx");
        Conversion conversion(manager, request);
        bool built = taken ? conversion.Build(std::move(parsed.file), false) : conversion.Build(*parsed.file, false);
        ASSERT_TRUE(built) << taken;
        const ConvertOutcome& outcome = conversion.Outcome();
        // Exactly one loss is expected, so the area must be neither forgotten nor named twice on
        // either path.
        ASSERT_EQ(outcome.losses.size(), 1u) << taken;
        EXPECT_EQ(outcome.losses[0].kind, LossKind::Polygons) << taken;
        EXPECT_EQ(outcome.losses[0].count, 1u) << taken;
        EXPECT_EQ(outcome.written.tracks, 1) << taken;
    }
}

}  // namespace
