// Building a GTM object from the model, the bytes it serialises to, what it reads back
// as, and how Save writes them. The sources are built as MapSource files hold their
// values (coordinates in Garmin units, whole seconds), so that what MPS gave before
// the model is still what GTM gets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>

#include "GTMFixtures.h"
#include "core/DateTime.h"
#include "core/FormatIds.h"
#include "core/Units.h"
#include "formats/gtm/GTMFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "support/TreeText.h"
#include "support/FileCalls.h"

namespace {

// MPS units of one degree (2^32 - 1 units to the circle).
constexpr double kUnitsPerDegree = 4294967295.0 / 360.0;

// The cast truncates towards zero, so a round trip through Degrees may come back one unit short;
// one unit is about 0.000000084 degrees. The argument must lie within -180 to 180: 180 degrees
// gives 2147483647, the largest value an int32_t holds.
int32_t Units(double degrees) { return static_cast<int32_t>(degrees * kUnitsPerDegree); }
// Multiplying by 360.0 first moves the sum into double, so no integer overflow can happen.
// CoordinatesKeepDoublePrecision spells out the same expression in the same order.
double Degrees(int32_t units) { return units * 360.0 / 4294967295.0; }

// One waypoint as MapSource stores it: raw symbol and display codes, and a height that counts only
// when heightDefined is set. AddWayPoint turns it into a model waypoint, so each test can state
// its input in MapSource terms.
struct MpsWayPointSpec {
    std::string name;
    uint16_t icon = 18;
    uint32_t display = 0;
    uint8_t heightDefined = 0;
    double height = 0;
    std::string description;
    // Signed Garmin units, not degrees; tests fill these through Units or with a raw value such as
    // 0x40000000.
    int32_t latitude = 0;
    int32_t longitude = 0;
};

// Coordinates are not among the arguments and stay 0; a test that needs a position sets latitude
// and longitude on the returned spec before passing it on.
MpsWayPointSpec Wp(std::string name, uint16_t icon = 18, uint32_t display = 0, uint8_t heightDefined = 0,
                   double height = 0, std::string description = "") {
    MpsWayPointSpec spec;
    spec.name = std::move(name);
    spec.icon = icon;
    spec.display = display;
    spec.heightDefined = heightDefined;
    spec.height = height;
    spec.description = std::move(description);
    return spec;
}

// Codes above 2 have no counterpart and leave the model's display unset. The cases with codes 5
// and 3 in IconDisplayHeightAndComment rely on this and expect GTM display 1, the same as for
// symbol and name.
std::optional<gps::Display> DisplayOf(uint32_t mapSourceDisplay) {
    switch (mapSourceDisplay) {
        case 0: return gps::Display::SymbolOnly;
        case 1: return gps::Display::SymbolAndName;
        case 2: return gps::Display::SymbolAndDescription;
        default: return std::nullopt;
    }
}

void AddWayPoint(gps::Data& data, const MpsWayPointSpec& spec) {
    gps::Waypoint w;
    w.name = spec.name;
    w.symbol = spec.icon;
    w.display = DisplayOf(spec.display);
    // Without the flag the height stays unset instead of becoming 0, because GTM must tell an
    // unknown height from a point at sea level. No time is set either, which is why the records
    // are expected to have Date 0.
    if (spec.heightDefined) w.height = spec.height;
    w.description = spec.description;
    w.latitude = Degrees(spec.latitude);
    w.longitude = Degrees(spec.longitude);
    data.waypoints.push_back(w);
}

// The default time, 1990-01-01 00:00:00 UTC, lies within GTM's range, so tests that do not care
// about time do not run into the handling of early dates. SetTime is called in every case; a point
// without a time has to be built directly.
gps::TrackPoint Point(int32_t latitude, int32_t longitude, uint32_t time = 631152000, uint8_t heightDefined = 0,
                      double height = 0) {
    gps::TrackPoint point(Degrees(latitude), Degrees(longitude));
    point.SetTime(gps::Instant::FromSeconds(time));
    if (heightDefined) point.SetHeight(height);
    return point;
}

void AddTrack(gps::Data& data, const std::string& name, const std::vector<gps::TrackPoint>& points) {
    gps::Track track;
    track.name = name;
    // All points go into one segment. A track without points gets no segment at all, so the model
    // holds no empty segment; EmptyTrackKeepsItsStyle depends on that shape.
    if (!points.empty()) track.segments.push_back({points});
    data.tracks.push_back(track);
}

// A failed conversion is recorded with EXPECT, not ASSERT, since ASSERT cannot be used in a
// function that returns a value. The object is returned even then, and the caller's own checks
// still run.
std::unique_ptr<CGTMFile> Import(const gps::Data& data) {
    auto gtm = std::make_unique<CGTMFile>();
    EXPECT_TRUE(gtm->FromModel(data));
    return gtm;
}

// Gives the count of the first entry of this kind, or 0 when the conversion noted none, so a test
// can compare with a number without first looking for the entry.
uint64_t LossOf(const CGPSFile& file, LossKind kind) {
    for (const ConversionLoss& loss : file.Losses()) {
        if (loss.kind == kind) return loss.count;
    }
    return 0;
}

// The names of the files in dir, sorted.
std::vector<std::string> FilesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives entries in no fixed order, so they are sorted before a test
    // compares the list.
    std::sort(names.begin(), names.end());
    return names;
}

