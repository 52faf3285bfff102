// A waypoint made from a map point carries a city, a state and a facility after its
// symbol code, in MPS and GDB files alike: they are read as texts, shown by name,
// written back as they were read and carried through conversions between the two
// formats (CP950 in MPS and in GDB files up to version 108, UTF-8 in later GDB files).
#include <gtest/gtest.h>

#include <algorithm>

#include "formats/gdb/GDBFile.h"
#include "formats/mps/MPSFile.h"
#include "formats/mps/MapSourceTestBytes.h"
#include "support/DamageTests.h"
#include "support/TreeText.h"
#include "support/FileCalls.h"

namespace {

const std::string kCityUtf8 = "台北市";
const std::string kStateUtf8 = "臺灣";

// As MapSource writes an airport taken from its map: class 1, a country code, and
// a city and a facility but no state.
MpsWayPointFields PlacedMps() {
    MpsWayPointFields f;
    f.name = "ED_X";
    f.icon = 107;
    f.city = Cp950(kCityUtf8);
    f.state = Cp950(kStateUtf8);
    f.facility = "FAC1";
    return f;
}

GdbWayPointFields PlacedGdb(uint16_t version) {
    GdbWayPointFields f;
    f.name = "ED_X";
    f.icon = 107;
    bool utf8 = version > 108;
    f.city = utf8 ? kCityUtf8 : Cp950(kCityUtf8);
    f.state = utf8 ? kStateUtf8 : Cp950(kStateUtf8);
    f.facility = "FAC1";
    f.hasTime = true;
    f.time = 1143509887;
    return f;
}

Bytes MpsFile(const Bytes& wayPointBody) { return MpsHeader().raw(MapSourceChunk('W', wayPointBody)); }

Bytes GdbFile(uint16_t version, const Bytes& wayPointBody) {
    return GdbHeader(version).raw(MapSourceChunk('W', wayPointBody));
}

// The chunk body a waypoint chunk class encodes from what it parsed out of body.
template <typename Chunk, typename... Version>
std::vector<uint8_t> Rebuilt(const Bytes& body, Version... version) {
    std::vector<uint8_t> framed = MapSourceChunk('W', body);
    ByteReader in(framed);
    RawChunk raw;
    EXPECT_TRUE(ReadRawChunk(in, raw));
    Chunk chunk;
    ParseReport report;
    EXPECT_TRUE(chunk.Parse(raw, version..., report));
    chunk.Build();
    return chunk.body;
}

const std::vector<std::string> kPlaceLines = {"      ??? = 00 00 ", "      City = " + kCityUtf8,
                                              "      State = " + kStateUtf8, "      Facility = FAC1",
                                              "      ??? = 00 "};

// The lines after the icon line of the first waypoint.
std::vector<std::string> PlaceLinesOf(const CGPSFile& file) {
    std::vector<std::string> lines = TreeLinesUtf8(file);
    auto icon = std::find_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.rfind("      Icon = ", 0) == 0; });
    if (icon == lines.end() || lines.end() - icon < 6) return {};
    return std::vector<std::string>(icon + 1, icon + 6);
}

}  // namespace

