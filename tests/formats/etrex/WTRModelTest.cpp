// WTR records read into the model of GPS data and built from it, and the WTR import
// from EVO that goes through the model.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "EtrexFixtures.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

namespace {

std::string Text(const char* field, size_t size) { return FieldText(field, size); }

// Builds the object in memory, without the reader's checks, so a test can use values such as a
// segment flag of 256. The header's counts are stored apart from the records and are set here to
// agree with them; routes are left out.
std::unique_ptr<CEVOFile> EvoWith(const std::vector<EVOWayPointRecord>& wayPoints,
                                  const std::vector<EVOTrackRecord>& tracks) {
    auto evo = std::make_unique<CEVOFile>();
    evo->wayPoints.records = wayPoints;
    evo->tracks.records = tracks;
    evo->header.Waypoints = static_cast<uint32_t>(wayPoints.size());
    evo->header.Tracks = static_cast<uint32_t>(tracks.size());
    return evo;
}

EVOWayPointRecord EvoRecord(const std::string& name, uint16_t icon, float height) {
    // Starts from the record an import would make, so the fields not set below have ordinary
    // values.
    EVOWayPointRecord w = NewImportedEVOWayPoint();
    CopyCp950Field(w.Name, sizeof w.Name, name);
    w.Icon = icon;
    // Four different bytes, so a wrong byte order or a shifted field would show in the written
    // file.
    w.Latitude = 0x01020304;
    w.Longitude = -5;
    w.Height = height;
    // A waypoint in a WTR has no depth. Leaving it unset keeps it out of the losses that the
    // import tests count.
    w.Depth = FloatBits(kUnknownBits);
    return w;
}

EVOTrackRecord EvoTrackRecord(const std::string& name, std::vector<EVOTrackPoint> points) {
    EVOTrackRecord t;
    CopyCp950Field(t.Name, sizeof t.Name, name);
    t.Points = std::move(points);
    return t;
}

TEST(WTRToModel, EveryValueOfTheSample) {
    auto wtr = ParseAs<CWTRFile>(SampleWtr());
    ASSERT_TRUE(wtr);
    gps::Data data = wtr->ToModel();
    ASSERT_EQ(data.waypoints.size(), 2u);
    const gps::Waypoint& home = data.waypoints[0];
    EXPECT_EQ(home.name, "HOME");
    EXPECT_EQ(home.latitude, Degrees(0x12345678));
    EXPECT_EQ(home.longitude, Degrees(-0x01234567));
    EXPECT_EQ(home.height, 123.5);
    // The format has no such field, so the value is missing. A track point does have one, and its
    // 0.0 below is a real depth.
    EXPECT_EQ(home.depth, std::nullopt);
    EXPECT_EQ(home.symbol, 18u);
    EXPECT_EQ(data.waypoints[1].height, std::nullopt);
    EXPECT_EQ(data.waypoints[1].symbol, 107u);

    ASSERT_EQ(data.tracks.size(), 2u);
    const gps::Track& morning = data.tracks[0];
    EXPECT_EQ(morning.name, "MORNING");
    EXPECT_EQ(morning.shownOnDevice, true);
    ASSERT_EQ(morning.segments.size(), 1u);
    ASSERT_EQ(morning.segments[0].points.size(), 2u);
    const gps::TrackPoint& first = morning.segments[0].points[0];
    EXPECT_EQ(first.latitude, Degrees(1));
    EXPECT_EQ(first.longitude, Degrees(2));
    EXPECT_EQ(first.Time(), EtrexTime(86400));
    EXPECT_EQ(first.Height(), 10.0);
    EXPECT_EQ(first.Depth(), 0.0);
    // The sample holds the second marker of an unset height here, and it reads as missing just as
    // the first does.
    EXPECT_EQ(morning.segments[0].points[1].Height(), std::nullopt);

    ASSERT_EQ(data.routes.size(), 1u);
    EXPECT_EQ(data.routes[0].name, "TO LAKE");
    ASSERT_EQ(data.routes[0].points.size(), 1u);
    const gps::Waypoint& r1 = data.routes[0].points[0].waypoint;
    EXPECT_EQ(r1.name, "R1");
    EXPECT_EQ(r1.latitude, Degrees(100));
    EXPECT_EQ(r1.longitude, Degrees(0x01020304));
    EXPECT_EQ(r1.height, 10.0);
    EXPECT_EQ(r1.symbol, 18u);
}

// The flags 0, 0, 1, 7 give three segments: points 1 and 2, then 3, then 4. Any flag but zero
// starts a segment, and the first point opens one whatever its flag. The zero in the track header
// is what makes the track hidden.
TEST(WTRToModel, SegmentsAndTheShowFlag) {
    Bytes bytes = Bytes()
                      .raw(WtrPrefix(kWpt))
                      .raw(WtrPrefix(kTrk))
                      .raw(WtrTrackHead("HIDDEN", 0))
                      .raw(WtrTrackPoint(WtrTrkPt{1, 1, 0, 0.0f, 0.0f, 0}))  // the first point starts one anyway
                      .raw(WtrTrackPoint(WtrTrkPt{2, 2, 0, 0.0f, 0.0f, 0}))
                      .raw(WtrTrackPoint(WtrTrkPt{3, 3, 0, 0.0f, 0.0f, 1}))
                      .raw(WtrTrackPoint(WtrTrkPt{4, 4, 0, 0.0f, 0.0f, 7}))
                      .raw(WtrPrefix(kRte));
    auto wtr = ParseAs<CWTRFile>(bytes);
    ASSERT_TRUE(wtr);
    // Taken as a copy, because the model is a temporary that ends with this line.
    const gps::Track track = wtr->ToModel().tracks.at(0);
    EXPECT_EQ(track.shownOnDevice, false);
    ASSERT_EQ(track.segments.size(), 3u);
    EXPECT_EQ(track.segments[0].points.size(), 2u);
    EXPECT_EQ(track.segments[1].points.size(), 1u);
    EXPECT_EQ(track.segments[2].points.at(0).latitude, Degrees(4));
}

TEST(WTRImportFromEVO, WritesTheFixedValuesAndCutNames) {
    auto evo = EvoWith({EvoRecord(std::string(31, 'W'), 16384, FloatBits(kUnknownBitsAlt))},
                       {EvoTrackRecord(std::string(20, 'T'), {EVOTrackPoint{1, 2, 86400, 5.0f, 6.0f, 1},
                                                              EVOTrackPoint{3, 4, 0xFFFFFFFF, 7.0f, 8.0f, 256}})});
    CWTRFile wtr;
    ASSERT_EQ(ImportInto(wtr, *evo), 1);
    // Every byte of the file comes from the object: cut names end their fields with
    // zeros. Either marker of an unset height is written as the first; a segment
    // flag of 256 starts a segment, so it is written as 1, not as its low byte.
    Bytes expected = Bytes()
                         .raw(WtrPrefix(kWpt))
                         .fixed(std::string(19, 'W'), 20)
                         .i32(0x01020304)
                         .i32(-5)
                         .u32(kUnknownBits)
                         .fill(0, 8)
                         .u16(16384)
                         .fill(0, 22)
                         .raw(WtrPrefix(kTrk))
                         .raw(WtrPrefix(kHdr))
                         .u8(1)
                         .u8(0xFF)
                         .fixed(std::string(15, 'T'), 16)
                         .raw(WtrTrackPoint(WtrTrkPt{1, 2, 86400, 5.0f, 6.0f, 1}))
                         .raw(WtrTrackPoint(WtrTrkPt{3, 4, 0xFFFFFFFF, 7.0f, 8.0f, 1}))
                         .raw(WtrPrefix(kRte));
    EXPECT_EQ(Hex(Serialized(wtr)), Hex(expected));
    // One waypoint name went from 31 bytes to 19 and one track name from 20 to 15. Nothing else is
    // counted: the waypoint's depth is unset, and the track points' depths have a field to go to.
    EXPECT_EQ(LossText(wtr), "names-shortened=2");
}

TEST(WTRImportFromEVO, NamesAreCutBeforeAHalfCharacter) {
    // 18 ASCII bytes, then a two-byte character across the 19-byte limit.
    std::string name = std::string(18, 'a') + Cp950("台") + "b";
    // Here the name is 14 + 2 = 16 bytes against a limit of 15, and 14 remain.
    std::string trackName = std::string(14, 't') + Cp950("北");
    auto evo = EvoWith({EvoRecord(name, 18, 1.0f)}, {EvoTrackRecord(trackName, {})});
    CWTRFile wtr;
    ASSERT_EQ(ImportInto(wtr, *evo), 1);
    EXPECT_EQ(Text(wtr.wayPoints.records[0].Name, 20), std::string(18, 'a'));
    EXPECT_EQ(Text(wtr.tracks.records[0].Name, 16), std::string(14, 't'));
}

// The reader needs the waypoint and track markers to recognise a file at all, so an import of
// nothing must still write them.
TEST(WTRImportFromEVO, EmptySourceStillGetsItsPrefixes) {
    CEVOFile evo;
    CWTRFile wtr;
    ASSERT_EQ(ImportInto(wtr, evo), 1);
    Bytes empty = Bytes().raw(WtrPrefix(kWpt)).raw(WtrPrefix(kTrk)).raw(WtrPrefix(kRte));
    EXPECT_EQ(Hex(Serialized(wtr)), Hex(empty));
    EXPECT_TRUE(ParseAs<CWTRFile>(Serialized(wtr)));
}

TEST(WTRFromModel, NamesThatShareTheirFirstNineteenBytesStayDistinct) {
    gps::Data data;
    const std::string shared = "Mountain hut number";  // 19 bytes
    // The first three names cut to the same 19 bytes, and the last is those 19 bytes already. The
    // first keeps them; each later one gives up its last letter for a number, so "numbe2" stays
    // within the limit.
    for (const char* tail : {" one", " two", " three", ""}) data.waypoints.push_back(ModelWaypoint(shared + tail, 1, 1));
    data.waypoints.push_back(ModelWaypoint("Hut", 2, 2));
    data.waypoints.push_back(ModelWaypoint("Hut", 3, 3));  // the source's own repetition stays
    auto wtr = BuiltFrom<CWTRFile>(data);
    ASSERT_TRUE(wtr);
    std::vector<std::string> names;
    for (const WTRWayPointRecord& w : wtr->wayPoints.records) names.push_back(Text(w.Name, 20));
    EXPECT_EQ(names, (std::vector<std::string>{shared, "Mountain hut numbe2", "Mountain hut numbe3",
                                               "Mountain hut numbe4", "Hut", "Hut"}));
    // Three were cut and one, whole, is numbered as it reads as a cut one.
    EXPECT_EQ(LossCount(*wtr, LossKind::NamesShortened), 4u);
    // Read back, the file holds them apart.
    auto back = ParseAs<CWTRFile>(Serialized(*wtr));
    ASSERT_TRUE(back);
    std::set<std::string> distinct;
    for (const gps::Waypoint& w : back->ToModel().waypoints) distinct.insert(w.name);
    // Six waypoints give five names: four for the huts that were numbered apart, and one for the
    // two called "Hut".
    EXPECT_EQ(distinct.size(), 5u);
}

TEST(WTRFromModel, WhatTheRecordsHaveNoPlaceForIsNoted) {
    gps::Data data;
    gps::Waypoint w = ModelWaypoint("W", 1, 1);
    w.depth = 4.0;
    w.description = "kept nowhere";
    data.waypoints.push_back(w);
    gps::Track hidden = ModelTrack("HIDDEN", 1);
    // Being hidden is no loss, as the track header has a flag for it. Only the colour set below
    // has no place in the record.
    hidden.shownOnDevice = false;
    hidden.colour = gps::kColourBlue;
    data.tracks.push_back(hidden);
    data.tracks.push_back(ModelTrack("SHOWN", 1));
    auto wtr = BuiltFrom<CWTRFile>(data);
    ASSERT_TRUE(wtr);
    EXPECT_EQ(wtr->tracks.records.at(0).ShowOnGPS, 0);
    EXPECT_EQ(wtr->tracks.records.at(1).ShowOnGPS, 1);  // unknown: shown, as the device shows its own
    EXPECT_EQ(wtr->tracks.records.at(1).Flag2, 0xFF);
    // One of each comes from the waypoint and the hidden track. The second track adds none: a
    // value the source never gave cannot be lost.
    EXPECT_EQ(LossText(*wtr), "descriptions=1 depths=1 colours=1");
}

TEST(WTRFromModel, RoutePointsTakeTheFixedValuesOfABuiltRecord) {
    gps::Data data;
    gps::Route route;
    route.name = "R";
    gps::Waypoint a = ModelWaypoint("A", 0x100, 0x200);
    // Symbol numbers in the model are not always the icon numbers of the file: 107 is written as
    // 16384 below, while 18 is the same in both.
    a.symbol = 107;
    a.height = 5.5;
    route.points.push_back({a, {}});
    data.routes.push_back(route);
    auto wtr = BuiltFrom<CWTRFile>(data);
    ASSERT_TRUE(wtr);
    // The route point is 64 bytes, as a waypoint is, but laid out differently: its name comes
    // last, after the two unset values and four spaces. Only the icon, position, height and name
    // come from the model; the other bytes are the same for any built point.
    Bytes expected = Bytes()
                         .raw(WtrPrefix(kWpt))
                         .raw(WtrPrefix(kTrk))
                         .raw(WtrPrefix(kRte))
                         .raw(WtrPrefix(kHdr))
                         .fixed("R", 16)
                         .raw(Bytes{0x00, 0xFF, 0x00, 0x60})
                         .u16(16384)
                         .fill(0, 6)
                         .fill(0xFF, 12)
                         .i32(0x100)
                         .i32(0x200)
                         .f32(5.5f)
                         .u32(kUnknownBits)
                         .u32(kUnknownBits)
                         .fill(0x20, 4)
                         .fixed("A", 16);
    EXPECT_EQ(Hex(Serialized(*wtr)), Hex(expected));
}

// The waypoint part ends where the track part's marker begins: a name in a code page
// of single bytes could begin with it, and would end the part early.
TEST(WTRFromModel, ANameNeverReadsAsTheTrackPartMarker) {
    // In cp1252 this letter is the byte 0xFF, so the name would begin with the very bytes of the
    // marker. A waypoint record starts with its name, which is where the reader looks for the
    // marker.
    gps::Data data;
    data.waypoints.push_back(ModelWaypoint("ÿTrkÿ hut", 1, 1));
    data.waypoints.push_back(ModelWaypoint("NEXT", 2, 2));
    auto wtr = BuiltFrom<CWTRFile>(data, "cp1252");
    ASSERT_TRUE(wtr);
    auto back = ParseAs<CWTRFile>(Serialized(*wtr));
    ASSERT_TRUE(back);
    // Without the change to the name, the waypoint part would end before its first record and
    // neither waypoint would be read.
    ASSERT_EQ(back->GetWayPointCount(), 2);
    // Replacing the first byte is enough to break the match, so the second 0xFF stays as it was.
    EXPECT_EQ(Text(back->wayPoints.records[0].Name, 20), "?Trk\xFF hut");
    EXPECT_EQ(Text(back->wayPoints.records[1].Name, 20), "NEXT");
}

}  // namespace
