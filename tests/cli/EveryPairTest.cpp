// Every source format to every target it is offered, on the model: from the real files
// of other programs beside the repository and from a file of every format made here of
// data that holds a little of everything. What the target holds must arrive as it left;
// the losses the conversion reports must name exactly the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "app/logic/BatchTexts.h"
#include "core/ByteSink.h"
#include "core/Conversion.h"
#include "core/GPSFileManager.h"
#include "formats/FormatRegistry.h"
#include "platform/CodePage.h"
#include "support/ModelComparison.h"
#include "support/TestFiles.h"

namespace {

namespace fs = std::filesystem;

// Files whose texts are in a code page other than CP950, which the person would choose.
const std::map<std::string, std::string> kCodePages = {{"gdb-sample.gdb", "cp1252"}};

struct Source {
    std::string name;
    std::string path;  // a real file, or empty for one made here
    std::vector<uint8_t> bytes;
    std::string codePage = "cp950";
};

gps::Waypoint Place(const std::string& name, double latitude, double longitude) {
    gps::Waypoint w;
    w.name = name;
    w.latitude = latitude;
    w.longitude = longitude;
    return w;
}

// A little of everything the model holds, with values absent here and there.
gps::Data Everything() {
    gps::Data data;
    data.facts.name = "Everything";
    gps::Waypoint peak = Place("Peak", 24.123456, 121.654321);
    peak.height = 3952.4;
    peak.time = gps::Instant{1600000000250};
    peak.symbol = 106;  // summit
    peak.description = "the top";
    peak.comment = "windy";
    peak.depth = 1.5;
    peak.proximity = 50;
    peak.links.push_back({"http://example.org/peak", "Peak"});
    data.waypoints.push_back(peak);
    gps::Waypoint hut = Place("Hut", 24.1, 121.6);  // no height, no time, no symbol
    data.waypoints.push_back(hut);
    gps::Waypoint flag = Place("Flag", -33.5, -70.25);
    flag.symbol = 141;  // blue flag, which older formats lack
    flag.height = -12;
    data.waypoints.push_back(flag);

    gps::Route route;
    route.name = "Up";
    gps::RoutePoint start{hut, {}};
    start.legPoints = {{24.11, 121.62, std::nullopt}, {24.115, 121.64, 3000.0}};
    route.points.push_back(start);
    route.points.push_back({peak, {}});
    data.routes.push_back(route);

    gps::Track track;
    track.name = "Walk";
    for (int s = 0; s < 2; ++s) {
        gps::TrackSegment segment;
        for (int i = 0; i < 5; ++i) {
            gps::TrackPoint p(24.1 + 0.001 * (s * 5 + i), 121.6 + 0.001 * i);
            if (i != 2) p.SetHeight(2000.0 + 10 * i);
            p.SetTime(gps::Instant::FromSeconds(1600000000 + 60 * (s * 5 + i)));
            segment.points.push_back(p);
        }
        track.segments.push_back(segment);
    }
    data.tracks.push_back(track);
    return data;
}

std::vector<Source> Sources() {
    std::vector<Source> sources;
    for (const char* folder : {"", "/more"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(std::string(WAYFOLD_REALFILES_DIR) + folder, error)) {
            std::string name = entry.path().filename().string();
            if (!entry.is_regular_file() || name.size() > 13 && name.ends_with(".expected.txt")) continue;
            if (name == "README.md") continue;
            Source source{name, entry.path().string(), ReadFile(entry.path().string())};
            if (auto page = kCodePages.find(name); page != kCodePages.end()) source.codePage = page->second;
            sources.push_back(std::move(source));
        }
    }
    std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.name < b.name; });
    // A file of every format, made here of data that holds a little of everything.
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    for (int32_t index = 0; index < manager.GetFormatCount(); ++index) {
        std::unique_ptr<CGPSFile> file = manager.CreateNew(index);
        ByteSink out;
        if (!file || !file->FromModel(Everything()) || !file->Serialize(out)) continue;
        sources.push_back({"everything." + file->GetExtension(), "", out.Take()});
    }
    return sources;
}

