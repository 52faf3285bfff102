// What a person recorded beyond positions arrives GPX -> GPX: heart rate, cadence,
// power, speed, course, temperature and depth under any writer's spelling, whole
// texts, sources, types, symbol texts, track point texts and fix quality; extension
// data the reader does not know is counted and named as lost.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GPXTestSupport.h"
#include "core/ByteSink.h"
#include "core/Conversion.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"
#include "formats/gpx/GPXFile.h"
#include "support/TestFiles.h"

namespace {

using gpxtest::ParseGpx;
using gpxtest::ParsedFile;

// Checks that recorded channels and descriptive fields survive reading and writing GPX, and that
// what cannot be kept is reported. Tests either send XML text through ParseGpx and ToModel and
// compare the points with known values, or send the model from Ride through FromModel and Written
// into text and back. Losses are taken from the built file or from a Conversion. The single-point
// documents made here insert both arguments as they are, so callers must pass well-formed
// attributes and elements.
std::string Document(const std::string& namespaces, const std::string& extensions) {
    return "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" xmlns=\"http://www.topografix.com/GPX/1/1\" " +
           namespaces + "><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><extensions>" + extensions +
           "</extensions></trkpt></trkseg></trk></gpx>";
}

// Uses EXPECT because ASSERT macros do not compile in a function that returns a value. If there is
// no point, at(0) throws instead of reading past the end.
gps::TrackPoint OnlyPoint(const CGPXFile& file) {
    gps::Data data = file.ToModel();
    EXPECT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.TrackPointCount(), 1u);
    return data.tracks.at(0).segments.at(0).points.at(0);
}

// The cases fill this by position, so the order of the members matters: {140, 88, {}, {}, 21.5} is
// heart rate 140, cadence 88, no power, no speed, temperature 21.5. Members left off the end stay
// empty.
struct Expected {
    std::optional<uint32_t> heartRate;
    std::optional<double> cadence;
    std::optional<uint32_t> power;
    std::optional<double> speed;
    std::optional<double> temperature;
    std::optional<double> depth;
    std::optional<double> course;
    std::optional<double> distance;
};