// Writes the object to a fresh directory and reads it back as a new object. The directory lives
// only until this function returns, so callers can examine the loaded object but not the file. The
// result may be null when loading fails; callers assert it before use.
std::unique_ptr<CGPSFile> SaveAndLoad(const CGTMFile& gtm) {
    TempDir dir;
    EXPECT_TRUE(SaveNew(gtm, dir.File("out.gtm")));
    int recognised = 0;
    return LoadFile(CGTMFile(), dir.File("out.gtm"), recognised);
}

// The explicit length keeps the padding spaces and does not depend on a terminating zero, which a
// name filling all ten bytes leaves no room for.
std::string NameBytes(const CGTMWayPoint::Record& rec) { return std::string(rec.Name, kGTMNameSize); }

// Data without waypoints gives no waypoint styles either, as GPS TrackMaker writes
// such a file; the waypoint styles come with the first waypoint or route point.
TEST(GTMFromModel, NoDataGivesTheFixedBlocksWithoutWaypointStyles) {
    gps::Data mps;
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // The four default styles, one for each display code from 0 to 3, at 45 bytes each, 180 in
    // all. They are no part of the expected bytes for empty data and are compared only with the
    // end of the file that has a waypoint.
    Bytes style = Bytes();
    for (uint8_t display = 0; display < 4; ++display) {
        // Only the style for display 3 has a box: its background fields and last byte are set,
        // while the other three leave them at zero.
        bool boxed = display == 3;
        style.i32(-11)
            .pstr16("Times New Roman")
            .u8(display)
            .u32(0)    // Color
            .u32(400)  // Weight
            .f32(0)    // scale1
            .u8(boxed ? 0x8B : 0)
            .u16(boxed ? 0xFFFF : 0)
            .u32(boxed ? 0x0000FFFF : 0)
            .u8(0).u8(0).u8(0)  // italic, underline, strikeout
            .u8(boxed ? 1 : 0);
    }
    Bytes header = Bytes()
                       .u16(211)
                       .raw("TrackMaker")
                       .u8(0).u8(0)  // DrawThickLine, vwt
                       .u8(8)        // GridFontSize
                       .u8(0).u8(0).u8(0).u8(0)
                       .u32(0)           // GridColor
                       .u32(0x00FFFFFF)  // BackgroundColor
                       .u32(0)           // WaypointStyles
                       .u32(0)           // TextColor
                       .u32(0).u32(0).u32(0)          // Waypoints, TrackPoints, RoutePoints
                       .f32(0).f32(0).f32(0).f32(0)   // bounds
                       .u32(0).u32(0)                 // MapImages, Tracks
                       .f32(0).f32(0)
                       .fill(0, 20);
    // These size checks guard the expectation itself: a field left out above would otherwise show
    // up as a confusing difference in the long hex strings. The fields add up as 35 bytes up to
    // the text colour, 12 for counts, 16 for bounds and 36 for the rest.
    ASSERT_EQ(header.size(), 99u);
    Bytes texts = Bytes().pstr16("Times New Roman").u16(0).u16(0).u16(0);
    ASSERT_EQ(texts.size(), 23u);
    Bytes gridDatum = Bytes().i16(13).fill(0, 32).i16(217).fill(0, 22);
    ASSERT_EQ(gridDatum.size(), 58u);
    // 99 + 23 + 58 = 180 bytes, with nothing after the grid and datum block; the header's style
    // count of 0 has to agree with that.
    Bytes expected = Bytes().raw(header).raw(texts).raw(gridDatum);
    EXPECT_EQ(Hex(SerializedGtm(*gtm)), Hex(expected.data()));

    gps::Data one;
    AddWayPoint(one, Wp("W"));
    std::unique_ptr<CGTMFile> withWaypoint = Import(one);
    EXPECT_EQ(withWaypoint->header.WaypointStyles, 4u);
    std::vector<uint8_t> bytes = SerializedGtm(*withWaypoint);
    // With one waypoint and no tracks the styles are the last thing in the file, so they can be
    // cut off from the end without knowing how long the waypoint record is.
    std::vector<uint8_t> tail(bytes.end() - static_cast<std::ptrdiff_t>(style.size()), bytes.end());
    EXPECT_EQ(Hex(tail), Hex(style.data()));
}