std::string TestName(const ::testing::TestParamInfo<Source>& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class EveryPair : public ::testing::TestWithParam<Source> {};

TEST_P(EveryPair, WhatTheTargetHoldsArrivesAndTheLossesNameTheRest) {
    const Source& source = GetParam();
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    manager.SetCodePage(*platform::FindCodePage(source.codePage));
    OpenReport opened;
    std::unique_ptr<CGPSFile> file =
        manager.ParseFile(source.bytes, source.name.substr(source.name.rfind('.') + 1), opened);
    ASSERT_NE(file, nullptr);
    std::optional<gps::Data> model = ReadModel(*file);
    ASSERT_TRUE(model);
    TempDir dir;
    for (int32_t target : manager.Targets(*file)) {
        std::string extension = manager.GetFormat(target)->GetExtension();
        SCOPED_TRACE(source.name + " to " + extension);
        const TargetHolds* holds = HoldsOf(extension);
        ASSERT_NE(holds, nullptr) << "the test knows nothing of " << extension;
        std::string output = dir.File("out." + extension);
        ConvertOutcome outcome;
        ASSERT_EQ(manager.ConvertModel(*model, target, output, &outcome), 1);
        std::unique_ptr<CGPSFile> written = manager.OpenFile(output);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->GetWayPointCount(), outcome.wayPointsWritten);
        std::optional<gps::Data> arrived = ReadModel(*written);
        ASSERT_TRUE(arrived);
        for (const std::string& finding : CompareConverted(*model, *arrived, *holds, outcome.losses)) {
            ADD_FAILURE() << finding;
        }
    }
}

// A batch lets the source go as its model is made and the model as the target is
// built, so that a large file is never held three times over; what it writes must be
// what a conversion that keeps them writes, byte for byte, with the same losses.
TEST_P(EveryPair, LettingTheSourceGoWritesTheSameBytes) {
    const Source& source = GetParam();
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    manager.SetCodePage(*platform::FindCodePage(source.codePage));
    std::string extension = source.name.substr(source.name.rfind('.') + 1);
    OpenReport opened;
    std::unique_ptr<CGPSFile> file = manager.ParseFile(source.bytes, extension, opened);
    ASSERT_NE(file, nullptr);
    std::optional<gps::Data> model = ReadModel(*file);
    ASSERT_TRUE(model);
    TempDir dir;
    for (int32_t target : manager.Targets(*file)) {
        std::string targetExtension = manager.GetFormat(target)->GetExtension();
        SCOPED_TRACE(source.name + " to " + targetExtension);
        ConvertOutcome kept;
        ASSERT_EQ(manager.ConvertModel(*model, target, dir.File("kept." + targetExtension), &kept), 1);

        std::unique_ptr<CGPSFile> taken = manager.ParseFile(source.bytes, extension, opened);
        ASSERT_NE(taken, nullptr);
        ConversionRequest request;
        request.targetIndex = target;
        request.destination = ConvertDestination(dir.File("taken." + targetExtension));
        Conversion conversion(manager, std::move(request));
        ASSERT_TRUE(conversion.Build(std::move(taken), false) && conversion.Write());
        EXPECT_EQ(taken, nullptr);
        ASSERT_TRUE(conversion.Check() && conversion.Publish()) << ConversionFailureReason(
            conversion.Outcome(), manager.GetFormat(target), "taken." + targetExtension, Language::English);
        const ConvertOutcome& outcome = conversion.Outcome();
        EXPECT_EQ(ReadFile(dir.File("taken." + targetExtension)), ReadFile(dir.File("kept." + targetExtension)));
        EXPECT_EQ(outcome.losses, kept.losses);
        EXPECT_EQ(outcome.wayPointsWritten, kept.wayPointsWritten);
    }
}

GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(EveryPair);
INSTANTIATE_TEST_SUITE_P(Sources, EveryPair, ::testing::ValuesIn(Sources()), TestName);

}  // namespace
