/*
 * Joins several inputs into one in the order given, moving their contents out instead of copying
 * them. A waypoint is dropped when one already kept has the same name and position, whether that
 * came from the same input or an earlier one. Map sets equal to one already held are dropped too,
 * while routes and tracks are all appended. The facts come from the first input, and the totals
 * are counted once everything is in.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/transforms/Transforms.h"

namespace gps::transforms {
namespace {

// Two files may hold one waypoint with positions rounded differently (semicircles,
// six decimals of a degree): closer than this, in degrees, is the same position.
constexpr double kSamePositionDegrees = 1e-6;

bool SamePosition(const Waypoint& a, const Waypoint& b) {
    return std::abs(a.latitude - b.latitude) <= kSamePositionDegrees &&
           std::abs(a.longitude - b.longitude) <= kSamePositionDegrees;
}

}  // namespace

Data Merge(std::vector<Data> inputs, MergeReport* report) {
    Data merged;
    MergeReport counts;
    counts.inputs = inputs.size();
    if (!inputs.empty()) merged.facts = inputs.front().facts;
    // The waypoints kept so far under each name.
    std::unordered_map<std::string, std::vector<size_t>> byName;
    for (Data& input : inputs) {
        for (Waypoint& waypoint : input.waypoints) {
            std::vector<size_t>& same = byName[waypoint.name];
            // The lists hold indexes because merged.waypoints may move its elements as it grows.
            // Under one name, latitudes 0.0000004 degrees apart are a duplicate, 0.000002 apart
            // are two waypoints.
            const bool seen = std::any_of(same.begin(), same.end(), [&](size_t index) {
                return SamePosition(merged.waypoints[index], waypoint);
            });
            if (seen) {
                ++counts.duplicateWaypoints;
                continue;
            }
            same.push_back(merged.waypoints.size());
            merged.waypoints.push_back(std::move(waypoint));
        }
        std::move(input.routes.begin(), input.routes.end(), std::back_inserter(merged.routes));
        std::move(input.tracks.begin(), input.tracks.end(), std::back_inserter(merged.tracks));
        for (MapSet& mapSet : input.mapSets) {
            if (std::find(merged.mapSets.begin(), merged.mapSets.end(), mapSet) == merged.mapSets.end()) {
                merged.mapSets.push_back(std::move(mapSet));
            }
        }
    }
    counts.waypoints = merged.waypoints.size();
    counts.routes = merged.routes.size();
    counts.tracks = merged.tracks.size();
    counts.trackPoints = merged.TrackPointCount();
    if (report) *report = counts;
    return merged;
}

}  // namespace gps::transforms