// Names with double-byte characters move ahead of the others, and each group keeps its own order.
// The move shows in the file read back; the object in memory still has its records in source
// order, which other tests here use to match records to cases by index.
TEST(GTMFromModel, DoubleByteNamesAreWrittenFirst) {
    gps::Data mps;
    AddWayPoint(mps, Wp("北投"));
    AddWayPoint(mps, Wp("ABC"));
    AddWayPoint(mps, Wp("台北"));
    AddWayPoint(mps, Wp("XYZ"));
    std::unique_ptr<CGPSFile> back = SaveAndLoad(*Import(mps));
    ASSERT_TRUE(back);
    gps::Data data = back->ToModel();
    ASSERT_EQ(data.waypoints.size(), 4u);
    EXPECT_EQ(data.waypoints[0].name, "北投");
    EXPECT_EQ(data.waypoints[1].name, "台北");
    EXPECT_EQ(data.waypoints[2].name, "ABC");
    EXPECT_EQ(data.waypoints[3].name, "XYZ");
}

TEST(GTMFromModel, NamesAreCutOrPaddedToTenBytes) {
    struct Case {
        const char* label;
        std::string mpsName;
        std::string gtmName;
    };
    // The limit counts bytes in code page 950, where each of these Chinese characters takes two.
    // Nine letters and one such character make 11 bytes, so the character goes and one space fills
    // the gap. The shortened names all differ, so none of them is given a number to keep it
    // distinct.
    const Case cases[] = {
        {"twelve_bytes", "ABCDEFGHIJKL", "ABCDEFGHIJ"},
        {"three_bytes", "ABC", "ABC       "},
        {"empty", "", "          "},
        {"exactly_ten", "0123456789", "0123456789"},
        // A character that would straddle the tenth byte is left out whole.
        {"double_byte_across_the_cut", "ABCDEFGHI北", "ABCDEFGHI "},
        {"double_bytes_filling_ten", "北投台北市區", Cp950("北投台北市")},
        {"double_byte_at_odd_offset", "A北投台北市", "A" + Cp950("北投台北") + " "},
    };
    gps::Data mps;
    for (const Case& c : cases) AddWayPoint(mps, Wp(c.mpsName));
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    ASSERT_EQ(gtm->waypoints.records.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_EQ(NameBytes(gtm->waypoints.records[i]), cases[i].gtmName);
    }
    // Four names lose something: the twelve letters and the three double-byte names, which need
    // 11, 12 and 11 bytes. Padding a short or empty name does not count as a loss.
    EXPECT_EQ(LossOf(*gtm, LossKind::NamesShortened), 4u);
}

