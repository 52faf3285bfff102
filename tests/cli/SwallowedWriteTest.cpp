// A disk that swallows a write (the kernel says 4 KiB were written; nothing was, and
// what follows lands 4 KiB early) must never give a published output: the check reads
// the file back as written and finds what is missing, in every format that writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

#include "app/logic/BatchTexts.h"
#include "core/Conversion.h"
#include "formats/FormatRegistry.h"
#include "platform/SaveCalls.h"
#include "support/TestFiles.h"

namespace {

constexpr size_t kSwallowed = 4096;

// The write of the save: every byte goes through until swallowAt bytes are in the
// file; the next write then takes up to 4 KiB and writes nothing; the rest goes through.
struct SwallowingWrite {
    static inline uint64_t swallowAt = 0;
    static inline uint64_t passed = 0;
    static inline bool swallowed = false;

    static ssize_t Write(int fd, const void* data, size_t size) {
        if (!swallowed && passed + size > swallowAt) {
            if (passed < swallowAt) {
                ssize_t written = ::write(fd, data, static_cast<size_t>(swallowAt - passed));
                if (written > 0) passed += static_cast<uint64_t>(written);
                return written;
            }
            swallowed = true;
            return static_cast<ssize_t>(std::min(size, kSwallowed));
        }
        ssize_t written = ::write(fd, data, size);
        if (written > 0) passed += static_cast<uint64_t>(written);
        return written;
    }
    static void Arm(uint64_t at) {
        swallowAt = at;
        passed = 0;
        swallowed = false;
    }
};

// Waypoints, a route and a long track with heights and times: what every format
// that writes holds something of.
gps::Data Sample() {
    gps::Data data;
    for (int i = 0; i < 40; ++i) {
        gps::Waypoint& waypoint = data.waypoints.emplace_back();
        waypoint.name = "WPT" + std::to_string(i);
        waypoint.latitude = 47.0 + i * 0.001;
        waypoint.longitude = 8.0 + i * 0.001;
        waypoint.height = 400.0 + i;
    }
    gps::Route& route = data.routes.emplace_back();
    route.name = "ROUTE";
    for (int i = 0; i < 10; ++i) route.points.push_back({data.waypoints[static_cast<size_t>(i)], {}});
    gps::Track& track = data.tracks.emplace_back();
    track.name = "ACTIVE LOG";
    gps::TrackSegment& segment = track.segments.emplace_back();
    for (int i = 0; i < 3000; ++i) {
        gps::TrackPoint& point = segment.points.emplace_back();
        point.latitude = 47.0 + i * 0.0001;
        point.longitude = 8.0 + i * 0.0001;
        point.SetHeight(500.0 + (i % 50));
        point.SetTime(gps::Instant{1700000000000 + i * 1000LL});
    }
    return data;
}

int32_t IndexOf(const CGPSFileManager& manager, const std::string& extension) {
    for (int32_t i = 0; i < manager.GetFormatCount(); ++i) {
        if (manager.GetFormat(i)->GetExtension() == extension) return i;
    }
    return -1;
}

struct Converted {
    bool published = false;
    ConvertOutcome outcome;
};

Converted ConvertSample(const CGPSFileManager& manager, int32_t target, const std::string& path) {
    ConversionRequest request;
    request.targetIndex = target;
    request.destination = ConvertDestination(path);
    Conversion conversion(manager, std::move(request));
    Converted converted;
    converted.published = conversion.BuildFromModel(Sample(), false) && conversion.Write() && conversion.Check() &&
                          conversion.Publish();
    converted.outcome = conversion.Outcome();
    return converted;
}

TEST(SwallowedWrite, IsNeverPublishedAndTheResultSaysSo) {
    // The formats that write; TCX joins the table once it writes.
    const char* targets[] = {"gdb", "mps", "gpx", "gtm", "kml", "kmz", "fit", "evo", "wtr"};
    CGPSFileManager manager(CreateFormatPrototypes());
    for (const char* extension : targets) {
        SCOPED_TRACE(extension);
        int32_t target = IndexOf(manager, extension);
        ASSERT_GE(target, 0);
        TempDir dir;
        // The whole output first, for its size: the swallowed write falls at 60% of it.
        Converted whole = ConvertSample(manager, target, dir.File(std::string("whole.") + extension));
        ASSERT_TRUE(whole.published) << ConversionFailureReason(whole.outcome, manager.GetFormat(target), "whole",
                                                                Language::English);
        uint64_t size = std::filesystem::file_size(dir.File(std::string("whole.") + extension));

        platform::SaveSystemCalls calls = platform::SystemSaveCalls();
        calls.write = SwallowingWrite::Write;
        SwallowingWrite::Arm(size * 6 / 10);
        std::string path = dir.File(std::string("damaged.") + extension);
        Converted damaged;
        {
            platform::ScopedSaveCalls swallowing(calls);
            damaged = ConvertSample(manager, target, path);
        }
        EXPECT_TRUE(SwallowingWrite::swallowed);
        EXPECT_FALSE(damaged.published);
        EXPECT_FALSE(FileExists(path)) << "the damaged output never had its name";
        EXPECT_EQ(damaged.outcome.step, ConvertStep::Check);
        std::string reason =
            ConversionFailureReason(damaged.outcome, manager.GetFormat(target), path, Language::English);
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), std::filesystem::directory_iterator()),
                  1)
            << "nothing but the whole output is left: " << reason;
    }
}

}  // namespace
