// The model of a real file, read through the registry as a conversion reads it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "core/GPSFileManager.h"
#include "core/GpsData.h"
#include "formats/FormatRegistry.h"

namespace transformtest {

// The data of a file under the real files folder, or none where it is absent.
// WAYFOLD_REALFILES_DIR in the environment names the folder where a worktree does not
// sit beside it.
inline std::optional<gps::Data> ReadRealData(const std::string& relativePath) {
#ifndef WAYFOLD_REALFILES_DIR
    (void)relativePath;
    return std::nullopt;
#else
    const char* folder = std::getenv("WAYFOLD_REALFILES_DIR");
    const std::filesystem::path path = std::filesystem::path(folder ? folder : WAYFOLD_REALFILES_DIR) / relativePath;
    if (!std::filesystem::exists(path)) return std::nullopt;
    static const CGPSFileManager registry{CreateFormatPrototypes()};
    std::unique_ptr<CGPSFile> file = registry.OpenFile(path.string());
    if (!file) return std::nullopt;
    return file->ToModel();
#endif
}

// Every point of a track, its segments one after the other.
inline std::vector<gps::TrackPoint> AllPoints(const gps::Track& track) {
    std::vector<gps::TrackPoint> points;
    for (const gps::TrackSegment& segment : track.segments) {
        points.insert(points.end(), segment.points.begin(), segment.points.end());
    }
    return points;
}

}  // namespace transformtest