TEST(GPXChannels, EveryWritersSpellingIsRead) {
    const std::string tpx1 = "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v1\"";
    const std::string tpx2 = "xmlns:ns3=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\"";
    const std::string power = "xmlns:pwr=\"http://www.garmin.com/xmlschemas/PowerExtension/v1\"";
    const std::string clue = "xmlns:gpxdata=\"http://www.cluetrust.com/XML/GPXDATA/1/0\"";
    struct Case {
        const char* what;
        std::string namespaces;
        std::string extensions;
        Expected expected;
    };
    // The cases vary namespace, prefix, nesting and plain or undeclared names. A wtemp of 12 is
    // read as the temperature just as atemp is. In the last case heart rate 0, cadence x, speed -1
    // and power -5 are known names with unusable values, so the point ends up with no channel.
    const std::vector<Case> cases = {
        {"TrackPointExtension v1", tpx1,
         "<gpxtpx:TrackPointExtension><gpxtpx:atemp>21.5</gpxtpx:atemp><gpxtpx:hr>140</gpxtpx:hr>"
         "<gpxtpx:cad>88</gpxtpx:cad></gpxtpx:TrackPointExtension>",
         {140, 88, {}, {}, 21.5}},
        {"TrackPointExtension v2 under another prefix", tpx2,
         "<ns3:TrackPointExtension><ns3:wtemp>12</ns3:wtemp><ns3:depth>3.5</ns3:depth><ns3:hr>61</ns3:hr>"
         "<ns3:speed>4.25</ns3:speed><ns3:course>270.5</ns3:course></ns3:TrackPointExtension>",
         {61, {}, {}, 4.25, 12, 3.5, 270.5}},
        {"PowerExtension", power, "<pwr:PowerInWatts>250</pwr:PowerInWatts>", {{}, {}, 250}},
        {"power nested in the TrackPointExtension", tpx2 + " " + power,
         "<ns3:TrackPointExtension><ns3:hr>150</ns3:hr><pwr:PowerInWatts>310</pwr:PowerInWatts>"
         "</ns3:TrackPointExtension>",
         {150, {}, 310}},
        {"ClueTrust gpxdata", clue,
         "<gpxdata:hr>99</gpxdata:hr><gpxdata:cadence>77</gpxdata:cadence><gpxdata:temp>-3</gpxdata:temp>"
         "<gpxdata:distance>1234.5</gpxdata:distance><gpxdata:speed>2</gpxdata:speed>",
         {99, 77, {}, 2, -3, {}, {}, 1234.5}},
        {"plain names of sports apps", "", "<power>180</power><heartrate>120</heartrate><cad>90</cad>",
         {120, 90, 180}},
        {"plain hr", "", "<hr>101</hr>", {101}},
        {"prefixes never declared", "",
         "<gpxtpx:TrackPointExtension><gpxtpx:hr>133</gpxtpx:hr><gpxtpx:cad>70</gpxtpx:cad>"
         "</gpxtpx:TrackPointExtension><pwr:PowerInWatts>99</pwr:PowerInWatts>",
         {133, 70, 99}},
        {"values out of range are left out", tpx2,
         "<ns3:TrackPointExtension><ns3:hr>0</ns3:hr><ns3:cad>x</ns3:cad><ns3:speed>-1</ns3:speed>"
         "</ns3:TrackPointExtension><power>-5</power>",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParsedFile parsed = ParseGpx(Document(c.namespaces, c.extensions));
        ASSERT_TRUE(parsed.file);
        // Holds for the out-of-range case too: leaving out a channel value does not make the file
        // count as read in part.
        EXPECT_FALSE(parsed.report.ReadInPart());
        gps::TrackPoint point = OnlyPoint(*parsed.file);
        // Optionals are compared, so a channel the case does not list must be absent, and a value
        // put in the wrong channel is noticed.
        EXPECT_EQ(point.HeartRate(), c.expected.heartRate);
        EXPECT_EQ(point.Cadence(), c.expected.cadence);
        EXPECT_EQ(point.Power(), c.expected.power);
        EXPECT_EQ(point.Speed(), c.expected.speed);
        EXPECT_EQ(point.Temperature(), c.expected.temperature);
        EXPECT_EQ(point.Depth(), c.expected.depth);
        EXPECT_EQ(point.Course(), c.expected.course);
        EXPECT_EQ(point.Distance(), c.expected.distance);
        // A known name with a bad value is not unknown extension data, so this is 0 for the last
        // case as well.
        EXPECT_EQ(parsed.file->unknownExtensionPoints, 0u);
    }
    // Here hr is the prefix and x the name. An undeclared prefix does not stop the file from
    // loading, but it is counted.
    ParsedFile undeclared = ParseGpx(Document("", "<hr:x>1</hr:x>"));
    ASSERT_TRUE(undeclared.file);
    EXPECT_GT(undeclared.file->undeclaredPrefixes, 0u);
    // Three bad values in one point give a count of three: this counter goes by value, not by
    // point.
    ParsedFile outOfRange = ParseGpx(Document("", "<hr>0</hr><cad>600</cad><power>-1</power>"));
    ASSERT_TRUE(outOfRange.file);
    EXPECT_EQ(outOfRange.file->channelValuesOutOfRange, 3u);
}

// The model of a person's ride: every channel and field GPX has a place for.
gps::Data Ride() {
    // Distance is set nowhere in this model: it would be reported as a loss, and the round trip
    // expects none.
    gps::Data data;
    gps::Waypoint& w = data.waypoints.emplace_back();
    w.name = std::string(300, 'n') + "\xE5\x8F\xB0";  // longer than any field once was
    w.comment = std::string(200, 'c');
    w.description = "d";
    w.latitude = 25;
    w.longitude = 121;
    // The ampersand must be escaped on writing and restored on reading, as in the link further
    // down.
    w.source = "barometer & GPS";
    w.type = "Geocache|Traditional";
    w.symbolText = "My own symbol";
    w.fixQuality.satellites = 7;
    w.fixQuality.hdop = 1.5;
    w.fixQuality.vdop = 2.25;
    w.fixQuality.pdop = 3;
    w.fixQuality.fix = "3d";
    w.fixQuality.geoidHeight = 19.5;
    w.fixQuality.magneticVariation = 3.25;
    w.fixQuality.dgpsAge = 4;
    // The highest station number GPX 1.1 allows; a larger one would fail the schema check.
    w.fixQuality.dgpsStation = 1023;
    gps::Track& track = data.tracks.emplace_back();
    track.name = "Ride";
    for (int s = 0; s < 2; ++s) {
        gps::TrackSegment& segment = track.segments.emplace_back();
        for (int i = 0; i < 3; ++i) {
            // Latitude steps with the point and longitude with the segment, and times run from
            // 1600000000 and from 1600000100, so swapped points or segments would show.
            gps::TrackPoint& p = segment.points.emplace_back(25 + i * 1e-4, 121 + s * 1e-3);
            p.SetHeight(10 + i);
            p.SetTime(gps::Instant::FromSeconds(1600000000 + s * 100 + i));
            // The middle point has a place, height and time but no channels, so values that spread
            // from its neighbours would show.
            if (i == 1) continue;  // a point with nothing more
            // Setter results are checked because a value refused here would leave a gap that the
            // round trip could not notice.
            EXPECT_TRUE(p.SetHeartRate(120 + i));
            EXPECT_TRUE(p.SetCadence(85));
            EXPECT_TRUE(p.SetPower(200 + i));
            EXPECT_TRUE(p.SetSpeed(5.5));
            EXPECT_TRUE(p.SetCourse(180.25));
            p.SetTemperature(21.5);
        }
        gps::TrackPointDetail& detail = segment.details.emplace_back();
        // A detail refers to its point by position within the segment: 2 is the last of the three.
        detail.index = 2;
        detail.name = "lap " + std::to_string(s);
        detail.comment = "cmt";
        detail.description = "desc";
        detail.source = "src";
        detail.type = "type";
        detail.symbolText = "Flag";
        detail.links.push_back({"https://example.org/?a=1&b=2", "text"});
        detail.fixQuality.satellites = 9;
        detail.fixQuality.fix = "dgps";
    }
    return data;
}

// Gives the text that ParseGpx takes. A failed Serialize is recorded, but what the sink holds is
// still returned.
std::string Written(const CGPXFile& file) {
    ByteSink sink;
    EXPECT_TRUE(file.Serialize(sink));
    std::vector<uint8_t> bytes = sink.Take();
    return std::string(bytes.begin(), bytes.end());
}

TEST(GPXChannels, EveryChannelAndFieldArrivesGpxToGpx) {
    gps::Data ride = Ride();
    CGPXFile built;
    ASSERT_TRUE(built.FromModel(ride));
    EXPECT_TRUE(built.Losses().empty());
    std::string text = Written(built);
    ParsedFile parsed = ParseGpx(text);
    ASSERT_TRUE(parsed.file);
    EXPECT_FALSE(parsed.report.ReadInPart());
    gps::Data back = parsed.file->ToModel();
    // The facts of a parsed file need not equal those of a model built by hand, so they are made
    // equal first; the rest must match as it is.
    back.facts = ride.facts;
    EXPECT_EQ(back, ride);
}

TEST(GPXChannels, WhatGarminsExtensionsCannotHoldIsNamed) {
    gps::Data data = Ride();
    gps::TrackPoint& p = data.tracks[0].segments[0].points[0];
    EXPECT_TRUE(p.SetDistance(1500));
    EXPECT_TRUE(p.SetCadence(300));  // above what the extension holds
    CGPXFile built;
    ASSERT_TRUE(built.FromModel(data));
    // Both counts are 1 for the one point changed above. Vectors compare in order, so distances
    // must be reported before cadences.
    std::vector<ConversionLoss> expected = {{LossKind::Distances, 1, {}}, {LossKind::Cadences, 1, {}}};
    EXPECT_EQ(built.Losses(), expected);
}

// What Wayfold writes validates against GPX 1.1 with Garmin's extension schemas.
TEST(GPXChannels, WrittenChannelsValidateAgainstTheSchemas) {
    // Beside the real files, or where WAYFOLD_SCHEMAS_DIR says.
    const char* schemas = std::getenv("WAYFOLD_SCHEMAS_DIR");
    // With real files in /a/real the default is /a/schemas/local/gpx11-garmin-ext.xsd. parent_path
    // drops the last component, so a trailing slash on the directory would give another path.
    const std::filesystem::path schema =
        (schemas ? std::filesystem::path(schemas) : std::filesystem::path(WAYFOLD_REALFILES_DIR).parent_path() / "schemas") /
        "local" / "gpx11-garmin-ext.xsd";
    if (!std::filesystem::exists(schema) || std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint or the schemas are not at hand";
    }
    CGPXFile built;
    ASSERT_TRUE(built.FromModel(Ride()));
    TempDir dir;
    std::string path = dir.File("ride.gpx");
    WriteTextFile(path, Written(built));
    // --nonet keeps xmllint off the network, so imported schemas must be found locally. popen
    // reads standard output alone, hence 2>&1 to catch the validation errors.
    std::string command = "xmllint --noout --nonet --schema '" + schema.string() + "' '" + path + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    // Longer lines arrive in pieces of up to 511 characters and are joined. Reading to the end
    // before pclose keeps the child from blocking on a full pipe.
    char buffer[512];
    while (fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // A wait status, not a plain exit code: 0 means that the command exited normally with code 0.
    int status = pclose(pipe);
    EXPECT_EQ(status, 0) << output;
}

TEST(GPXChannels, UnknownExtensionDataIsCountedAndNamedAsLost) {
    std::string text =
        "<?xml version=\"1.0\"?><gpx version=\"1.1\" creator=\"t\" xmlns:o=\"urn:other\">"
        "<wpt lat=\"1\" lon=\"2\"><extensions><o:note>kept nowhere</o:note></extensions></wpt>"
        "<trk><trkseg>"
        "<trkpt lat=\"1\" lon=\"2\"><extensions><o:gain>1</o:gain><o:loss>2</o:loss></extensions></trkpt>"
        "<trkpt lat=\"1\" lon=\"2\"><extensions><hr>100</hr></extensions></trkpt>"
        "<trkpt lat=\"1\" lon=\"2\"><extensions><o:accuracy>3</o:accuracy><hr>101</hr></extensions></trkpt>"
        "</trkseg></trk></gpx>";
    ParsedFile parsed = ParseGpx(text);
    ASSERT_TRUE(parsed.file);
    // Counts points, not elements: the waypoint gives 1, the first track point 1 despite its two
    // elements, the second 0 because hr is known, the third 1 although its hr is read.
    EXPECT_EQ(parsed.file->unknownExtensionPoints, 3u);

    CGPSFileManager manager(CreateFormatPrototypes());
    int32_t gpx = -1;
    // Finding the target by extension keeps the test independent of the order in which formats are
    // registered.
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (manager.GetFormat(i)->GetExtension() == "gpx") gpx = i;
    }
    ASSERT_GE(gpx, 0);
    ConversionRequest request;
    request.targetIndex = gpx;
    request.destination = ConvertDestination("unused.gpx");
    Conversion conversion(manager, request);
    ASSERT_TRUE(conversion.Build(*parsed.file, false));
    // The three points counted by the parser become one loss entry with count 3.
    std::vector<ConversionLoss> expected = {{LossKind::ExtensionData, 3, {}}};
    EXPECT_EQ(conversion.Outcome().losses, expected);
}

// A track point as an older OpenTracks wrote it (cut from
// ot_legacy_gpx_trackpointextensions_incorrect.gpx of OpenTracksApp/OpenTracks,
// Apache-2.0): power nested inside the TrackPointExtension, and the app's own values
// beside Garmin's, which are extension data Wayfold does not know.
TEST(GPXChannels, OpenTracksPointWithPowerInsideTheTrackPointExtension) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gpx\nversion=\"1.1\"\ncreator=\"OpenTracks (Debug)\"\n"
        "xmlns=\"http://www.topografix.com/GPX/1/1\"\nxmlns:opentracks=\"http://opentracksapp.com/xmlschemas/v1\"\n"
        "xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\"\n"
        "xmlns:cluetrust=\"http://www.cluetrust.com/Schemas/\"\n"
        "xmlns:pwr=\"http://www.garmin.com/xmlschemas/PowerExtension/v1\">\n<trk>\n<trkseg>\n"
        "<trkpt lat=\"3\" lon=\"14.001\">\n<ele>10</ele>\n<time>2020-02-02T03:02:17+01:00</time>\n"
        "<extensions><gpxtpx:TrackPointExtension>\n<gpxtpx:speed>5</gpxtpx:speed>\n<gpxtpx:hr>69</gpxtpx:hr>\n"
        "<gpxtpx:cad>3</gpxtpx:cad>\n<pwr:PowerInWatts>50</pwr:PowerInWatts>\n<opentracks:gain>1</opentracks:gain>\n"
        "<opentracks:loss>1</opentracks:loss>\n<opentracks:accuracy_horizontal>10</opentracks:accuracy_horizontal>"
        "<opentracks:distance>12</opentracks:distance>\n<cluetrust:distance>12</cluetrust:distance>\n"
        "</gpxtpx:TrackPointExtension></extensions>\n</trkpt>\n</trkseg>\n</trk>\n</gpx>\n";
    ParsedFile parsed = ParseGpx(text);
    ASSERT_TRUE(parsed.file);
    gps::TrackPoint point = OnlyPoint(*parsed.file);
    EXPECT_EQ(point.HeartRate(), 69u);
    EXPECT_EQ(point.Cadence(), 3.0);
    EXPECT_EQ(point.Power(), 50u);
    EXPECT_EQ(point.Speed(), 5.0);
    // Both distance elements say 12, so this does not tell which of them was taken.
    EXPECT_EQ(point.Distance(), 12.0);
    // The offset is applied: 03:02:17+01:00 is 02:02:17 UTC, or 7337 seconds after midnight at
    // 1580601600, which gives 1580608937, here in milliseconds.
    EXPECT_EQ(point.Time(), gps::Instant{1580608937000});
    // The unknown values sit in one point, so they count once.
    EXPECT_EQ(parsed.file->unknownExtensionPoints, 1u);
}

