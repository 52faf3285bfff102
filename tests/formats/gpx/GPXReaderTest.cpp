// Load of GPX files: the head rules, waypoints and tracks found by their markers,
// the summaries, damaged files and the cost of reading.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GPXTestSupport.h"
#include "formats/gpx/GPXFile.h"
#include "formats/gpx/GPXText.h"
#include "support/DamageTests.h"
#include "support/TestFiles.h"

namespace {

using namespace std::string_literals;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const std::string kGpxStart = "<gpx version=\"1.1\" creator=\"Tester\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
const std::string kGpxEnd = "</gpx>\n";

std::string Document(const std::string& body) { return kDeclaration + kGpxStart + body + kGpxEnd; }

struct Loaded {
    std::unique_ptr<CGPXFile> file;
    int recognised = 0;
};

Loaded LoadText(const std::string& text) {
    TempDir dir;
    std::string path = dir.File("in.gpx");
    WriteTextFile(path, text);
    Loaded loaded;
    CGPXFile prototype;
    std::unique_ptr<CGPSFile> object = prototype.Load(path, loaded.recognised);
    loaded.file.reset(static_cast<CGPXFile*>(object.release()));
    return loaded;
}

const CGPXTagWayPoint& WayPoint(const Loaded& loaded, size_t i) { return *loaded.file->wayPoints.records.at(i); }
const CGPXTagTrack& Track(const Loaded& loaded, size_t i) { return *loaded.file->tracks.records.at(i); }

TEST(GPXLoad, MinimalDocumentLoadsEmpty) {
    Loaded loaded = LoadText(Document(""));
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(loaded.recognised, 1);
    EXPECT_EQ(loaded.file->formatId, 106);
    EXPECT_EQ(loaded.file->header.Creator, "Tester");
    EXPECT_EQ(loaded.file->GetWayPointCount(), 0);
    EXPECT_EQ(loaded.file->GetTrackCount(), 0);
    EXPECT_EQ(loaded.file->GetTrackPointCount(), 0);
    EXPECT_EQ(loaded.file->GetRouteCount(), 0);
    EXPECT_EQ(loaded.file->GetMapCount(), 0);
}

TEST(GPXLoad, RefusesHeadsItDoesNotAccept) {
    struct Case {
        const char* name;
        std::string text;
    };
    const std::string utf16 = [] {
        std::string narrow = Document("");
        std::string wide = "\xFF\xFE";
        for (char c : narrow) {
            wide.push_back(c);
            wide.push_back('\0');
        }
        return wide;
    }();
    const Case cases[] = {
        {"encoding_in_lower_case", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + kGpxStart + kGpxEnd},
        {"encoding_in_single_quotes", "<?xml version='1.0' encoding='UTF-8'?>\n" + kGpxStart + kGpxEnd},
        {"no_encoding", "<?xml version=\"1.0\"?>\n" + kGpxStart + kGpxEnd},
        {"no_declaration", kGpxStart + kGpxEnd},
        {"no_gpx_element", kDeclaration + "<kml creator=\"x\"></kml>"},
        {"gpx_tag_not_closed", kDeclaration + "<gpx creator=\"x\""},
        {"no_creator", kDeclaration + "<gpx version=\"1.1\">" + kGpxEnd},
        {"creator_in_single_quotes", kDeclaration + "<gpx creator='x'>" + kGpxEnd},
        {"creator_after_the_tag", kDeclaration + "<gpx version=\"1.1\"><metadata creator=\"x\"/>" + kGpxEnd},
        {"utf16", utf16},
        {"zero_byte_before_head", "\0"s + Document("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = LoadText(c.text);
        EXPECT_FALSE(loaded.file);
        EXPECT_EQ(loaded.recognised, 0);
    }
}

TEST(GPXLoad, MissingOrEmptyFileIsNotRecognised) {
    TempDir dir;
    CGPXFile prototype;
    int recognised = 0;
    EXPECT_FALSE(prototype.Load(dir.File("missing.gpx"), recognised));
    EXPECT_EQ(recognised, 0);
    WriteTextFile(dir.File("empty.gpx"), "");
    EXPECT_FALSE(prototype.Load(dir.File("empty.gpx"), recognised));
    EXPECT_EQ(recognised, 0);
}

TEST(GPXLoad, RefusesRecordsWithoutRequiredElementsAfterAcceptingTheHead) {
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"waypoint_without_name", "<wpt lat=\"1\" lon=\"2\"><ele>3</ele></wpt>"},
        {"waypoint_name_not_closed", "<wpt lat=\"1\" lon=\"2\"><name>A</wpt>"},
        {"track_without_name", "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"></trkpt></trkseg></trk>"},
        {"track_without_segment", "<trk><name>T</name></trk>"},
        {"track_segment_not_closed", "<trk><name>T</name><trkseg><trkpt lat=\"1\"></trkpt></trk>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = LoadText(Document(c.body));
        EXPECT_FALSE(loaded.file);
        EXPECT_EQ(loaded.recognised, 1);
    }
}

TEST(GPXLoad, ReadsWaypointFields) {
    Loaded loaded = LoadText(Document(
        "<wpt lon=\"121.5\" lat=\"25.05\">\n"
        "  <ele>123.4</ele><name>Taipei 101</name><cmt>comment</cmt><desc>tall</desc><sym>Summit</sym>\n"
        "  <extensions><gpxx:WaypointExtension><gpxx:DisplayMode>SymbolAndName</gpxx:DisplayMode>"
        "</gpxx:WaypointExtension></extensions>\n"
        "</wpt>\n"));
    ASSERT_TRUE(loaded.file);
    ASSERT_EQ(loaded.file->GetWayPointCount(), 1);
    const CGPXTagWayPoint& w = WayPoint(loaded, 0);
    EXPECT_EQ(w.Latitude, 25.05);
    EXPECT_EQ(w.Longitude, 121.5);
    EXPECT_EQ(w.Height, 123.4);
    EXPECT_EQ(w.Name, "Taipei 101");
    EXPECT_EQ(w.Comment, "comment");
    EXPECT_EQ(w.Description, "tall");
    EXPECT_EQ(w.Symbol, "Summit");
    EXPECT_EQ(w.DisplayMode, "SymbolAndName");
}

TEST(GPXLoad, FollowsTheMarkersRatherThanXml) {
    struct Case {
        const char* name;
        std::string body;
        std::string expectedName;
        double expectedLatitude;
    };
    const Case cases[] = {
        // A single-quoted attribute is not found and leaves 0.
        {"single_quoted_attribute", "<wpt lat='5' lon=\"6\"><name>A</name></wpt>", "A", 0.0},
        // Entity references stay as they are.
        {"entities_not_decoded", "<wpt lat=\"1\"><name>A&amp;B</name></wpt>", "A&amp;B", 1.0},
        {"cdata_not_decoded", "<wpt lat=\"1\"><name><![CDATA[x]]></name></wpt>", "<![CDATA[x]]>", 1.0},
        // An empty element is not taken alone: its chunk runs to the next </wpt>.
        {"empty_element_runs_on", "<wpt lat=\"7\" lon=\"8\"/><wpt lat=\"9\"><name>B</name></wpt>", "B", 7.0},
        // Prefixed GPX elements are not found.
        {"prefixed_name_not_found", "<wpt lat=\"1\"><g:name>X</g:name><name>Y</name></wpt>", "Y", 1.0},
        {"number_with_garbage", "<wpt lat=\" 12.5deg\"><name>A</name></wpt>", "A", 12.5},
        {"no_number", "<wpt lat=\"north\"><name>A</name></wpt>", "A", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = LoadText(Document(c.body));
        ASSERT_TRUE(loaded.file);
        ASSERT_EQ(loaded.file->GetWayPointCount(), 1);
        EXPECT_EQ(WayPoint(loaded, 0).Name, c.expectedName);
        EXPECT_EQ(WayPoint(loaded, 0).Latitude, c.expectedLatitude);
    }
}

TEST(GPXLoad, OtherPrefixForGarminExtensionsIsNotFound) {
    Loaded loaded = LoadText(
        Document("<wpt><name>A</name><g3:DisplayMode>SymbolOnly</g3:DisplayMode><sym>Park</sym></wpt>"));
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(WayPoint(loaded, 0).DisplayMode, "");
    EXPECT_EQ(WayPoint(loaded, 0).Symbol, "Park");
}

TEST(GPXLoad, ReadsOnlyTheFirstSegmentOfATrack) {
    Loaded loaded = LoadText(Document(
        "<trk><name>Two segments</name>\n"
        "<extensions><gpxx:TrackExtension><gpxx:DisplayColor>DarkRed</gpxx:DisplayColor></gpxx:TrackExtension>"
        "</extensions>\n"
        "<trkseg>\n"
        "<trkpt lat=\"25.1\" lon=\"121.1\"><ele>10</ele><time>2009-07-04T06:30:00Z</time></trkpt>\n"
        "<trkpt lon=\"121.2\" lat=\"25.2\"><time>2009-07-04T06:31:00Z</time></trkpt>\n"
        "</trkseg>\n"
        "<trkseg><trkpt lat=\"1\" lon=\"1\"></trkpt></trkseg>\n"
        "</trk>\n"));
    ASSERT_TRUE(loaded.file);
    ASSERT_EQ(loaded.file->GetTrackCount(), 1);
    const CGPXTagTrack& t = Track(loaded, 0);
    EXPECT_EQ(t.Name, "Two segments");
    EXPECT_EQ(t.DisplayColor, "DarkRed");
    ASSERT_EQ(t.Points, 2u);
    EXPECT_EQ(t.pointList[0].Latitude, 25.1);
    EXPECT_EQ(t.pointList[0].Longitude, 121.1);
    EXPECT_EQ(t.pointList[0].Height, 10.0);
    EXPECT_STREQ(t.pointList[0].Time, "2009-07-04T06:30:00Z");
    EXPECT_EQ(t.pointList[1].Latitude, 25.2);
    EXPECT_EQ(t.pointList[1].Height, 0.0);
    EXPECT_STREQ(t.pointList[1].Time, "2009-07-04T06:31:00Z");
    EXPECT_EQ(loaded.file->GetTrackPointCount(), 2);
}

TEST(GPXLoad, TrackTakesTheFirstNameElementEvenOfAPoint) {
    Loaded loaded = LoadText(
        Document("<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><name>P1</name></trkpt></trkseg><name>T</name></trk>"));
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(Track(loaded, 0).Name, "P1");
}

TEST(GPXLoad, TracksBeforeTheLastWaypointAreNotRead) {
    Loaded loaded = LoadText(Document(
        "<trk><name>Early</name><trkseg></trkseg></trk>\n"
        "<wpt><name>W</name></wpt>\n"
        "<trk><name>Late</name><trkseg></trkseg></trk>\n"));
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(loaded.file->GetWayPointCount(), 1);
    ASSERT_EQ(loaded.file->GetTrackCount(), 1);
    EXPECT_EQ(Track(loaded, 0).Name, "Late");
}

TEST(GPXLoad, KeepsTextsWithinTheirFields) {
    const std::string chinese = "\xE5\x8F\xB0";  // 台, three bytes
    const std::string name127 = std::string(127, 'a');
    const std::string nameCutInCharacter = std::string(125, 'a') + chinese;  // 128 bytes
    const std::string longTime = "2009-07-04T06:30:00.000000000000000Z";  // 36 characters
    Loaded loaded = LoadText(Document(
        "<wpt><name>" + name127 + "</name><desc>" + nameCutInCharacter + "</desc><cmt>" + std::string(500, 'c') +
        "</cmt></wpt>\n<trk><name>" + nameCutInCharacter + "</name><trkseg><trkpt><time>" + longTime +
        "</time></trkpt></trkseg></trk>"));
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(WayPoint(loaded, 0).Name, name127);
    EXPECT_EQ(WayPoint(loaded, 0).Description, std::string(125, 'a'));
    EXPECT_EQ(WayPoint(loaded, 0).Comment, std::string(127, 'c'));
    EXPECT_EQ(Track(loaded, 0).Name, std::string(125, 'a'));
    EXPECT_EQ(std::string(Track(loaded, 0).pointList[0].Time), longTime.substr(0, 31));
}

TEST(GPXLoad, ReadsMetadataTimeAndBoundsAndSkipsTheMetadata) {
    Loaded loaded = LoadText(Document(
        "<metadata><name>not a waypoint</name><time>2009-07-04T06:30:00Z</time>"
        "<bounds minlat=\"21.9\" minlon=\"120.0\" maxlat=\"25.3\" maxlon=\"122.0\"/></metadata>\n"
        "<wpt><name>W</name></wpt>"));
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(loaded.file->header.Time, "2009-07-04T06:30:00Z");
    EXPECT_EQ(loaded.file->header.MaxLat, 25.3);
    EXPECT_EQ(loaded.file->header.MaxLon, 122.0);
    EXPECT_EQ(loaded.file->header.MinLat, 21.9);
    EXPECT_EQ(loaded.file->header.MinLon, 120.0);
    ASSERT_EQ(loaded.file->GetWayPointCount(), 1);
    EXPECT_EQ(WayPoint(loaded, 0).Name, "W");
}

TEST(GPXLoad, TrackPointCountsAddUp) {
    std::string body;
    for (int count : {3, 0, 5}) {
        body += "<trk><name>T</name><trkseg>";
        for (int i = 0; i < count; ++i) body += "<trkpt lat=\"1\" lon=\"1\"></trkpt>";
        body += "</trkseg></trk>\n";
    }
    Loaded loaded = LoadText(Document(body));
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(loaded.file->GetTrackCount(), 3);
    EXPECT_EQ(loaded.file->GetTrackPointCount(), 8);
    EXPECT_FALSE(Track(loaded, 1).pointList);
}

TEST(GPXSummaries, ReportWaypointsInTheSystemCodePage) {
    const std::string chineseUtf8 = "\xE5\x8F\xB0\xE5\x8C\x97";  // 台北
    Loaded loaded = LoadText(Document(
        "<wpt lat=\"-33.000000\" lon=\"121.5\"><ele>12.5</ele><name>" + chineseUtf8 +
        "</name><desc>" + std::string(127, 'd') + "</desc></wpt>\n"
        "<wpt lat=\"1e300\" lon=\"nan\"><name>" + std::string(100, 'n') + "</name></wpt>\n"
        "<trk><name>" + std::string(40, 't') + "</name><trkseg><trkpt></trkpt></trkseg></trk>"));
    ASSERT_TRUE(loaded.file);
    EXPECT_EQ(loaded.file->GetWayPoints(nullptr), 0);
    EXPECT_EQ(loaded.file->GetTracks(nullptr), 0);

    std::vector<GPSWayPointInfo> records(2);
    std::memset(records.data(), 0x55, records.size() * sizeof(GPSWayPointInfo));
    ASSERT_EQ(loaded.file->GetWayPoints(records.data()), 1);
    EXPECT_EQ(std::string(records[0].name), Cp950(chineseUtf8));
    EXPECT_EQ(records[0].latitude, -393705335);
    EXPECT_EQ(records[0].longitude, static_cast<int32_t>(static_cast<int64_t>(121.5 * 4294967295.0 / 360.0)));
    EXPECT_EQ(records[0].height, 12.5);
    EXPECT_EQ(std::string(records[0].description), std::string(127, 'd'));
    EXPECT_EQ(std::string(records[1].name), std::string(63, 'n'));
    // Out of every integer range: no undefined conversion, just 0.
    EXPECT_EQ(records[1].latitude, 0);
    EXPECT_EQ(records[1].longitude, 0);

    std::vector<GPSTrackInfo> tracks(1);
    std::memset(tracks.data(), 0x55, sizeof(GPSTrackInfo));
    ASSERT_EQ(loaded.file->GetTracks(tracks.data()), 1);
    EXPECT_EQ(std::string(tracks[0].name), std::string(31, 't'));
    EXPECT_EQ(tracks[0].pointCount, 1);
    EXPECT_EQ(tracks[0].reserved, 0);
}

std::string SampleDocument() {
    return Document(
        "<metadata><time>2009-07-04T06:30:00Z</time><bounds minlat=\"1\" minlon=\"2\" maxlat=\"3\" maxlon=\"4\"/>"
        "</metadata>\n"
        "<wpt lat=\"25.05\" lon=\"121.5\"><ele>3.5</ele><name>\xE5\x8F\xB0</name><cmt>c</cmt><desc>d</desc>"
        "<sym>Park</sym><extensions><gpxx:WaypointExtension><gpxx:DisplayMode>SymbolOnly</gpxx:DisplayMode>"
        "</gpxx:WaypointExtension></extensions></wpt>\n"
        "<trk><name>T</name><extensions><gpxx:TrackExtension><gpxx:DisplayColor>Red</gpxx:DisplayColor>"
        "</gpxx:TrackExtension></extensions><trkseg>"
        "<trkpt lat=\"1.5\" lon=\"2.5\"><ele>3</ele><time>2009-07-04T06:30:00Z</time></trkpt>"
        "<trkpt lat=\"4\" lon=\"5\"></trkpt></trkseg></trk>\n");
}

TEST(GPXLoad, SurvivesDamagedCopies) {
    std::string text = SampleDocument();
    CGPXFile prototype;
    DamageReport report = ExerciseDamagedCopies(prototype, std::vector<uint8_t>(text.begin(), text.end()), "gpx");
    // Cut short anywhere after the last </trk>, the file still loads.
    EXPECT_GT(report.truncationsLoaded, 0u);
    EXPECT_GT(report.flipsLoaded, 0u);
}

TEST(GPXLoad, SurvivesHostileInput) {
    struct Case {
        const char* name;
        std::string text;
    };
    const Case cases[] = {
        {"unclosed_elements", Document("<wpt lat=\"1\"><name>A<trk><name>B<trkseg><trkpt lat=\"1\">")},
        {"huge_attribute_value", Document("<wpt lat=\"" + std::string(1 << 20, '9') + "\"><name>A</name></wpt>")},
        {"huge_unterminated_attribute", Document("<wpt lat=\"" + std::string(1 << 20, '1'))},
        {"markers_only", kDeclaration + "<gpx creator=\"\">" + std::string(10000, '<')},
        {"binary_noise", kDeclaration + kGpxStart + std::string("\xFF\xFE\x01\x80<wpt><name>\xC3</name></wpt>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded loaded = LoadText(c.text);
        if (loaded.file) {
            std::vector<GPSWayPointInfo> records(static_cast<size_t>(loaded.file->GetWayPointCount()) + 1);
            loaded.file->GetWayPoints(records.data());
        }
    }
}

// Every search starts where the last one ended: the bytes the searches examine grow
// with the file, not with its square.
TEST(GPXLoad, ExaminesEachByteABoundedNumberOfTimes) {
    auto searchedPerByte = [](int wayPoints, int points) {
        std::string body;
        for (int i = 0; i < wayPoints; ++i) {
            body += "<wpt lat=\"25.0\" lon=\"121.0\"><ele>1.0</ele><name>W" + std::to_string(i) +
                    "</name><sym>Park</sym></wpt>\n";
        }
        body += "<trk><name>T</name><trkseg>\n";
        for (int i = 0; i < points; ++i) {
            body += "<trkpt lat=\"25.0\" lon=\"121.0\"><ele>1.0</ele><time>2009-07-04T06:30:00Z</time></trkpt>\n";
        }
        body += "</trkseg></trk>\n";
        std::string text = Document(body);
        uint64_t before = gpx::SearchedBytes();
        Loaded loaded = LoadText(text);
        EXPECT_TRUE(loaded.file);
        return static_cast<double>(gpx::SearchedBytes() - before) / static_cast<double>(text.size());
    };
    double small = searchedPerByte(500, 2000);
    double large = searchedPerByte(8000, 32000);
    EXPECT_LT(small, 20.0);
    EXPECT_LT(large, 20.0);
    EXPECT_LT(large, small * 1.2);
}

}  // namespace
