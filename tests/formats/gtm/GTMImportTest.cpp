// Filling a GTM object from an MPS object, the bytes it serialises to, and how Save
// writes them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "GTMFixtures.h"
#include "core/DateTime.h"
#include "core/FormatIds.h"
#include "formats/gtm/GTMFile.h"
#include "formats/mps/MPSFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "support/TreeText.h"

namespace {

// Moves a MapSource time to GTM's starting day. TrackPointDates compares this shift with a
// conversion through calendar fields, which must give the same number.
uint32_t MapSourceTimeInGTM(uint32_t seconds) { return ChangeEpoch(seconds, kFormatIdMPS, kFormatIdGTM); }

// MPS units of one degree (2^32 - 1 units to the circle).
constexpr double kUnitsPerDegree = 4294967295.0 / 360.0;

// Truncates towards zero, so up to one unit is lost; this is why WrittenFileReadsBack allows a
// difference of 1. Values must stay within -180 to 180 degrees to fit the signed result.
int32_t Units(double degrees) { return static_cast<int32_t>(degrees * kUnitsPerDegree); }
// The inverse of Units apart from the lost fraction. The multiplication happens in double, so
// large unit values do not overflow.
double Degrees(int32_t units) { return units * 360.0 / 4294967295.0; }

// The values for one MapSource waypoint chunk, with defaults for the fields a test does not care
// about. Text is held as the bytes the chunk will store, so Chinese names have to be passed
// through Cp950 first.
struct MpsWayPointSpec {
    std::string name;
    uint16_t icon = 18;
    uint32_t display = 0;
    uint8_t heightDefined = 0;
    double height = 0;
    std::string description;
    int32_t latitude = 0;
    int32_t longitude = 0;
};

// Position is left at 0 and is set on the returned spec by the tests that need it.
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

// Copies the spec into a new chunk field by field, without converting anything: codes, units and
// the height flag reach the importer as MapSource would hold them.
void AddWayPoint(CMPSFile& mps, const MpsWayPointSpec& spec) {
    std::unique_ptr<CMPSChunkWayPoint> wp = NewImportedWayPoint();
    wp->Name = spec.name;
    wp->Icon = spec.icon;
    wp->Display = spec.display;
    wp->HeightDefined = spec.heightDefined;
    // Copied even when the flag is 0, so the importer itself has to ignore it; the case with 99.0
    // and no flag checks that.
    wp->Height = spec.height;
    wp->Description = spec.description;
    wp->Latitude = spec.latitude;
    wp->Longitude = spec.longitude;
    // Build runs after all fields are filled and before the chunk is handed over; the pointer is
    // empty once it has been moved into the file.
    wp->Build();
    mps.AppendWayPoint(std::move(wp));
}

CMPSTrackPoint Point(int32_t latitude, int32_t longitude, uint32_t time = 0, uint8_t heightDefined = 0,
                     double height = 0) {
    CMPSTrackPoint point;
    point.Latitude = latitude;
    point.Longitude = longitude;
    point.Time = time;
    // The time counts as defined even when it is 0, so a default point has the earliest time there
    // is, not a lacking one. TrackPointDates expects 86400 for it.
    point.TimeDefined = 1;
    point.HeightDefined = heightDefined;
    point.Height = height;
    return point;
}

// The points go in through Build, and an empty list is allowed: the track is still appended, with
// its name and no points.
void AddTrack(CMPSFile& mps, const std::string& name, const std::vector<CMPSTrackPoint>& points) {
    auto track = std::make_unique<CMPSChunkTrack>();
    track->Name = name;
    track->Build(points);
    mps.AppendTrack(std::move(track));
}

// ImportFrom gives 1 on success and 0 for a source it refuses. A failure is recorded here, but the
// object is returned all the same.
std::unique_ptr<CGTMFile> Import(const CMPSFile& mps) {
    auto gtm = std::make_unique<CGTMFile>();
    EXPECT_EQ(gtm->ImportFrom(mps), 1);
    return gtm;
}

// The names of the files in dir, sorted.
std::vector<std::string> FilesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    // Directory entries come in no fixed order, so sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Saves to a new directory and loads through a temporary object, which serves only to call Load;
// the data is in the returned object. That may be null, so callers assert it first. The path is of
// no use to them, as the directory object ends with this function.
std::unique_ptr<CGPSFile> SaveAndLoad(const CGTMFile& gtm) {
    TempDir dir;
    EXPECT_EQ(gtm.Save(dir.File("out.gtm")), 1);
    int recognised = 0;
    return CGTMFile().Load(dir.File("out.gtm"), recognised);
}

// Takes all ten bytes by length, so padding spaces stay visible in the comparison.
std::string NameBytes(const CGTMWayPoint::Record& rec) { return std::string(rec.Name, kGTMNameSize); }

TEST(GTMImport, EmptyMpsGivesTheFixedBlocks) {
    CMPSFile mps;
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // Four styles of 45 bytes, one for each display code, appended to the expected file below.
    // They are expected here although there are no waypoints, and the header gives their number as
    // 4.
    Bytes style = Bytes();
    for (uint8_t display = 0; display < 4; ++display) {
        // Only display 3 draws a box, so it alone has non-zero background fields.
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
                       .u32(4)           // WaypointStyles
                       .u32(0)           // TextColor
                       .u32(0).u32(0).u32(0)          // Waypoints, TrackPoints, RoutePoints
                       .f32(0).f32(0).f32(0).f32(0)   // bounds
                       .u32(0).u32(0)                 // MapImages, Tracks
                       .f32(0).f32(0)
                       .fill(0, 20);
    // The size is checked before the comparison so that a mistake in the expected bytes is found
    // here and not in a long hex difference.
    ASSERT_EQ(header.size(), 99u);
    Bytes texts = Bytes().pstr16("Times New Roman").u16(0).u16(0).u16(0);
    ASSERT_EQ(texts.size(), 23u);
    Bytes gridDatum = Bytes().i16(13).fill(0, 32).i16(217).fill(0, 22);
    ASSERT_EQ(gridDatum.size(), 58u);
    // 99 + 23 + 58 + 180 = 360 bytes. The order matters: with no waypoints or tracks, the styles
    // follow the grid and datum block directly.
    Bytes expected = Bytes().raw(header).raw(texts).raw(gridDatum).raw(style);
    EXPECT_EQ(Hex(SerializedGtm(*gtm)), Hex(expected.data()));
}

TEST(GTMImport, RefusesEveryFormatButMps) {
    CGTMFile gtm;
    CMPSFile mps;
    EXPECT_EQ(gtm.CanImportFrom(mps), 1);
    CGTMFile other;
    EXPECT_EQ(gtm.CanImportFrom(other), 0);
    // A refusal must leave the target untouched: the version is still 0, where a successful import
    // sets 211, and no waypoints have appeared.
    EXPECT_EQ(gtm.ImportFrom(other), 0);
    EXPECT_EQ(gtm.GetWayPointCount(), 0);
    EXPECT_EQ(gtm.header.Version, 0);
}

TEST(GTMImport, DoubleByteNamesAreWrittenFirst) {
    CMPSFile mps;
    AddWayPoint(mps, Wp(Cp950("北投")));
    AddWayPoint(mps, Wp("ABC"));
    AddWayPoint(mps, Wp(Cp950("台北")));
    AddWayPoint(mps, Wp("XYZ"));
    std::unique_ptr<CGPSFile> back = SaveAndLoad(*Import(mps));
    ASSERT_TRUE(back);
    // GetWayPoints fills an array that the caller provides, so its size has to match the four
    // waypoints added above.
    GPSWayPointInfo records[4];
    ASSERT_EQ(back->GetWayPoints(records), 1);
    // Names with double-byte characters come first, and the order within each group is kept: the
    // first and third waypoints, then the second and fourth.
    EXPECT_EQ(Utf8(records[0].name), "北投");
    EXPECT_EQ(Utf8(records[1].name), "台北");
    EXPECT_STREQ(records[2].name, "ABC");
    EXPECT_STREQ(records[3].name, "XYZ");
}

TEST(GTMImport, NamesAreCutOrPaddedToTenBytes) {
    struct Case {
        const char* label;
        std::string mpsName;
        std::string gtmName;
    };
    // Each Chinese character takes two bytes in code page 950. A letter followed by five of them
    // needs 11 bytes, so the last character is dropped whole and a space brings the nine bytes
    // that remain up to ten.
    const Case cases[] = {
        {"twelve_bytes", "ABCDEFGHIJKL", "ABCDEFGHIJ"},
        {"three_bytes", "ABC", "ABC       "},
        {"empty", "", "          "},
        {"exactly_ten", "0123456789", "0123456789"},
        // A character that would straddle the tenth byte is left out whole.
        {"double_byte_across_the_cut", "ABCDEFGHI" + Cp950("北"), "ABCDEFGHI "},
        {"double_bytes_filling_ten", Cp950("北投台北市區"), Cp950("北投台北市")},
        {"double_byte_at_odd_offset", "A" + Cp950("北投台北市"), "A" + Cp950("北投台北") + " "},
    };
    CMPSFile mps;
    for (const Case& c : cases) AddWayPoint(mps, Wp(c.mpsName));
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    ASSERT_EQ(gtm->waypoints.records.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        // Records in memory follow the order of the source, so the index links a record to its
        // case. The double-byte names are last here and still are in place, as moving them forward
        // shows only in the written file.
        EXPECT_EQ(NameBytes(gtm->waypoints.records[i]), cases[i].gtmName);
    }
}

TEST(GTMImport, IconDisplayHeightAndComment) {
    struct Case {
        const char* label;
        MpsWayPointSpec mps;
        uint16_t icon;
        uint8_t display;
        float height;
        bool hasComment;
    };
    // MapSource display codes 0, 1 and 2 become 2, 1 and 3, and other codes become 1. Symbol 149
    // has no GTM icon and falls back to 48, while 300, which the table does not know, is kept as
    // it is. A height without its flag gives 0.0, not the 99.0 stored beside it.
    const Case cases[] = {
        {"waypoint_symbol", Wp("A", 18, 0, 1, 12.5, "desc"), 48, 2, 12.5f, true},
        {"summit", Wp("B", 106, 1, 0, 99.0), 73, 1, 0.0f, false},
        {"in_table_without_gtm_icon", Wp("C", 149, 2), 48, 3, 0.0f, false},
        {"code_zero_stays_zero", Wp("D", 0, 5), 0, 1, 0.0f, false},
        {"not_in_table_passes_through", Wp("E", 300, 3), 300, 1, 0.0f, false},
        {"dam_symbol", Wp("F", 61, 0), 11, 2, 0.0f, false},
        {"negative_height", Wp("G", 18, 0, 1, -20.25), 48, 2, -20.25f, false},
    };
    CMPSFile mps;
    for (const Case& c : cases) AddWayPoint(mps, c.mps);
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].label);
        const CGTMWayPoint::Record& rec = gtm->waypoints.records[i];
        EXPECT_EQ(rec.Icon, cases[i].icon);
        EXPECT_EQ(rec.Display, cases[i].display);
        // The heights used are exact in float, so no tolerance is needed.
        EXPECT_EQ(rec.Height, cases[i].height);
        // An empty description gives a record without a comment, not one with an empty comment.
        EXPECT_EQ(rec.Comment.has_value(), cases[i].hasComment);
        EXPECT_EQ(rec.Date, 0u);
        EXPECT_EQ(rec.RotateX10, 0);
        EXPECT_EQ(rec.wlayer, 0);
    }
    EXPECT_EQ(*gtm->waypoints.records[0].Comment, "desc");
}

