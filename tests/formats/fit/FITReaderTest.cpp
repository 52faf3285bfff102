// Reading FIT files into the model: activities, courses and Locations files, both
// byte orders, compressed timestamps, developer and maker-specific data, chains of
// files, both header sizes, invalid values.
#include <gtest/gtest.h>

#include "FITFixtures.h"
#include "core/SymbolTables.h"

namespace {

using namespace fit;

constexpr double kDegreeTolerance = 1e-7;

gps::Data ModelOf(const std::vector<uint8_t>& bytes) {
    ParseReport report;
    std::unique_ptr<CFITFile> file = ParseFit(bytes, report);
    EXPECT_NE(file, nullptr) << DescribeRefusal(report, Language::English);
    EXPECT_FALSE(report.ReadInPart()) << DescribeLeftOut(report, Language::English);
    return file ? file->ToModel() : gps::Data{};
}

const std::vector<FitField> kPointFields = {
    {kFieldTimestamp, 4, kUint32}, {kRecordLatitude, 4, kSint32}, {kRecordLongitude, 4, kSint32}};

TEST(FITActivity, RecordsBecomeATrackCutWhereTheTimerStopped) {
    gps::Data data = ModelOf(ActivityFile());
    ASSERT_EQ(data.tracks.size(), 1u);
    const gps::Track& track = data.tracks[0];
    // Named by its start in the activity's own local time (two hours ahead) and sport.
    EXPECT_EQ(track.name, "2012-04-12 14:53 Cycling");
    ASSERT_EQ(track.segments.size(), 2u);
    ASSERT_EQ(track.segments[0].points.size(), 3u);
    ASSERT_EQ(track.segments[1].points.size(), 2u);
    const gps::TrackPoint& first = track.segments[0].points[0];
    EXPECT_NEAR(first.latitude, 48.189526, kDegreeTolerance);
    EXPECT_NEAR(first.longitude, 11.858895, kDegreeTolerance);
    EXPECT_NEAR(*first.Height(), 512.8, 1e-9);
    EXPECT_EQ(first.Time(), Utc(2012, 4, 12, 12, 53, 58));
    EXPECT_EQ(first.Temperature(), 10.0);
    EXPECT_EQ(track.segments[1].points[0].Time(), Utc(2012, 4, 12, 12, 56, 0));
    EXPECT_TRUE(data.waypoints.empty());
    EXPECT_EQ(data.facts.creator, "Garmin");
    EXPECT_EQ(data.facts.time, Utc(2012, 4, 12, 12, 53, 50));
}

TEST(FITActivity, APauseEndsWhereTheTimerStartsAgain) {
    const std::vector<FitField> eventFields = {{kEventEvent, 1, kEnum}, {kEventType, 1, kEnum}};
    struct Case {
        const char* name;
        std::vector<uint8_t> events;  // timer event types between the second and third record
        size_t segments;
    } cases[] = {
        {"stop and start", {kEventTypeStop, kEventTypeStart}, 2},
        {"stop all and start", {kEventTypeStopAll, kEventTypeStart}, 2},
        {"stop disable all and start", {kEventTypeStopDisableAll, kEventTypeStart}, 2},
        {"start alone", {kEventTypeStart}, 1},
        {"stop alone", {kEventTypeStop}, 1},
    };
    for (const Case& c : cases) {
        FitBuilder fit;
        fit.Define(0, kMesgRecord, kPointFields);
        fit.Define(1, kMesgEvent, eventFields);
        fit.Data(1).u8(kEventTimer).u8(kEventTypeStart);
        fit.Data(0).u32(FitTime(2020, 1, 1, 0, 0, 0)).i32(Semicircles(1)).i32(Semicircles(1));
        fit.Data(0).u32(FitTime(2020, 1, 1, 0, 0, 1)).i32(Semicircles(2)).i32(Semicircles(2));
        for (uint8_t type : c.events) {
            fit.Data(1).u8(kEventTimer).u8(type);
            // An Edge logs where it stopped after the stop: that point ends the segment.
            if (type != kEventTypeStart) {
                fit.Data(0).u32(FitTime(2020, 1, 1, 0, 0, 2)).i32(Semicircles(3)).i32(Semicircles(3));
            }
        }
        fit.Data(0).u32(FitTime(2020, 1, 1, 0, 1, 0)).i32(Semicircles(4)).i32(Semicircles(4));
        gps::Data data = ModelOf(fit.File());
        ASSERT_EQ(data.tracks.size(), 1u) << c.name;
        ASSERT_EQ(data.tracks[0].segments.size(), c.segments) << c.name;
        EXPECT_NEAR(data.tracks[0].segments.back().points.back().latitude, 4, kDegreeTolerance) << c.name;
        if (c.segments == 2) {
            EXPECT_EQ(data.tracks[0].segments[1].points.size(), 1u) << c.name;
        }
    }
}

TEST(FITActivity, RecordsWithoutAPositionAreNoPoints) {
    FitBuilder fit;
    fit.Define(0, kMesgRecord, kPointFields);
    fit.Data(0).u32(FitTime(2020, 1, 1, 0, 0, 0)).i32(kInvalidSemicircles).i32(kInvalidSemicircles);
    fit.Data(0).u32(FitTime(2020, 1, 1, 0, 0, 1)).i32(Semicircles(10)).i32(Semicircles(20));
    fit.Define(1, kMesgRecord, {{kFieldTimestamp, 4, kUint32}, {7, 2, kUint16}});  // power only
    fit.Data(1).u32(FitTime(2020, 1, 1, 0, 0, 2)).u16(200);
    gps::Data data = ModelOf(fit.File());
    ASSERT_EQ(data.tracks.size(), 1u);
    ASSERT_EQ(data.tracks[0].PointCount(), 1u);
    EXPECT_EQ(data.tracks[0].segments[0].points[0].Time(), Utc(2020, 1, 1, 0, 0, 1));
    // No sport, no course: named by its start in UTC.
    EXPECT_EQ(data.tracks[0].name, "2020-01-01 00:00");
}

TEST(FITActivity, EnhancedAltitudeComesBeforeAltitude) {
    struct Case {
        const char* name;
        uint32_t enhanced;
        uint16_t altitude;
        std::optional<double> height;
    } cases[] = {
        {"both", static_cast<uint32_t>((1000.0 + 500) * 5), RawAltitude(12.4), 1000.0},
        {"enhanced only", static_cast<uint32_t>((-20.0 + 500) * 5), 0xFFFF, -20.0},
        {"altitude only", 0xFFFFFFFF, RawAltitude(12.4), 12.4},
        {"neither", 0xFFFFFFFF, 0xFFFF, std::nullopt},
    };
    for (const Case& c : cases) {
        FitBuilder fit;
        fit.Define(0, kMesgRecord, {{kRecordLatitude, 4, kSint32}, {kRecordLongitude, 4, kSint32},
                                    {kRecordAltitude, 2, kUint16}, {kRecordEnhancedAltitude, 4, kUint32}});
        fit.Data(0).i32(Semicircles(1)).i32(Semicircles(2)).u16(c.altitude).u32(c.enhanced);
        gps::Data data = ModelOf(fit.File());
        ASSERT_EQ(data.TrackPointCount(), 1u) << c.name;
        std::optional<double> height = data.tracks[0].segments[0].points[0].Height();
        ASSERT_EQ(height.has_value(), c.height.has_value()) << c.name;
        if (height) {
            EXPECT_NEAR(*height, *c.height, 1e-9) << c.name;
        }
        EXPECT_FALSE(data.tracks[0].segments[0].points[0].Time()) << c.name;
    }
}

TEST(FITActivity, InvalidValuesAreAbsent) {
    FitBuilder fit;
    fit.Define(0, kMesgRecord, {{kFieldTimestamp, 4, kUint32}, {kRecordLatitude, 4, kSint32},
                                {kRecordLongitude, 4, kSint32}, {kRecordAltitude, 2, kUint16},
                                {kRecordTemperature, 1, kSint8}});
    fit.Data(0).u32(0xFFFFFFFF).i32(Semicircles(-33.5)).i32(Semicircles(-70.25)).u16(0xFFFF).u8(0x7F);
    // A date_time below 0x10000000 counts seconds since the device started.
    fit.Data(0).u32(1000).i32(Semicircles(-33.5)).i32(Semicircles(-70.25)).u16(0xFFFF).u8(0x80);
    gps::Data data = ModelOf(fit.File());
    ASSERT_EQ(data.TrackPointCount(), 2u);
    const gps::TrackPoint& point = data.tracks[0].segments[0].points[0];
    EXPECT_NEAR(point.latitude, -33.5, kDegreeTolerance);
    EXPECT_NEAR(point.longitude, -70.25, kDegreeTolerance);
    EXPECT_FALSE(point.Height());
    EXPECT_FALSE(point.Time());
    EXPECT_FALSE(point.Temperature());
    EXPECT_FALSE(data.tracks[0].segments[0].points[1].Time());
    EXPECT_EQ(data.tracks[0].segments[0].points[1].Temperature(), -128.0);
    EXPECT_EQ(data.tracks[0].name, "Activity");
}

TEST(FITActivity, BothByteOrdersOfDefinitionsReadAlike) {
    for (bool bigEndian : {false, true}) {
        FitBuilder fit;
        fit.Define(0, kMesgRecord, {{kFieldTimestamp, 4, kUint32}, {kRecordLatitude, 4, kSint32},
                                    {kRecordLongitude, 4, kSint32}, {kRecordAltitude, 2, kUint16}},
                   bigEndian);
        Bytes& data = fit.Data(0);
        if (bigEndian) {
            BigEndian32(data, FitTime(2018, 3, 20, 7, 8, 44));
            BigEndian32(data, static_cast<uint32_t>(Semicircles(51.695178)));
            BigEndian32(data, static_cast<uint32_t>(Semicircles(-8.707622)));
            BigEndian16(data, RawAltitude(168));
        } else {
            data.u32(FitTime(2018, 3, 20, 7, 8, 44)).i32(Semicircles(51.695178)).i32(Semicircles(-8.707622));
            data.u16(RawAltitude(168));
        }
        gps::Data model = ModelOf(fit.File());
        ASSERT_EQ(model.TrackPointCount(), 1u) << bigEndian;
        const gps::TrackPoint& point = model.tracks[0].segments[0].points[0];
        EXPECT_NEAR(point.latitude, 51.695178, kDegreeTolerance) << bigEndian;
        EXPECT_NEAR(point.longitude, -8.707622, kDegreeTolerance) << bigEndian;
        EXPECT_NEAR(*point.Height(), 168, 1e-9) << bigEndian;
        EXPECT_EQ(point.Time(), Utc(2018, 3, 20, 7, 8, 44)) << bigEndian;
    }
}

TEST(FITActivity, CompressedTimestampsCountOnFromTheLastFullOne) {
    FitBuilder fit;
    fit.Define(0, kMesgRecord, kPointFields);
    fit.Define(1, kMesgRecord, {{kRecordLatitude, 4, kSint32}, {kRecordLongitude, 4, kSint32}});
    uint32_t start = FitTime(2020, 5, 1, 10, 0, 0) | 0x1C;  // low five bits 28
    fit.Data(0).u32(start).i32(Semicircles(1)).i32(Semicircles(1));
    fit.Compressed(1, 30).i32(Semicircles(1.001)).i32(Semicircles(1));  // 2 s on
    fit.Compressed(1, 3).i32(Semicircles(1.002)).i32(Semicircles(1));   // past the roll-over: 5 s on
    fit.Compressed(1, 3).i32(Semicircles(1.003)).i32(Semicircles(1));   // the same second again
    gps::Data data = ModelOf(fit.File());
    ASSERT_EQ(data.TrackPointCount(), 4u);
    const std::vector<gps::TrackPoint>& points = data.tracks[0].segments[0].points;
    gps::Instant first = *InstantOf(start);
    EXPECT_EQ(points[1].Time(), gps::Instant{first.milliseconds + 2000});
    EXPECT_EQ(points[2].Time(), gps::Instant{first.milliseconds + 7000});
    EXPECT_EQ(points[3].Time(), gps::Instant{first.milliseconds + 7000});
}

TEST(FITActivity, CompressedTimestampBeforeAnyFullOneGivesNoTime) {
    FitBuilder fit;
    fit.Define(1, kMesgRecord, {{kRecordLatitude, 4, kSint32}, {kRecordLongitude, 4, kSint32}});
    fit.Compressed(1, 5).i32(Semicircles(1)).i32(Semicircles(1));
    gps::Data data = ModelOf(fit.File());
    ASSERT_EQ(data.TrackPointCount(), 1u);
    EXPECT_FALSE(data.tracks[0].segments[0].points[0].Time());
}

TEST(FITActivity, DeveloperFieldsAndMakerMessagesAreSteppedOverByTheirSizes) {
    FitBuilder fit;
    // A maker-specific message the profile does not know, of odd sizes and types.
    fit.Define(2, 0xFF00, {{0, 17, kString}, {1, 3, 0x0D}, {2, 4, kUint32}});
    fit.Data(2).fixed("ELEMNT BOLT", 17).u8(1).u8(2).u8(3).u32(7);
    fit.Define(0, kMesgRecord, kPointFields, false, {{0, 1, 0}, {1, 5, 1}});
    fit.Data(0).u32(FitTime(2018, 3, 20, 7, 8, 44)).i32(Semicircles(51.7)).i32(Semicircles(8.7));
    fit.Records().u8(0xAA).raw("abcde");
    fit.Data(2).fixed("again", 17).u8(0).u8(0).u8(0).u32(8);
    fit.Data(0).u32(FitTime(2018, 3, 20, 7, 8, 45)).i32(Semicircles(51.8)).i32(Semicircles(8.8));
    fit.Records().u8(0xBB).raw("fghij");
    gps::Data data = ModelOf(fit.File());
    ASSERT_EQ(data.TrackPointCount(), 2u);
    EXPECT_NEAR(data.tracks[0].segments[0].points[1].latitude, 51.8, kDegreeTolerance);
    EXPECT_EQ(data.tracks[0].segments[0].points[1].Time(), Utc(2018, 3, 20, 7, 8, 45));
}

TEST(FITActivity, AFieldOfNoWholeNumberOfValuesIsNotReadAsANumber) {
    FitBuilder fit;
    // position_lat of 3 bytes cannot be a sint32; the fields after it still line up.
    fit.Define(0, kMesgRecord, {{kRecordLatitude, 3, kSint32}, {kRecordLongitude, 4, kSint32}});
    fit.Data(0).u8(1).u8(2).u8(3).i32(Semicircles(8));
    fit.Define(1, kMesgRecord, {{kRecordLatitude, 4, kSint32}, {kRecordAltitude, 3, kUint16},
                                {kRecordLongitude, 4, kSint32}, {kRecordTemperature, 2, kSint8}});
    fit.Data(1).i32(Semicircles(7)).u8(0).u8(0).u8(0).i32(Semicircles(8)).u8(20).u8(21);
    gps::Data data = ModelOf(fit.File());
    ASSERT_EQ(data.TrackPointCount(), 1u);
    const gps::TrackPoint& point = data.tracks[0].segments[0].points[0];
    EXPECT_NEAR(point.latitude, 7, kDegreeTolerance);
    EXPECT_NEAR(point.longitude, 8, kDegreeTolerance);
    EXPECT_FALSE(point.Height());
    // An array of two whole values gives its first.
    EXPECT_EQ(point.Temperature(), 20.0);
}

TEST(FITActivity, ALocalNumberTakesItsLatestDefinition) {
    FitBuilder fit;
    fit.Define(0, kMesgRecord, kPointFields);
    fit.Data(0).u32(FitTime(2020, 1, 1, 0, 0, 0)).i32(Semicircles(1)).i32(Semicircles(2));
    fit.Define(0, kMesgEvent, {{kEventEvent, 1, kEnum}, {kEventType, 1, kEnum}});
    fit.Data(0).u8(kEventTimer).u8(kEventTypeStop);
    fit.Data(0).u8(kEventTimer).u8(kEventTypeStart);
    fit.Define(0, kMesgRecord, {{kRecordLongitude, 4, kSint32}, {kRecordLatitude, 4, kSint32}});
    fit.Data(0).i32(Semicircles(4)).i32(Semicircles(3));
    gps::Data data = ModelOf(fit.File());
    ASSERT_EQ(data.tracks.size(), 1u);
    ASSERT_EQ(data.tracks[0].segments.size(), 2u);
    EXPECT_NEAR(data.tracks[0].segments[1].points[0].latitude, 3, kDegreeTolerance);
    EXPECT_NEAR(data.tracks[0].segments[1].points[0].longitude, 4, kDegreeTolerance);
}

TEST(FITFile, TwelveAndFourteenByteHeadersReadAlike) {
    FitBuilder fit;
    fit.Define(0, kMesgRecord, kPointFields);
    fit.Data(0).u32(FitTime(2020, 1, 1, 0, 0, 0)).i32(Semicircles(1)).i32(Semicircles(2));
    for (size_t headerSize : {size_t{12}, size_t{14}, size_t{16}}) {
        ParseReport report;
        std::unique_ptr<CFITFile> file = ParseFit(fit.File(headerSize), report);
        ASSERT_NE(file, nullptr) << headerSize;
        EXPECT_FALSE(report.ReadInPart()) << headerSize << ": " << DescribeLeftOut(report, Language::English);
        EXPECT_EQ(file->GetTrackPointCount(), 1) << headerSize;
        EXPECT_EQ(file->parts[0].header.HeaderCRC.has_value(), headerSize >= 14);
    }
}

TEST(FITFile, FilesChainedInOneAreEachRead) {
    std::vector<uint8_t> chained = ActivityFile();
    std::vector<uint8_t> course = CourseFile();
    chained.insert(chained.end(), course.begin(), course.end());
    std::vector<uint8_t> locations = LocationsFile();
    chained.insert(chained.end(), locations.begin(), locations.end());
    ParseReport report;
    std::unique_ptr<CFITFile> file = ParseFit(chained, report);
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(report.ReadInPart()) << DescribeLeftOut(report, Language::English);
    EXPECT_EQ(file->parts.size(), 3u);
    gps::Data data = file->ToModel();
    ASSERT_EQ(data.tracks.size(), 2u);
    EXPECT_EQ(data.tracks[0].name, "2012-04-12 14:53 Cycling");
    EXPECT_EQ(data.tracks[1].name, "Hill loop");
    EXPECT_EQ(data.waypoints.size(), 4u);
    // The facts are the first file's.
    EXPECT_EQ(data.facts.time, Utc(2012, 4, 12, 12, 53, 50));
    EXPECT_EQ(file->GetTrackCount(), 2);
    EXPECT_EQ(file->GetWayPointCount(), 4);
}

TEST(FITCourse, RecordsAreTheCourseAndCoursePointsItsWaypoints) {
    gps::Data data = ModelOf(CourseFile());
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.tracks[0].name, "Hill loop");
    ASSERT_EQ(data.tracks[0].PointCount(), 3u);
    EXPECT_NEAR(*data.tracks[0].segments[0].points[0].Height(), 184.4, 1e-9);
    ASSERT_EQ(data.waypoints.size(), 2u);
    const gps::Waypoint& top = data.waypoints[0];
    EXPECT_EQ(top.name, "Top");
    EXPECT_NEAR(top.latitude, 50.501, kDegreeTolerance);
    EXPECT_EQ(top.symbol, 106u);  // summit
    EXPECT_EQ(top.comment, "");
    EXPECT_EQ(top.time, Utc(2014, 8, 30, 0, 1, 0));
    const gps::Waypoint& left = data.waypoints[1];
    EXPECT_EQ(left.name, "Left");
    // No symbol shows a turn: the plain one, with the kind in words.
    EXPECT_EQ(left.symbol, kPlainWaypointSymbol);
    EXPECT_EQ(left.comment, "left");
}

