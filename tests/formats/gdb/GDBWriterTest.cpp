// Writing GDB files and filling GDB objects from MPS and GDB objects.
#include <gtest/gtest.h>

#include "core/FormatIds.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MPSFile.h"
#include "formats/mps/MapSourceTestBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FileCalls.h"

namespace {

// Builds MPS and GDB sources as raw bytes, loads them with LoadAs, fills GDB objects through
// ImportInto, and checks what SaveNew writes, either byte for byte or by reading it back. The
// tables here are the fixed start and end of a saved file and are shared by the save tests. The
// four length bytes of a chunk count its body without the tag letter: 'D' has length 2 for 6D 00,
// which is 109 in little-endian order.
const std::vector<uint8_t> kNewGdbHeader = {
    0x4D, 0x73, 0x52, 0x63, 0x66, 0x00,                                                     // "MsRcf"
    0x02, 0x00, 0x00, 0x00, 0x44, 0x6D, 0x00,                                               // 'D' 109
    0x08, 0x00, 0x00, 0x00, 0x41, 0x65, 0x02, 0x53, 0x51, 0x41, 0x00, 0x00, 0x00,           // 'A' 613 "SQA"
    0x4D, 0x61, 0x70, 0x53, 0x6F, 0x75, 0x72, 0x63, 0x65, 0x00};                            // "MapSource"
// Closes a saved file: length 2, tag 0x56, two body bytes, so seven bytes in all.
const std::vector<uint8_t> kMapSetChunkBytes = {0x02, 0x00, 0x00, 0x00, 0x56, 0x00, 0x01};
// The same two characters in both encodings. The second byte of each in CP950 (0x78, 0x5F) is also
// an ASCII code, so converting byte by byte would garble them.
const std::string kTaipeiCp950 = "\xA5\x78\xA5\x5F";
const std::string kTaipeiUtf8 = "\xE5\x8F\xB0\xE5\x8C\x97";

// Puts the chunks behind an MPS header in the order given, which is also the order the tests later
// find them in by index.
std::unique_ptr<CMPSFile> MpsWith(const TempDir& dir, std::initializer_list<Bytes> chunks,
                                  const std::string& name = "source") {
    Bytes file = MpsHeader();
    for (const Bytes& chunk : chunks) file.raw(chunk);
    return LoadAs<CMPSFile>(dir, file, name);
}

}  // namespace

TEST(GDBSave, NewObjectWritesTheHeaderAndTheMapSetChunk) {
    TempDir dir;
    CGDBFile file;
    ASSERT_TRUE(SaveNew(file, dir.File("empty.gdb")));
    std::vector<uint8_t> expected = kNewGdbHeader;
    // Guards the hand-written table itself: 6 signature bytes, 7 for 'D', 13 for 'A' and 10 for
    // the creator.
    EXPECT_EQ(expected.size(), 36u);
    expected.insert(expected.end(), kMapSetChunkBytes.begin(), kMapSetChunkBytes.end());
    EXPECT_EQ(Hex(ReadFile(dir.File("empty.gdb"))), Hex(expected));
}

TEST(GDBSave, NamesMapSourceAsCreatorWhoeverWroteTheFile) {
    TempDir dir;
    // The versions match those of a new object, so the creator is the one text in which the saved
    // file could differ from the table.
    Bytes baseCamp = Bytes().raw("MsRcf").u8(0).raw(HeaderChunks(109, 613)).cstr("BaseCamp");
    auto gdb = LoadAs<CGDBFile>(dir, baseCamp);
    ASSERT_NE(gdb, nullptr);
    ASSERT_TRUE(SaveNew(*gdb, dir.File("again.gdb")));
    std::vector<uint8_t> expected = kNewGdbHeader;
    expected.insert(expected.end(), kMapSetChunkBytes.begin(), kMapSetChunkBytes.end());
    EXPECT_EQ(Hex(ReadFile(dir.File("again.gdb"))), Hex(expected));
    EXPECT_EQ(gdb->Header().Creator, "BaseCamp") << "a save writes the file and leaves the object as it was";
}

TEST(GDBSave, FailedWriteDeletesThePartialFile) {
    TempDir dir;
    auto mps = MpsWith(dir, {MapSourceChunk('W', MpsWayPointBody())});
    CGDBFile gdb;
    ASSERT_EQ(ImportInto(gdb, *mps), 1);
    std::string path = dir.File("partial.gdb");
    int saved = 0;
    {
        // The header alone takes 36 bytes, so the write breaks off before the waypoint chunk. The
        // limit lives in this inner block and is gone before the checks below run.
        FileSizeLimit limit(30);
        saved = SaveNew(gdb, path);
    }
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(FileExists(path));
}