TEST(GTMImport, CoordinatesKeepDoublePrecision) {
    CMPSFile mps;
    MpsWayPointSpec spec = Wp("P");
    // 0x40000000 is 1073741824 units. As the circle has 2^32 - 1 units and not 2^32, a quarter of
    // 2^32 comes out about 0.00000002 degrees above 90.
    spec.latitude = 0x40000000;  // 90 degrees (a hair over)
    spec.longitude = -0x40000000;
    AddWayPoint(mps, spec);
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // A value that had passed through float would be off by far more than this comparison allows.
    EXPECT_DOUBLE_EQ(gtm->waypoints.records[0].Latitude, 1073741824.0 * 360.0 / 4294967295.0);
    EXPECT_DOUBLE_EQ(gtm->waypoints.records[0].Longitude, -1073741824.0 * 360.0 / 4294967295.0);
}

TEST(GTMImport, TrackPointDates) {
    struct Case {
        uint32_t mps;
        uint32_t gtm;
    };
    // 631152000 - 631065600 = 86400, one day after GTM's count begins. Time 0 must give the same
    // 86400: subtracting directly would go below zero and wrap to a huge unsigned number.
    const Case cases[] = {
        // GTM counts from 1989-12-31 00:00:00 UTC.
        {631152000, 86400},               // 1990-01-01 00:00:00 UTC
        {0, 86400},                       // before 1990: no years to add
        {631152000 - 28800, 86400 - 28800},  // 1990-01-01 00:00 in UTC+8
        {1000000000, 1000000000 - 631065600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mps);
        EXPECT_EQ(MapSourceTimeInGTM(c.mps), c.gtm);
    }
    // The direct shift must agree with the calendar round trip it stands for.
    for (uint64_t seconds = 0; seconds <= 0xFFFFFFFFull; seconds += 9876543) {
        // The loop counter has 64 bits because a 32-bit one would wrap before passing 0xFFFFFFFF
        // and the loop would not end. The step gives 435 samples over the whole range, at varying
        // times of day.
        DateTimeRecord record;
        SecondsToDateTime(static_cast<uint32_t>(seconds), record, kFormatIdMPS, true);
        uint32_t expected = 0;
        DateTimeToSeconds(record, expected, kFormatIdGTM);
        // Stops at the first difference, since one wrong rule would otherwise repeat the same
        // failure for many samples.
        ASSERT_EQ(MapSourceTimeInGTM(static_cast<uint32_t>(seconds)), expected) << seconds;
    }
    // The values sit on both sides of the points where the rule may change: 631123200 is
    // 1990-01-01 00:00 in UTC+8, 4102416000 is 2100-01-01 00:00 in UTC+8, and the last is the
    // largest time the field holds.
    for (uint32_t seconds : {631123199u, 631123200u, 4102415999u, 4102416000u, 0xFFFFFFFFu}) {
        DateTimeRecord record;
        SecondsToDateTime(seconds, record, kFormatIdMPS, true);
        uint32_t expected = 0;
        DateTimeToSeconds(record, expected, kFormatIdGTM);
        EXPECT_EQ(MapSourceTimeInGTM(seconds), expected) << seconds;
    }

    CMPSFile mps;
    AddTrack(mps, "t", {Point(0, 0, 631152000), Point(0, 0, 0)});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    EXPECT_EQ(gtm->trackLog.At(0).Date, 86400u);
    // The same result through a whole import: a point with time 0 gets 86400, which a reader takes
    // as a real time, where 0 would mean none.
    EXPECT_EQ(gtm->trackLog.At(1).Date, 86400u);
}

