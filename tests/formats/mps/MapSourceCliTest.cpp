// End to end through wayfold-cli: an MPS file converted to GDB and that GDB file
// back to MPS, each step with the batch's read-back check, keeps what both formats
// can hold.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/TextFields.h"
#include "formats/gdb/GDBFile.h"
#include "formats/mps/MPSFile.h"
#include "formats/mps/MapSourceTestBytes.h"
#include "support/FileCalls.h"

namespace {

// One waypoint as the MPS object holds it, used both to build the source file and to check the
// result. The description is in CP950 like the name, and the coordinates are the raw 32-bit
// numbers, so they can be compared without rounding.
struct WayPointCase {
    std::string name;  // CP950
    int32_t latitude;
    int32_t longitude;
    uint8_t heightDefined;
    double height;
    std::string description;
    uint16_t icon;
};

// Each row covers a different risk: Chinese texts, negative coordinates, a height that is not set,
// and a height flag that is set over the unknown marker. The icons stay within 0 to 139, the range
// that an import from GDB leaves unchanged, so they can be compared directly after the round trip.
std::vector<WayPointCase> WayPointCases() {
    return {
        {Cp950("台北車站"), 300000000, 1450000000, 1, 12.5, Cp950("集合點"), 18},
        {"Summit", -123456789, -987654321, 1, 3952.25, "peak", 107},
        {"NoHeight", 1, 2, 0, 0.0, "", 0},
        {"Unknown", 3, 4, 1, 1.0e25, "marker", 139},
    };
}

// Makes the file that the command line tests start from: the four waypoints above and three
// tracks. It is built in memory, so the result has to be saved before the program can read it.
std::unique_ptr<CMPSFile> BuildSource() {
    auto owned = std::make_unique<CMPSFile>();
    CMPSFile& mps = *owned;
    for (const WayPointCase& c : WayPointCases()) {
        auto w = NewImportedWayPoint();
        w->Name = c.name;
        w->Latitude = c.latitude;
        w->Longitude = c.longitude;
        w->HeightDefined = c.heightDefined;
        w->Height = c.height;
        w->Description = c.description;
        w->Display = 1;
        w->Icon = c.icon;
        // Build turns the fields into the chunk body, so it comes after the last field is set and
        // before the chunk is handed over to the file.
        w->Build();
        mps.AppendWayPoint(std::move(w));
    }
    for (int t = 0; t < 3; ++t) {
        auto track = std::make_unique<CMPSChunkTrack>();
        track->Name = t == 0 ? Cp950("環島") : "track" + std::to_string(t);
        track->ShowOnGPS = 1;
        track->Color = static_cast<uint32_t>(t);
        // Gives tracks of 1, 101 and 201 points, so both a single point and longer lists are
        // converted.
        std::vector<CMPSTrackPoint> points(static_cast<size_t>(100 * t + 1));
        for (size_t i = 0; i < points.size(); ++i) {
            // Runs from -50000 up to 150000 in the longest track and crosses zero at point 50, so
            // both signs occur.
            points[i].Latitude = static_cast<int32_t>(1000 * i) - 50000;
            points[i].Longitude = static_cast<int32_t>(7 * i);
            points[i].HeightDefined = 1;
            // Steps of one half are exact in binary, so the heights can be compared bit for bit
            // even if a format stores them with less precision.
            points[i].Height = 100.0 + 0.5 * static_cast<double>(i);
            points[i].TimeDefined = 1;
            points[i].Time = 1700000000u + static_cast<uint32_t>(i);
        }
        track->Build(points);
        mps.AppendTrack(std::move(track));
    }
    return owned;
}

}  // namespace

