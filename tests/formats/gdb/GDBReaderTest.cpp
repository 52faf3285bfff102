// Reading GDB files: the header and its tag, the version rule, flags that leave
// their values out, the track and point layouts, summaries and damaged copies.
#include <gtest/gtest.h>

#include "core/Units.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MapSourceTestBytes.h"
#include "support/DamageTests.h"
#include "support/FileCalls.h"

namespace {

// Chunks are appended as raw bytes, so each must already carry its length and ID. Nothing ties a
// chunk's layout to the header's version, which lets a test put a 108 body behind a 109 header.
Bytes GdbFile(uint16_t version, std::initializer_list<Bytes> chunks) {
    Bytes file = GdbHeader(version);
    for (const Bytes& chunk : chunks) file.raw(chunk);
    return file;
}

// Returns a copy and leaves the argument unchanged, so one complete body can serve several cases.
// The input needs at least one byte, since end() - 1 is undefined on an empty vector.
Bytes WithoutLastByte(const Bytes& bytes) {
    return Bytes().raw(std::vector<uint8_t>(bytes.data().begin(), bytes.data().end() - 1));
}

}  // namespace

TEST(GDBHeader, CreatorTextDecidesRecognition) {
    const Bytes headerChunks = HeaderChunks(109, 613);
    const Bytes header = Bytes().raw("MsRcf").u8(0).raw(headerChunks);
    const std::string longest(63, 'x');  // with its zero byte, the 64 bytes allowed
    struct Case {
        const char* name;
        Bytes file;
        bool loads;
        // 1 when the bytes are accepted as a GDB file, which is reported apart from loading. The
        // two agree in every row here, while later tests have damaged chunks that give 1 together
        // with a null file.
        int recognised;
        std::string creator;
    } cases[] = {
        {"header_with_tag", Bytes().raw(header).cstr("MapSource"), true, 1, "MapSource"},
        {"written_by_basecamp", Bytes().raw(header).cstr("BaseCamp"), true, 1, "BaseCamp"},
        {"creator_of_63_bytes", Bytes().raw(header).cstr(longest), true, 1, longest},
        {"creator_not_ending_within_64_bytes", Bytes().raw(header).cstr(longest + "x"), false, 0, ""},
        {"header_without_tag", Bytes().raw(header), false, 0, ""},
        {"tag_without_zero_byte", Bytes().raw(header).raw("MapSourceX"), false, 0, ""},
        {"mps_magic", Bytes().raw("MsRcd").u8(0).raw(headerChunks).cstr("MapSource"), false, 0, ""},
        {"d_chunk_of_one_byte",
         Bytes().raw("MsRcf").u8(0).raw(MapSourceChunk('D', Bytes().u8(109))).raw(MapSourceChunk('A', Bytes().u16(613).cstr("").cstr("").cstr(""))).cstr("MapSource"),
         false, 0, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        int recognised = 0;
        auto file = LoadBytes<CGDBFile>(dir, c.file, recognised, c.name);
        EXPECT_EQ(file != nullptr, c.loads) << c.name;
        EXPECT_EQ(recognised, c.recognised) << c.name;
        if (file) {
            EXPECT_EQ(file->GetWayPointCount(), 0);
            EXPECT_EQ(file->GetTrackCount(), 0);
            EXPECT_EQ(dynamic_cast<CGDBFile&>(*file).Header().Creator, c.creator) << c.name;
        }
    }
}

TEST(GDBHeader, ChunksFollowTheCreatorText) {
    TempDir dir;
    // "BaseCamp" is one byte shorter than "MapSource", so the first chunk starts one byte earlier.
    // A reader that skipped a fixed length instead of looking for the zero byte would take the
    // chunk length from the wrong place.
    Bytes file = Bytes().raw("MsRcf").u8(0).raw(HeaderChunks(109, 408)).cstr("BaseCamp");
    file.raw(MapSourceChunk('W', GdbWayPointBody(109)));
    auto gdb = LoadAs<CGDBFile>(dir, file);
    ASSERT_NE(gdb, nullptr);
    EXPECT_EQ(gdb->Header().Creator, "BaseCamp");
    ASSERT_EQ(gdb->GetWayPointCount(), 1);
    EXPECT_EQ(gdb->WayPointList().At(0).Name, "A");
}

TEST(GDBWayPoint, VersionRuleDecidesWhetherHasURLIsThere) {
    struct Case {
        const char* name;
        uint16_t fileVersion;
        uint16_t layoutVersion;
        const char* url;
        bool loads;
    } cases[] = {
        {"version_108_url_after_opaque7", 108, 108, "http://x", true},
        {"version_108_empty_url", 108, 108, "", true},
        {"version_109_hasurl_before_url", 109, 109, "http://x", true},
        {"version_109_no_url", 109, 109, "", true},
        // Read as 109, the 108 fields after Depth leave five bytes for the eight that
        // HasURL, Category and the two flags need.
        {"version_109_file_with_108_layout", 109, 108, "", false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        GdbWayPointFields fields;
        fields.url = c.url;
        int recognised = 0;
        auto file = LoadBytes<CGDBFile>(
            dir, GdbFile(c.fileVersion, {MapSourceChunk('W', GdbWayPointBody(c.layoutVersion, fields))}), recognised,
            c.name);
        // The header is intact in the failing row too, so recognised is 1 although the load gives
        // null: the refusal comes from the chunk.
        EXPECT_EQ(recognised, 1) << c.name;
        if (!c.loads) {
            EXPECT_EQ(file, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(file, nullptr) << c.name;
        auto& gdb = dynamic_cast<CGDBFile&>(*file);
        const CGDBChunkWayPoint& w = gdb.WayPointList().At(0);
        EXPECT_EQ(w.isUtf8, c.fileVersion > 108 ? 1 : 0) << c.name;
        if (c.fileVersion == c.layoutVersion) {
            // A 108 chunk always holds one URL text; a 109 chunk holds HasURL of them.
            std::vector<std::string> urls;
            // An empty url gives a list with one empty text in version 108, because the terminator
            // alone is a text, but an empty list in 109, where a HasURL of 0 means that nothing is
            // stored.
            if (c.fileVersion <= 108 || *c.url) urls.push_back(c.url);
            EXPECT_EQ(w.URLs, urls) << c.name;
            EXPECT_EQ(w.HasURL, c.fileVersion > 108 && *c.url ? 1u : 0u) << c.name;
            EXPECT_EQ(w.Name, "A");
        }
    }
}

// The fields after Depth of a version-109 waypoint, in the forms BaseCamp writes
// them; what follows the time stays in the body and is saved back with it.
TEST(GDBWayPoint, Version109FieldsAfterDepth) {
    // Holds everything up to DepthDefined, the final u8(0). HeightDefined and DepthDefined are
    // both 0, so no doubles are stored and each tail starts exactly at Address.
    const Bytes head = Bytes().cstr("P").u32(8).cstr("United States").raw(UserWaypointBlock()).i32(1).i32(2)
                           .u8(0).cstr("").u8(0).u32(0).u32(9).u16(83).u16(0)
                           .cstr("Gouldsboro Twn").cstr("Maine").cstr("").u8(0).u8(0);
    const Bytes afterTime = Bytes().u32(1).cstr("207-963-7148").cstr("").cstr("United States").cstr("04607");
    struct Case {
        const char* name;
        // The order in a tail is Address, five opaque bytes, Instruction, the 32-bit HasURL, that
        // many texts, the 16-bit Category, the temperature flag, the time flag and, if that flag
        // is 1, the 32-bit Time.
        Bytes tail;
        bool loads;
        std::string address;
        std::array<uint8_t, 5> opaque5;
        std::string instruction;
        std::vector<std::string> urls;
        uint16_t category;
        uint8_t timeDefined;
        uint32_t time;
    } cases[] = {
        {"point_of_interest_with_fields_after_the_time",
         Bytes().cstr("411 Route 1").fill(0, 5).cstr("").u32(0).u16(0).u8(0).u8(1).u32(1591641576).raw(afterTime),
         true, "411 Route 1", {}, "", {}, 0, 1, 1591641576},
        {"point_of_an_automatic_route",
         Bytes().cstr("").raw(Bytes{0, 6, 0, 0, 0}).cstr("Get on Us1 and drive east").u32(0).u16(0).u8(0).u8(0)
             .fill(0, 6),
         true, "", {0, 6, 0, 0, 0}, "Get on Us1 and drive east", {}, 0, 0, 0},
        {"two_urls", Bytes().cstr("").fill(0, 5).cstr("").u32(2).cstr("http://a").cstr("http://b").u16(3).u8(0).u8(0),
         true, "", {}, "", {"http://a", "http://b"}, 3, 0, 0},
        {"url_count_beyond_the_body",
         Bytes().cstr("").fill(0, 5).cstr("").u32(0xFFFFFFFF).cstr("x").u16(0).u8(0).u8(0), false, "", {}, "", {}, 0,
         0, 0},
        {"instruction_without_terminator", Bytes().cstr("").fill(0, 5).raw("Turn"), false, "", {}, "", {}, 0, 0, 0},
    };
    TempDir dir;
    // In the row with a count of 0xFFFFFFFF the body can supply only five texts: "x" and four
    // empty ones made from the zero bytes of Category and the two flags. The load must fail when
    // the body runs out, whatever the count says.
    for (const Case& c : cases) {
        const Bytes body = Bytes().raw(head).raw(c.tail);
        int recognised = 0;
        auto file = LoadBytes<CGDBFile>(dir, GdbFile(109, {MapSourceChunk('W', body)}), recognised, c.name);
        EXPECT_EQ(recognised, 1) << c.name;
        ASSERT_EQ(file != nullptr, c.loads) << c.name;
        if (!file) continue;
        auto& gdb = dynamic_cast<CGDBFile&>(*file);
        const CGDBChunkWayPoint& w = gdb.WayPointList().At(0);
        EXPECT_EQ(w.City, "Gouldsboro Twn") << c.name;
        EXPECT_EQ(w.State, "Maine") << c.name;
        EXPECT_EQ(w.Address, c.address) << c.name;
        EXPECT_EQ(w.Opaque5, c.opaque5) << c.name;
        EXPECT_EQ(w.Instruction, c.instruction) << c.name;
        EXPECT_EQ(w.HasURL, c.urls.size()) << c.name;
        EXPECT_EQ(w.URLs, c.urls) << c.name;
        EXPECT_EQ(w.Category, c.category) << c.name;
        EXPECT_EQ(w.TimeDefined, c.timeDefined) << c.name;
        EXPECT_EQ(w.Time, c.time) << c.name;
        ASSERT_TRUE(SaveNew(gdb, dir.File(std::string(c.name) + "-saved.gdb")));
        auto back = LoadAs<CGDBFile>(dir, ReadFile(dir.File(std::string(c.name) + "-saved.gdb")), "back");
        ASSERT_NE(back, nullptr) << c.name;
        // The comparison covers every byte, including those that no field exposes, such as the
        // texts after the time in the first row and the six zero bytes that end the second. Hex
        // keeps a mismatch readable.
        EXPECT_EQ(Hex(back->WayPointList().At(0).body), Hex(body)) << c.name;
    }
}

TEST(GDBWayPoint, FlagsLeaveTheirValuesOut) {
    GdbWayPointFields fields;
    // With the flag at 0 the eight bytes of Height are absent, not zero. The later expectations
    // therefore check positions as well: had the reader skipped eight bytes here, the description
    // and all that follows would be shifted.
    fields.hasHeight = false;
    fields.description = "desc";
    fields.hasDepth = true;
    fields.depth = -7.25;
    fields.hasTime = true;
    fields.time = 1234567;
    fields.category = 5;
    TempDir dir;
    auto file = LoadAs<CGDBFile>(dir, GdbFile(109, {MapSourceChunk('W', GdbWayPointBody(109, fields))}));
    ASSERT_NE(file, nullptr);
    const CGDBChunkWayPoint& w = file->WayPointList().At(0);
    EXPECT_EQ(w.HeightDefined, 0);
    // Height reads as 0.0 when the flag is clear, so only HeightDefined tells an absent height
    // from a real height of zero.
    EXPECT_EQ(w.Height, 0.0);
    EXPECT_EQ(w.Description, "desc");  // the byte after the flag starts the description
    EXPECT_EQ(w.DepthDefined, 1);
    EXPECT_EQ(w.Depth, -7.25);
    EXPECT_EQ(w.Category, 5);
    EXPECT_EQ(w.TimeDefined, 1);
    EXPECT_EQ(w.Time, 1234567u);
    EXPECT_EQ(w.Icon, 18);
}

TEST(GDBWayPoint, EndsAfterTimeDefinedOrFails) {
    const Bytes complete = GdbWayPointBody(109);  // ends with TimeDefined = 0
    struct Case {
        const char* name;
        Bytes body;
        bool loads;
    } cases[] = {
        {"ends_right_after_time_defined", complete, true},
        {"ends_before_time_defined", WithoutLastByte(complete), false},
        {"trailing_bytes_after_the_last_field", Bytes().raw(complete).fill(0, 5), true},
        {"time_flag_set_without_time",
         Bytes().raw(WithoutLastByte(complete)).u8(1).u16(0), false},
        {"height_flag_set_without_height", Bytes().cstr("A").u32(0).cstr("").raw(UserWaypointBlock()).u32(0).u32(0).u8(1).u32(0),
         false},
    };
    TempDir dir;
    // The time row replaces the final flag with 1 and adds two of the four bytes Time needs; the
    // height row sets HeightDefined and stops after four of the double's eight bytes. Bytes left
    // over at the end are no error, since all the fields before them are complete.
    for (const Case& c : cases) {
        int recognised = 0;
        auto file = LoadBytes<CGDBFile>(dir, GdbFile(109, {MapSourceChunk('W', c.body)}), recognised, c.name);
        EXPECT_EQ(file != nullptr, c.loads) << c.name;
        EXPECT_EQ(recognised, 1) << c.name;
    }
}

// The byte after a point's time is a depth flag: MapSource sets it, with a depth of
// 0, on points of its track logs.
TEST(GDBTrack, PointsTakeTwelveToFortyBytes) {
    // The minimum is two 32-bit coordinates and four flag bytes: 8 + 4 = 12.
    EXPECT_EQ(GdbPoint({}).size(), 12u);
    // With every flag set, Height, Depth and Tempature add eight bytes each and Time four: 12 + 24
    // + 4 = 40.
    EXPECT_EQ(GdbPoint({1, 2, true, 3.0, true, 4, true, 5.0, true, -2.5}).size(), 40u);
    TempDir dir;
    // The longest form comes first, so a wrong width for any optional value would show in the
    // second point's coordinates. The initialiser lists temperature before depth, while the stored
    // point has depth first.
    auto file = LoadAs<CGDBFile>(
        dir, GdbFile(109, {MapSourceChunk('T', GdbTrackBody(109, "trk", {{1, 2, true, 3.0, true, 4, true, 5.0, true, -2.5},
                                                                          {-1, -2, false, 0, false, 0, false, 0}}))}));
    ASSERT_NE(file, nullptr);
    const CGDBChunkTrack& t = file->TrackList().At(0);
    ASSERT_EQ(t.PointCount(), 2u);
    EXPECT_EQ(t.points[0].Height, 3.0);
    EXPECT_EQ(t.points[0].Time, 4u);
    EXPECT_EQ(t.points[0].DepthDefined, 1);
    EXPECT_EQ(t.points[0].Depth, -2.5);
    EXPECT_EQ(t.points[0].Tempature, 5.0);
    EXPECT_EQ(t.points[1].DepthDefined, 0);
    EXPECT_EQ(t.points[1].Latitude, -1);
    EXPECT_EQ(t.points[1].HeightDefined, 0);
    EXPECT_EQ(t.HasURL, 0u);
    EXPECT_FALSE(t.URL.has_value());
    EXPECT_EQ(t.isUtf8, 1);
    EXPECT_EQ(file->GetTrackPointCount(), 2);
}

TEST(GDBTrack, EndRulesOfBothVersions) {
    const std::vector<GdbPointFields> points = {{1, 2, true, 3.0, false, 0, false, 0}};
    // Ends in a 32-bit HasURL of 0. Four nested WithoutLastByte calls take off exactly that field,
    // so the rows can put another value in its place.
    const Bytes v109 = GdbTrackBody(109, "t", points);
    // Has no count: the URL text follows the points directly and is empty here, so the last byte
    // is its terminator and removing it leaves the text open.
    const Bytes v108 = GdbTrackBody(108, "t", points);
    struct Case {
        const char* name;
        uint16_t version;
        Bytes body;
        bool loads;
    } cases[] = {
        {"v109_hasurl_zero_then_ignored_bytes", 109, Bytes().raw(v109).fill(0x77, 6), true},
        {"v109_without_hasurl", 109, Bytes().raw(WithoutLastByte(v109)), false},
        {"v109_hasurl_set_with_url", 109, Bytes().raw(WithoutLastByte(WithoutLastByte(WithoutLastByte(WithoutLastByte(v109))))).u32(1).cstr("u"), true},
        {"v109_hasurl_set_without_url", 109, Bytes().raw(WithoutLastByte(WithoutLastByte(WithoutLastByte(WithoutLastByte(v109))))).u32(1).raw("u"), false},
        {"v108_with_url_terminator", 108, v108, true},
        {"v108_without_url_terminator", 108, WithoutLastByte(v108), false},
        {"truncated_track_point", 109, Bytes().cstr("t").u8(1).u32(0).u32(1).i32(1).i32(2).u8(1).f64(3.0), false},
        {"count_larger_than_the_body_holds", 109, Bytes().cstr("t").u8(1).u32(0).u32(0x7FFFFFFF).u32(0), false},
    };
    TempDir dir;
    // The truncated point stops after 17 bytes, the coordinates, height flag and height, so its
    // other three flags are missing. The oversized count would need 0x7FFFFFFF * 12 bytes, about
    // 25 GB, while only four bytes follow it; a reader that reserved room first would ask for far
    // more than the file's size.
    for (const Case& c : cases) {
        int recognised = 0;
        auto file = LoadBytes<CGDBFile>(dir, GdbFile(c.version, {MapSourceChunk('T', c.body)}), recognised, c.name);
        EXPECT_EQ(file != nullptr, c.loads) << c.name;
        EXPECT_EQ(recognised, 1) << c.name;
    }
}

TEST(GDBModel, TextsAreReadWholeInTheirEncoding) {
    GdbWayPointFields fields;
    fields.name = "\xE5\x8F\xB0\xE5\x8C\x97";  // 台北 in UTF-8
    fields.description = "\xE5\x8F\xB0";
    fields.hasHeight = false;
    TempDir dir;
    auto utf8 = LoadAs<CGDBFile>(dir, GdbFile(109, {MapSourceChunk('W', GdbWayPointBody(109, fields)),
                                                    MapSourceChunk('T', GdbTrackBody(109, fields.name, {{}, {}}))}));
    ASSERT_NE(utf8, nullptr);
    // Version 109 texts are already UTF-8, the model's encoding, so they must come out byte for
    // byte; decoding them through a code page would change them.
    gps::Data data = utf8->ToModel();
    ASSERT_EQ(data.waypoints.size(), 1u);
    EXPECT_EQ(data.waypoints[0].name, "\xE5\x8F\xB0\xE5\x8C\x97");
    EXPECT_EQ(data.waypoints[0].description, "\xE5\x8F\xB0");
    EXPECT_EQ(data.waypoints[0].height, std::nullopt);
    EXPECT_EQ(data.waypoints[0].latitude, UnitsToDegrees(fields.latitude));
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.tracks[0].name, "\xE5\x8F\xB0\xE5\x8C\x97");
    EXPECT_EQ(data.tracks[0].PointCount(), 2u);

    // A code-page file's texts are decoded in its code page, whole.
    fields.name = std::string(62, 'n') + "\xA5\x78";
    // The stored name is 64 bytes: 62 letters and one two-byte CP950 character. Its second byte,
    // 0x78, is also the letter x, so the pair has to be decoded together, and a cut after 63 bytes
    // would split it. Decoded, the pair becomes three bytes and the name grows to 65.
    auto cp950 = LoadAs<CGDBFile>(dir, GdbFile(108, {MapSourceChunk('W', GdbWayPointBody(108, fields))}), "cp950");
    ASSERT_NE(cp950, nullptr);
    gps::Data decoded = cp950->ToModel();
    ASSERT_EQ(decoded.waypoints.size(), 1u);
    EXPECT_EQ(decoded.waypoints[0].name, std::string(62, 'n') + "\xE5\x8F\xB0");
}

TEST(GDBDamage, EveryCutAndFlippedCopyIsReadOrRefused) {
    GdbWayPointFields fields;
    fields.hasDepth = true;
    fields.hasTime = true;
    fields.city = "c";
    fields.address = "a";
    fields.instruction = "i";
    fields.url = "u";
    // The last chunk is spelled out by hand: a little-endian length of 2, the ID V and two body
    // bytes. The length doesn't count the ID.
    Bytes file = GdbFile(109, {MapSourceChunk('W', GdbWayPointBody(109, fields)),
                               MapSourceChunk('R', Bytes().cstr("r").fill(0, 62)),
                               MapSourceChunk('T', GdbTrackBody(109, "t", {{1, 2, true, 3.0, true, 4, true, 5.0, true, 0.0},
                                                                           {}})),
                               MapSourceChunk('L', Bytes().fill(0, 8).cstr("a").cstr("b").cstr("c").fill(0, 8)),
                               Bytes{2, 0, 0, 0, 'V', 0, 1}});
    CGDBFile prototype;
    DamageReport report = ExerciseDamagedCopies(prototype, file);
    // Both counts must be above zero, or the run would only have shown that damaged copies are
    // refused. A cut right after the creator text, for one, leaves a header without chunks, which
    // loads.
    EXPECT_GT(report.truncationsLoaded, 0u);
    EXPECT_GT(report.flipsLoaded, 0u);
}
