#include "EtrexFixtures.h"

#include <filesystem>

#include "core/ByteSink.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

Bytes EvoHeader(uint32_t waypoints, uint32_t tracks, uint32_t routes) {
    return Bytes().fill(0, 32).u32(waypoints).u32(tracks).u32(routes).fill(0, 4);
}

Bytes EvoWayPoint(const EvoWpt& w) {
    Bytes b = Bytes{0x00, 0xFF, 0x00, 0x60};
    b.u16(w.icon).fill(0x00, 6).fill(0xFF, 12);
    b.i32(w.latitude).i32(w.longitude).f32(w.height).f32(w.depth).u32(kUnknownBits);
    b.raw(Bytes{0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0x00});
    b.raw(w.name).u8('\n').raw(w.description).u8('\n');
    for (const std::string& text : w.texts) b.raw(text).u8('\n');
    return b;
}

Bytes EvoTrackHead(const std::string& name, uint32_t count) {
    return Bytes().u16(0).raw(name).u8('\n').u32(count);
}

Bytes EvoTrackPoint(const EvoTrkPt& p) {
    return Bytes().i32(p.latitude).i32(p.longitude).u32(p.time).f32(p.height).f32(p.depth).u32(p.newSegment);
}

Bytes EvoTrack(const std::string& name, const std::vector<EvoTrkPt>& points) {
    Bytes b = EvoTrackHead(name, static_cast<uint32_t>(points.size()));
    for (const EvoTrkPt& p : points) b.raw(EvoTrackPoint(p));
    return b;
}

Bytes EvoRouteHead(const std::string& name, uint32_t count) {
    return Bytes().fill(0x21, 21).raw(name).u8('\n').u32(count);
}

Bytes EvoRoutePoint(const std::string& name, uint16_t icon, int32_t latitude) {
    Bytes b = Bytes().fill(0x04, 4).u16(icon).fill(0x18, 18).i32(latitude).i32(0x01020304);
    b.f32(10.0f).f32(2.0f).fill(0x12, 12);
    b.raw(name).u8('\n').raw("desc").u8('\n').raw("a").u8('\n').raw("b").u8('\n').raw("c").u8('\n').raw("d").u8('\n');
    return b;
}

Bytes SampleEvoWithoutRoutes(uint32_t routeCount) {
    EvoWpt first;
    EvoWpt second;
    second.name = "CAMP";
    second.description = "";
    second.icon = 16384;
    second.height = FloatBits(kUnknownBits);
    second.depth = FloatBits(kUnknownBitsAlt);
    second.texts[0] = "t1";
    return Bytes()
        .raw(EvoHeader(2, 2, routeCount))
        .raw(EvoWayPoint(first))
        .raw(EvoWayPoint(second))
        .raw(EvoTrack("MORNING", {EvoTrkPt{1, 2, 86400, 10.0f, 0.0f, 1}, EvoTrkPt{3, 4, 86460, 11.0f, 0.0f, 0},
                                  EvoTrkPt{5, 6, 86520, FloatBits(kUnknownBits), 0.0f, 1}}))
        .raw(EvoTrack("EVENING", {EvoTrkPt{}}));
}

Bytes SampleEvo() {
    return SampleEvoWithoutRoutes(1)
        .raw(EvoRouteHead("TO LAKE", 2))
        .raw(EvoRoutePoint("R1", 18, 100))
        .fill(0x20, 20)
        .raw(EvoRoutePoint("R2", 16384, 200));
}

Bytes WtrPrefix(std::string_view id5) { return Bytes().raw(id5).fill(0, 11); }

Bytes WtrWayPoint(const std::string& name, uint16_t icon, int32_t latitude, int32_t longitude, float height) {
    return Bytes().fixed(name, 20).i32(latitude).i32(longitude).f32(height).fill(0x08, 8).u16(icon).fill(0x22, 22);
}

Bytes WtrTrackHead(const std::string& name, uint8_t showOnGPS, uint8_t flag2) {
    return Bytes().raw(WtrPrefix(kHdr)).u8(showOnGPS).u8(flag2).fixed(name, 16);
}