TEST(GTMImport, BoundsCoverTrackPointsOnly) {
    CMPSFile mps;
    MpsWayPointSpec far = Wp("FAR");
    far.latitude = Units(-80);
    far.longitude = Units(170);
    // This waypoint lies far outside both tracks, so including it would move the minimum latitude
    // to -80 and the maximum longitude to 170.
    AddWayPoint(mps, far);
    AddTrack(mps, "a", {Point(Units(25.0), Units(121.5)), Point(Units(24.5), Units(121.0))});
    // The second track holds all four extremes, which shows that the scan goes on past the first
    // track and widens the bounds in each direction.
    AddTrack(mps, "b", {Point(Units(25.5), Units(120.5)), Point(Units(24.0), Units(122.0))});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // Sent through Units and Degrees and then cut to float, as the imported value is, so that
    // exact equality holds.
    EXPECT_EQ(gtm->header.MaxLatitude, static_cast<float>(Degrees(Units(25.5))));
    EXPECT_EQ(gtm->header.MinLatitude, static_cast<float>(Degrees(Units(24.0))));
    EXPECT_EQ(gtm->header.MaxLongitude, static_cast<float>(Degrees(Units(122.0))));
    EXPECT_EQ(gtm->header.MinLongitude, static_cast<float>(Degrees(Units(120.5))));
}

