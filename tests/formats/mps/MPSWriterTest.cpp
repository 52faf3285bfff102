// Writing MPS files and filling MPS objects from GDB objects.
#include <gtest/gtest.h>

#include "core/FormatIds.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MPSFile.h"
#include "formats/mps/MapSourceTestBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FileCalls.h"

namespace {

// The full header of a newly written file, 6 + 7 + 13 = 26 bytes. Each chunk starts with a
// four-byte size, low byte first, then one id byte. The size counts only what follows the id: 8
// for the 'A' chunk is 2 for the version, 4 for "SQA" with its terminator and 1 for each empty
// text.
const std::vector<uint8_t> kNewMpsHeader = {
    0x4D, 0x73, 0x52, 0x63, 0x64, 0x00,                                     // "MsRcd"
    0x02, 0x00, 0x00, 0x00, 0x44, 0x69, 0x00,                               // 'D' 105
    0x08, 0x00, 0x00, 0x00, 0x41, 0xF8, 0x01, 0x53, 0x51, 0x41, 0x00, 0x00, 0x00};  // 'A' 504 "SQA"
// The chunk that closes a saved file: size 2, id 'V' and two body bytes, 7 bytes in all.
const std::vector<uint8_t> kMapSetChunkBytes = {0x02, 0x00, 0x00, 0x00, 0x56, 0x00, 0x01};

// Builds a GDB file from a header and the given chunks and loads it. The bodies must be made for
// the same version as the header, so a test that uses version 108 passes it both to the body
// builder and here.
std::unique_ptr<CGDBFile> GdbWith(const TempDir& dir, std::initializer_list<Bytes> chunks, uint16_t version = 109,
                                  const std::string& name = "source") {
    Bytes file = GdbHeader(version);
    for (const Bytes& chunk : chunks) file.raw(chunk);
    return LoadAs<CGDBFile>(dir, file, name);
}

// A format of another id that reads into the model.
class ModelSource : public CGPSFile {
public:
    // The id is neither MPS nor GDB, so an import from this object has to go through ToModel.
    // Tests fill the data field directly and need no file to read.
    ModelSource() : CGPSFile(kFormatIdGPX) {}
    gps::Data ToModel() const override { return data; }
    gps::Data data;
};

}  // namespace

// An object with nothing in it must still give a complete file. The bytes are compared as hex
// text, which makes a difference readable in the failure message.
TEST(MPSSave, NewObjectWritesTheHeaderAndTheMapSetChunk) {
    TempDir dir;
    CMPSFile file;
    ASSERT_TRUE(SaveNew(file, dir.File("empty.mps")));
    std::vector<uint8_t> expected = kNewMpsHeader;
    expected.insert(expected.end(), kMapSetChunkBytes.begin(), kMapSetChunkBytes.end());
    EXPECT_EQ(Hex(ReadFile(dir.File("empty.mps"))), Hex(expected));
    // Checks the expected table itself: 26 header bytes and 7 for the closing chunk.
    EXPECT_EQ(expected.size(), 33u);
}

// Takes data from GDB to MPS, to disk and back, then saves once more. The second track point has
// neither height nor time, so the flags have to survive as well as the values.
TEST(MPSSave, SavedFileReadsBackWithEveryField) {
    TempDir dir;
    auto gdb = GdbWith(dir, {MapSourceChunk('W', GdbWayPointBody(109)),
                             MapSourceChunk('T', GdbTrackBody(109, "trk", {{1, 2, true, 3.5, true, 99},
                                                                           {-4, -5, false, 0, false, 0}}))});
    ASSERT_NE(gdb, nullptr);
    CMPSFile mps;
    ASSERT_EQ(ImportInto(mps, *gdb), 1);
    ASSERT_TRUE(SaveNew(mps, dir.File("out.mps")));
    std::vector<uint8_t> bytes = ReadFile(dir.File("out.mps"));
    ASSERT_GE(bytes.size(), 33u);
    // The closing chunk has to come last, after the waypoints and tracks. An empty file could not
    // show this order.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 7, bytes.end()), kMapSetChunkBytes);

    auto back = LoadAs<CMPSFile>(dir, bytes, "back");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetWayPointCount(), 1);
    // Comparing the raw bodies covers every waypoint field at once, including the bytes whose
    // meaning the tree shows as question marks.
    EXPECT_EQ(back->WayPointList().At(0).body, mps.WayPointList().At(0).body);
    ASSERT_EQ(back->GetTrackCount(), 1);
    const CMPSChunkTrack& track = back->TrackList().At(0);
    EXPECT_EQ(track.Name, "trk");
    ASSERT_EQ(track.PointCount(), 2u);
    EXPECT_EQ(track.Point(0).Height, 3.5);
    EXPECT_EQ(track.Point(0).Time, 99u);
    EXPECT_EQ(track.Point(1).Latitude, -4);
    EXPECT_EQ(track.Point(1).TimeDefined, 0);
    EXPECT_EQ(back->Header().header41.HeaderText1, std::optional<std::string>("SQA"));

    // Saving what was read writes the same bytes again.
    ASSERT_TRUE(SaveNew(*back, dir.File("again.mps")));
    // Also shows that the closing chunk does not pile up: if reading kept it as extra data and
    // writing added a new one, the second file would be 7 bytes longer.
    EXPECT_EQ(ReadFile(dir.File("again.mps")), bytes);
}