Bytes WtrTrackPoint(const WtrTrkPt& p) {
    return Bytes().i32(p.latitude).i32(p.longitude).u32(p.time).f32(p.height).f32(p.depth).u8(p.newSegment);
}

Bytes WtrRoutePoint(const std::string& name, uint16_t icon, int32_t latitude) {
    return Bytes().fill(0x04, 4).u16(icon).fill(0x18, 18).i32(latitude).i32(0x01020304).f32(10.0f).fill(0x12, 12)
        .fixed(name, 16);
}

Bytes SampleWtr() {
    return Bytes()
        .raw(WtrPrefix(kWpt))
        .raw(WtrWayPoint("HOME", 18, 0x12345678, -0x01234567, 123.5f))
        .raw(WtrWayPoint("CAMP", 16384, 100, 200, FloatBits(kUnknownBits)))
        .raw(WtrPrefix(kTrk))
        .raw(WtrTrackHead("MORNING"))
        .raw(WtrTrackPoint(WtrTrkPt{1, 2, 86400, 10.0f, 0.0f, 1}))
        .raw(WtrTrackPoint(WtrTrkPt{3, 4, 86460, FloatBits(kUnknownBitsAlt), 0.0f, 0}))
        .raw(WtrTrackHead("EVENING"))
        .raw(WtrTrackPoint(WtrTrkPt{}))
        .raw(WtrPrefix(kRte))
        .raw(WtrPrefix(kHdr))
        .fixed("TO LAKE", 16)
        .raw(WtrRoutePoint("R1", 18, 100));
}

gps::Waypoint ModelWaypoint(const std::string& name, int32_t latitude, int32_t longitude) {
    gps::Waypoint w;
    w.name = name;
    w.latitude = Degrees(latitude);
    w.longitude = Degrees(longitude);
    return w;
}

gps::Track ModelTrack(const std::string& name, size_t points) {
    gps::Track track;
    track.name = name;
    gps::TrackSegment& segment = track.segments.emplace_back();
    for (size_t i = 0; i < points; ++i) {
        segment.points.emplace_back(Degrees(static_cast<int32_t>(i + 1)), Degrees(-static_cast<int32_t>(i + 1)));
    }
    return track;
}

uint64_t LossCount(const CGPSFile& file, LossKind kind) {
    uint64_t count = 0;
    for (const ConversionLoss& loss : file.Losses()) {
        if (loss.kind == kind) count += loss.count;
    }
    return count;
}

std::string LossText(const CGPSFile& file) {
    std::string text;
    for (const ConversionLoss& loss : file.Losses()) {
        if (!text.empty()) text += " ";
        text += std::string(LossKindName(loss.kind)) + "=" + std::to_string(loss.count);
    }
    return text;
}

std::vector<uint8_t> Serialized(const CGPSFile& file) {
    ByteSink out;
    if (!file.Serialize(out)) return {};
    return out.Take();
}

std::unique_ptr<CGPSFile> LoadBytes(const CGPSFile& prototype, const std::vector<uint8_t>& bytes,
                                    const std::string& extension, int& recognised) {
    TempDir dir;
    std::string path = dir.File("file." + extension);
    WriteFile(path, bytes);
    recognised = 0;
    return LoadFile(prototype, path, recognised);
}

std::vector<uint8_t> SavedBytes(const CGPSFile& file, const std::string& extension) {
    TempDir dir;
    std::string path = dir.File("saved." + extension);
    if (!SaveNew(file, path)) return {};
    return ReadFile(path);
}

bool FailedSaveLeavesNothing(const CGPSFile& file, const std::string& name, uint64_t limit) {
    TempDir dir;
    int saved = 0;
    {
        FileSizeLimit small(static_cast<rlim_t>(limit));
        saved = SaveNew(file, dir.File(name));
    }
    return saved == 0 && std::filesystem::is_empty(dir.Path());
}
