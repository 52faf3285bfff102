// The EVO imports from WTR and MPS objects, and ImportWayPoints.
#include <gtest/gtest.h>

#include <cstring>

#include "EtrexFixtures.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "formats/mps/MPSFile.h"
#include "support/TestFiles.h"

namespace {

// The caller passes the width of the array it reads: 32 for waypoint and track names and
// descriptions, 8 for Text1 to Text4. The result is a std::string, so a mismatch prints both
// texts.
std::string Text(const char* field, size_t size) { return FieldText(field, size); }

// Each call parses the sample afresh, so a test may change the records, as
// LabelledNameNeverEndsInALeadByte does, without touching another test. The pointer is null when
// parsing fails, so callers assert it before use.
std::unique_ptr<CWTRFile> SampleWtrObject() {
    return ParseAs<CWTRFile>(SampleWtr());
}

// The defaults let a test set just the fields it looks at. Height and depth are doubles here and
// floats in an EVO record; 812.25 and 3.5 are exact in both, so narrowing cannot blur a
// comparison.
struct MpsWpt {
    std::string name = "PEAK";
    std::string description = "top";
    uint16_t icon = 18;
    double height = 812.25;
    double depth = 3.5;
};

// Latitude and longitude are the same number with opposite signs, so a swap of the two or a lost
// sign shows in the result. Build() runs after the last field is set and before the move, which
// leaves chunk null.
void AddMpsWayPoint(CMPSFile& mps, const MpsWpt& w) {
    std::unique_ptr<CMPSChunkWayPoint> chunk = NewImportedWayPoint();
    chunk->Name = w.name;
    chunk->Description = w.description;
    chunk->Latitude = 0x0A0B0C0D;
    chunk->Longitude = -0x0A0B0C0D;
    // Set even when a test passes a height that means unknown, so such a test shows that the value
    // itself decides and not this flag.
    chunk->HeightDefined = 1;
    chunk->Height = w.height;
    chunk->DepthDefined = 1;
    chunk->Depth = w.depth;
    chunk->Icon = w.icon;
    chunk->Build();
    mps.AppendWayPoint(std::move(chunk));
}

// Makes one point per entry of times; an empty list gives a track with a name and no points. Depth
// is left unset on purpose: the track test expects the unknown marker for it.
void AddMpsTrack(CMPSFile& mps, const std::string& name, const std::vector<uint32_t>& times) {
    auto chunk = std::make_unique<CMPSChunkTrack>();
    chunk->Name = name;
    chunk->ShowOnGPS = 1;
    std::vector<CMPSTrackPoint> points;
    for (size_t i = 0; i < times.size(); ++i) {
        CMPSTrackPoint p;
        // Every value follows from the index, so a point out of order is noticed: the second point
        // (i = 1) gets latitude 2, longitude -2 and height 101.
        p.Latitude = static_cast<int32_t>(i + 1);
        p.Longitude = -static_cast<int32_t>(i + 1);
        p.HeightDefined = 1;
        p.Height = 100.0 + static_cast<double>(i);
        p.TimeDefined = 1;
        p.Time = times[i];
        points.push_back(p);
    }
    chunk->Build(points);
    mps.AppendTrack(std::move(chunk));
}

// These bytes do not come from the source: a waypoint imported from WTR and one from MPS must
// carry the same ones. In Block18 the first 6 bytes are 0x00 and the other 12 are 0xFF. ExtraFloat
// is compared as bits, so exactly the marker is required.
void ExpectImportedFixedValues(const EVOWayPointRecord& w) {
    const uint8_t head4[4] = {0x00, 0xFF, 0x00, 0x60};
    EXPECT_EQ(std::memcmp(w.Head4, head4, 4), 0);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(w.Block18[i], i < 6 ? 0x00 : 0xFF) << "Block18 byte " << i;
    EXPECT_EQ(BitsOf(w.ExtraFloat), kUnknownBits);
    const uint8_t block8[8] = {0x20, 0x20, 0x20, 0x20, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(w.Block8, block8, 8), 0);
    // The joined string is empty only if each of the four texts is, so one comparison covers them.
    EXPECT_EQ(Text(w.Text1, 8) + Text(w.Text2, 8) + Text(w.Text3, 8) + Text(w.Text4, 8), "");
}

// CanImportFrom and ImportFrom must give the same answer for a source. The sources are empty
// objects, so acceptance depends on the type alone, and an import that finds nothing to copy still
// returns 1.
TEST(EVOImport, AcceptsWTRAndMPSOnly) {
    CEVOFile evo;
    struct Case {
        const char* name;
        std::unique_ptr<CGPSFile> source;
        int accepted;
    };
    Case cases[] = {
        {"wtr", std::make_unique<CWTRFile>(), 1},
        {"mps", std::make_unique<CMPSFile>(), 1},
        {"evo", std::make_unique<CEVOFile>(), 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(evo.CanImportFrom(*c.source), c.accepted);
        // A new target for each case keeps an accepted import from affecting the next one.
        CEVOFile target;
        EXPECT_EQ(target.ImportFrom(*c.source), c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(target.ImportWayPoints(*c.source, 0, nullptr), 0);
        }
    }
}

// Markers for unknown values are compared through BitsOf, since there are two of them and the
// import must not turn one into the other.
TEST(EVOImport, FromWTRCarriesValuesBitForBit) {
    auto wtr = SampleWtrObject();
    ASSERT_TRUE(wtr);
    CEVOFile evo;
    ASSERT_EQ(evo.ImportFrom(*wtr), 1);
    EXPECT_EQ(evo.header.Waypoints, 2u);
    EXPECT_EQ(evo.header.Tracks, 2u);
    EXPECT_EQ(evo.header.Routes, 0u);
    EXPECT_EQ(evo.GetRouteCount(), 0);  // routes are never imported
    ASSERT_EQ(evo.wayPoints.records.size(), 2u);
    const EVOWayPointRecord& home = evo.wayPoints.records[0];
    ExpectImportedFixedValues(home);
    EXPECT_EQ(Text(home.Name, 32), "HOME");
    EXPECT_EQ(Text(home.Description, 32), "");
    EXPECT_EQ(home.Icon, 18);
    EXPECT_EQ(home.Latitude, 0x12345678);
    EXPECT_EQ(home.Longitude, -0x01234567);
    // This import writes a depth of 0 for a WTR waypoint, not the unknown marker. The import
    // through the model, tested in EVOModelTest.cpp, writes the marker instead.
    EXPECT_EQ(home.Depth, 0.0f);
    // 16384 is the eTrex number for the airport, the one that MapSource code 107 is translated to
    // in FromMPSTranslatesSymbols.
    EXPECT_EQ(evo.wayPoints.records[1].Icon, 16384);
    EXPECT_EQ(BitsOf(evo.wayPoints.records[1].Height), kUnknownBits);

    ASSERT_EQ(evo.tracks.records.size(), 2u);
    const EVOTrackRecord& morning = evo.tracks.records[0];
    // The OR is 0 only if both bytes are 0.
    EXPECT_EQ(morning.Head2[0] | morning.Head2[1], 0);
    EXPECT_EQ(Text(morning.Name, 32), "MORNING");
    ASSERT_EQ(morning.Points.size(), 2u);
    EXPECT_EQ(morning.Points[0].NewSegment, 1u);
    EXPECT_EQ(morning.Points[1].NewSegment, 0u);
    EXPECT_EQ(morning.Points[1].Time, 86460u);
    // The second marker arrives as it was; replacing it with kUnknownBits would fail here.
    EXPECT_EQ(BitsOf(morning.Points[1].Height), kUnknownBitsAlt);
}

// Compares the whole written file, so header counts, record order and fixed bytes are checked at
// once. The source has one waypoint, one track with one point and an empty route section, hence
// the counts 1, 1, 0.
TEST(EVOImport, FromWTRWritesTheKnownBytes) {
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
    ASSERT_EQ(evo.ImportFrom(*wtr), 1);
    EvoWpt home;
    // Only the description is overridden; the other EvoWpt defaults must agree with the values
    // given to WtrWayPoint above.
    home.description = "";
    Bytes expected = Bytes()
                         .raw(EvoHeader(1, 1, 0))
                         .raw(EvoWayPoint(home))
                         .raw(EvoTrack("T", {EvoTrkPt{1, 2, 86400, FloatBits(kUnknownBits), 9.0f, 1}}));
    EXPECT_EQ(Hex(Serialized(evo)), Hex(expected));
}

// A code missing from the table is passed on, while a code whose row lacks an eTrex number becomes
// 18, the plain waypoint. Zero is a code like the others and must not be taken for a missing one.
TEST(EVOImport, FromMPSTranslatesSymbols) {
    struct Case {
        const char* name;
        uint16_t mapSource;
        uint16_t etrex;
    };
    const Case cases[] = {
        {"waypoint_symbol_same_code", 18, 18},
        {"airport", 107, 16384},
        {"not_in_table_kept", 9999, 9999},
        {"row_without_etrex_code_becomes_waypoint", 140, 18},
        {"zero_stays_zero", 0, 0},
    };
    CMPSFile mps;
    for (const Case& c : cases) {
        MpsWpt w;
        w.name = c.name;
        w.icon = c.mapSource;
        AddMpsWayPoint(mps, w);
    }
    CEVOFile evo;
    ASSERT_EQ(evo.ImportFrom(mps), 1);
    // Must stop the test on failure, as the loop indexes the records by case. Waypoints keep the
    // order in which they were appended.
    ASSERT_EQ(evo.wayPoints.records.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(evo.wayPoints.records[i].Icon, cases[i].etrex);
    }
}

TEST(EVOImport, FromMPSWayPointFields) {
    CMPSFile mps;
    MpsWpt w;
    // 30 bytes plus a two-byte character make 32, one more than the 31 the field takes. A cut at
    // 31 would leave half a character, so the whole character goes and 30 bytes remain.
    w.name = std::string(30, 'n') + Cp950("台");  // the character straddles byte 31
    w.description = std::string(40, 'd');
    w.height = 1.0e25;  // unknown, whatever HeightDefined says
    w.depth = 2.5;
    AddMpsWayPoint(mps, w);
    CEVOFile evo;
    ASSERT_EQ(evo.ImportFrom(mps), 1);
    const EVOWayPointRecord& r = evo.wayPoints.records.at(0);
    ExpectImportedFixedValues(r);
    EXPECT_EQ(Text(r.Name, 32), std::string(30, 'n'));
    EXPECT_EQ(Text(r.Description, 32), std::string(31, 'd'));
    EXPECT_EQ(r.Latitude, 0x0A0B0C0D);
    EXPECT_EQ(r.Longitude, -0x0A0B0C0D);
    EXPECT_EQ(BitsOf(r.Height), kUnknownBits);
    EXPECT_EQ(r.Depth, 2.5f);
}

// A description of several lines, as BaseCamp writes them, must not end its field
// early: the line feed would be read as the end of the text and shift every
// field and waypoint after it.
TEST(EVOImport, LineBreaksInTextsBecomeSpaces) {
    CMPSFile mps;
    MpsWpt first;
    first.name = "ADDR";
    // 20 bytes, well under the limit of 31, so the line feed is the only thing that can change.
    first.description = "1 Main St\nHarbor, ME";
    MpsWpt second;
    second.name = "NEXT";
    AddMpsWayPoint(mps, first);
    AddMpsWayPoint(mps, second);
    CEVOFile evo;
    ASSERT_EQ(evo.ImportFrom(mps), 1);
    EXPECT_EQ(Text(evo.wayPoints.records.at(0).Description, 32), "1 Main St Harbor, ME");
    // The check above sees only the object in memory. Reading the written bytes back shows that
    // the second record still starts where the reader expects it.
    auto back = ParseAs<CEVOFile>(Serialized(evo));
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->wayPoints.records.size(), 2u);
    EXPECT_EQ(Text(back->wayPoints.records[0].Description, 32), "1 Main St Harbor, ME");
    EXPECT_EQ(Text(back->wayPoints.records[1].Name, 32), "NEXT");
    EXPECT_EQ(back->wayPoints.records[1].Latitude, 0x0A0B0C0D);
}

TEST(EVOImport, FromMPSTrackTimesAndSegments) {
    CMPSFile mps;
    // MapSource times count from 1970 and eTrex times from 631065600 seconds later: 631152000 -
    // 631065600 = 86400, and an hour more is 90000.
    AddMpsTrack(mps, "RIDE", {631152000u, 0xFFFFFFFFu, 631152000u + 3600u});
    AddMpsTrack(mps, std::string(40, 'x'), {});
    CEVOFile evo;
    ASSERT_EQ(evo.ImportFrom(mps), 1);
    EXPECT_EQ(evo.header.Tracks, 2u);
    const EVOTrackRecord& ride = evo.tracks.records.at(0);
    EXPECT_EQ(ride.Head2[0] | ride.Head2[1], 0);
    ASSERT_EQ(ride.Points.size(), 3u);
    struct Case {
        uint32_t time;
        uint32_t newSegment;
    };
    // 1990-01-01 00:00 UTC is one day after the eTrex epoch; an invalid MapSource time
    // comes out as 23295 through the calendar.
    const Case want[] = {{86400, 1}, {23295, 0}, {90000, 0}};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ride.Points[i].Time, want[i].time);
        EXPECT_EQ(ride.Points[i].NewSegment, want[i].newSegment);
        EXPECT_EQ(BitsOf(ride.Points[i].Depth), kUnknownBits);
        EXPECT_EQ(ride.Points[i].Height, 100.0f + static_cast<float>(i));
        EXPECT_EQ(ride.Points[i].Latitude, static_cast<int32_t>(i + 1));
    }
    // The name is cut to 31 bytes, and a track without points is kept, not dropped.
    EXPECT_EQ(Text(evo.tracks.records[1].Name, 32), std::string(31, 'x'));
    EXPECT_TRUE(evo.tracks.records[1].Points.empty());
}