// Names that share their first ten bytes stay distinct: the cut ones end in a number.
TEST(GTMFromModel, CutNamesStayDistinct) {
    gps::Data data;
    // Every name starts with "Waypoint n", so all 45 would be cut to the same ten bytes. That is
    // more names than one digit can tell apart, so longer numbers must also fit within the limit.
    for (int i = 0; i < 45; ++i) AddWayPoint(data, Wp("Waypoint number " + std::to_string(i)));
    std::unique_ptr<CGTMFile> gtm = Import(data);
    std::unique_ptr<CGPSFile> back = SaveAndLoad(*gtm);
    ASSERT_TRUE(back);
    gps::Data read = back->ToModel();
    ASSERT_EQ(read.waypoints.size(), 45u);
    std::set<std::string> names;
    for (const gps::Waypoint& w : read.waypoints) {
        EXPECT_LE(w.name.size(), kGTMNameSize);
        names.insert(w.name);
    }
    EXPECT_EQ(names.size(), 45u);
    EXPECT_EQ(read.waypoints[0].name, "Waypoint n");
    // The first name keeps its plain cut, and the second gives up its last byte for the number 2:
    // nine bytes of "Waypoint " and one digit make ten.
    EXPECT_EQ(read.waypoints[1].name, "Waypoint 2");
    // The first name counts as well: it was cut even though it carries no number.
    EXPECT_EQ(LossOf(*gtm, LossKind::NamesShortened), 45u);
}

TEST(GTMFromModel, IconDisplayHeightAndComment) {
    struct Case {
        const char* label;
        MpsWayPointSpec mps;
        uint16_t icon;
        uint8_t display;
        float height;
        bool hasComment;
    };
    // The display codes are numbered differently on each side: MapSource 0, 1 and 2 become GTM 2,
    // 1 and 3. An undefined height of 99.0 must not leak through, and a defined height of 0.0 must
    // stay 0, not turn into the unknown mark.
    const Case cases[] = {
        {"waypoint_symbol", Wp("A", 18, 0, 1, 12.5, "desc"), 48, 2, 12.5f, true},
        {"summit_without_height", Wp("B", 106, 1, 0, 99.0), 73, 1, kGTMUnknownHeight, false},
        {"in_table_without_gtm_icon", Wp("C", 149, 2), 48, 3, kGTMUnknownHeight, false},
        {"code_zero_stays_zero", Wp("D", 0, 5), 0, 1, kGTMUnknownHeight, false},
        {"not_in_table_is_a_plain_waypoint", Wp("E", 300, 3), 48, 1, kGTMUnknownHeight, false},
        {"dam_symbol", Wp("F", 61, 0), 11, 2, kGTMUnknownHeight, false},
        {"negative_height", Wp("G", 18, 0, 1, -20.25), 48, 2, -20.25f, false},
        {"height_zero", Wp("H", 18, 0, 1, 0.0), 48, 2, 0.0f, false},
    };
    gps::Data mps;
    for (const Case& c : cases) AddWayPoint(mps, c.mps);
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        const CGTMWayPoint::Record& rec = gtm->waypoints.records[i];
        EXPECT_EQ(rec.Icon, cases[i].icon);
        EXPECT_EQ(rec.Display, cases[i].display);
        // Exact comparison works because 12.5 and -20.25 have exact float values; a new case with
        // a height such as 0.1 would need care.
        EXPECT_EQ(rec.Height, cases[i].height);
        // An empty description gives no comment at all, which is different from a comment of
        // length zero.
        EXPECT_EQ(rec.Comment.has_value(), cases[i].hasComment);
        EXPECT_EQ(rec.Date, 0u);
        EXPECT_EQ(rec.RotateX10, 0);
        EXPECT_EQ(rec.wlayer, 0);
    }
    EXPECT_EQ(*gtm->waypoints.records[0].Comment, "desc");
    // Symbols GTM lacks are noted: 149, 300, and the anchor (0), which is written as
    // icon 0 but does not come back as an anchor.
    EXPECT_EQ(LossOf(*gtm, LossKind::Symbols), 3u);
}