TEST(GTMImport, BoundsUseSignedUnits) {
    CMPSFile mps;
    AddTrack(mps, "west and south", {Point(Units(-10), Units(-100)), Point(Units(5), Units(50))});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // Read as unsigned, the units for -100 degrees would come out near 260 and become the maximum
    // instead of the minimum.
    EXPECT_NEAR(gtm->header.MinLongitude, -100.0f, 1e-4);
    EXPECT_NEAR(gtm->header.MaxLongitude, 50.0f, 1e-4);
    EXPECT_NEAR(gtm->header.MinLatitude, -10.0f, 1e-4);
    EXPECT_NEAR(gtm->header.MaxLatitude, 5.0f, 1e-4);
}

TEST(GTMImport, TrackLogFlagsHeightsAndCounts) {
    CMPSFile mps;
    AddTrack(mps, "first", {Point(1, 1, 0, 1, 15.5), Point(2, 2, 0, 0, 99.0), Point(3, 3, 0, 1, -3.0)});
    AddTrack(mps, "second", {Point(4, 4), Point(5, 5)});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    EXPECT_EQ(gtm->header.TrackPoints, 5u);
    EXPECT_EQ(gtm->header.Tracks, 2u);
    ASSERT_EQ(gtm->trackLog.PointCount(), 5u);
    // A flag of 1 marks the first point of each track in the shared log, here points 0 and 3.
    const uint8_t flags[] = {1, 0, 0, 1, 0};
    // Points without a defined height get 0.0, even the one that carries 99.0 beside an unset
    // flag.
    const float heights[] = {15.5f, 0.0f, -3.0f, 0.0f, 0.0f};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(gtm->trackLog.At(i).NewSegment, flags[i]) << i;
        EXPECT_EQ(gtm->trackLog.At(i).Height, heights[i]) << i;
    }

    std::unique_ptr<CGPSFile> back = SaveAndLoad(*gtm);
    ASSERT_TRUE(back);
    // Asserted, not just expected, because the array passed to GetTracks has room for exactly two
    // entries.
    ASSERT_EQ(back->GetTrackCount(), 2);
    GPSTrackInfo tracks[2];
    ASSERT_EQ(back->GetTracks(tracks), 1);
    EXPECT_STREQ(tracks[0].name, "first");
    // The log stores no count per track; 3 and 2 come from splitting it at the start flags.
    EXPECT_EQ(tracks[0].pointCount, 3);
    EXPECT_STREQ(tracks[1].name, "second");
    EXPECT_EQ(tracks[1].pointCount, 2);
}