TEST(FITCourse, KindsOfCoursePointsAreSymbols) {
    struct Case {
        uint8_t kind;
        uint32_t symbol;
        const char* comment;
    } cases[] = {
        {0, 18, ""},      {1, 106, ""},          {3, 41, ""},  {4, 11, ""},           {5, 53, ""},
        {7, 18, "right"}, {9, 43, ""},           {13, 106, "first_category"},         {23, 18, "u_turn"},
        {27, 38, ""},     {39, 39, ""},          {44, 103, ""}, {45, 93, ""},         {53, 44, ""},
        {200, 18, ""},  // a kind of a later profile: a plain waypoint
    };
    for (const Case& c : cases) {
        CoursePointSymbol symbol = SymbolOfCoursePoint(c.kind);
        EXPECT_EQ(symbol.symbol, c.symbol) << int(c.kind);
        EXPECT_EQ(std::string(symbol.word ? symbol.word : ""), c.comment) << int(c.kind);
        // And back, as a waypoint read from the course would be written into one.
        uint8_t back = CoursePointOfSymbol(symbol.symbol, symbol.word ? symbol.word : "");
        EXPECT_EQ(back, c.kind == 200 ? 0 : c.kind) << int(c.kind);
    }
}

TEST(FITLocations, SavedLocationsAreWaypoints) {
    gps::Data data = ModelOf(LocationsFile());
    EXPECT_TRUE(data.tracks.empty());
    ASSERT_EQ(data.waypoints.size(), 2u);
    const gps::Waypoint& first = data.waypoints[0];
    EXPECT_EQ(first.name, "Posizione 008");
    EXPECT_NEAR(first.latitude, 52.178867, kDegreeTolerance);
    EXPECT_NEAR(first.longitude, 5.179892, kDegreeTolerance);
    EXPECT_FALSE(first.height);
    EXPECT_EQ(first.time, Utc(2021, 11, 18, 7, 31, 35));
    // The location's icon numbers the device's own list, which no symbol table has.
    EXPECT_FALSE(first.symbol);
    const gps::Waypoint& second = data.waypoints[1];
    EXPECT_EQ(second.name, "Via Sebastiano");
    EXPECT_NEAR(*second.height, 531.2, 1e-9);
    EXPECT_EQ(second.description, "Small town");
}