// Real files of other programs with heart rate, cadence and power.
TEST(GPXChannels, RealFilesOfOtherProgramsGiveTheirChannels) {
    struct RealFile {
        const char* name;
        // points is the number of track points, the others how many of them carry that channel.
        size_t points, heartRates, cadences, powers, speeds;
    };
    // Counts of an independent reader (the realfiles' list); speeds counted by hand.
    const std::vector<RealFile> files = {
        {"pot_opentracks_with_trkseg.gpx", 19, 19, 0, 0, 0},
        {"ot_legacy_gpx_trackpointextensions_incorrect.gpx", 5, 1, 1, 1, 5},
    };
    for (const RealFile& real : files) {
        std::filesystem::path path = std::filesystem::path(WAYFOLD_REALFILES_DIR) / "training" / real.name;
        // A skip returns from the test function, so one absent file also ends the test for those
        // later in the list.
        if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not at hand";
        SCOPED_TRACE(real.name);
        std::vector<uint8_t> bytes = ReadFile(path.string());
        ParsedFile parsed = ParseGpx(std::string(bytes.begin(), bytes.end()));
        ASSERT_TRUE(parsed.file);
        // Round 0 checks the file as read and ends by replacing parsed with the rewritten
        // document, so round 1 expects the same counts from that.
        for (int round = 0; round < 2; ++round) {
            gps::Data data = parsed.file->ToModel();
            size_t points = 0, heartRates = 0, cadences = 0, powers = 0, speeds = 0;
            for (const gps::Track& track : data.tracks) {
                for (const gps::TrackSegment& segment : track.segments) {
                    for (const gps::TrackPoint& p : segment.points) {
                        ++points;
                        // has_value adds 0 or 1, so a channel that is present counts even when its
                        // value is 0.
                        heartRates += p.HeartRate().has_value();
                        cadences += p.Cadence().has_value();
                        powers += p.Power().has_value();
                        speeds += p.Speed().has_value();
                    }
                }
            }
            EXPECT_EQ(points, real.points);
            EXPECT_EQ(heartRates, real.heartRates);
            EXPECT_EQ(cadences, real.cadences);
            EXPECT_EQ(powers, real.powers);
            EXPECT_EQ(speeds, real.speeds);
            // And once more after GPX -> GPX.
            CGPXFile built;
            ASSERT_TRUE(built.FromModel(data));
            parsed = ParseGpx(Written(built));
            ASSERT_TRUE(parsed.file);
        }
    }
}

}  // namespace