TEST(GTMFromModel, CoordinatesKeepDoublePrecision) {
    gps::Data mps;
    MpsWayPointSpec spec = Wp("P");
    spec.latitude = 0x40000000;  // 90 degrees (a hair over)
    spec.longitude = -0x40000000;
    AddWayPoint(mps, spec);
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // The value is about 90.00000002. Floats near 90 lie some 0.0000076 apart, so a coordinate
    // that passed through float on its way would fail this check.
    EXPECT_DOUBLE_EQ(gtm->waypoints.records[0].Latitude, 1073741824.0 * 360.0 / 4294967295.0);
    EXPECT_DOUBLE_EQ(gtm->waypoints.records[0].Longitude, -1073741824.0 * 360.0 / 4294967295.0);
}

// GTM counts from 1989-12-31 00:00:00 UTC; 0 is no time, and a time before the
// count begins or after it ends is left out and noted.
TEST(GTMFromModel, TrackPointDates) {
    struct Case {
        uint32_t unix;
        uint32_t gtm;
    };
    // The GTM count starts at Unix time 631065600, so 631152000 gives 86400, one full day.
    // 631065601 gives 1, the smallest value that can stand for a time.
    const Case cases[] = {
        {631152000, 86400},                  // 1990-01-01 00:00:00 UTC
        {631152000 - 28800, 86400 - 28800},  // 1990-01-01 00:00 in UTC+8
        {1000000000, 1000000000 - 631065600},
        {631065601, 1},
        {0, 0},  // 1970: before GTM's count
    };
    gps::Data mps;
    std::vector<gps::TrackPoint> points;
    for (const Case& c : cases) points.push_back(Point(0, 0, c.unix));
    // Built without Point, because that helper gives each point a time, and this one must have
    // none.
    gps::TrackPoint untimed(0, 0);
    points.push_back(untimed);
    AddTrack(mps, "t", points);
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(gtm->trackLog.At(static_cast<uint32_t>(i)).Date, cases[i].gtm);
    EXPECT_EQ(gtm->trackLog.At(static_cast<uint32_t>(std::size(cases))).Date, 0u);
    // Both the 1970 point and the untimed one end up with Date 0, but only the first had a time to
    // lose, so the count is 1.
    EXPECT_EQ(LossOf(*gtm, LossKind::TimesOutOfRange), 1u);
}

TEST(GTMFromModel, BoundsCoverTrackPointsOnly) {
    gps::Data mps;
    MpsWayPointSpec far = Wp("FAR");
    far.latitude = Units(-80);
    far.longitude = Units(170);
    AddWayPoint(mps, far);
    AddTrack(mps, "a", {Point(Units(25.0), Units(121.5)), Point(Units(24.5), Units(121.0))});
    // Both extremes in each direction come from this second track, so bounds taken from the first
    // alone would end at 24.5 to 25.0 and 121.0 to 121.5.
    AddTrack(mps, "b", {Point(Units(25.5), Units(120.5)), Point(Units(24.0), Units(122.0))});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // The expected value takes the same path as the data, through units, back to degrees and then
    // to float, so it can be compared exactly.
    EXPECT_EQ(gtm->header.MaxLatitude, static_cast<float>(Degrees(Units(25.5))));
    // All latitudes here are positive, so a minimum that started at zero and was never replaced
    // would show up as 0 instead of 24.
    EXPECT_EQ(gtm->header.MinLatitude, static_cast<float>(Degrees(Units(24.0))));
    EXPECT_EQ(gtm->header.MaxLongitude, static_cast<float>(Degrees(Units(122.0))));
    EXPECT_EQ(gtm->header.MinLongitude, static_cast<float>(Degrees(Units(120.5))));
}

TEST(GTMFromModel, BoundsUseSignedUnits) {
    gps::Data mps;
    AddTrack(mps, "west and south", {Point(Units(-10), Units(-100)), Point(Units(5), Units(50))});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // The tolerance covers the truncation to whole units and the rounding to float, which near 100
    // is a few millionths of a degree.
    EXPECT_NEAR(gtm->header.MinLongitude, -100.0f, 1e-4);
    EXPECT_NEAR(gtm->header.MaxLongitude, 50.0f, 1e-4);
    EXPECT_NEAR(gtm->header.MinLatitude, -10.0f, 1e-4);
    EXPECT_NEAR(gtm->header.MaxLatitude, 5.0f, 1e-4);
}