// With nothing to import the file is the 48-byte header alone, with zero in all counts.
TEST(EVOImport, EmptySourceLeavesEmptyLists) {
    CMPSFile mps;
    CEVOFile evo;
    ASSERT_EQ(evo.ImportFrom(mps), 1);
    EXPECT_EQ(evo.header.Waypoints, 0u);
    EXPECT_EQ(evo.GetWayPointCount(), 0);
    EXPECT_EQ(Serialized(evo), std::vector<uint8_t>(48, 0));
}

TEST(EVOImport, TracksBeyondWhatTheDeviceHoldsAreLeftOutAndNoted) {
    CMPSFile mps;
    // 1001 tracks against a limit of 999 leave 2 over. They are noted as one loss with a count of
    // 2, not as two losses.
    for (int i = 0; i < 1001; ++i) AddMpsTrack(mps, "T", {});
    CEVOFile evo;
    ASSERT_EQ(evo.ImportFrom(mps), 1);
    EXPECT_EQ(evo.header.Tracks, 999u);
    ASSERT_EQ(evo.Losses().size(), 1u);
    EXPECT_EQ(evo.Losses()[0].kind, LossKind::Tracks);
    EXPECT_EQ(evo.Losses()[0].count, 2u);
    // What is written is a file the device, and our own reader, take.
    ParseReport report;
    auto back = ParseAs<CEVOFile>(Serialized(evo), report);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetTrackCount(), 999);
}