// The loaded header has a first text other than "SQA" and two long ones. Saving puts "SQA" in the
// first place and keeps the others, so the chunk size has to be worked out from the texts and
// cannot be a constant.
TEST(MPSSave, LongHeaderTextsGrowTheHeaderChunk) {
    TempDir dir;
    std::string longText(300, 'h');
    Bytes file = Bytes()
                     .raw("MsRcd")
                     .u8(0)
                     .raw(MapSourceChunk('D', Bytes().u16(105)))
                     .raw(MapSourceChunk('A', Bytes().u16(504).cstr("other").cstr(longText).cstr(longText)));
    auto mps = LoadAs<CMPSFile>(dir, file);
    ASSERT_NE(mps, nullptr);
    ASSERT_TRUE(SaveNew(*mps, dir.File("saved.mps")));
    auto back = LoadAs<CMPSFile>(dir, ReadFile(dir.File("saved.mps")), "back");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Header().header41.HeaderText1, std::optional<std::string>("SQA"));
    EXPECT_EQ(back->Header().header41.HeaderText3, std::optional<std::string>(longText));
    // 6 is the two-byte version and "SQA" with its terminator; the last 2 are the terminators of
    // the long texts. That makes 608 bytes.
    EXPECT_EQ(back->Header().header41.size, 6u + 300u + 300u + 2u);
}

TEST(MPSSave, FailedWriteDeletesThePartialFile) {
    TempDir dir;
    auto gdb = GdbWith(dir, {MapSourceChunk('W', GdbWayPointBody(109))});
    CMPSFile mps;
    ASSERT_EQ(ImportInto(mps, *gdb), 1);
    std::string path = dir.File("partial.mps");
    int saved = 0;
    {
        // 20 bytes is less than the 26 of the header, so the write breaks off after the file has
        // been created. The inner block ends the limit before the results are checked.
        FileSizeLimit limit(20);
        saved = SaveNew(mps, path);
    }
    EXPECT_EQ(saved, 0);
    EXPECT_FALSE(FileExists(path));
}

// The counterpart of the failed write above: here the file was there before the save, so a failure
// must neither delete nor shorten it.
TEST(MPSSave, FileHeldByAnotherProgramIsLeftAlone) {
    TempDir dir;
    std::string path = dir.File("held.mps");
    WriteFile(path, {1, 2, 3});
    // The lock is taken after the three bytes are written and stays until the test ends, so it
    // covers both the save and the read that follows.
    FileLock lock(path);
    ASSERT_TRUE(lock.Held());
    CMPSFile mps;
    EXPECT_FALSE(SaveNew(mps, path));
    EXPECT_EQ(ReadFile(path), (std::vector<uint8_t>{1, 2, 3}));
}

// Covers the general way in, for sources that have no conversion of their own to MPS. The waypoint
// passes through the common model instead of being taken from GDB chunks.
TEST(MPSImport, BuildsFromTheModel) {
    CMPSFile mps;
    ModelSource source;
    gps::Waypoint w;
    w.name = "From the model";
    w.latitude = 25.0;
    w.longitude = 121.5;
    source.data.waypoints.push_back(w);
    ASSERT_EQ(ImportInto(mps, source), 1);
    ASSERT_EQ(mps.GetWayPointCount(), 1);
    EXPECT_EQ(mps.WayPointList().At(0).Name, "From the model");
}

// Compares the converted body with one built by hand, so each byte the conversion fills in by
// itself is checked as well.
TEST(MPSImport, GdbWaypointBecomesAn88ByteChunkForNameAWithoutDescription) {
    TempDir dir;
    auto gdb = GdbWith(dir, {MapSourceChunk('W', GdbWayPointBody(109))});
    ASSERT_NE(gdb, nullptr);
    CMPSFile mps;
    ASSERT_EQ(ImportInto(mps, *gdb), 1);
    ASSERT_EQ(mps.GetWayPointCount(), 1);
    const CMPSChunkWayPoint& w = mps.WayPointList().At(0);
    MpsWayPointFields expected;  // name A, 12.5 m, display 1, icon 18
    // Left out of the GDB chunk: unset, and holding the unknown marker.
    expected.depth = static_cast<double>(kUnknownHeight);
    EXPECT_EQ(w.size, 88u);
    EXPECT_EQ(w.id, 'W');
    EXPECT_EQ(Hex(w.body), Hex(MpsWayPointBody(expected)));
}