TEST(GDBImport, MpsWaypointBecomesAChunkWithoutItsUnsetValues) {
    TempDir dir;
    MpsWayPointFields without;
    without.heightDefined = 0;
    without.height = 0.0;
    MpsWayPointFields marker;
    marker.name = "B";
    // heightDefined keeps its default here, so the value itself has to be recognised as no height.
    marker.height = 1.0e25;
    auto mps = MpsWith(dir, {MapSourceChunk('W', MpsWayPointBody(without)), MapSourceChunk('W', MpsWayPointBody(marker))});
    ASSERT_NE(mps, nullptr);
    CGDBFile gdb;
    ASSERT_EQ(ImportInto(gdb, *mps), 1);
    ASSERT_EQ(gdb.GetWayPointCount(), 2);

    GdbWayPointFields expected;  // name A, no height, no depth, HasURL 0, TimeDefined 0
    expected.hasHeight = false;
    // Six zero bytes close every waypoint we write: the empty fields after the time.
    const CGDBChunkWayPoint& a = gdb.WayPointList().At(0);
    // Compares the raw body, not parsed fields: a wrong height flag or a leftover value would
    // shift what follows and show up here.
    EXPECT_EQ(Hex(a.body), Hex(Bytes().raw(GdbWayPointBody(109, expected)).fill(0, 6)));
    EXPECT_EQ(a.isUtf8, 1);

    GdbWayPointFields expectedMarker;
    expectedMarker.name = "B";
    expectedMarker.hasHeight = false;  // the marker says the height is not known
    EXPECT_EQ(Hex(gdb.WayPointList().At(1).body), Hex(Bytes().raw(GdbWayPointBody(109, expectedMarker)).fill(0, 6)));
}

TEST(GDBImport, MpsTrackPointsWriteTimesOnlyWhenDefined) {
    TempDir dir;
    Bytes trackBody;
    // An MPS point keeps room for undefined values, a GDB point leaves them out: the first point
    // shrinks from 31 bytes to 24, the second from 31 to 12.
    trackBody.cstr("trk").u8(1).u32(7).u32(2);
    // The nine 0xEE bytes have no counterpart in the GDB point; the odd filler makes them easy to
    // spot if they leak into it.
    trackBody.i32(1).i32(2).u8(1).f64(3.5).u8(1).u32(99).fill(0xEE, 9);  // time defined
    trackBody.i32(4).i32(5).u8(0).f64(6.5).u8(0).u32(77).fill(0xEE, 9);  // neither defined
    auto mps = MpsWith(dir, {MapSourceChunk('T', trackBody)});
    ASSERT_NE(mps, nullptr);
    CGDBFile gdb;
    ASSERT_EQ(ImportInto(gdb, *mps), 1);
    const CGDBChunkTrack& track = gdb.TrackList().At(0);
    Bytes expected;
    expected.cstr("trk").u8(1).u32(7).u32(2);
    expected.i32(1).i32(2).u8(1).f64(3.5).u8(1).u32(99).u8(0).u8(0);
    // Height 6.5 and time 77 stand behind zero flags in the source and must vanish, which leaves
    // the position and four zero bytes.
    expected.i32(4).i32(5).u8(0).u8(0).u8(0).u8(0);
    expected.u32(0);  // HasURL, no URL
    EXPECT_EQ(Hex(track.body), Hex(expected));
    EXPECT_EQ(track.isUtf8, 1);
    EXPECT_FALSE(track.URL.has_value());
}

TEST(GDBImport, Cp950TextsBecomeUtf8) {
    TempDir dir;
    MpsWayPointFields fields;
    fields.name = kTaipeiCp950;
    fields.description = kTaipeiCp950 + "!";
    auto mps = MpsWith(dir, {MapSourceChunk('W', MpsWayPointBody(fields)),
                             MapSourceChunk('T', MpsTrackBody(kTaipeiCp950, {{1, 2, 3.0, 4}}))});
    ASSERT_NE(mps, nullptr);
    CGDBFile gdb;
    ASSERT_EQ(ImportInto(gdb, *mps), 1);
    EXPECT_EQ(gdb.WayPointList().At(0).Name, kTaipeiUtf8);
    EXPECT_EQ(gdb.WayPointList().At(0).Description, kTaipeiUtf8 + "!");
    EXPECT_EQ(gdb.TrackList().At(0).Name, kTaipeiUtf8);
}

