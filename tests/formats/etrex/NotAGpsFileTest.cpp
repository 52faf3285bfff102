// Sniffing over the whole registry: bytes of no GPS format (an executable, zeros,
// random data, system files) are taken by no format, whatever their name, while
// small files of each binary format still are. EVO carries no signature, so it is
// what these cases press on most.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "EtrexFixtures.h"
#include "core/FormatIds.h"
#include "core/GPSFileManager.h"
#include "formats/etrex/EVOFile.h"
#include "formats/FormatRegistry.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gtm/GTMFile.h"
#include "formats/mps/MPSFile.h"

namespace {

// The two values are kept apart so that a test can tell which format claimed the bytes from
// whether a file object came out of them.
struct Sniffed {
    const CGPSFile* format = nullptr;
    bool opened = false;
};

Sniffed Sniff(const std::vector<uint8_t>& bytes, const std::string& extension) {
    // Built on the first call and kept for the run, so the format pointer handed back does not
    // hang on a manager that ends with the call. The parsed file does end here: only whether there
    // was one is returned.
    static const CGPSFileManager manager(CreateFormatPrototypes());
    OpenReport report;
    std::unique_ptr<CGPSFile> file = manager.ParseFile(bytes, extension, report);
    return {report.format, file != nullptr};
}

// The first bytes of a 64-bit x86 executable as the linker writes them: the ELF
// header, whose program-header offset (64) stands where an EVO header counts its
// waypoints, then program headers full of small numbers and zero bytes.
Bytes ElfExecutableHead() {
    Bytes b = Bytes{0x7F, 'E', 'L', 'F', 2, 1, 1, 0}.fill(0, 8);
    b.u16(3).u16(0x3E).u32(1);                   // shared object, x86-64, version 1
    b.u32(0x6AB0).u32(0);                        // entry point
    // A 64-bit field is written as two 32-bit halves, low half first. Sixteen bytes of
    // identification, 8 of type, machine and version and 8 of entry point come before, so this 64
    // lands at byte 32.
    b.u32(64).u32(0);                            // program headers at 64
    b.u32(0x22440).u32(0);                       // section headers
    b.u32(0).u16(64).u16(56).u16(13).u16(64).u16(31).u16(30);
    // A program header takes 56 bytes: type and flags (8), offset and two addresses (24), two
    // sizes and alignment (24). Thirteen make 728, the 0x2D8 written as the sizes, so the image is
    // 64 + 728 = 792 bytes long.
    for (int header = 0; header < 13; ++header) {
        b.u32(header == 0 ? 6 : 1).u32(4);       // type, flags
        b.u32(64 * header).u32(0).u32(64 * header).u32(0).u32(64 * header).u32(0);
        b.u32(0x2D8).u32(0).u32(0x2D8).u32(0).u32(8).u32(0);
    }
    return b;
}

std::vector<uint8_t> RandomBytes(uint32_t seed, size_t size) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(size);
    // The C++ standard fixes this generator's sequence for a seed, so a failing case has the same
    // bytes on any platform. The low 8 bits of each output are kept.
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
    return bytes;
}

std::vector<uint8_t> Prefix(const Bytes& bytes, size_t size) {
    std::vector<uint8_t> cut = bytes.data();
    // A size beyond the end would pad with zeros instead of cutting.
    cut.resize(size);
    return cut;
}

template <typename File>
std::vector<uint8_t> BuiltFile() {
    gps::Data data;
    data.waypoints.push_back(ModelWaypoint("HOME", 0x12345678, 0x01234567));
    data.tracks.push_back(ModelTrack("WALK", 3));
    File file;
    // EXPECT, as a fatal assertion cannot stand in a function that returns a value; after a
    // failure the bytes are still returned.
    EXPECT_TRUE(file.FromModel(data));
    return Serialized(file);
}

