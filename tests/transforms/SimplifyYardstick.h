// A plain recursive Douglas-Peucker filter, the yardstick the simplify transform's
// quality is held against. Distances are to the great-circle arc between two kept
// points on a sphere of the earth's mean radius, worked out with the navigator's
// formulas (bearings and cross-track distance), apart from the transform's own vectors.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/GpsData.h"

namespace transformtest {

inline constexpr double kMeanRadius = 6371008.8;

struct Radians {
    double latitude = 0;
    double longitude = 0;
};

inline std::vector<Radians> ToRadians(const std::vector<gps::TrackPoint>& points) {
    constexpr double kPerDegree = 3.14159265358979323846 / 180;
    std::vector<Radians> radians;
    for (const gps::TrackPoint& point : points) radians.push_back({point.latitude * kPerDegree, point.longitude * kPerDegree});
    return radians;
}

inline double CentralAngle(Radians a, Radians b) {
    const double dLatitude = std::sin((b.latitude - a.latitude) / 2);
    const double dLongitude = std::sin((b.longitude - a.longitude) / 2);
    const double h = dLatitude * dLatitude + std::cos(a.latitude) * std::cos(b.latitude) * dLongitude * dLongitude;
    return 2 * std::asin(std::sqrt(std::min(h, 1.0)));
}

inline double Bearing(Radians from, Radians to) {
    const double dLongitude = to.longitude - from.longitude;
    return std::atan2(std::sin(dLongitude) * std::cos(to.latitude),
                      std::cos(from.latitude) * std::sin(to.latitude) -
                          std::sin(from.latitude) * std::cos(to.latitude) * std::cos(dLongitude));
}

// Metres from p to the arc from a to b: across the arc where p lies beside it, else
// to the nearer end.
inline double DistanceToArc(Radians p, Radians a, Radians b) {
    const double fromA = CentralAngle(a, p);
    if (CentralAngle(a, b) < 1e-12 || fromA < 1e-15) return kMeanRadius * fromA;
    const double atA = Bearing(a, p) - Bearing(a, b);
    if (std::cos(atA) < 0) return kMeanRadius * fromA;
    if (std::cos(Bearing(b, p) - Bearing(b, a)) < 0) return kMeanRadius * CentralAngle(b, p);
    return kMeanRadius * std::abs(std::asin(std::sin(fromA) * std::sin(atA)));
}

// The farthest a dropped point lies from the line of the kept ones.
inline double LargestDeviation(const std::vector<Radians>& points, const std::vector<bool>& keep) {
    double largest = 0;
    size_t previous = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        if (!keep[i]) continue;
        for (size_t j = previous + 1; j < i; ++j) {
            largest = std::max(largest, DistanceToArc(points[j], points[previous], points[i]));
        }
        previous = i;
    }
    return largest;
}

// The recursion of the filter, worked out once: which point each range splits at and
// how far it lies. With a tolerance, a range splits where its point lies farther.
class DouglasPeuckerTree {
public:
    explicit DouglasPeuckerTree(const std::vector<Radians>& points) : points_(points) {
        if (points.size() > 2) root_ = Build(0, points.size() - 1);
    }

    // The points the filter keeps at tolerance metres.
    std::vector<bool> Keep(double tolerance) const {
        std::vector<bool> keep(points_.size(), false);
        keep.front() = keep.back() = true;
        if (root_ >= 0) Mark(root_, tolerance, keep);
        return keep;
    }

    // The filter at a count: the smallest tolerance that keeps at most count points.
    std::vector<bool> KeepAtMost(size_t count) const {
        std::vector<double> tolerances{0};
        for (const Node& node : nodes_) tolerances.push_back(node.distance);
        std::sort(tolerances.begin(), tolerances.end());
        size_t low = 0;
        size_t high = tolerances.size() - 1;  // the largest keeps only the ends
        while (low < high) {
            const size_t middle = (low + high) / 2;
            const std::vector<bool> keep = Keep(tolerances[middle]);
            if (static_cast<size_t>(std::count(keep.begin(), keep.end(), true)) <= count) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return Keep(tolerances[low]);
    }

private:
    struct Node {
        size_t at = 0;
        double distance = 0;
        int before = -1;
        int after = -1;
    };

    int Build(size_t first, size_t last) {
        if (last <= first + 1) return -1;
        Node node;
        node.distance = -1;
        for (size_t i = first + 1; i < last; ++i) {
            const double distance = DistanceToArc(points_[i], points_[first], points_[last]);
            if (distance > node.distance) {
                node.distance = distance;
                node.at = i;
            }
        }
        const int index = static_cast<int>(nodes_.size());
        nodes_.push_back(node);
        const int before = Build(first, node.at);
        const int after = Build(node.at, last);
        nodes_[static_cast<size_t>(index)].before = before;
        nodes_[static_cast<size_t>(index)].after = after;
        return index;
    }

    void Mark(int index, double tolerance, std::vector<bool>& keep) const {
        const Node& node = nodes_[static_cast<size_t>(index)];
        if (node.distance <= tolerance) return;
        keep[node.at] = true;
        if (node.before >= 0) Mark(node.before, tolerance, keep);
        if (node.after >= 0) Mark(node.after, tolerance, keep);
    }

    const std::vector<Radians>& points_;
    std::vector<Node> nodes_;
    int root_ = -1;
};

}  // namespace transformtest