TEST(GDBSave, SavedImportReadsBackInUtf8WithTheSameSummaries) {
    TempDir dir;
    MpsWayPointFields a;
    a.name = kTaipeiCp950;
    MpsWayPointFields b;
    b.name = "B";
    // Without a height the fields behind it move up, so reading this waypoint back depends on a
    // correct height flag.
    b.heightDefined = 0;
    auto mps = MpsWith(dir, {MapSourceChunk('W', MpsWayPointBody(a)), MapSourceChunk('W', MpsWayPointBody(b)),
                             MapSourceChunk('T', MpsTrackBody(kTaipeiCp950, {{1, 2, 3.0, 4}, {5, 6, 7.0, 8}}))});
    ASSERT_NE(mps, nullptr);
    CGDBFile gdb;
    ASSERT_EQ(ImportInto(gdb, *mps), 1);
    ASSERT_TRUE(SaveNew(gdb, dir.File("out.gdb")));
    std::vector<uint8_t> bytes = ReadFile(dir.File("out.gdb"));
    // An imported object closes with the same seven bytes as a new one.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 7, bytes.end()), kMapSetChunkBytes);
    auto back = LoadAs<CGDBFile>(dir, bytes, "back");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetWayPointCount(), 2);
    for (const auto& w : back->WayPointList().chunks) EXPECT_EQ(w->isUtf8, 1);
    for (const auto& t : back->TrackList().chunks) EXPECT_EQ(t->isUtf8, 1);
    gps::Data fromMps = mps->ToModel();
    gps::Data fromGdb = back->ToModel();
    ASSERT_EQ(fromGdb.waypoints.size(), 2u);
    ASSERT_EQ(fromMps.waypoints.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(fromGdb.waypoints[i].name, fromMps.waypoints[i].name);
        EXPECT_EQ(fromGdb.waypoints[i].latitude, fromMps.waypoints[i].latitude);
        EXPECT_EQ(fromGdb.waypoints[i].longitude, fromMps.waypoints[i].longitude);
    }
    ASSERT_EQ(fromGdb.tracks.size(), 1u);
    EXPECT_EQ(fromGdb.tracks[0].name, Utf8(kTaipeiCp950));
    EXPECT_EQ(fromGdb.tracks[0].PointCount(), 2u);

    // What was read is written again byte for byte.
    ASSERT_TRUE(SaveNew(*back, dir.File("again.gdb")));
    // Holds because the texts read back are already UTF-8, so this second save has nothing left to
    // convert.
    EXPECT_EQ(ReadFile(dir.File("again.gdb")), bytes);
}

// Covers the upgrade on save: a version 108 file with CP950 texts comes out as version 109, so its
// bodies cannot just be copied.
TEST(GDBSave, LoadedCodePageFileIsSavedReadableInUtf8) {
    TempDir dir;
    GdbWayPointFields fields;
    fields.name = kTaipeiCp950;
    fields.url = "http://x";
    // Longer than the 1024 bytes a waypoint body once had: the body grows.
    fields.description = std::string(1500, 'd');
    Bytes old = GdbHeader(108)
                    .raw(MapSourceChunk('W', GdbWayPointBody(108, fields)))
                    .raw(MapSourceChunk('T', GdbTrackBody(108, kTaipeiCp950, {{1, 2, true, 3.0, false, 0, false, 0}})));
    auto gdb = LoadAs<CGDBFile>(dir, old);
    ASSERT_NE(gdb, nullptr);
    ASSERT_TRUE(SaveNew(*gdb, dir.File("new.gdb")));
    auto back = LoadAs<CGDBFile>(dir, ReadFile(dir.File("new.gdb")), "back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Header().Version(), 109);
    const CGDBChunkWayPoint& w = back->WayPointList().At(0);
    EXPECT_EQ(w.Name, kTaipeiUtf8);
    // The single url of the 108 body comes back as a list of one, and HasURL agrees with it.
    EXPECT_EQ(w.URLs, std::vector<std::string>{"http://x"});
    EXPECT_EQ(w.HasURL, 1u);
    // Not set in this test: 12.5 is the default of GdbWayPointFields.
    EXPECT_EQ(w.Height, 12.5);
    EXPECT_EQ(w.Description, fields.description);
    const CGDBChunkTrack& t = back->TrackList().At(0);
    EXPECT_EQ(t.Name, kTaipeiUtf8);
    ASSERT_EQ(t.PointCount(), 1u);
    EXPECT_EQ(t.points[0].Height, 3.0);
}
