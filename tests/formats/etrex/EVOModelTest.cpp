// EVO records read into the model of GPS data and built from it: every value, the
// fixed values a built record carries, what the file cannot hold, and the one-waypoint
// import of the collection.
#include <gtest/gtest.h>

#include <cstring>

#include "EtrexFixtures.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

namespace {

// Size is the width of the array in the record, 32 or 8 in these tests; a wrong one would read
// past the field or miss its end.
std::string Text(const char* field, size_t size) { return FieldText(field, size); }

// EVOImportTest.cpp has its own copy in its unnamed namespace, so the two do not clash when linked
// together. A change to the fixed bytes of a built waypoint has to be made in both.
void ExpectImportedFixedValues(const EVOWayPointRecord& w) {
    const uint8_t head4[4] = {0x00, 0xFF, 0x00, 0x60};
    EXPECT_EQ(std::memcmp(w.Head4, head4, 4), 0);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(w.Block18[i], i < 6 ? 0x00 : 0xFF) << "Block18 byte " << i;
    EXPECT_EQ(BitsOf(w.ExtraFloat), kUnknownBits);
    const uint8_t block8[8] = {0x20, 0x20, 0x20, 0x20, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(w.Block8, block8, 8), 0);
    EXPECT_EQ(Text(w.Text1, 8) + Text(w.Text2, 8) + Text(w.Text3, 8) + Text(w.Text4, 8), "");
}

// Goes through the parsed sample in the order waypoints, tracks, routes. Sizes are asserted before
// elements are indexed, so a short list ends the test instead of reading past its end.
TEST(EVOToModel, EveryValueOfTheSample) {
    auto evo = ParseAs<CEVOFile>(SampleEvo());
    ASSERT_TRUE(evo);
    gps::Data data = evo->ToModel();
    ASSERT_EQ(data.waypoints.size(), 2u);
    const gps::Waypoint& home = data.waypoints[0];
    EXPECT_EQ(home.name, "HOME");
    EXPECT_EQ(home.description, "house");
    // Positions are compared for exact equality, with the expected value taken through Degrees()
    // from the same integer the file holds, so no rounded literal is needed.
    EXPECT_EQ(home.latitude, Degrees(0x12345678));
    EXPECT_EQ(home.longitude, Degrees(-0x01234567));
    EXPECT_EQ(home.height, 123.5);
    // A depth of 0 is a value and must stay apart from an unset one, which the next waypoint
    // shows.
    EXPECT_EQ(home.depth, 0.0);
    EXPECT_EQ(home.symbol, 18u);
    const gps::Waypoint& camp = data.waypoints[1];
    // Both markers mean unset, and the eTrex airport is the MapSource airport.
    EXPECT_EQ(camp.height, std::nullopt);
    EXPECT_EQ(camp.depth, std::nullopt);
    EXPECT_EQ(camp.symbol, 107u);
    EXPECT_EQ(camp.description, "");

    ASSERT_EQ(data.tracks.size(), 2u);
    const gps::Track& morning = data.tracks[0];
    EXPECT_EQ(morning.name, "MORNING");
    // Unset, not false: the model must not claim that the track is hidden.
    EXPECT_EQ(morning.shownOnDevice, std::nullopt);
    // The third point starts a segment of its own.
    ASSERT_EQ(morning.segments.size(), 2u);
    ASSERT_EQ(morning.segments[0].points.size(), 2u);
    // The file keeps one flat list of points with a flag; the model has segments. Points 1 and 2
    // land in the first segment and point 3 alone in the second.
    const gps::TrackPoint& second = morning.segments[0].points[1];
    EXPECT_EQ(second.latitude, Degrees(3));
    EXPECT_EQ(second.longitude, Degrees(4));
    EXPECT_EQ(second.Time(), EtrexTime(86460));
    EXPECT_EQ(second.Height(), 11.0);
    EXPECT_EQ(second.Depth(), 0.0);
    EXPECT_EQ(morning.segments[1].points.at(0).Height(), std::nullopt);
    EXPECT_EQ(data.tracks[1].PointCount(), 1u);

    ASSERT_EQ(data.routes.size(), 1u);
    const gps::Route& route = data.routes[0];
    EXPECT_EQ(route.name, "TO LAKE");
    ASSERT_EQ(route.points.size(), 2u);
    const gps::Waypoint& r1 = route.points[0].waypoint;
    EXPECT_EQ(r1.name, "R1");
    EXPECT_EQ(r1.description, "desc");
    EXPECT_EQ(r1.latitude, Degrees(100));
    EXPECT_EQ(r1.longitude, Degrees(0x01020304));
    EXPECT_EQ(r1.height, 10.0);
    EXPECT_EQ(r1.depth, 2.0);
    EXPECT_EQ(r1.symbol, 18u);
    // An EVO route yields its named points only, with nothing between them.
    EXPECT_TRUE(route.points[0].legPoints.empty());
    EXPECT_EQ(route.points[1].waypoint.symbol, 107u);
}

// The eTrex count becomes seconds since 1970 by adding 631065600. Only 0xFFFFFFFF means no time; 0
// is a real time, the epoch itself.
TEST(EVOToModel, TimesCountFromTheLastDayOf1989AndTheNoTimeValueIsNone) {
    struct Case {
        uint32_t seconds;
        std::optional<gps::Instant> time;
    };
    const Case cases[] = {
        {0, gps::Instant::FromSeconds(631065600)},             // 1989-12-31 00:00:00 UTC
        {86400, gps::Instant::FromSeconds(631152000)},         // 1990-01-01
        {0xFFFFFFFE, gps::Instant::FromSeconds(631065600 + 0xFFFFFFFEll)},
        {0xFFFFFFFF, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        // EvoHeader takes the counts of waypoints, tracks and routes in that order, and they must
        // match the records appended after it. The flag 1 at the end of the point starts the
        // segment that is read below.
        auto evo = ParseAs<CEVOFile>(EvoHeader(0, 1, 0).raw(EvoTrack("T", {EvoTrkPt{1, 2, c.seconds, 1.0f, 0.0f, 1}})));
        ASSERT_TRUE(evo);
        EXPECT_EQ(evo->ToModel().tracks.at(0).segments.at(0).points.at(0).Time(), c.time);
    }
}

// The reverse of the table lookup done when building: eTrex code 21 has a row without a MapSource
// number and becomes 18, while 300 has no row and is passed on unchanged. Zero is a code of its
// own.
TEST(EVOToModel, SymbolsInTheMapSourceNumbering) {
    struct Case {
        const char* name;
        uint16_t etrex;
        uint32_t mapSource;
    };
    const Case cases[] = {
        {"airport", 16384, 107},
        {"geocache", 8255, 117},
        {"row_without_mapsource_code", 21, 18},
        {"anchor", 0, 0},
        {"not_in_table_passed_on", 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EvoWpt w;
        w.icon = c.etrex;
        auto evo = ParseAs<CEVOFile>(EvoHeader(1, 0, 0).raw(EvoWayPoint(w)));
        ASSERT_TRUE(evo);
        EXPECT_EQ(evo->ToModel().waypoints.at(0).symbol, c.mapSource);
    }
}

// Texts stay as raw bytes in the records and are decoded when ToModel() runs. The code page can
// therefore be changed after parsing, and a second ToModel() call on the same object gives the new
// reading.
TEST(EVOToModel, TextsAreDecodedInTheObjectsCodePage) {
    EvoWpt w;
    w.name = Cp950("台北");
    w.description = "caf\xE9";  // é in CP1252, no CP950 text
    auto evo = ParseAs<CEVOFile>(EvoHeader(1, 0, 0).raw(EvoWayPoint(w)));
    ASSERT_TRUE(evo);
    EXPECT_EQ(evo->ToModel().waypoints.at(0).name, "台北");
    evo->SetTextCodePage(*platform::FindCodePage("cp1252"));
    EXPECT_EQ(evo->ToModel().waypoints.at(0).description, "café");
}

// The values of an MPS source as the model holds them, built as the MPS import
// built them: the same bytes.
gps::Data MapSourceLikeData() {
    gps::Data data;
    gps::Waypoint peak = ModelWaypoint("PEAK", 0x0A0B0C0D, -0x0A0B0C0D);
    peak.description = "top";
    peak.height = 812.25;
    peak.depth = 3.5;
    peak.symbol = 107;
    data.waypoints.push_back(peak);
    // Height and depth are left unset, so the built record must show the unknown marker for both.
    gps::Waypoint bare = ModelWaypoint("BARE", 1, 2);
    bare.symbol = 18;
    data.waypoints.push_back(bare);
    // ModelTrack gives one segment with the asked number of points. Below, the second point gets a
    // time but no height, to cover a value that is set beside one that is not.
    gps::Track ride = ModelTrack("RIDE", 2);
    ride.segments[0].points[0].SetTime(gps::Instant::FromSeconds(631152000));
    ride.segments[0].points[0].SetHeight(100.0);
    ride.segments[0].points[1].SetTime(gps::Instant::FromSeconds(631152000 + 3600));
    data.tracks.push_back(ride);
    return data;
}

// The comparison covers the whole file, so record order, fixed bytes and header counts are checked
// together with the values.
TEST(EVOFromModel, WritesTheBytesTheMapSourceImportWrote) {
    auto evo = BuiltFrom<CEVOFile>(MapSourceLikeData());
    ASSERT_TRUE(evo);
    EvoWpt peak;
    peak.name = "PEAK";
    peak.description = "top";
    // The model's 107 is the MapSource number; the record holds 16384, the eTrex number of the
    // same symbol.
    peak.icon = 16384;
    peak.latitude = 0x0A0B0C0D;
    peak.longitude = -0x0A0B0C0D;
    peak.height = 812.25f;
    peak.depth = 3.5f;
    EvoWpt bare;
    bare.name = "BARE";
    bare.description = "";
    bare.latitude = 1;
    bare.longitude = 2;
    bare.height = FloatBits(kUnknownBits);
    bare.depth = FloatBits(kUnknownBits);
    const float unknown = FloatBits(kUnknownBits);
    Bytes expected = Bytes()
                         .raw(EvoHeader(2, 1, 0))
                         .raw(EvoWayPoint(peak))
                         .raw(EvoWayPoint(bare))
                         .raw(EvoTrack("RIDE", {EvoTrkPt{1, -1, 86400, 100.0f, unknown, 1},
                                                EvoTrkPt{2, -2, 90000, unknown, unknown, 0}}));
    EXPECT_EQ(Hex(Serialized(*evo)), Hex(expected));
    // Unset heights and depths written as the marker are not losses, so nothing is noted.
    EXPECT_EQ(LossText(*evo), "");
}

// The limit of 31 bytes applies to the encoded text: 30 letters and a two-byte character make 32,
// so the character is dropped whole and 30 bytes remain. The ASCII description is simply cut at
// 31.
TEST(EVOFromModel, WaypointFieldsAndTheFixedValues) {
    gps::Data data;
    gps::Waypoint w = ModelWaypoint(std::string(30, 'n') + "台", 0x0A0B0C0D, -0x0A0B0C0D);  // 台 straddles byte 31
    w.description = std::string(40, 'd');
    w.depth = 2.5;
    data.waypoints.push_back(w);
    auto evo = BuiltFrom<CEVOFile>(data);
    ASSERT_TRUE(evo);
    ASSERT_EQ(evo->header.Waypoints, 1u);
    const EVOWayPointRecord& r = evo->wayPoints.records.at(0);
    ExpectImportedFixedValues(r);
    EXPECT_EQ(Text(r.Name, 32), std::string(30, 'n'));
    EXPECT_EQ(Text(r.Description, 32), std::string(31, 'd'));
    EXPECT_EQ(r.Latitude, 0x0A0B0C0D);
    EXPECT_EQ(r.Longitude, -0x0A0B0C0D);
    EXPECT_EQ(BitsOf(r.Height), kUnknownBits);
    EXPECT_EQ(r.Depth, 2.5f);
    EXPECT_EQ(r.Icon, 18);  // no symbol: the plain waypoint
    // Each shortened text is counted once under its own kind. The missing symbol and height are
    // not counted, because the model held nothing there to lose.
    EXPECT_EQ(LossText(*evo), "names-shortened=1 texts-shortened=1");
}

// Two things are checked for each symbol: the code written and whether a loss is noted. An unset
// symbol also gives 18, but without a loss, since nothing was asked for.
TEST(EVOFromModel, SymbolsTheETrexLacksBecomeThePlainWaypoint) {
    struct Case {
        const char* name;
        std::optional<uint32_t> mapSource;
        uint16_t etrex;
        bool lost;
    };
    const Case cases[] = {
        {"waypoint_symbol_same_code", 18, 18, false},
        {"airport", 107, 16384, false},
        {"cache_variants_share_one", 225, 8255, false},
        {"row_without_etrex_code", 140, 18, true},
        {"custom_symbol", 500, 18, true},
        {"beyond_sixteen_bits", 0x10012, 18, true},
        {"not_in_table_passed_on", 9999, 9999, false},
        {"anchor_stays_zero", 0, 0, false},
        {"none", std::nullopt, 18, false},
    };
    gps::Data data;
    for (const Case& c : cases) {
        gps::Waypoint w = ModelWaypoint(c.name, 0, 0);
        w.symbol = c.mapSource;
        data.waypoints.push_back(w);
    }
    auto evo = BuiltFrom<CEVOFile>(data);
    ASSERT_TRUE(evo);
    // Counted from the table, so a new case needs no second number to keep in step. With the
    // present cases it is 3.
    uint64_t lost = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(evo->wayPoints.records.at(i).Icon, cases[i].etrex);
        lost += cases[i].lost ? 1 : 0;
    }
    EXPECT_EQ(LossCount(*evo, LossKind::Symbols), lost);
}

// A description of several lines, as BaseCamp writes them, must not end its field
// early: the line feed would be read as the end of the text and shift every
// field and waypoint after it.
TEST(EVOFromModel, LineBreaksInTextsBecomeSpaces) {
    gps::Data data;
    // The name has a line feed as well, so both text fields of the record go through the
    // replacement.
    gps::Waypoint first = ModelWaypoint("ADDR\nLINE", 1, 1);
    first.description = "1 Main St\nHarbor, ME";
    data.waypoints.push_back(first);
    data.waypoints.push_back(ModelWaypoint("NEXT", 0x0A0B0C0D, 0));
    auto evo = BuiltFrom<CEVOFile>(data);
    ASSERT_TRUE(evo);
    auto back = ParseAs<CEVOFile>(Serialized(*evo));
    ASSERT_NE(back, nullptr);
    // Checked on the model read back from the written bytes: the second waypoint comes out right
    // only if the first record kept its layout.
    gps::Data read = back->ToModel();
    ASSERT_EQ(read.waypoints.size(), 2u);
    EXPECT_EQ(read.waypoints[0].name, "ADDR LINE");
    EXPECT_EQ(read.waypoints[0].description, "1 Main St Harbor, ME");
    EXPECT_EQ(read.waypoints[1].name, "NEXT");
    EXPECT_EQ(read.waypoints[1].latitude, Degrees(0x0A0B0C0D));
}

// Segments are flattened into one list of points in which a flag marks the first point of each
// segment. Times that do not fit the 32-bit count are written as the no-time value and noted.
TEST(EVOFromModel, TrackTimesSegmentsAndNames) {
    gps::Data data;
    gps::Track ride = ModelTrack("RIDE", 5);
    // The reference is good only until ride.segments grows further down, as growing a vector may
    // move its elements. All changes through it come before that.
    std::vector<gps::TrackPoint>& points = ride.segments[0].points;
    points[0].SetTime(gps::Instant::FromSeconds(631152000));  // 1990-01-01 00:00 UTC
    points[1].SetTime(std::nullopt);
    // One second before the epoch would be a count of -1, which the unsigned field cannot hold.
    points[2].SetTime(gps::Instant::FromSeconds(631065600 - 1));  // before the eTrex epoch
    // This instant would give a count of exactly 0xFFFFFFFF, the value that means no time, so it
    // is the first one beyond the range.
    points[3].SetTime(gps::Instant::FromSeconds(631065600 + 0xFFFFFFFFll));  // past what the count reaches
    // An Instant holds milliseconds. 631152000.999 seconds becomes 86400, the same count as the
    // first point, with no rounding up and no loss noted.
    points[4].SetTime(gps::Instant{631152000LL * 1000 + 999});  // fractions of a second are dropped
    // A second segment, and an empty one that leaves no trace.
    ride.segments.emplace_back();
    // The first segment has 5 points, the empty one 0 and this one 2, which makes 7 in the record.
    // The flag is therefore expected at index 5, and the empty segment must not cause one of its
    // own.
    ride.segments.push_back(ModelTrack("", 2).segments[0]);
    data.tracks.push_back(ride);
    data.tracks.push_back(ModelTrack(std::string(40, 'x'), 0));
    auto evo = BuiltFrom<CEVOFile>(data);
    ASSERT_TRUE(evo);
    EXPECT_EQ(evo->header.Tracks, 2u);
    const EVOTrackRecord& track = evo->tracks.records.at(0);
    EXPECT_EQ(track.Head2[0] | track.Head2[1], 0);
    ASSERT_EQ(track.Points.size(), 7u);
    struct Want {
        uint32_t time;
        uint32_t newSegment;
    };
    const Want want[] = {{86400, 1}, {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0}, {0xFFFFFFFF, 0},
                         {86400, 0}, {0xFFFFFFFF, 1}, {0xFFFFFFFF, 0}};
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(track.Points[i].Time, want[i].time);
        EXPECT_EQ(track.Points[i].NewSegment, want[i].newSegment);
        EXPECT_EQ(BitsOf(track.Points[i].Depth), kUnknownBits);
        EXPECT_EQ(BitsOf(track.Points[i].Height), kUnknownBits);
    }
    EXPECT_EQ(Text(evo->tracks.records[1].Name, 32), std::string(31, 'x'));
    EXPECT_TRUE(evo->tracks.records[1].Points.empty());
    // Only the times before the epoch and past the range count as losses. The point whose time was
    // unset holds the same 0xFFFFFFFF in the file but lost nothing.
    EXPECT_EQ(LossText(*evo), "times-out-of-range=2 names-shortened=1");
}

// Empty data is a valid input: building succeeds and gives the 48-byte header with zero in all
// counts, the same bytes as the import of an empty source.
TEST(EVOFromModel, EmptyDataWritesTheZeroHeader) {
    auto evo = BuiltFrom<CEVOFile>(gps::Data{});
    ASSERT_TRUE(evo);
    EXPECT_EQ(Serialized(*evo), std::vector<uint8_t>(48, 0));
    EXPECT_TRUE(evo->Losses().empty());
}

// Both lists are filled to two past their limits, so each limit is crossed and each loss must
// count 2. The tracks have no points, as only their number matters here.
TEST(EVOFromModel, WaypointsAndTracksBeyondWhatTheDeviceHoldsAreLeftOutAndNoted) {
    gps::Data data;
    data.waypoints.assign(kEVOMaxWaypoints + 2, ModelWaypoint("W", 1, 1));
    data.tracks.assign(kEVOMaxTracks + 2, ModelTrack("T", 0));
    auto evo = BuiltFrom<CEVOFile>(data);
    ASSERT_TRUE(evo);
    EXPECT_EQ(evo->header.Waypoints, kEVOMaxWaypoints);
    EXPECT_EQ(evo->header.Tracks, kEVOMaxTracks);
    EXPECT_EQ(LossCount(*evo, LossKind::WayPoints), 2u);
    EXPECT_EQ(LossCount(*evo, LossKind::Tracks), 2u);
    // What is written is a file the device, and our own reader, take whole.
    ParseReport report;
    auto back = ParseAs<CEVOFile>(Serialized(*evo), report);
    ASSERT_TRUE(back);
    // A file within the limits must be read to its end; a reader that stopped early would report
    // it as read in part.
    EXPECT_FALSE(report.ReadInPart());
    EXPECT_EQ(back->GetTrackCount(), static_cast<int32_t>(kEVOMaxTracks));
}

// Each thing the records cannot hold gets a count of its own kind. The input is chosen so that
// some kinds come from more than one place and others sit beside a value that must not be counted.
TEST(EVOFromModel, WhatTheRecordsHaveNoPlaceForIsNoted) {
    gps::Data data;
    gps::Waypoint w = ModelWaypoint("FULL", 1, 1);
    w.comment = "a comment";
    w.description = "a description";
    // Zero seconds on the eTrex clock is still a time that is set, so it counts as lost.
    w.time = EtrexTime(0);
    w.temperature = 20.0;
    w.proximity = 50.0;
    w.colour = 3;
    w.city = "Taipei";
    w.links = {{"http://a", "a"}, {"http://b", "b"}};
    data.waypoints.push_back(w);
    // A comment takes the place of a missing description and is then not a loss. In the waypoint
    // above the description wins, and its comment is the one counted.
    gps::Waypoint commentOnly = ModelWaypoint("NOTE", 1, 1);
    commentOnly.comment = "kept as the description";
    data.waypoints.push_back(commentOnly);
    gps::Track track = ModelTrack("T", 2);
    track.colour = gps::kColourRed;
    track.segments[0].points[1].SetTemperature(12.5);
    data.tracks.push_back(track);
    gps::Route route;
    route.name = "R";
    route.colour = gps::kColourDefault;  // the default is no colour to lose
    route.points.push_back({ModelWaypoint("A", 1, 1), {gps::LegPoint{0.1, 0.1, {}}, gps::LegPoint{0.2, 0.2, {}}}});
    route.points.push_back({ModelWaypoint("B", 2, 2), {}});
    data.routes.push_back(route);
    data.mapSets.resize(1);
    auto evo = BuiltFrom<CEVOFile>(data);
    ASSERT_TRUE(evo);
    EXPECT_EQ(Text(evo->wayPoints.records.at(0).Description, 32), "a description");
    EXPECT_EQ(Text(evo->wayPoints.records.at(1).Description, 32), "kept as the description");
    // Temperatures come from a waypoint and a track point, colours from a waypoint and a track,
    // while the route's default colour is left out. Links and leg points are counted one by one,
    // so two of each give 2.
    EXPECT_EQ(LossText(*evo),
              "comments=1 times=1 temperatures=2 proximities=1 colours=2 links=2 places=1 leg-points=2 map-sets=1");
}

// Written routes are checked by reading them back, so writer and reader must agree on the layout.
// Names in a route hold 15 bytes, not the 31 of a waypoint or track.
TEST(EVOFromModel, RoutesAreWrittenAsTheReaderReadsThem) {
    gps::Data data;
    gps::Route route;
    route.name = "TO THE LAKE AND BACK";  // 20 bytes: the route name holds 15
    // 18 bytes, of which the first 15 are kept: START OF THE RO.
    gps::Waypoint start = ModelWaypoint("START OF THE ROUTE", 100, 200);
    start.description = "car park";
    start.height = 12.5;
    start.depth = 1.5;
    start.symbol = 107;
    route.points.push_back({start, {}});
    route.points.push_back({ModelWaypoint("LAKE", 300, 400), {}});
    // The name and position of the first point again, but without its description, height, depth
    // and symbol.
    route.points.push_back({ModelWaypoint("START OF THE ROUTE", 100, 200), {}});
    data.routes.push_back(route);
    // A route without points is still written and counted in the header.
    data.routes.push_back(gps::Route{"EMPTY", "", std::nullopt, {}, std::nullopt});
    auto evo = BuiltFrom<CEVOFile>(data);
    ASSERT_TRUE(evo);
    std::vector<uint8_t> written = Serialized(*evo);
    ParseReport report;
    auto back = ParseAs<CEVOFile>(written, report);
    ASSERT_TRUE(back);
    EXPECT_FALSE(report.ReadInPart());
    EXPECT_EQ(back->header.Routes, 2u);
    gps::Data read = back->ToModel();
    ASSERT_EQ(read.routes.size(), 2u);
    EXPECT_EQ(read.routes[0].name, "TO THE LAKE AND");
    ASSERT_EQ(read.routes[0].points.size(), 3u);
    const gps::Waypoint& first = read.routes[0].points[0].waypoint;
    EXPECT_EQ(first.name, "START OF THE RO");
    EXPECT_EQ(first.description, "car park");
    EXPECT_EQ(first.latitude, Degrees(100));
    EXPECT_EQ(first.longitude, Degrees(200));
    EXPECT_EQ(first.height, 12.5);
    EXPECT_EQ(first.depth, 1.5);
    EXPECT_EQ(first.symbol, 107u);
    // The same point named twice is the same point, not two to keep apart.
    EXPECT_EQ(read.routes[0].points[2].waypoint.name, "START OF THE RO");
    EXPECT_EQ(read.routes[1].name, "EMPTY");
    EXPECT_TRUE(read.routes[1].points.empty());
    // A route point's fixed bytes are those of a built waypoint; links are zero.
    const EVORoutePoint& p = back->routes.records[0].Points[0];
    // A newly built waypoint record serves as the reference, so the fixed bytes are not spelled
    // out again for route points.
    EVOWayPointRecord w = NewImportedEVOWayPoint();
    EXPECT_EQ(std::memcmp(p.Head4, w.Head4, 4), 0);
    EXPECT_EQ(std::memcmp(p.Block18, w.Block18, 18), 0);
    // The last eight of these bytes are the ones a built waypoint carries in Block8.
    EXPECT_EQ(Hex(std::vector<uint8_t>(p.Block12, p.Block12 + 12)), "51 59 04 69 20 20 20 20 00 00 00 00");
    EXPECT_EQ(Hex(std::vector<uint8_t>(p.Link20, p.Link20 + 20)), Hex(std::vector<uint8_t>(20, 0)));
    // The route name is one. The start point appears twice in the route with the same name and
    // position, so its shortened name adds one more, not two.
    EXPECT_EQ(LossText(*evo), "names-shortened=2");
}

// A character the code page lacks becomes one question mark each, so the two-character name gives
// two, while the rest of the text is kept.
TEST(EVOFromModel, TextsInTheChosenCodePage) {
    gps::Data data;
    data.waypoints.push_back(ModelWaypoint("Café", 1, 1));
    data.waypoints.push_back(ModelWaypoint("山頂", 1, 1));
    data.waypoints.back().description = "北 ok";
    auto evo = BuiltFrom<CEVOFile>(data, "cp1252");
    ASSERT_TRUE(evo);
    EXPECT_EQ(Text(evo->wayPoints.records[0].Name, 32), "Caf\xE9");
    EXPECT_EQ(Text(evo->wayPoints.records[1].Name, 32), "??");
    EXPECT_EQ(Text(evo->wayPoints.records[1].Description, 32), "? ok");
    // Texts, not characters: the name and the description of the second waypoint.
    EXPECT_EQ(LossCount(*evo, LossKind::Texts), 2u);
    // The two texts share one entry with a count, and its subject tells which code page could not
    // hold them.
    ASSERT_EQ(evo->Losses().size(), 1u);
    EXPECT_EQ(evo->Losses()[0].subject, "CP1252");
}

// The abilities must agree with what building does: routes are written, and map sets are not and
// are noted as a loss.
TEST(EVOFromModel, WritesWaypointsTracksAndRoutes) {
    CEVOFile evo;
    FormatAbilities abilities = evo.Abilities();
    EXPECT_TRUE(abilities.writes.waypoints && abilities.writes.tracks && abilities.writes.routes);
    EXPECT_FALSE(abilities.writes.mapSets);
}

// The same WTR bytes as in EVOImportTest.cpp, but imported by way of the model with ImportInto
// instead of ImportFrom. The two paths differ in the waypoint depth: an unset depth becomes the
// unknown marker here, where ImportFrom writes 0.
TEST(EVOImportFromWTR, WritesTheKnownBytes) {
    Bytes wtrBytes = Bytes()
                         .raw(WtrPrefix(kWpt))
                         .raw(WtrWayPoint("HOME", 18, 0x12345678, -0x01234567, 123.5f))
                         .raw(WtrPrefix(kTrk))
                         .raw(WtrTrackHead("T"))
                         .raw(WtrTrackPoint(WtrTrkPt{1, 2, 86400, FloatBits(kUnknownBits), 9.0f, 1}))
                         .raw(WtrPrefix(kRte));
    auto wtr = ParseAs<CWTRFile>(wtrBytes);
    ASSERT_TRUE(wtr);
    CEVOFile evo;
    ASSERT_EQ(ImportInto(evo, *wtr), 1);
    EvoWpt home;
    home.description = "";
    home.depth = FloatBits(kUnknownBits);  // WTR waypoints hold no depth
    Bytes expected = Bytes()
                         .raw(EvoHeader(1, 1, 0))
                         .raw(EvoWayPoint(home))
                         .raw(EvoTrack("T", {EvoTrkPt{1, 2, 86400, FloatBits(kUnknownBits), 9.0f, 1}}));
    EXPECT_EQ(Hex(Serialized(evo)), Hex(expected));
    // The WTR data fits the EVO records completely, so nothing may be noted, not even for the
    // depth that was never there.
    EXPECT_TRUE(evo.Losses().empty());
}

}  // namespace