TEST(GTMImport, ElevenTracksCycleTheColours) {
    CMPSFile mps;
    for (int i = 0; i < 11; ++i) AddTrack(mps, "t" + std::to_string(i), {Point(i, i)});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    // Ten colours and then the first again, so the last entry equals the first.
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

TEST(GTMImport, EmptyTrackKeepsItsStyle) {
    CMPSFile mps;
    AddTrack(mps, "full", {Point(1, 1), Point(2, 2)});
    AddTrack(mps, "empty", {});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    EXPECT_EQ(gtm->header.Tracks, 2u);
    EXPECT_EQ(gtm->header.TrackPoints, 2u);
    // The object counts tracks by their styles at this stage, so the empty one is included
    // although it has no point to carry a start flag.
    EXPECT_EQ(gtm->GetTrackCount(), 2);
    ASSERT_EQ(gtm->trackStyles.records.size(), 2u);
    EXPECT_EQ(*gtm->trackStyles.records[1].Name, "empty");
    uint32_t flags = 0;
    for (uint32_t i = 0; i < gtm->trackLog.PointCount(); ++i) flags += gtm->trackLog.At(i).NewSegment;
    EXPECT_EQ(flags, 1u);

    std::unique_ptr<CGPSFile> back = SaveAndLoad(*gtm);
    ASSERT_TRUE(back);
    // The loaded file shows one track, since one flag is all the log holds, but the style of the
    // empty track is still there.
    EXPECT_EQ(back->GetTrackCount(), 1);
    EXPECT_EQ(dynamic_cast<const CGTMFile&>(*back).trackStyles.records.size(), 2u);
}

TEST(GTMImport, WrittenFileReadsBack) {
    CMPSFile mps;
    MpsWayPointSpec a = Wp(Cp950("北投溫泉博物館"), 106, 0, 1, 1092.0, Cp950("新北投"));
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
    GPSWayPointInfo records[2];
    ASSERT_EQ(back->GetWayPoints(records), 1);
    // The name needs 14 bytes and is cut to five characters, ten bytes in code page 950.
    EXPECT_EQ(Utf8(records[0].name), "北投溫泉博");
    EXPECT_EQ(Utf8(records[0].description), "新北投");
    // The height 1092 is a whole number that float holds exactly, so the narrow tolerance is met.
    EXPECT_NEAR(records[0].height, 1092.0, 1e-9);
    // Degrees and back lose at most one unit to truncation.
    EXPECT_NEAR(records[0].latitude, a.latitude, 1);
    // GetWayPoints gives positions in Garmin units, so they are compared directly with the units
    // put in.
    EXPECT_NEAR(records[0].longitude, a.longitude, 1);
    const CGTMFile& loaded = dynamic_cast<const CGTMFile&>(*back);
    EXPECT_EQ(loaded.trackLog.At(0).Date, 1700000000u - 631065600u);
    EXPECT_EQ(loaded.header.Version, 211);
    EXPECT_EQ(loaded.gridDatum.Grid, 13);
    EXPECT_EQ(loaded.gridDatum.Datum, 217);
}

// GPS TrackMaker, and every other program that reads its files, counts from
// 1989-12-31 00:00:00 UTC: a time written here must come back as the same instant.
TEST(GTMImport, WrittenTimesCountFromTheLastDayOf1989) {
    // 1261157561 - 631065600 = 630091961, which is 0x258E70B9 as shown in the tree text.
    constexpr uint32_t kMpsTime = 1261157561;  // 2009-12-18 17:32:41 UTC
    constexpr uint32_t kGtmTime = 630091961;   // the same instant, as GPS TrackMaker stores it
    CMPSFile mps;
    AddTrack(mps, "walk", {Point(0, 0, kMpsTime)});
    std::unique_ptr<CGPSFile> back = SaveAndLoad(*Import(mps));
    ASSERT_TRUE(back);
    const CGTMFile& loaded = dynamic_cast<const CGTMFile&>(*back);
    EXPECT_EQ(loaded.trackLog.At(0).Date, kGtmTime);
    // The tree prints local time for UTC+8, eight hours after the UTC time above, so the date
    // moves on to the 19th.
    EXPECT_TRUE(HasLine(TreeLines(*back), "      Date = 0x258E70B9 (01:32:41, 2009/12/19)"));
}

// A PString16 holds 65535 bytes at most: a longer comment is cut before the character
// that would not fit, and the records after it stay where the reader expects them.
TEST(GTMSave, OverlongCommentIsCutAtACharacter) {
    // The loop ends at 70001 bytes: one letter and 35000 characters of two bytes. The single
    // letter puts the character borders at odd offsets, so a cut at 65535 falls on one.
    std::string description = "A";
    while (description.size() < 70000) description += Cp950("北");
    CMPSFile mps;
    AddWayPoint(mps, Wp("LONG", 18, 0, 0, 0, description));
    AddWayPoint(mps, Wp("NEXT"));
    std::unique_ptr<CGPSFile> back = SaveAndLoad(*Import(mps));
    ASSERT_TRUE(back);
    const CGTMFile& loaded = dynamic_cast<const CGTMFile&>(*back);
    ASSERT_EQ(loaded.waypoints.records.size(), 2u);
    const GTMText& comment = loaded.waypoints.records[0].Comment;
    ASSERT_TRUE(comment);
    EXPECT_EQ(comment->size(), 65535u);
    EXPECT_EQ(*comment, description.substr(0, 65535));
    // Reading this name correctly shows that the length written for the comment matches its
    // shortened text; otherwise the reader would start the second record at the wrong place.
    EXPECT_EQ(GTMTrimmedName(loaded.waypoints.records[1].Name), "NEXT");

    // With the odd byte gone, 65535 would end in half a character: one byte fewer.
    CMPSFile even;
    // Without the letter the borders lie at even offsets, so the cut moves back to 65534, which is
    // 32767 whole characters.
    AddWayPoint(even, Wp("LONG", 18, 0, 0, 0, description.substr(1)));
    back = SaveAndLoad(*Import(even));
    ASSERT_TRUE(back);
    EXPECT_EQ(dynamic_cast<const CGTMFile&>(*back).waypoints.records[0].Comment->size(), 65534u);
}

TEST(GTMSave, UncreatableFileFailsWithoutAFile) {
    CMPSFile mps;
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    TempDir dir;
    // The folder does not exist, and Save reports failure instead of creating it.
    EXPECT_EQ(gtm->Save(dir.File("no/such/folder.gtm")), 0);
    std::string locked = dir.File("locked.gtm");
    WriteFile(locked, {1, 2, 3});
    {
        // The lock ends with this block, before the contents are read for the comparison below.
        FileLock lock(locked);
        ASSERT_TRUE(lock.Held());
        EXPECT_EQ(gtm->Save(locked), 0);
    }
    // Someone else's file is left alone.
    EXPECT_EQ(ReadFile(locked), std::vector<uint8_t>({1, 2, 3}));
}

// Saving onto a file that exists fails and leaves it as it was, locked or not.
TEST(GTMSave, ExistingFileIsNeverReplaced) {
    CMPSFile mps;
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    TempDir dir;
    std::string existing = dir.File("existing.gtm");
    WriteFile(existing, {1, 2, 3});
    EXPECT_EQ(gtm->Save(existing), 0);
    EXPECT_EQ(ReadFile(existing), std::vector<uint8_t>({1, 2, 3}));
    // The refused save must not leave a temporary file in the directory either.
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>({"existing.gtm"}));
}

// The process may write only a few hundred bytes per file, so the save fails part way:
// neither the output nor the temporary file it was written to is left behind.
TEST(GTMSave, FailedWriteLeavesNoFile) {
    CMPSFile mps;
    // The 50 names alone take 250 bytes and the fixed blocks more than 100, so the write is sure
    // to hit the limit of 300.
    for (int i = 0; i < 50; ++i) AddTrack(mps, "track", {Point(i, i), Point(i + 1, i + 1)});
    std::unique_ptr<CGTMFile> gtm = Import(mps);
    TempDir dir;
    std::string path = dir.File("partial.gtm");
    // Kept outside the block so that the checks run after the limit has been lifted and can write
    // their own output freely.
    int saved = 0;
    {
        FileSizeLimit limit(300);
        saved = gtm->Save(path);
    }
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(FilesIn(dir).empty());
    // A second attempt at the same path works, so the failed one left both the object and the name
    // usable, and the file equals the bytes serialised in memory.
    EXPECT_EQ(gtm->Save(path), 1);
    EXPECT_EQ(ReadFile(path), SerializedGtm(*gtm));
}

}  // namespace