// The name is built as label, hyphen, source name and then cut to 31 bytes; a null label gives the
// source name without a hyphen.
TEST(EVOImportWayPoints, MakesTheObjectHoldExactlyOneNamedWaypoint) {
    auto wtr = SampleWtrObject();
    ASSERT_TRUE(wtr);
    CMPSFile mps;
    MpsWpt longName;
    longName.name = std::string(35, 'M');
    AddMpsWayPoint(mps, longName);
    struct Case {
        const char* name;
        const CGPSFile* source;
        int32_t index;
        const char* label;
        std::string want;
    };
    // 20 bytes of label and the hyphen leave 10 of the 31 bytes, so ten of the 35 letters M
    // survive.
    const std::string label20(20, 'L');
    // 29 bytes and a two-byte character fill all 31 bytes; the hyphen falls off.
    const std::string label31 = std::string(29, 'L') + Cp950("台");
    // The cases borrow raw pointers from wtr, mps and the two label strings, which must therefore
    // live until the loop ends. A c_str() of a temporary would dangle here.
    const Case cases[] = {
        {"wtr_with_label", wtr.get(), 0, "trip", "trip-HOME"},
        {"wtr_without_label", wtr.get(), 1, nullptr, "CAMP"},
        {"mps_without_label_cut_to_31", &mps, 0, nullptr, std::string(31, 'M')},
        {"label_and_name_cut_to_31", &mps, 0, label20.c_str(), label20 + "-" + std::string(10, 'M')},
        {"label_filling_the_field", wtr.get(), 0, label31.c_str(), label31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEVOFile evo;
        // Whatever the object held before is replaced.
        evo.ImportFrom(*wtr);
        ASSERT_EQ(evo.ImportWayPoints(*c.source, c.index, c.label), 1);
        // The import before this one left two waypoints and two tracks, so counts of 1 and 0 prove
        // that both lists were cleared.
        EXPECT_EQ(evo.header.Waypoints, 1u);
        EXPECT_EQ(evo.header.Tracks, 0u);
        ASSERT_EQ(evo.GetWayPointCount(), 1);
        ExpectImportedFixedValues(evo.wayPoints.records[0]);
        EXPECT_EQ(Text(evo.wayPoints.records[0].Name, 32), c.want);
    }
}

// The cut must respect characters after label and name are joined, not only within each: 25 bytes
// of label, the hyphen and HOME make 30, so the two-byte character would need bytes 31 and 32 and
// is left out whole.
TEST(EVOImportWayPoints, LabelledNameNeverEndsInALeadByte) {
    auto wtr = SampleWtrObject();
    ASSERT_TRUE(wtr);
    std::string label = std::string(25, 'L');
    // "L...L-HOM" plus a character whose lead byte would be byte 31.
    std::string name = "HOME" + Cp950("北");
    // Written straight into the parsed record, whose name field is 20 bytes wide; the 6 bytes of
    // the new name fit.
    CopyCp950Field(wtr->wayPoints.records[0].Name, 20, name);
    CEVOFile evo;
    ASSERT_EQ(evo.ImportWayPoints(*wtr, 0, label.c_str()), 1);
    EXPECT_EQ(Text(evo.wayPoints.records[0].Name, 32), label + "-HOME");
}

}  // namespace

namespace {

// The sample has two waypoints, so 0 and 1 are valid, 2 is the first index past the end and -1
// lies below the start. For the empty MPS source no index is valid. A failed call returns 0 and
// leaves the object empty.
TEST(EVOImportWayPoints, AnIndexOutsideTheSourceAddsNothing) {
    auto wtr = SampleWtrObject();
    ASSERT_TRUE(wtr);
    CMPSFile mps;
    for (int32_t index : {-1, 2, 1000}) {
        SCOPED_TRACE(index);
        CEVOFile evo;
        EXPECT_EQ(evo.ImportWayPoints(*wtr, index, "trip"), 0);
        EXPECT_EQ(evo.ImportWayPoints(mps, index, nullptr), 0);
        EXPECT_EQ(evo.GetWayPointCount(), 0);
        EXPECT_EQ(evo.header.Waypoints, 0u);
    }
}

}  // namespace