// Runs the built program twice, then loads both results with the library. The GDB file is checked
// as well as the final MPS file, so an error that the way back happens to undo can still show.
TEST(MapSourceCli, MpsToGdbAndBackKeepsNamesCoordinatesHeightsTimesAndPoints) {
    std::string cli = WAYFOLD_CLI_PATH;
    ASSERT_TRUE(FileExists(cli)) << "build the wayfold-cli target first: " << cli;
    TempDir dir;
    std::unique_ptr<CMPSFile> owned = BuildSource();
    const CMPSFile& source = *owned;
    ASSERT_TRUE(SaveNew(source, dir.File("trip.mps")));

    // The GDB file is written beside its source under the same base name, which is where the next
    // step picks it up.
    CliResult toGdb = RunCliProgram({"convert", "--to", "gdb", dir.File("trip.mps")});
    ASSERT_EQ(toGdb.status, 0) << toGdb.out << toGdb.err;
    EXPECT_NE(toGdb.out.find("成功!"), std::string::npos) << toGdb.out;
    ASSERT_TRUE(FileExists(dir.File("trip.gdb")));

    // The first trip.mps is still in the folder, so the way back goes to a new one. The source and
    // the result then exist side by side under the same name.
    CliResult toMps = RunCliProgram({"convert", "--to", "mps", "--new-folder", "back", dir.File("trip.gdb")});
    ASSERT_EQ(toMps.status, 0) << toMps.out << toMps.err;
    EXPECT_NE(toMps.out.find("成功!"), std::string::npos) << toMps.out;

    auto gdb = LoadAs<CGDBFile>(dir, ReadFile(dir.File("trip.gdb")), "gdb_copy");
    ASSERT_NE(gdb, nullptr);
    // The converted file must carry the version this program writes.
    EXPECT_EQ(gdb->Header().Version(), kGDBWriteVersion);
    auto back = LoadAs<CMPSFile>(dir, ReadFile(dir.File("back/trip.mps")), "mps_copy");
    ASSERT_NE(back, nullptr);

    std::vector<WayPointCase> cases = WayPointCases();
    ASSERT_EQ(gdb->GetWayPointCount(), static_cast<int32_t>(cases.size()));
    ASSERT_EQ(back->GetWayPointCount(), static_cast<int32_t>(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const WayPointCase& c = cases[i];
        const CMPSChunkWayPoint& w = back->WayPointList().At(i);
        EXPECT_EQ(w.Name, c.name) << i;
        EXPECT_EQ(w.Latitude, c.latitude) << i;
        EXPECT_EQ(w.Longitude, c.longitude) << i;
        // A height not known (unset, or the marker under a set flag) comes back unset
        // and holding the marker.
        bool known = c.heightDefined && c.height < 1.0e24;
        EXPECT_EQ(w.HeightDefined, known ? 1 : 0) << i;
        EXPECT_EQ(w.Height, known ? c.height : static_cast<double>(kUnknownHeight)) << i;
        EXPECT_EQ(w.Description, c.description) << i;
        EXPECT_EQ(w.Icon, c.icon) << i;
        // The GDB object holds its names in UTF-8, so they are brought back to CP950 before being
        // compared with the case.
        EXPECT_EQ(Utf8ToAnsi(gdb->WayPointList().At(i).Name.c_str(), 64), c.name) << i;
    }

    ASSERT_EQ(back->GetTrackCount(), source.GetTrackCount());
    // Compares totals before the loop looks at single tracks: 1 + 101 + 201 = 303 points on both
    // sides.
    EXPECT_EQ(back->GetTrackPointCount(), source.GetTrackPointCount());
    for (int32_t t = 0; t < source.GetTrackCount(); ++t) {
        const CMPSChunkTrack& original = source.TrackList().At(static_cast<size_t>(t));
        const CMPSChunkTrack& copy = back->TrackList().At(static_cast<size_t>(t));
        EXPECT_EQ(copy.Name, original.Name);
        EXPECT_EQ(copy.Color, original.Color);
        EXPECT_EQ(copy.ShowOnGPS, original.ShowOnGPS);
        // With defined heights and times and zero Opaque9, every point comes back
        // byte for byte.
        EXPECT_EQ(copy.body, original.body) << original.Name;
    }
}

// Runs the two reading commands on the same content in both formats. Apart from the format line
// and the root, the expected texts are the same for each.
TEST(MapSourceCli, InfoAndInspectReadBothFormats) {
    TempDir dir;
    std::unique_ptr<CMPSFile> owned = BuildSource();
    const CMPSFile& source = *owned;
    ASSERT_TRUE(SaveNew(source, dir.File("trip.mps")));
    ASSERT_EQ(RunCliProgram({"convert", "--to", "gdb", dir.File("trip.mps")}).status, 0);
    struct Case {
        const char* file;
        const char* formatLine;
        const char* root;
    } cases[] = {{"trip.mps", "Format: Garmin MapSource MPS 檔 (103)", "MPS file"},
                 {"trip.gdb", "Format: Garmin MapSource GDB 檔 (104)", "GDB file"}};
    for (const Case& c : cases) {
        CliResult info = RunCliProgram({"info", dir.File(c.file)});
        ASSERT_EQ(info.status, 0) << c.file << info.err;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the output begins with these three lines while leaving the rest open.
        EXPECT_EQ(info.out.rfind(std::string(c.formatLine) + "\nWaypoints: 4\nTracks: 3\n", 0), 0u) << info.out;
        // The name is stored as CP950 in the MPS file and as UTF-8 in the GDB file, but the output
        // has to be UTF-8 for both.
        EXPECT_NE(info.out.find("台北車站"), std::string::npos) << info.out;
        CliResult inspect = RunCliProgram({"inspect", dir.File(c.file)});
        ASSERT_EQ(inspect.status, 0) << c.file << inspect.err;
        EXPECT_EQ(inspect.out.rfind(std::string(c.root) + "\n", 0), 0u) << c.file;
        EXPECT_NE(inspect.out.find("Name = 環島"), std::string::npos) << c.file;
    }
}

// The keyword matches one of the four waypoints. The two inputs hold the same waypoint, so two
// results show that both files were searched and that equal places from different sources are not
// merged.
TEST(MapSourceCli, CollectGathersFromMpsAndGdbIntoANewMps) {
    TempDir dir;
    std::unique_ptr<CMPSFile> source = BuildSource();
    ASSERT_TRUE(SaveNew(*source, dir.File("trip.mps")));
    ASSERT_EQ(RunCliProgram({"convert", "--to", "gdb", dir.File("trip.mps")}).status, 0);
    CliResult collect = RunCliProgram({"collect", "--keyword", "台北", "--output", dir.File("found.mps"),
                                       dir.File("trip.mps"), dir.File("trip.gdb")});
    ASSERT_EQ(collect.status, 0) << collect.out << collect.err;
    auto found = LoadAs<CMPSFile>(dir, ReadFile(dir.File("found.mps")), "found_copy");
    ASSERT_NE(found, nullptr);
    ASSERT_EQ(found->GetWayPointCount(), 2);
    std::vector<std::string> names = {found->WayPointList().At(0).Name, found->WayPointList().At(1).Name};
    // The order in which the sources are gathered is not part of this test, so the names are
    // sorted first. "trip.gdb" then comes before "trip.mps".
    std::sort(names.begin(), names.end());
    // Each collected waypoint has the name of its source file and a hyphen put in front of its own
    // name.
    EXPECT_EQ(names, (std::vector<std::string>{Cp950("trip.gdb-台北車站"), Cp950("trip.mps-台北車站")}));
    for (const auto& w : found->WayPointList().chunks) {
        EXPECT_EQ(w->Latitude, 300000000);
        EXPECT_EQ(w->Height, 12.5);
    }
}

// A damaged file is refused with what is wrong and where; a file read only in part is
// still shown and converted, with a warning of what was not read. Both on standard
// error, so that the output stays what scripts read.
TEST(MapSourceCli, DamagedAndPartlyReadFilesSayWhyOnStandardError) {
    TempDir dir;
    const Bytes wayPoint = MapSourceChunk('W', MpsWayPointBody());
    const Bytes complete = MpsHeader().raw(wayPoint).raw(wayPoint);
    // The byte position named in the warning is the start of the chunk and not the place where the
    // data ends: the header, then the whole first waypoint.
    const size_t secondWayPoint = MpsHeader().size() + wayPoint.size();
    // Ten bytes fewer than a whole waypoint chunk, so the cut stays inside the second one and
    // leaves the first complete. With 5 bytes of size and id and 88 of body, 83 of its 93 bytes
    // are left, and the warning reports them as not read.
    WriteFile(dir.File("cut.mps"), std::vector<uint8_t>(complete.data().begin(), complete.data().end() - 10));
    // This chunk is complete by its own size, but its 6 bytes hold only the name and one more
    // number, far fewer than a waypoint needs.
    WriteFile(dir.File("damaged.mps"), MpsHeader().raw(MapSourceChunk('W', Bytes().cstr("A").u32(0))).data());
    const std::string cutWarning = "wayfold-cli: warning: " + dir.File("cut.mps") +
                                   ": read only in part: the waypoint at byte " + std::to_string(secondWayPoint) +
                                   " is cut short; the " + std::to_string(wayPoint.size() - 10) +
                                   " bytes from there on were not read\n";
    const std::string damagedReason = dir.File("damaged.mps") + ": damaged file: the waypoint at byte " +
                                      std::to_string(MpsHeader().size()) + " is cut short\n";

    // Both commands must treat the files alike. The partial file gives output, a warning and
    // status 0; the damaged one gives no output, an error and status 1. Standard error is compared
    // in full, so an extra message would also fail.
    for (const char* command : {"info", "inspect"}) {
        CliResult cut = RunCliProgram({command, dir.File("cut.mps")});
        EXPECT_EQ(cut.status, 0) << command;
        EXPECT_FALSE(cut.out.empty()) << command;
        EXPECT_EQ(cut.err, cutWarning) << command;

        CliResult damaged = RunCliProgram({command, dir.File("damaged.mps")});
        EXPECT_EQ(damaged.status, 1) << command;
        EXPECT_EQ(damaged.out, "") << command;
        EXPECT_EQ(damaged.err, "wayfold-cli: " + damagedReason) << command;
    }
    CliResult info = RunCliProgram({"info", dir.File("cut.mps")});
    // Only the complete waypoint is counted; the one that was cut is not shown with some of its
    // fields filled.
    EXPECT_EQ(info.out.rfind("Format: Garmin MapSource MPS 檔 (103)\nWaypoints: 1\n", 0), 0u) << info.out;

    CliResult convert = RunCliProgram({"convert", "--to", "gdb", dir.File("cut.mps"), dir.File("damaged.mps")});
    EXPECT_EQ(convert.status, 1);  // a source read in part, without --accept-partial
    // The batch goes on after a problem: the partial file is converted and reported as done, then
    // the damaged one is reported as not recognised.
    EXPECT_EQ(convert.out, dir.File("cut.mps") + "...轉檔...cut.gdb...成功!\n" + dir.File("damaged.mps") +
                               "...不認得此檔!\n");
    // In a batch the damaged file is reported with the word "warning", unlike the plain error of
    // info and inspect. The messages follow the order of the files on the command line.
    EXPECT_EQ(convert.err, cutWarning + "wayfold-cli: warning: " + damagedReason);
}