// The icon rows sit on both sides of each border. Numbers up to 139 stay as they are, 218 to 220
// become 106, and the other tested numbers above 139 become 18: 139 stays 139, while 140, 217, 221
// and 300 all give 18.
TEST(MPSImport, GdbWaypointFieldsAndIcons) {
    struct Case {
        uint16_t gdbIcon;
        uint16_t mpsIcon;
    } icons[] = {{0, 0}, {139, 139}, {140, 18}, {217, 18}, {218, 106}, {219, 106}, {220, 106}, {221, 18}, {300, 18}};
    TempDir dir;
    for (const Case& c : icons) {
        GdbWayPointFields fields;
        fields.icon = c.gdbIcon;
        fields.hasHeight = false;
        auto gdb = GdbWith(dir, {MapSourceChunk('W', GdbWayPointBody(109, fields))});
        CMPSFile mps;
        ASSERT_EQ(ImportInto(mps, *gdb), 1);
        const CMPSChunkWayPoint& w = mps.WayPointList().At(0);
        EXPECT_EQ(w.Icon, c.mpsIcon) << c.gdbIcon;
        EXPECT_EQ(w.HeightDefined, 0);
        // An absent height is not left at zero. The flag is cleared and the value holds the
        // unknown marker, so a reader that looks at only one of the two still sees it as unknown.
        EXPECT_EQ(w.Height, static_cast<double>(kUnknownHeight));
        EXPECT_EQ(w.Latitude, fields.latitude);
        EXPECT_EQ(w.Longitude, fields.longitude);
        EXPECT_EQ(w.Opaque22, kUserWaypointBlock);
    }
}

// GDB version 109 texts are UTF-8, while the MPS objects hold CP950. The same two characters take
// 6 bytes in one and 4 in the other, so the length limit has to be applied after the conversion.
TEST(MPSImport, GdbTextsComeBackToCp950) {
    TempDir dir;
    const std::string taipeiUtf8 = "\xE5\x8F\xB0\xE5\x8C\x97";
    const std::string taipeiCp950 = "\xA5\x78\xA5\x5F";
    GdbWayPointFields fields;
    fields.name = taipeiUtf8;
    fields.description = taipeiUtf8 + "!";
    // 16 three-byte characters: 48 UTF-8 bytes, 32 bytes in CP950, one too many for
    // the 31 a track name keeps.
    std::string longName;
    for (int i = 0; i < 8; ++i) longName += taipeiUtf8;
    auto gdb = GdbWith(dir, {MapSourceChunk('W', GdbWayPointBody(109, fields)),
                             MapSourceChunk('T', GdbTrackBody(109, taipeiUtf8, {{}})),
                             MapSourceChunk('T', GdbTrackBody(109, longName, {}))});
    ASSERT_NE(gdb, nullptr);
    CMPSFile mps;
    ASSERT_EQ(ImportInto(mps, *gdb), 1);
    EXPECT_EQ(mps.WayPointList().At(0).Name, taipeiCp950);
    EXPECT_EQ(mps.WayPointList().At(0).Description, taipeiCp950 + "!");
    EXPECT_EQ(mps.TrackList().At(0).Name, taipeiCp950);
    std::string cut = mps.TrackList().At(1).Name;
    // A plain cut at 31 bytes would keep the first half of the sixteenth character. The whole
    // character goes instead, leaving 15 x 2 = 30 bytes.
    EXPECT_EQ(cut.size(), 30u);
    EXPECT_EQ(Utf8(cut).size(), 45u);  // fifteen whole characters
}

// Version 108 names are already in CP950 and need no conversion, but the limit of 31 bytes and the
// rule of whole characters still hold.
TEST(MPSImport, CodePageGdbTrackNamesAreCopiedAndCut) {
    TempDir dir;
    // 30 letters and one two-byte character make 32 bytes. The limit falls in the middle of the
    // last character, so only the letters remain.
    std::string name = std::string(30, 'x') + Cp950("台");
    auto gdb = GdbWith(dir, {MapSourceChunk('T', GdbTrackBody(108, name, {{7, 8, true, 1.5, true, 5}}))}, 108);
    ASSERT_NE(gdb, nullptr);
    CMPSFile mps;
    ASSERT_EQ(ImportInto(mps, *gdb), 1);
    const CMPSChunkTrack& track = mps.TrackList().At(0);
    EXPECT_EQ(track.Name, std::string(30, 'x'));
    CMPSTrackPoint p = track.Point(0);
    EXPECT_EQ(p.Latitude, 7);
    EXPECT_EQ(p.Longitude, 8);
    EXPECT_EQ(p.HeightDefined, 1);
    EXPECT_EQ(p.Height, 1.5);
    EXPECT_EQ(p.TimeDefined, 1);
    EXPECT_EQ(p.Time, 5u);
    EXPECT_EQ(p.Opaque9, (std::array<uint8_t, 9>{}));
    // One point of 31 bytes, 30 letters, and 10 bytes for the terminator, flag, colour and point
    // count: 71 in all.
    EXPECT_EQ(track.size, 31u + 30u + 10u);
}