TEST(NotAGpsFile, BytesOfNoGpsFormatAreTakenByNone) {
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    // Coordinates count 2^31 units to 180 degrees, so 0x40000000 is 90 degrees and the 0x40000001
    // below lies one unit past the pole.
    std::vector<Case> cases = {
        {"elf_executable_head", ElfExecutableHead()},
        {"zeros_1", std::vector<uint8_t>(1, 0)},
        {"zeros_47", std::vector<uint8_t>(47, 0)},
        {"zeros_49", std::vector<uint8_t>(49, 0)},
        {"zeros_100", std::vector<uint8_t>(100, 0)},
        {"zeros_4096", std::vector<uint8_t>(4096, 0)},
        {"zeros_65536", std::vector<uint8_t>(65536, 0)},
        {"random_64", RandomBytes(25, 64)},
        {"random_4096", RandomBytes(26, 4096)},
        {"random_65536", RandomBytes(27, 65536)},
        // Counts an EVO file may hold, then what no EVO record is.
        {"evo_counts_then_zeros", EvoHeader(3, 0, 0).fill(0, 4096)},
        {"evo_counts_then_a_waypoint_beyond_the_pole",
         EvoHeader(1, 0, 0).raw(EvoWayPoint(EvoWpt{.latitude = 0x40000001}))},
        {"evo_counts_then_a_name_without_its_newline", EvoHeader(1, 0, 0).raw(Bytes().fill(0, 52).fill('A', 200))},
        {"evo_track_count_then_a_point_with_a_bad_segment_flag",
         EvoHeader(0, 1, 0).raw(EvoTrack("T", {EvoTrkPt{.newSegment = 7}}))},
        {"evo_empty_header_then_bytes", EvoHeader(0, 0, 0).raw("trailing")},
    };
    for (uint32_t seed = 0; seed < 200; ++seed) {
        // Waypoints run from 1 to 7, tracks from 0 to 2, routes from 0 to 1: seed 9 gives 3, 0 and
        // 1. There is at least one waypoint, so the random bytes have to be judged as a record.
        Bytes afterCounts = EvoHeader(seed % 7 + 1, seed % 3, seed % 2);
        afterCounts.raw(RandomBytes(seed, 2048));
        cases.push_back({"evo_counts_then_random_" + std::to_string(seed), afterCounts});
    }
    for (const char* path : {"/bin/ls", "/bin/sh", "/etc/passwd", "/usr/lib/os-release"}) {
        std::ifstream in(path, std::ios::binary);
        // A path this system lacks only means one case fewer.
        if (!in) continue;
        cases.push_back({path, std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* extension : {"", "evo", "wtr", "mps", "gdb", "gtm"}) {
            SCOPED_TRACE(extension);
            Sniffed sniffed = Sniff(c.bytes, extension);
            EXPECT_FALSE(sniffed.opened);
            // The message is evaluated only when the expectation fails, and then the pointer is
            // not null.
            EXPECT_EQ(sniffed.format, nullptr) << sniffed.format->GetExtension();
        }
    }
}

TEST(NotAGpsFile, SmallFilesOfEveryBinaryFormatAreStillTaken) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t formatId;
        bool whole;
    };
    // The two cut cases end inside data the header promised, so they are taken but not whole. The
    // first holds one complete waypoint and 30 bytes of the second; the other keeps the 52 fixed
    // bytes of a waypoint and 2 bytes of its name. A header of zero counts is whole by itself,
    // while the same header with bytes after it is refused in the test above.
    const Case cases[] = {
        {"evo_sample", SampleEvo(), kFormatIdEVO, true},
        {"evo_header_alone", EvoHeader(0, 0, 0), kFormatIdEVO, true},
        {"evo_cut_inside_its_first_waypoint", EvoHeader(2, 0, 0).raw(EvoWayPoint(EvoWpt{})).fill(0, 30),
         kFormatIdEVO, false},
        {"evo_cut_inside_its_first_name", Prefix(SampleEvo(), kEVOHeaderSize + 52 + 2), kFormatIdEVO, false},
        {"evo_of_routes_alone", EvoHeader(0, 0, 1).raw(EvoRouteHead("R", 1)).raw(EvoRoutePoint("P", 18, 100)),
         kFormatIdEVO, true},
        {"wtr_sample", SampleWtr(), kFormatIdWTR, true},
        {"mps_built", BuiltFile<CMPSFile>(), kFormatIdMPS, true},
        {"gdb_built", BuiltFile<CGDBFile>(), kFormatIdGDB, true},
        {"gtm_built", BuiltFile<CGTMFile>(), kFormatIdGTM, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        static const CGPSFileManager manager(CreateFormatPrototypes());
        OpenReport report;
        std::unique_ptr<CGPSFile> file = manager.ParseFile(c.bytes, "", report);
        // Fatal, since the file is dereferenced next; it also ends the test for the cases that
        // follow.
        ASSERT_TRUE(file);
        EXPECT_EQ(file->formatId, c.formatId);
        EXPECT_EQ(!report.parse.ReadInPart(), c.whole);
    }
}

TEST(NotAGpsFile, RealFilesOfEveryBinaryFormatAreStillTaken) {
    const std::filesystem::path folder = WAYFOLD_REALFILES_DIR;
    if (!std::filesystem::exists(folder)) GTEST_SKIP() << "no real files at " << folder;
    const char* names[] = {"gdb-sample2.gdb", "gdb-sample-v3-autoroute.gdb", "mapsource.mps",
                           "mps-track.orig-2003.mps", "route.orig-2004.mps", "samplemap.gtm"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::ifstream in(folder / name, std::ios::binary);
        // Once the folder exists, a listed file that cannot be opened is a failure, not a reason
        // to skip.
        ASSERT_TRUE(in);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        Sniffed sniffed = Sniff(bytes, "");
        EXPECT_TRUE(sniffed.opened);
        ASSERT_NE(sniffed.format, nullptr);
        // Only the last extension counts, without its dot: "mps-track.orig-2003.mps" gives ".mps",
        // then "mps".
        EXPECT_EQ(sniffed.format->GetExtension(), std::filesystem::path(name).extension().string().substr(1));
    }
}

}  // namespace
