// The record texts, Save, and what a real XML parser makes of what we write.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "GPXTestSupport.h"
#include "core/ByteSink.h"
#include "formats/gpx/GPXFile.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

namespace {

using namespace gpxtest;

// Runs one record's own Write into an in-memory ByteSink and returns the bytes as a string, so a
// test can compare a record without a file around it. Any type with a Write that takes a ByteSink
// fits. The Save tests also build their expected documents from it.
template <typename Record>
std::string Written(const Record& record) {
    ByteSink out;
    record.Write(out);
    return std::string(out.Bytes().begin(), out.Bytes().end());
}

// Symbol and display mode are filled in so that the sym line and the extensions block appear in
// the text. Time is left unset, so no time line is written unless a test sets it. The caller owns
// the result and can move it into a file's record list.
std::unique_ptr<CGPXTagWayPoint> MakeWayPoint(const std::string& name, double latitude, double longitude,
                                              double height) {
    auto w = std::make_unique<CGPXTagWayPoint>();
    w->Name = name;
    w->Latitude = latitude;
    w->Longitude = longitude;
    w->Height = height;
    w->Description = "desc";
    w->Symbol = "Summit";
    w->DisplayMode = "SymbolAndName";
    return w;
}

std::unique_ptr<CGPXTagTrack> MakeTrack(const std::string& name, uint32_t points) {
    auto t = std::make_unique<CGPXTagTrack>();
    t->Name = name;
    t->DisplayColor = "DarkBlue";
    // Zero points must succeed too, as the empty track test needs. This is EXPECT because the
    // ASSERT macros return without a value, which does not compile in a function that returns one.
    EXPECT_EQ(t->AllocPoints(points), 1);
    for (uint32_t k = 0; k < points; ++k) {
        t->pointList[k].Latitude = 25.0 + k;
        t->pointList[k].Longitude = 121.5;
        t->pointList[k].Height = -1.25;
        // Times are milliseconds since 1970. The int64_t factor makes the product 64 bits wide; in
        // 32 bits it would wrap. Point 0 gives 1246689000000, which is 2009-07-04T06:30:00Z, and
        // each further point is one second later.
        t->pointList[k].Time = (1246689000 + k) * int64_t{1000};
    }
    return t;
}

TEST(GPXWriter, WaypointTextIsExact) {
    // A height of 0.0 is a real value and must give an ele line, unlike the absent height of a
    // default waypoint in the next test. The name holds the three markup characters that have to
    // come out as entities.
    auto w = MakeWayPoint("A&B <1>", -33.0, 121.5, 0.0);
    EXPECT_EQ(Written(*w),
              "  <wpt lat=\"-33.000000\" lon=\"121.500000\">\r\n"
              "    <ele>0.000000</ele>\r\n"
              "    <name>A&amp;B &lt;1&gt;</name>\r\n"
              "    <desc>desc</desc>\r\n"
              "    <sym>Summit</sym>\r\n"
              "    <extensions>\r\n"
              "      <gpxx:WaypointExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\r\n"
              "        <gpxx:DisplayMode>SymbolAndName</gpxx:DisplayMode>\r\n"
              "      </gpxx:WaypointExtension>\r\n"
              "    </extensions>\r\n"
              "  </wpt>\r\n"
              "\r\n");
}

// Name and description are written even when empty, as always; a symbol, a display
// mode and a height the waypoint does not have are not.
TEST(GPXWriter, EmptyNamesStillWriteTheirLinesAndAbsentValuesNone) {
    // With no display mode the whole extensions block goes, not just the line inside it. The
    // coordinates have no absent form here and are written as zeros.
    CGPXTagWayPoint w;
    EXPECT_EQ(Written(w),
              "  <wpt lat=\"0.000000\" lon=\"0.000000\">\r\n"
              "    <name></name>\r\n"
              "    <desc></desc>\r\n"
              "  </wpt>\r\n"
              "\r\n");
}

TEST(GPXWriter, TrackTextIsExact) {
    // Two points show the steps MakeTrack makes: latitude 25 then 26, and time 06:30:00 then
    // 06:30:01. Height -1.25 checks the sign and the padding to six decimals.
    auto t = MakeTrack("Trail", 2);
    EXPECT_EQ(Written(*t),
              "  <trk>\r\n"
              "    <name>Trail</name>\r\n"
              "    <extensions>\r\n"
              "      <gpxx:TrackExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\r\n"
              "        <gpxx:DisplayColor>DarkBlue</gpxx:DisplayColor>\r\n"
              "      </gpxx:TrackExtension>\r\n"
              "    </extensions>\r\n"
              "  <trkseg>\r\n"
              "      <trkpt lat=\"25.000000\" lon=\"121.500000\">\r\n"
              "        <ele>-1.250000</ele>\r\n"
              "        <time>2009-07-04T06:30:00Z</time>\r\n"
              "      </trkpt>\r\n"
              "      <trkpt lat=\"26.000000\" lon=\"121.500000\">\r\n"
              "        <ele>-1.250000</ele>\r\n"
              "        <time>2009-07-04T06:30:01Z</time>\r\n"
              "      </trkpt>\r\n"
              "  </trkseg>\r\n"
              "  </trk>\r\n"
              "\r\n");
}

TEST(GPXWriter, TrackWithoutPointsHasAnEmptySegment) {
    auto t = MakeTrack("Empty", 0);
    EXPECT_EQ(Written(*t),
              "  <trk>\r\n"
              "    <name>Empty</name>\r\n"
              "    <extensions>\r\n"
              "      <gpxx:TrackExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">\r\n"
              "        <gpxx:DisplayColor>DarkBlue</gpxx:DisplayColor>\r\n"
              "      </gpxx:TrackExtension>\r\n"
              "    </extensions>\r\n"
              "  <trkseg>\r\n"
              "  </trkseg>\r\n"
              "  </trk>\r\n"
              "\r\n");
}

// What files of other programs bring and the GDB import never makes: waypoint
// times, segments, points without a time or height, routes.
TEST(GPXWriter, WritesWhatOtherProgramsFilesHold) {
    auto w = MakeWayPoint("W", 1, 2, 3);
    // The time line must stand between ele and name, because the GPX 1.1 schema fixes the order of
    // a waypoint's child elements.
    w->Time = 1246689000000;
    EXPECT_NE(Written(*w).find("    <ele>3.000000</ele>\r\n    <time>2009-07-04T06:30:00Z</time>\r\n    <name>W</name>"),
              std::string::npos)
        << Written(*w);

    // No display colour is set, so the track goes from its name straight to the segments with no
    // extensions block.
    CGPXTagTrack t;
    t.Name = "T";
    // The first point has neither height nor time and so gets no child lines. The second has time
    // 0, which is the valid instant 1970-01-01T00:00:00Z and must not be taken for a missing time.
    const GPXTrackPoint points[] = {{1, 2, kGPXNoHeight, kGPXNoTime}, {3, 4, 5, 0}};
    // The list gives the index at which each segment starts; a segment runs to the next start, the
    // last one to the end of the points. With two points, {0, 1, 2} means point 0, then point 1,
    // then an empty segment that still has to be written.
    ASSERT_EQ(t.SetPoints(points, {0, 1, 2}), 1);
    EXPECT_EQ(Written(t),
              "  <trk>\r\n"
              "    <name>T</name>\r\n"
              "  <trkseg>\r\n"
              "      <trkpt lat=\"1.000000\" lon=\"2.000000\">\r\n"
              "      </trkpt>\r\n"
              "  </trkseg>\r\n"
              "  <trkseg>\r\n"
              "      <trkpt lat=\"3.000000\" lon=\"4.000000\">\r\n"
              "        <ele>5.000000</ele>\r\n"
              "        <time>1970-01-01T00:00:00Z</time>\r\n"
              "      </trkpt>\r\n"
              "  </trkseg>\r\n"
              "  <trkseg>\r\n"
              "  </trkseg>\r\n"
              "  </trk>\r\n"
              "\r\n");

    // A route point uses the waypoint layout, two spaces deeper and under the rtept tag, without
    // the blank line that ends a top-level record.
    CGPXTagRoute r;
    r.Name = "R&D";
    r.points.emplace_back();
    r.points.back().Name = "P";
    r.points.back().Symbol = "Flag";
    EXPECT_EQ(Written(r),
              "  <rte>\r\n"
              "    <name>R&amp;D</name>\r\n"
              "    <rtept lat=\"0.000000\" lon=\"0.000000\">\r\n"
              "      <name>P</name>\r\n"
              "      <desc></desc>\r\n"
              "      <sym>Flag</sym>\r\n"
              "    </rtept>\r\n"
              "  </rte>\r\n"
              "\r\n");
}

TEST(GPXSave, EmptyObjectWritesExactlyHeadAndTail) {
    CGPXFile file;
    std::string text = SavedText(file);
    EXPECT_EQ(text, ExpectedHead() + kTail);
    // An empty string from XmlProblems means that nothing was found wrong with the document.
    EXPECT_EQ(XmlProblems(text), "");
    ParsedGpx parsed = ParseWithLibxml(text);
    ASSERT_TRUE(parsed.parsed);
    EXPECT_EQ(parsed.rootNamespace, "http://www.topografix.com/GPX/1/1");
    EXPECT_EQ(parsed.creator, "Wayfold");
    EXPECT_EQ(parsed.version, "1.1");
    EXPECT_EQ(parsed.schemaLocation,
              "http://www.garmin.com/xmlschemas/GpxExtensions/v3 http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd "
              "http://www.topografix.com/GPX/1/1 http://www.topografix.com/GPX/1/1/gpx.xsd");
}

TEST(GPXSave, WritesTheRecordsInOrderWaypointsFirst) {
    CGPXFile file;
    // The records are added as T1, W1, W2, T2, so a save that followed the order of adding would
    // fail here. Within each kind the order of adding must be kept.
    file.tracks.records.push_back(MakeTrack("T1", 1));
    file.wayPoints.records.push_back(MakeWayPoint("W1", 1, 2, 3));
    file.wayPoints.records.push_back(MakeWayPoint("W2", 4, 5, 6));
    file.tracks.records.push_back(MakeTrack("T2", 3));
    std::string text = SavedText(file);
    std::string expected = ExpectedHead();
    // The expected text comes from the same Write code, so this test proves only order and
    // framing. The wording of a record is held by the exact text tests above.
    for (const auto& w : file.wayPoints.records) expected += Written(*w);
    for (const auto& t : file.tracks.records) expected += Written(*t);
    EXPECT_EQ(text, expected + kTail);
    EXPECT_EQ(XmlProblems(text), "");
}

TEST(GPXSave, AnObjectThatWasReadWritesTheRecordsItHolds) {
    CGPXFile file;
    auto w = std::make_unique<CGPXTagWayPoint>();
    w->Name = "read from a file";
    file.wayPoints.records.push_back(std::move(w));
    EXPECT_EQ(SavedText(file), ExpectedHead() + Written(*file.wayPoints.records[0]) + kTail);
}

TEST(GPXSave, NamesThatNeedEscapingAndChineseNamesStayWellFormed) {
    CGPXFile file;
    // "]]>" may not stand unescaped in XML text, and a name that already reads "&amp;" must have
    // its ampersand escaped again to come back unchanged. The control characters cannot appear in
    // XML 1.0 at all, not even as references, and \xFF and \xA5 do not form valid UTF-8.
    const char* names[] = {"A&B", "<wpt>", "x > y", "]]>", "&amp;", "\xE5\x8F\xB0\xE5\x8C\x97 101",
                           "ctl\x01\x1F", "bad\xFF\xA5utf8", "\xF0\x9F\x97\xBB"};
    for (const char* name : names) file.wayPoints.records.push_back(MakeWayPoint(name, 25, 121, 10));
    file.tracks.records.push_back(MakeTrack("\xE6\xAD\xA5\xE9\x81\x93 & <trail>", 2));
    std::string text = SavedText(file);
    ASSERT_EQ(XmlProblems(text), "");
    ParsedGpx parsed = ParseWithLibxml(text);
    ASSERT_EQ(parsed.wayPoints.size(), std::size(names));
    EXPECT_EQ(parsed.wayPoints[0].name, "A&B");
    EXPECT_EQ(parsed.wayPoints[1].name, "<wpt>");
    EXPECT_EQ(parsed.wayPoints[2].name, "x > y");
    EXPECT_EQ(parsed.wayPoints[3].name, "]]>");
    EXPECT_EQ(parsed.wayPoints[4].name, "&amp;");
    EXPECT_EQ(parsed.wayPoints[5].name, "\xE5\x8F\xB0\xE5\x8C\x97 101");
    // Each bad byte becomes one replacement character, EF BF BD in UTF-8: two bytes in, two
    // characters out. The text around them is kept.
    EXPECT_EQ(parsed.wayPoints[6].name, "ctl\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(parsed.wayPoints[7].name, "bad\xEF\xBF\xBD\xEF\xBF\xBDutf8");
    EXPECT_EQ(parsed.wayPoints[8].name, "\xF0\x9F\x97\xBB");
    ASSERT_EQ(parsed.tracks.size(), 1u);
    EXPECT_EQ(parsed.tracks[0].name, "\xE6\xAD\xA5\xE9\x81\x93 & <trail>");
}

TEST(GPXSave, WhatWeWriteWeReadBack) {
    CGPXFile file;
    file.wayPoints.records.push_back(MakeWayPoint("\xE5\x8F\xB0\xE5\x8C\x97", 25.033, 121.565, 508));
    file.wayPoints.records.push_back(MakeWayPoint("South", -33.0, -70.5, -2.5));
    file.tracks.records.push_back(MakeTrack("Trail", 3));
    TempDir dir;
    ASSERT_TRUE(SaveNew(file, dir.File("round.gpx")));
    int recognised = 0;
    std::unique_ptr<CGPSFile> loaded = LoadFile(CGPXFile(), dir.File("round.gpx"), recognised);
    ASSERT_TRUE(loaded);
    // The cast is sound because the object was loaded through a CGPXFile prototype. The reference
    // points into loaded, which must outlive it.
    const auto& back = static_cast<const CGPXFile&>(*loaded);
    EXPECT_EQ(back.header.Creator, "Wayfold");
    ASSERT_EQ(back.GetWayPointCount(), 2);
    EXPECT_EQ(back.wayPoints.records[0]->Name, "\xE5\x8F\xB0\xE5\x8C\x97");
    // Exact comparison of doubles works because the value needs no more than six decimals: 25.033
    // is written as 25.033000 and parses to the same double.
    EXPECT_EQ(back.wayPoints.records[0]->Latitude, 25.033);
    EXPECT_EQ(back.wayPoints.records[0]->Longitude, 121.565);
    EXPECT_EQ(back.wayPoints.records[0]->Height, 508.0);
    EXPECT_EQ(back.wayPoints.records[0]->Symbol, "Summit");
    EXPECT_EQ(back.wayPoints.records[0]->DisplayMode, "SymbolAndName");
    EXPECT_EQ(back.wayPoints.records[1]->Latitude, -33.0);
    EXPECT_EQ(back.wayPoints.records[1]->Height, -2.5);
    ASSERT_EQ(back.GetTrackCount(), 1);
    const CGPXTagTrack& t = *back.tracks.records[0];
    EXPECT_EQ(t.Name, "Trail");
    EXPECT_EQ(t.DisplayColor, "DarkBlue");
    ASSERT_EQ(t.Points, 3u);
    EXPECT_EQ(t.pointList[2].Latitude, 27.0);
    EXPECT_EQ(t.pointList[2].Time, 1246689002000);
    EXPECT_EQ(t.pointList[2].Height, -1.25);
}

// A document of another program's form, written by us and read back, holds what it
// held (an absent height comes back as the 0 it is written as).
TEST(GPXSave, WhatWeReadWeWriteAndReadAgain) {
    // The input mixes a time with an offset (14:30 at +08:00 is 06:30 UTC), an empty middle
    // segment, and points that lack a time or a name.
    gpxtest::ParsedFile first = gpxtest::ParseGpx(
        "<gpx><wpt lat=\"1\" lon=\"2\"><ele>3</ele><time>2009-07-04T14:30:00+08:00</time><name>A&amp;B</name>"
        "<desc>d</desc><sym>Park</sym></wpt>"
        "<rte><name>R</name><rtept lat=\"3\" lon=\"4\"><ele>5</ele><name>P</name></rtept><rtept lat=\"6\" lon=\"7\">"
        "<ele>8</ele><time>2009-07-04T06:30:00Z</time></rtept></rte>"
        "<trk><name>T</name><trkseg><trkpt lat=\"1\" lon=\"2\"><ele>3</ele><time>2009-07-04T06:30:00Z</time>"
        "</trkpt></trkseg><trkseg/><trkseg><trkpt lat=\"4\" lon=\"5\"><ele>6</ele></trkpt></trkseg></trk></gpx>");
    ASSERT_TRUE(first.file);
    std::string text = SavedText(*first.file);
    ASSERT_EQ(XmlProblems(text), "");
    gpxtest::ParsedFile second = gpxtest::ParseGpx(text);
    ASSERT_TRUE(second.file);
    // The input names no creator while our output does, so the head lines must differ. substr(5)
    // drops the first summary's short head line, the expected one takes its place, and everything
    // after it has to match.
    EXPECT_EQ(gpxtest::Summary(*second.file), "head creator=\"Wayfold\"\n" + gpxtest::Summary(*first.file).substr(5));
}

TEST(GPXSave, NeverReplacesAnExistingFile) {
    TempDir dir;
    std::string path = dir.File("out.gpx");
    // The old content is far longer than an empty document, so a save that replaced it would show
    // in the size.
    WriteTextFile(path, std::string(100000, 'x'));
    CGPXFile file;
    EXPECT_FALSE(SaveNew(file, path));
    EXPECT_EQ(ReadFile(path).size(), 100000u);
}

TEST(GPXSave, FailsWhenTheFileCannotBeCreated) {
    TempDir dir;
    CGPXFile file;
    EXPECT_FALSE(SaveNew(file, dir.File("no/such/folder.gpx")));
    EXPECT_FALSE(FileExists(dir.File("no/such/folder.gpx")));
}

TEST(GPXSave, LeavesAFileHeldByAnotherProgramAlone) {
    TempDir dir;
    std::string path = dir.File("held.gpx");
    WriteTextFile(path, "theirs");
    // The lock lasts until the end of the test. It is declared after dir, so it is released before
    // the folder object is destroyed.
    FileLock lock(path);
    ASSERT_TRUE(lock.Held());
    CGPXFile file;
    EXPECT_FALSE(SaveNew(file, path));
    std::vector<uint8_t> bytes = ReadFile(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "theirs");
}

// A write that fails halfway (here: the file size limit of the process) fails the
// save, and the partial document is removed. Runs in a child process so that the
// limit touches nothing else.
TEST(GPXSave, FailedWriteFailsTheSaveAndRemovesThePartialFile) {
    TempDir dir;
    std::string path = dir.File("partial.gpx");
    CGPXFile file;
    // Each waypoint takes over 300 bytes, so 2000 of them pass 600,000 bytes, far beyond the limit
    // of 65,536. The write therefore breaks off in the middle of the document.
    for (int i = 0; i < 2000; ++i) file.wayPoints.records.push_back(MakeWayPoint("W" + std::to_string(i), 1, 2, 3));
    file.tracks.records.push_back(MakeTrack("T", 5000));
    // The child inherits a copy of the stdio buffers. Emptying them first keeps pending output
    // from being printed twice.
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when the limit is passed. Ignored, it lets the
        // write return an error, which is the case under test.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = 64 * 1024;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
        int saved = SaveNew(file, path);
        // A reported success gives 1 whether or not a file exists; only a failed save goes on to
        // the check for a leftover file.
        int code = saved != 0 ? 1 : (FileExists(path) ? 2 : 0);
        // _exit runs no destructors or exit handlers, so the child neither destroys its copy of
        // dir nor carries on with the test run. Results go back as an exit code because a failed
        // EXPECT in the child would be recorded only in its own memory.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has meaning only after a normal exit, so a child ended by a signal must stop
    // the test here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: Save reported success, 2: the partial file was left, 3: no limit";
    EXPECT_FALSE(FileExists(path));
}

}  // namespace
