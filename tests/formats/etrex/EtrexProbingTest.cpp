// How the registry's probing meets the two eTrex readers: where each one claims a
// file, and what it does with files it cannot read at all.
#include <gtest/gtest.h>

#include "EtrexFixtures.h"
#include "core/FormatIds.h"
#include "core/GPSFileManager.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "support/FakeFormat.h"
#include "support/TestFiles.h"
#include "formats/FormatRegistry.h"
#include "support/FileCalls.h"

namespace {

// A file cut short is read in part by the format that claimed it; either way no other
// format is asked once one has.
TEST(EtrexProbing, ADamagedFileStopsTheProbingOnlyOnceItsFormatClaimedIt) {
    // EVO files carry no signature: what decides is that the latitude of this first
    // waypoint, read as the EVO track count, is beyond what an EVO file may hold.
    Bytes wpt = Bytes().raw(WtrPrefix(kWpt)).raw(WtrWayPoint("A", 18, 0x7FFFFFFF, 0, 0.0f));
    struct Case {
        const char* name;
        const char* fileName;
        std::vector<uint8_t> bytes;
        bool othersAsked;
        bool opened;
    };
    const Case cases[] = {
        {"evo_truncated_after_header", "x.evo", EvoHeader(1, 0, 0).fill(0, 10), false, true},
        {"evo_with_implausible_counts", "x.evo", EvoHeader(100000, 0, 0), true, false},
        {"wtr_truncated_in_waypoint_part", "x.wtr", Bytes(wpt).fill(0, 10), true, false},
        {"wtr_truncated_in_track_part", "x.wtr", Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrTrackHead("T")), false, true},
        {"wtr_with_a_bad_track_marker", "x.wtr",
         Bytes(wpt).raw(WtrPrefix(kTrk)).raw(WtrPrefix("\xEE" "hdx" "\xEE")).fill(0, 18), false, false},
        // Named for the other format, it is still claimed by its own.
        {"cut_evo_named_wtr", "x.wtr", EvoHeader(0, 1, 0), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> calls;
        std::vector<std::unique_ptr<CGPSFile>> prototypes;
        prototypes.push_back(std::make_unique<CEVOFile>());
        prototypes.push_back(std::make_unique<CWTRFile>());
        prototypes.push_back(std::make_unique<FakeFormat>(999, "fake", std::vector<int32_t>{}, &calls));
        CGPSFileManager manager(std::move(prototypes));
        TempDir dir;
        WriteFile(dir.File(c.fileName), c.bytes);
        OpenReport report;
        EXPECT_EQ(manager.OpenFile(dir.File(c.fileName), &report) != nullptr, c.opened);
        EXPECT_EQ(report.parse.ReadInPart(), c.opened);
        EXPECT_EQ(!calls.empty(), c.othersAsked);
    }
}

// Its bytes hold plausible EVO counts (all zero), but an EVO header that counts
// nothing is the whole file: a WTR file whose waypoint part is damaged is no EVO file
// either, and the file is of no format.
TEST(EtrexProbing, ADamagedWtrWaypointPartIsNotTakenForAnEmptyEVOFile) {
    Bytes damagedWtr = Bytes().raw(WtrPrefix(kWpt)).raw(WtrWayPoint("A", 18, 0, 0, 0.0f)).fill(0, 10);
    TempDir dir;
    WriteFile(dir.File("x.wtr"), damagedWtr);
    CGPSFileManager manager(CreateFormatPrototypes());
    OpenReport report;
    EXPECT_FALSE(manager.OpenFile(dir.File("x.wtr"), &report));
    EXPECT_EQ(report.format, nullptr);
}

TEST(EtrexProbing, UnreadableFilesAreNotRecognised) {
    TempDir dir;
    WriteFile(dir.File("empty.evo"), {});
    WriteFile(dir.File("held.evo"), SampleEvo());
    FileLock lock(dir.File("held.evo"));
    ASSERT_TRUE(lock.Held());
    for (const CGPSFile* format : {static_cast<const CGPSFile*>(new CEVOFile), static_cast<const CGPSFile*>(new CWTRFile)}) {
        std::unique_ptr<const CGPSFile> owner(format);
        for (const char* name : {"missing.evo", "empty.evo", "held.evo"}) {
            SCOPED_TRACE(name);
            int recognised = 0;
            EXPECT_FALSE(LoadFile(*format, dir.File(name), recognised));
            EXPECT_EQ(recognised, 0);
        }
    }
}

}  // namespace