TEST(FITFile, TextsThatAreNoUtf8AreMadeSafe) {
    FitBuilder fit;
    fit.Define(0, kMesgLocation, {{kLocationName, 8, kString}, {kLocationLatitude, 4, kSint32},
                                  {kLocationLongitude, 4, kSint32}});
    fit.Data(0).raw("A\xFF\xC3\xA9z").u8(0).u8(0).u8(0).i32(0).i32(0);
    gps::Data data = ModelOf(fit.File());
    ASSERT_EQ(data.waypoints.size(), 1u);
    EXPECT_EQ(data.waypoints[0].name, "A?\xC3\xA9z");
}

TEST(FITFile, SummariesComeFromTheModel) {
    ParseReport report;
    std::unique_ptr<CFITFile> file = ParseFit(LocationsFile(), report);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetWayPointCount(), 2);
    gps::Data model = file->ToModel();
    ASSERT_EQ(model.waypoints.size(), 2u);
    EXPECT_EQ(model.waypoints[1].name, "Via Sebastiano");
    ASSERT_TRUE(model.waypoints[1].height);
    EXPECT_NEAR(*model.waypoints[1].height, 531.2, 1e-6);
    EXPECT_FALSE(model.waypoints[0].height);

    std::unique_ptr<CFITFile> activity = ParseFit(ActivityFile());
    ASSERT_NE(activity, nullptr);
    gps::Data recorded = activity->ToModel();
    ASSERT_EQ(recorded.tracks.size(), 1u);
    EXPECT_EQ(recorded.tracks[0].name, "2012-04-12 14:53 Cycling");
    EXPECT_EQ(recorded.tracks[0].PointCount(), 5u);
    EXPECT_EQ(activity->GetTrackPointCount(), 5);
}

}  // namespace
