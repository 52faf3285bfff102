// The transform stage: what a person asked to change of the data on its way from the
// source to the target, applied to the model between reading and building the target.
// Each transform lives in a file of its own and reports what it changed in numbers;
// the front ends put them into words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/GpsData.h"

namespace gps::transforms {

// A box of latitudes and longitudes, in degrees; west may exceed east across the
// antimeridian.
struct Box {
    double south = 0;
    double west = 0;
    double north = 0;
    double east = 0;
};

// A circle on the ground: a centre in degrees and a radius in metres.
struct Circle {
    double latitude = 0;
    double longitude = 0;
    double metres = 0;
};

enum class SplitRule { None, Day, Gap };

// What to do, in the order the stage applies it whatever order it was asked in.
struct Options {
    bool keepWaypoints = true;  // --only
    bool keepRoutes = true;
    bool keepTracks = true;
    std::optional<Box> crop;
    std::vector<Circle> privacy;
    std::optional<int64_t> timeShiftMilliseconds;
    SplitRule split = SplitRule::None;
    int64_t splitGapMinutes = 0;  // for SplitRule::Gap
    bool reverse = false;
    std::optional<size_t> simplifyCount;   // at most this many points a line
    std::optional<double> simplifyMetres;  // drop points while each stays this close to the line
    std::optional<size_t> tracksToRoutes;  // each track a route of at most this many points
    bool routesToTracks = false;

    // Whether nothing is asked: the stage leaves the data as it is.
    bool Empty() const;
};

// What the stage changed, in numbers; zero where a transform was not asked or changed
// nothing.
struct Report {
    // By only, crop and privacy together (a line crop or privacy left empty goes too).
    size_t waypointsRemoved = 0;
    size_t routesRemoved = 0;
    size_t tracksRemoved = 0;
    size_t pointsRemoved = 0;      // by crop and privacy
    size_t segmentsAdded = 0;      // tracks cut into segments by crop and privacy
    // Track points, route points and waypoints crop and privacy took away, each
    // transform on its own (the totals above count both).
    size_t croppedTrackPoints = 0;
    size_t croppedRoutePoints = 0;
    size_t croppedWaypoints = 0;
    size_t privacyTrackPoints = 0;
    size_t privacyRoutePoints = 0;
    size_t privacyWaypoints = 0;
    size_t routePointsRemoved = 0;  // by crop and privacy
    size_t timesShifted = 0;
    size_t tracksSplit = 0;        // tracks that split-tracks cut
    size_t tracksAfterSplit = 0;   // and the tracks they became
    size_t linesReversed = 0;
    size_t pointsBeforeSimplify = 0;  // track and route points of the lines simplify met
    size_t pointsAfterSimplify = 0;
    size_t linesSimplified = 0;       // tracks and routes that lost points
    // The farthest any dropped point lies from the simplified line.
    double simplifyLargestDeviationMetres = 0;
    size_t routesMade = 0;         // by tracks-to-routes
    size_t tracksMade = 0;         // by routes-to-tracks

    bool operator==(const Report&) const = default;
};

// Applies every transform options asks for to data, in the stage's order: only, crop,
// privacy, time shift, split, reverse, simplify, tracks to routes and routes to tracks.
Report Apply(const Options& options, Data& data);

// Simplifies one run of points to at most count points (count >= 2), keeping the
// first and the last; for a target that holds fewer points than a track has.
std::vector<TrackPoint> SimplifyToCount(const std::vector<TrackPoint>& points, size_t count);
// Simplifies a whole track to at most count points (count >= 2) with the algorithm of
// the simplify transform, its segments and the details of its points kept; returns
// how many points went.
size_t SimplifyTrackToCount(Track& track, size_t count);

// What merging several files' data into one found.
struct MergeReport {
    size_t inputs = 0;
    size_t waypoints = 0;           // in the merged data
    size_t duplicateWaypoints = 0;  // the same name at the same position, kept once
    size_t routes = 0;
    size_t tracks = 0;
    size_t trackPoints = 0;
    bool operator==(const MergeReport&) const = default;
};

// Merges inputs, in their order, into one: their waypoints (each name and position
// once), routes, tracks and map sets one after the other; the facts of the first.
Data Merge(std::vector<Data> inputs, MergeReport* report = nullptr);

}  // namespace gps::transforms