TEST(GTMFromModel, TrackLogFlagsHeightsAndCounts) {
    gps::Data mps;
    AddTrack(mps, "first", {Point(1, 1, 0, 1, 15.5), Point(2, 2, 0, 0, 99.0), Point(3, 3, 0, 1, -3.0)});
    AddTrack(mps, "second", {Point(4, 4), Point(5, 5)});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    EXPECT_EQ(gtm->header.TrackPoints, 5u);
    EXPECT_EQ(gtm->header.Tracks, 2u);
    ASSERT_EQ(gtm->trackLog.PointCount(), 5u);
    // The points of all tracks lie in one log, and a flag of 1 marks where a track starts: at
    // point 0, and at point 3 after the three points of the first track.
    const uint8_t flags[] = {1, 0, 0, 1, 0};
    const float heights[] = {15.5f, kGTMUnknownHeight, -3.0f, kGTMUnknownHeight, kGTMUnknownHeight};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(gtm->trackLog.At(i).NewSegment, flags[i]) << i;
        EXPECT_EQ(gtm->trackLog.At(i).Height, heights[i]) << i;
    }

    // The file holds no point count for each track, so getting 3 and 2 back shows that the flags
    // split the log in the right place and that the names follow the same order.
    std::unique_ptr<CGPSFile> back = SaveAndLoad(*gtm);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetTrackCount(), 2);
    gps::Data data = back->ToModel();
    ASSERT_EQ(data.tracks.size(), 2u);
    EXPECT_EQ(data.tracks[0].name, "first");
    EXPECT_EQ(data.tracks[0].PointCount(), 3u);
    EXPECT_EQ(data.tracks[1].name, "second");
    EXPECT_EQ(data.tracks[1].PointCount(), 2u);
}

TEST(GTMFromModel, ElevenTracksCycleTheColours) {
    gps::Data mps;
    for (int i = 0; i < 11; ++i) AddTrack(mps, "t" + std::to_string(i), {Point(i, i)});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // The palette has ten colours, so the eleventh track takes the first one again.
    const uint32_t expected[] = {0x00FF0000, 0x000000FF, 0x0000FF00, 0x00008000, 0x00FF00FF, 0x00800000,
                                 0x00000080, 0x00800080, 0x00FFFF00, 0x00808080, 0x00FF0000};
    ASSERT_EQ(gtm->trackStyles.records.size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        const CGTMTrackStyle::Record& style = gtm->trackStyles.records[i];
        EXPECT_EQ(style.Color, expected[i]) << i;
        EXPECT_EQ(style.Type, 2);
        EXPECT_EQ(*style.Name, "t" + std::to_string(i));
        EXPECT_EQ(style.tscale, 0.0f);
        EXPECT_EQ(style.tlabel, 0);
        EXPECT_EQ(style.tlayer, 0);
    }
}

TEST(GTMFromModel, EmptyTrackKeepsItsStyle) {
    gps::Data mps;
    AddTrack(mps, "full", {Point(1, 1), Point(2, 2)});
    AddTrack(mps, "empty", {});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // In memory the empty track still counts, through its style. It adds no point, so there is
    // nothing to carry a start flag, and the flags add up to 1.
    EXPECT_EQ(gtm->header.Tracks, 2u);
    EXPECT_EQ(gtm->header.TrackPoints, 2u);
    EXPECT_EQ(gtm->GetTrackCount(), 2);
    ASSERT_EQ(gtm->trackStyles.records.size(), 2u);
    EXPECT_EQ(*gtm->trackStyles.records[1].Name, "empty");
    uint32_t flags = 0;
    for (uint32_t i = 0; i < gtm->trackLog.PointCount(); ++i) flags += gtm->trackLog.At(i).NewSegment;
    EXPECT_EQ(flags, 1u);

    std::unique_ptr<CGPSFile> back = SaveAndLoad(*gtm);
    ASSERT_TRUE(back);
    // After loading, the track count drops to 1 because a single flag starts a track in the log,
    // yet both styles were written and read.
    EXPECT_EQ(back->GetTrackCount(), 1);
    EXPECT_EQ(dynamic_cast<const CGTMFile&>(*back).trackStyles.records.size(), 2u);
}