TEST(WayPointPlace, MpsReadsShowsAndWritesBackThePlace) {
    TempDir dir;
    const Bytes body = MpsWayPointBody(PlacedMps());
    auto mps = LoadAs<CMPSFile>(dir, MpsFile(body));
    ASSERT_NE(mps, nullptr);
    const CMPSChunkWayPoint& w = mps->WayPointList().At(0);
    EXPECT_EQ(w.Icon, 107);
    EXPECT_EQ(w.IconHigh, 0);
    EXPECT_EQ(w.City, Cp950(kCityUtf8));
    EXPECT_EQ(w.State, Cp950(kStateUtf8));
    EXPECT_EQ(w.Facility, "FAC1");
    EXPECT_EQ(w.Depth, 1.0e25);  // the fields after the place are where they belong
    EXPECT_EQ(PlaceLinesOf(*mps), kPlaceLines);

    ASSERT_TRUE(SaveNew(*mps, dir.File("saved.mps")));
    auto back = LoadAs<CMPSFile>(dir, ReadFile(dir.File("saved.mps")), "back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(Hex(back->WayPointList().At(0).body), Hex(body));
    EXPECT_EQ(Hex(Rebuilt<CMPSChunkWayPoint>(body)), Hex(body));
}

TEST(WayPointPlace, GdbOfEitherVersionReadsShowsAndWritesBackThePlace) {
    for (uint16_t version : {108, 109}) {
        SCOPED_TRACE(version);
        TempDir dir;
        const Bytes body = GdbWayPointBody(version, PlacedGdb(version));
        auto gdb = LoadAs<CGDBFile>(dir, GdbFile(version, body));
        ASSERT_NE(gdb, nullptr);
        const CGDBChunkWayPoint& w = gdb->WayPointList().At(0);
        EXPECT_EQ(w.City, PlacedGdb(version).city);
        EXPECT_EQ(w.State, PlacedGdb(version).state);
        EXPECT_EQ(w.Facility, "FAC1");
        EXPECT_EQ(w.TimeDefined, 1);
        EXPECT_EQ(w.Time, 1143509887u);
        EXPECT_EQ(PlaceLinesOf(*gdb), kPlaceLines);

        // Saving writes the version-109 form: a 109 chunk as it was read, a 108 one
        // with its texts in UTF-8.
        ASSERT_TRUE(SaveNew(*gdb, dir.File("saved.gdb")));
        auto back = LoadAs<CGDBFile>(dir, ReadFile(dir.File("saved.gdb")), "back");
        ASSERT_NE(back, nullptr);
        const CGDBChunkWayPoint& again = back->WayPointList().At(0);
        if (version > 108) {
            EXPECT_EQ(Hex(again.body), Hex(body));
        }
        EXPECT_EQ(again.City, kCityUtf8);
        EXPECT_EQ(again.State, kStateUtf8);
        EXPECT_EQ(again.Facility, "FAC1");
        EXPECT_EQ(again.Time, 1143509887u);
    }
    // Encoded again from what was read, a 109 chunk gives its bytes and the six
    // empty bytes that follow the time in every waypoint we write.
    const Bytes body = GdbWayPointBody(109, PlacedGdb(109));
    EXPECT_EQ(Hex(Rebuilt<CGDBChunkWayPoint>(body, uint16_t{109})), Hex(Bytes().raw(body).fill(0, 6)));
}

TEST(WayPointPlace, CarriedFromMpsToGdbAndBack) {
    TempDir dir;
    auto mps = LoadAs<CMPSFile>(dir, MpsFile(MpsWayPointBody(PlacedMps())));
    ASSERT_NE(mps, nullptr);
    CGDBFile gdb;
    ASSERT_EQ(ImportInto(gdb, *mps), 1);
    const CGDBChunkWayPoint& g = gdb.WayPointList().At(0);
    EXPECT_EQ(g.City, kCityUtf8);
    EXPECT_EQ(g.State, kStateUtf8);
    EXPECT_EQ(g.Facility, "FAC1");
    EXPECT_EQ(g.Icon, 107);
    ASSERT_TRUE(SaveNew(gdb, dir.File("out.gdb")));

    auto written = LoadAs<CGDBFile>(dir, ReadFile(dir.File("out.gdb")), "written");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(PlaceLinesOf(*written), kPlaceLines);
    CMPSFile back;
    ASSERT_EQ(ImportInto(back, *written), 1);
    const CMPSChunkWayPoint& m = back.WayPointList().At(0);
    EXPECT_EQ(m.City, Cp950(kCityUtf8));
    EXPECT_EQ(m.State, Cp950(kStateUtf8));
    EXPECT_EQ(m.Facility, "FAC1");
    EXPECT_EQ(m.Icon, 107);
}

TEST(WayPointPlace, CarriedFromGdbOfEitherVersionToMps) {
    for (uint16_t version : {108, 109}) {
        SCOPED_TRACE(version);
        TempDir dir;
        auto gdb = LoadAs<CGDBFile>(dir, GdbFile(version, GdbWayPointBody(version, PlacedGdb(version))));
        ASSERT_NE(gdb, nullptr);
        CMPSFile mps;
        ASSERT_EQ(ImportInto(mps, *gdb), 1);
        const CMPSChunkWayPoint& m = mps.WayPointList().At(0);
        EXPECT_EQ(m.City, Cp950(kCityUtf8));
        EXPECT_EQ(m.State, Cp950(kStateUtf8));
        EXPECT_EQ(m.Facility, "FAC1");
    }
}

TEST(WayPointPlace, SymbolCodeKeepsItsUpperHalfBetweenMapSourceFormats) {
    TempDir dir;
    MpsWayPointFields mpsFields = PlacedMps();
    mpsFields.iconHigh = 0x0001;
    auto mps = LoadAs<CMPSFile>(dir, MpsFile(MpsWayPointBody(mpsFields)));
    ASSERT_NE(mps, nullptr);
    EXPECT_EQ(mps->WayPointList().At(0).IconHigh, 0x0001);
    CGDBFile gdb;
    ASSERT_EQ(ImportInto(gdb, *mps), 1);
    EXPECT_EQ(gdb.WayPointList().At(0).Icon, 107);
    EXPECT_EQ(gdb.WayPointList().At(0).IconHigh, 0x0001);
    // Back in MPS the whole code counts: one above 0xFFFF is no MPS symbol and becomes
    // the plain waypoint, as every code from 140 on does.
    CMPSFile back;
    ASSERT_EQ(ImportInto(back, gdb), 1);
    EXPECT_EQ(back.WayPointList().At(0).Icon, 18);
    EXPECT_EQ(back.WayPointList().At(0).IconHigh, 0);
}

TEST(WayPointPlace, TextsThatDoNotEndInsideTheChunkRejectIt) {
    // The chunk ends inside the facility; the next chunk holds zero bytes that must
    // not be taken for its end.
    const Bytes mpsBody = Bytes().cstr("A").u32(0).cstr("").raw(UserWaypointBlock()).i32(1).i32(2).u8(0).f64(0)
                              .cstr("").u8(0).f64(0).u32(0).u32(0).u16(18).u16(0).cstr("CITY").cstr("").raw("FAC");
    const Bytes gdbBody = Bytes().cstr("A").u32(0).cstr("").raw(UserWaypointBlock()).i32(1).i32(2).u8(0).cstr("")
                              .u8(0).u32(0).u32(0).u16(18).u16(0).cstr("CITY").cstr("").raw("FAC");
    const Bytes next = MapSourceChunk('W', MpsWayPointBody());
    struct Case {
        const char* name;
        bool gdb;
        uint16_t version;
        Bytes body;
    } cases[] = {
        {"mps_facility_without_terminator", false, 0, mpsBody},
        {"gdb108_facility_without_terminator", true, 108, gdbBody},
        {"gdb109_facility_without_terminator", true, 109, gdbBody},
        {"gdb109_address_without_terminator", true, 109,
         Bytes().raw(gdbBody).u8(0).u8(0).u8(0).raw("411 Route 1")},
    };
    TempDir dir;
    for (const Case& c : cases) {
        int recognised = 0;
        std::unique_ptr<CGPSFile> file;
        if (c.gdb) {
            file = LoadBytes<CGDBFile>(dir, GdbHeader(c.version).raw(MapSourceChunk('W', c.body)).raw(next),
                                       recognised, c.name);
        } else {
            file = LoadBytes<CMPSFile>(dir, MpsHeader().raw(MapSourceChunk('W', c.body)).raw(next), recognised,
                                       c.name);
        }
        EXPECT_EQ(file, nullptr) << c.name;
        EXPECT_EQ(recognised, 1) << c.name;
    }
}

TEST(WayPointPlaceDamage, EveryCutAndFlippedCopyIsReadOrRefused) {
    struct Case {
        const char* name;
        std::unique_ptr<CGPSFile> prototype;
        Bytes file;
        const char* extension;
    };
    Case cases[] = {
        {"mps", std::make_unique<CMPSFile>(), MpsFile(MpsWayPointBody(PlacedMps())), "mps"},
        {"gdb108", std::make_unique<CGDBFile>(), GdbFile(108, GdbWayPointBody(108, PlacedGdb(108))), "gdb"},
        {"gdb109_from_basecamp", std::make_unique<CGDBFile>(),
         Bytes().raw("MsRcf").u8(0).raw(HeaderChunks(109, 408)).cstr("BaseCamp")
             .raw(MapSourceChunk('W', GdbWayPointBody(109, PlacedGdb(109)))),
         "gdb"},
    };
    for (const Case& c : cases) {
        DamageReport report = ExerciseDamagedCopies(*c.prototype, c.file);
        EXPECT_GT(report.truncationsLoaded, 0u) << c.name;
        EXPECT_GT(report.flipsLoaded, 0u) << c.name;
    }
}
