// The series an elevation profile draws of one track or route: for every point its
// distance from the start along the line, its time, and the height and recorded
// channels, as plain arrays that a chart of a hundred thousand points runs through
// fast. A value a point lacks is NaN, so that the chart leaves a gap there.
#pragma once

#include <cstddef>
#include <vector>

#include "app/logic/Statistics.h"

namespace stats {

enum class Series { Height, HeartRate, Speed, Cadence, Power };
inline constexpr Series kAllSeries[] = {Series::Height, Series::HeartRate, Series::Speed, Series::Cadence,
                                        Series::Power};

struct Profile {
    std::vector<double> latitude;
    std::vector<double> longitude;
    std::vector<double> distance;  // metres from the start; segments are not joined, so
                                   // the first point of a segment is where the last ended
    std::vector<double> seconds;   // from the first time of the line; NaN without a time
    std::vector<double> height;    // metres
    std::vector<double> heartRate;  // beats per minute
    std::vector<double> speed;     // m/s: recorded, else from the neighbouring timed points
    std::vector<double> cadence;   // per minute
    std::vector<double> power;     // watts

    size_t Size() const { return distance.size(); }
    const std::vector<double>& Values(Series series) const;
    // Whether any point has a value of the series.
    bool Has(Series series) const;
    bool HasTimes() const;
};

Profile ProfileOfSegments(const Segments& segments);
Profile ProfileOfTrack(const gps::Track& track);
Profile ProfileOfRoute(const gps::Route& route);

// The index of the point nearest to a position (by a flat measure, good for picking
// at a pointer), or Size() for an empty profile.
size_t NearestPoint(const Profile& profile, double latitude, double longitude);

}  // namespace stats