TEST(GTMFromModel, WrittenFileReadsBack) {
    gps::Data mps;
    MpsWayPointSpec a = Wp("北投溫泉博物館", 106, 0, 1, 1092.0, "新北投");
    a.latitude = Units(25.1367);
    a.longitude = Units(121.5067);
    AddWayPoint(mps, a);
    AddWayPoint(mps, Wp("PLAIN"));
    AddTrack(mps, "walk", {Point(Units(25.1), Units(121.5), 1700000000, 1, 50.0), Point(Units(25.2), Units(121.6))});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    std::unique_ptr<CGPSFile> back = SaveAndLoad(*gtm);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetWayPointCount(), 2);
    EXPECT_EQ(back->GetTrackPointCount(), 2);
    gps::Data data = back->ToModel();
    ASSERT_EQ(data.waypoints.size(), 2u);
    // Seven characters take 14 bytes in code page 950, and five of them fill the ten bytes
    // exactly.
    EXPECT_EQ(data.waypoints[0].name, "北投溫泉博");
    // Joining the two fields lets the text land in either of them, as long as it appears once and
    // whole.
    EXPECT_EQ(data.waypoints[0].comment + data.waypoints[0].description, "新北投");
    ASSERT_TRUE(data.waypoints[0].height);
    EXPECT_NEAR(*data.waypoints[0].height, 1092.0, 1e-9);
    // Degrees and back lose at most one unit to truncation.
    EXPECT_NEAR(DegreesToUnits(data.waypoints[0].latitude), a.latitude, 1);
    EXPECT_NEAR(DegreesToUnits(data.waypoints[0].longitude), a.longitude, 1);
    const CGTMFile& loaded = dynamic_cast<const CGTMFile&>(*back);
    EXPECT_EQ(loaded.trackLog.At(0).Date, 1700000000u - 631065600u);
    EXPECT_EQ(loaded.header.Version, 211);
    EXPECT_EQ(loaded.gridDatum.Grid, 13);
    EXPECT_EQ(loaded.gridDatum.Datum, 217);
}

// GPS TrackMaker, and every other program that reads its files, counts from
// 1989-12-31 00:00:00 UTC: a time written here must come back as the same instant.
TEST(GTMFromModel, WrittenTimesCountFromTheLastDayOf1989) {
    // The two constants differ by 631065600 seconds, the distance from 1970 to GTM's starting day.
    constexpr uint32_t kMpsTime = 1261157561;  // 2009-12-18 17:32:41 UTC
    constexpr uint32_t kGtmTime = 630091961;   // the same instant, as GPS TrackMaker stores it
    gps::Data mps;
    AddTrack(mps, "walk", {Point(0, 0, kMpsTime)});
    std::unique_ptr<CGPSFile> back = SaveAndLoad(*Import(mps));
    ASSERT_TRUE(back);
    const CGTMFile& loaded = dynamic_cast<const CGTMFile&>(*back);
    EXPECT_EQ(loaded.trackLog.At(0).Date, kGtmTime);
    // The tree shows the time in UTC+8, so 17:32:41 on the 18th reads as 01:32:41 on the 19th,
    // while the stored number is still the UTC count.
    EXPECT_TRUE(HasLine(TreeLines(*back), "      Date = 0x258E70B9 (01:32:41, 2009/12/19)"));
}

