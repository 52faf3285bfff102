// What each import notes as left out when the target cannot hold it: routes into a
// format without routes, segments joined into one track, texts CP950 lacks. An
// import that leaves nothing out notes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ConvertTestSupport.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"
#include "formats/gdb/GDBFile.h"
#include "formats/gpx/GPXFile.h"
#include "formats/mps/MPSFile.h"
#include "support/TestFiles.h"

namespace {

// The first two numbers, the time and the other floats are the same for each point, so the segment
// flag alone decides what an import joins.
EVOTrackPoint EvoPoint(uint32_t newSegment) { return EVOTrackPoint{1, 2, 86400, 5.0f, 0.0f, newSegment}; }

// An EVO object with two tracks of 2 and 1 extra segments, and routes routes.
std::unique_ptr<CEVOFile> EvoWithSegmentsAndRoutes(size_t routes) {
    auto owned = std::make_unique<CEVOFile>();
    CEVOFile& evo = *owned;
    EVOTrackRecord& first = evo.tracks.records.emplace_back();
    // The flag on the first point opens the track itself and is no loss. The flags at index 2 and
    // 3 start two more segments; with the one extra in the second track that makes the 3 the MPS
    // case expects.
    first.Points = {EvoPoint(1), EvoPoint(0), EvoPoint(1), EvoPoint(1)};
    EVOTrackRecord& second = evo.tracks.records.emplace_back();
    second.Points = {EvoPoint(1), EvoPoint(1)};
    // Default route records are enough, since the note holds a number of routes and nothing of
    // their content.
    evo.routes.records.resize(routes);
    return owned;
}

std::unique_ptr<CEVOFile> EvoOneSegmentEach() {
    auto evo = std::make_unique<CEVOFile>();
    // One track opens with the flag set and the other without it. Neither has a later flag, so
    // joining leaves nothing out in either form.
    evo->tracks.records.emplace_back().Points = {EvoPoint(1), EvoPoint(0)};
    evo->tracks.records.emplace_back().Points = {EvoPoint(0)};
    return evo;
}

std::unique_ptr<CWTRFile> WtrWithRoutes(size_t routes) {
    auto wtr = std::make_unique<CWTRFile>();
    wtr->routes.records.resize(routes);
    return wtr;
}

std::unique_ptr<CGDBFile> GdbWithTexts(const std::vector<std::string>& names, const std::string& trackName) {
    auto owned = std::make_unique<CGDBFile>();
    CGDBFile& gdb = *owned;
    for (const std::string& name : names) {
        auto w = std::make_unique<CGDBChunkWayPoint>();
        w->Name = name;
        // Build comes after the name is set and before the chunk is moved into the file; after the
        // move, w is empty and must not be used.
        w->Build();
        gdb.AppendWayPoint(std::move(w));
    }
    auto track = std::make_unique<CGDBChunkTrack>();
    track->Name = trackName;
    track->Build();
    gdb.AppendTrack(std::move(track));
    return owned;
}

struct Case {
    const char* what;
    // Held as a function so that the import runs inside the loop, where a failure in Imported
    // carries the name of its case.
    std::function<std::vector<ConversionLoss>()> import;
    std::vector<ConversionLoss> expected;
};

template <typename Target, typename Source>
std::vector<ConversionLoss> Imported(const std::unique_ptr<Source>& source) {
    Target target;
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The losses are returned even when the import result is wrong.
    EXPECT_EQ(target.ImportFrom(*source), 1);
    return target.Losses();
}

TEST(LossNotes, EveryImportNotesWhatItLeavesOut) {
    // UTF-8 for U+1F600, a character CP950 has no code for.
    const std::string emoji = "\xF0\x9F\x98\x80";
    // In the GDB case with 3 lost texts, "ok" fits, while two waypoint names and the track name
    // hold the emoji: a text counts once. The track name "t?" shows that a question mark already
    // in the source is not taken for a lost character.
    const Case cases[] = {
        {"EVO to MPS joins segments and leaves routes",
         [] { return Imported<CMPSFile>(EvoWithSegmentsAndRoutes(2)); },
         {{LossKind::Segments, 3}, {LossKind::Routes, 2}}},
        {"EVO to MPS of one segment a track leaves nothing",
         [] { return Imported<CMPSFile>(EvoOneSegmentEach()); }, {}},
        {"EVO to WTR keeps segments and leaves routes",
         [] { return Imported<CWTRFile>(EvoWithSegmentsAndRoutes(1)); },
         {{LossKind::Routes, 1}}},
        {"WTR to EVO leaves routes", [] { return Imported<CEVOFile>(WtrWithRoutes(3)); }, {{LossKind::Routes, 3}}},
        {"WTR to EVO without routes", [] { return Imported<CEVOFile>(WtrWithRoutes(0)); }, {}},
        {"GDB to MPS: texts CP950 lacks",
         [emoji] { return Imported<CMPSFile>(GdbWithTexts({"ok", emoji + "a", "b" + emoji}, emoji)); },
         {{LossKind::Texts, 3}}},
        {"GDB to MPS: Chinese texts are no loss",
         [] { return Imported<CMPSFile>(GdbWithTexts({"\xE5\x8C\x97\xE6\x8A\x95"}, "t?")); },
         {}},
        {"GDB to GPX", [] { return Imported<CGPXFile>(GdbWithTexts({"x"}, "y")); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<ConversionLoss> losses = c.import();
        // Stops before the index loop, which would otherwise read past the shorter list. Losses
        // are compared by position, so segments must be noted before routes.
        ASSERT_EQ(losses.size(), c.expected.size());
        for (size_t i = 0; i < losses.size(); ++i) {
            EXPECT_EQ(losses[i].kind, c.expected[i].kind) << i;
            EXPECT_EQ(losses[i].count, c.expected[i].count) << i;
        }
    }
}

}  // namespace
