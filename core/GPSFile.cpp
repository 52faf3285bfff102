#include "core/GPSFile.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/FileSystem.h"

bool IsUnknownHeightBits(uint32_t floatBits) {
    return floatBits == kUnknownHeightBits || floatBits == kUnknownHeightBitsAlt;
}

bool IsUnknownHeight(double height) {
    float narrowed = static_cast<float>(height);
    uint32_t bits = 0;
    std::memcpy(&bits, &narrowed, sizeof bits);
    return IsUnknownHeightBits(bits);
}

CGPSFile::~CGPSFile() = default;

std::unique_ptr<CGPSFile> CGPSFile::CreateNew() const { return nullptr; }
std::string CGPSFile::GetExtension() const { return {}; }
std::string CGPSFile::GetDescription() const { return {}; }

std::unique_ptr<CGPSFile> CGPSFile::Load(const std::string&, int& recognised) const {
    recognised = 0;
    return nullptr;
}

TreeItem CGPSFile::FillTree(ITreeView&) const { return 0; }
int32_t CGPSFile::GetWayPointCount() const { return 0; }
int CGPSFile::GetWayPoints(GPSWayPointInfo*) const { return 0; }

std::unique_ptr<GPSWayPointInfo[]> CGPSFile::AllocWayPoints() const {
    int32_t count = GetWayPointCount();
    if (count <= 0) return nullptr;
    // Ten spare records, as callers of old expected; zero-filled so that a format
    // that leaves a field alone leaves nothing undefined behind.
    std::unique_ptr<GPSWayPointInfo[]> records(new (std::nothrow)
                                                   GPSWayPointInfo[static_cast<size_t>(count) + 10]());
    if (!records) return nullptr;
    if (!GetWayPoints(records.get())) return nullptr;
    return records;
}

int CGPSFile::FillWayPointList(IListBox* list) const {
    if (!list) return 0;
    list->Clear();
    int32_t count = GetWayPointCount();
    std::unique_ptr<GPSWayPointInfo[]> records = AllocWayPoints();
    if (!records) return 0;
    for (int32_t i = 0; i < count; ++i) {
        char line[128];
        std::snprintf(line, sizeof line, "%s %3.lf", records[i].name, records[i].height);
        list->Append(line);
    }
    return count;
}

int32_t CGPSFile::GetTrackCount() const { return 0; }
int32_t CGPSFile::GetTrackPointCount() const { return 0; }
int CGPSFile::GetTracks(GPSTrackInfo*) const { return 0; }
int32_t CGPSFile::GetRouteCount() const { return 0; }
int32_t CGPSFile::GetMapCount() const { return 0; }
int CGPSFile::ImportFrom(const CGPSFile&) { return 0; }
int CGPSFile::CanImportFrom(const CGPSFile&) const { return 0; }
int CGPSFile::Save(const std::string&) const { return 0; }
int CGPSFile::ImportWayPoints(const CGPSFile&, int32_t, const char*) { return 0; }

int ReadWholeFile(const std::string& path, std::vector<uint8_t>& data) {
    return platform::ReadExclusive(path, data) == platform::ReadResult::Ok ? 1 : 0;
}