// A PString16 holds 65535 bytes at most: a longer comment is cut before the character
// that would not fit, and the records after it stay where the reader expects them.
TEST(GTMSave, OverlongCommentIsCutAtACharacter) {
    // The loop stops at 35000 Chinese characters of three UTF-8 bytes each. In code page 950 they
    // take two bytes, so with the leading letter the comment is 70001 bytes long, beyond the
    // limit.
    std::string description = "A";
    while (description.size() < 105000) description += "北";
    gps::Data mps;
    AddWayPoint(mps, Wp("LONG", 18, 0, 0, 0, description));
    AddWayPoint(mps, Wp("NEXT"));
    std::unique_ptr<CGPSFile> back = SaveAndLoad(*Import(mps));
    ASSERT_TRUE(back);
    const CGTMFile& loaded = dynamic_cast<const CGTMFile&>(*back);
    ASSERT_EQ(loaded.waypoints.records.size(), 2u);
    const GTMText& comment = loaded.waypoints.records[0].Comment;
    ASSERT_TRUE(comment);
    // One letter and 32767 characters of two bytes make exactly 65535, so the cut falls between
    // characters and the full length is used.
    EXPECT_EQ(comment->size(), 65535u);
    EXPECT_EQ(*comment, Cp950(description).substr(0, 65535));
    // Losses are noted during conversion, so they are read from a newly converted object and not
    // from the one loaded from disk.
    EXPECT_EQ(LossOf(dynamic_cast<const CGTMFile&>(*Import(mps)), LossKind::TextsShortened), 1u);
    // The next record is found only if the length written before the comment matches the bytes
    // that follow it; a wrong length would shift every later field.
    EXPECT_EQ(GTMTrimmedName(loaded.waypoints.records[1].Name), "NEXT");

    // With the odd byte gone, 65535 would end in half a character: one byte fewer.
    gps::Data even;
    AddWayPoint(even, Wp("LONG", 18, 0, 0, 0, description.substr(1)));
    back = SaveAndLoad(*Import(even));
    ASSERT_TRUE(back);
    EXPECT_EQ(dynamic_cast<const CGTMFile&>(*back).waypoints.records[0].Comment->size(), 65534u);
}

TEST(GTMSave, UncreatableFileFailsWithoutAFile) {
    gps::Data mps;
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    TempDir dir;
    EXPECT_FALSE(SaveNew(*gtm, dir.File("no/such/folder.gtm")));
    std::string locked = dir.File("locked.gtm");
    WriteFile(locked, {1, 2, 3});
    {
        // The inner block releases the lock before the contents are read again below.
        FileLock lock(locked);
        ASSERT_TRUE(lock.Held());
        EXPECT_FALSE(SaveNew(*gtm, locked));
    }
    // Someone else's file is left alone.
    EXPECT_EQ(ReadFile(locked), std::vector<uint8_t>({1, 2, 3}));
}

// Saving onto a file that exists fails and leaves it as it was, locked or not.
TEST(GTMSave, ExistingFileIsNeverReplaced) {
    gps::Data mps;
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    TempDir dir;
    std::string existing = dir.File("existing.gtm");
    WriteFile(existing, {1, 2, 3});
    EXPECT_FALSE(SaveNew(*gtm, existing));
    EXPECT_EQ(ReadFile(existing), std::vector<uint8_t>({1, 2, 3}));
    // The directory must hold this one file, so a refused save may not leave a temporary file
    // beside it either.
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>({"existing.gtm"}));
}

// The process may write only a few hundred bytes per file, so the save fails part way:
// neither the output nor the temporary file it was written to is left behind.
TEST(GTMSave, FailedWriteLeavesNoFile) {
    gps::Data mps;
    // The fixed blocks take 180 bytes and the 50 track names another 250, so the file is certain
    // to pass the 300 byte limit used below.
    for (int i = 0; i < 50; ++i) AddTrack(mps, "track", {Point(i, i), Point(i + 1, i + 1)});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    TempDir dir;
    std::string path = dir.File("partial.gtm");
    // Declared outside the block so that the result can be checked after the limit has ended;
    // reporting a failure may itself need to write.
    int saved = 0;
    {
        FileSizeLimit limit(300);
        saved = SaveNew(*gtm, path);
    }
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(FilesIn(dir).empty());
    // The same object saves to the same path once the limit is gone, so the failed attempt neither
    // used up the name nor changed the data.
    EXPECT_TRUE(SaveNew(*gtm, path));
    EXPECT_EQ(ReadFile(path), SerializedGtm(*gtm));
}

}  // namespace
