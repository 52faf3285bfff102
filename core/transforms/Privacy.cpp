#include "core/transforms/Privacy.h"

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>

#include "core/transforms/PositionFilter.h"

namespace gps::transforms {
namespace {

// No degree of latitude is shorter than this on the WGS84 ellipsoid (at the equator,
// 110,574 m): a position farther than the radius in latitude alone needs no geodesic.
constexpr double kShortestDegreeOfLatitudeMetres = 110000;
constexpr double kMeanEarthRadiusMetres = 6371008.8;
// The great circle on the mean sphere and the geodesic on the ellipsoid differ by less
// than this share of the distance (about 0.5% at most); only positions nearer the
// circle's edge than that need the slower geodesic.
constexpr double kSphereError = 0.01;

double SphereMetres(double latitude1, double longitude1, double latitude2, double longitude2) {
    constexpr double kRadians = 3.14159265358979323846 / 180;
    const double sinLatitude = std::sin((latitude2 - latitude1) * kRadians / 2);
    const double sinLongitude = std::sin((longitude2 - longitude1) * kRadians / 2);
    const double haversine = sinLatitude * sinLatitude +
                             std::cos(latitude1 * kRadians) * std::cos(latitude2 * kRadians) * sinLongitude * sinLongitude;
    return 2 * kMeanEarthRadiusMetres * std::asin(std::sqrt(std::min(haversine, 1.0)));
}

}  // namespace

bool Within(const Circle& circle, double latitude, double longitude) {
    if (std::abs(latitude - circle.latitude) * kShortestDegreeOfLatitudeMetres > circle.metres) return false;
    const double sphere = SphereMetres(circle.latitude, circle.longitude, latitude, longitude);
    if (sphere > circle.metres * (1 + kSphereError) + 1) return false;
    if (sphere < circle.metres * (1 - kSphereError) - 1) return true;
    double metres = 0;
    GeographicLib::Geodesic::WGS84().Inverse(circle.latitude, circle.longitude, latitude, longitude, metres);
    return metres <= circle.metres;
}

void RemoveWithinCircles(const std::vector<Circle>& circles, Data& data, Report& report) {
    if (circles.empty()) return;
    const PositionFilterCounts counts = RemovePositions(data, [&circles](double latitude, double longitude) {
        for (const Circle& circle : circles) {
            if (Within(circle, latitude, longitude)) return true;
        }
        return false;
    });
    report.privacyWaypoints += counts.waypoints;
    report.privacyRoutePoints += counts.routePoints;
    report.privacyTrackPoints += counts.trackPoints;
    report.waypointsRemoved += counts.waypoints;
    report.routePointsRemoved += counts.routePoints;
    report.pointsRemoved += counts.trackPoints;
    report.segmentsAdded += counts.segmentsAdded;
    report.routesRemoved += counts.routesEmptied;
    report.tracksRemoved += counts.tracksEmptied;
}

}  // namespace gps::transforms
