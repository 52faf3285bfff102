#include "core/transforms/LineSimplifier.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <queue>

namespace gps::transforms {
namespace {

// The mean radius of the earth (IUGG), metres: the sphere's error against the ellipsoid
// stays under half a percent, far below what choosing points to drop needs.
constexpr double kEarthRadiusMetres = 6371008.8;

struct Vector3 {
    double x = 0;
    double y = 0;
    double z = 0;
};

double Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vector3 Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 UnitVector(const GroundPosition& position) {
    const double latitude = position.latitude * std::numbers::pi / 180;
    const double longitude = position.longitude * std::numbers::pi / 180;
    return {std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude), std::sin(latitude)};
}

// How far a position lies from an arc, as the squared sine of the angle: exact for
// small distances (where 1 - cos would lose them to rounding) and growing with the
// distance up to a quarter of the earth, as far as ordering needs.
class Arc {
public:
    Arc(const Vector3& from, const Vector3& to) : from_(from), to_(to) {
        const Vector3 normal = Cross(from, to);
        const double length = std::sqrt(Dot(normal, normal));
        degenerate_ = length < 1e-15;
        if (degenerate_) return;
        normal_ = {normal.x / length, normal.y / length, normal.z / length};
        afterFrom_ = Cross(normal_, from);
        beforeTo_ = Cross(to, normal_);
    }

    double SquaredSine(const Vector3& point) const {
        if (!degenerate_ && Dot(point, afterFrom_) >= 0 && Dot(point, beforeTo_) >= 0) {
            const double sine = Dot(point, normal_);
            return sine * sine;
        }
        const Vector3 toFrom = Cross(point, from_);
        const Vector3 toTo = Cross(point, to_);
        double fromSquared = Dot(toFrom, toFrom);
        double toSquared = Dot(toTo, toTo);
        // Beyond a right angle the sine shrinks again: count such a point as a quarter.
        if (Dot(point, from_) < 0) fromSquared = 1;
        if (Dot(point, to_) < 0) toSquared = 1;
        return std::min(fromSquared, toSquared);
    }

private:
    Vector3 from_;
    Vector3 to_;
    Vector3 normal_;
    Vector3 afterFrom_;
    Vector3 beforeTo_;
    bool degenerate_ = false;
};

double Metres(double squaredSine) { return kEarthRadiusMetres * std::asin(std::sqrt(std::min(squaredSine, 1.0))); }

// A piece of the line between two kept positions, with its farthest position.
struct Piece {
    size_t first = 0;
    size_t last = 0;
    size_t farthest = 0;
    double squaredSine = 0;
    bool operator<(const Piece& other) const { return squaredSine < other.squaredSine; }
};

Piece Measure(const std::vector<Vector3>& points, size_t first, size_t last) {
    Piece piece{first, last, first + 1, -1};
    const Arc arc(points[first], points[last]);
    // Of equally far positions (a straight line, a regular zigzag) the one nearest the
    // middle: taking the first would peel one position a split and make the whole
    // quadratic.
    const size_t middle = first + (last - first) / 2;
    size_t offMiddle = 0;
    for (size_t i = first + 1; i < last; ++i) {
        const double squaredSine = arc.SquaredSine(points[i]);
        if (squaredSine < piece.squaredSine) continue;
        const size_t off = i < middle ? middle - i : i - middle;
        if (squaredSine > piece.squaredSine || off < offMiddle) {
            piece.squaredSine = squaredSine;
            piece.farthest = i;
            offMiddle = off;
        }
    }
    return piece;
}

// Where the best prefix stopped short of the point limit, adds what more points it can
// without leaving any piece farther than that prefix left it: a split is taken only
// where both halves stay within. Returns the largest deviation then left.
double FillUp(const std::vector<Vector3>& points, size_t maxPoints, double limitSquaredSine, double bound,
              SimplifiedLine& line) {
    std::priority_queue<Piece> pieces;
    size_t previous = 0;
    for (size_t i = 1; i < points.size(); ++i) {
        if (!line.keep[i]) continue;
        if (i - previous > 1) pieces.push(Measure(points, previous, i));
        previous = i;
    }
    double left = 0;
    while (!pieces.empty() && line.kept < maxPoints && pieces.top().squaredSine > limitSquaredSine) {
        const Piece piece = pieces.top();
        pieces.pop();
        std::optional<Piece> before;
        std::optional<Piece> after;
        if (piece.farthest - piece.first > 1) before = Measure(points, piece.first, piece.farthest);
        if (piece.last - piece.farthest > 1) after = Measure(points, piece.farthest, piece.last);
        if ((before && before->squaredSine > bound) || (after && after->squaredSine > bound)) {
            left = std::max(left, piece.squaredSine);
            continue;
        }
        line.keep[piece.farthest] = true;
        ++line.kept;
        if (before) pieces.push(*before);
        if (after) pieces.push(*after);
    }
    if (!pieces.empty()) left = std::max(left, pieces.top().squaredSine);
    return left;
}

}  // namespace

SimplifiedLine SimplifyLine(const std::vector<GroundPosition>& positions, const std::vector<size_t>& fixed,
                            const SimplifyLimits& limits) {
    SimplifiedLine line;
    const size_t count = positions.size();
    line.keep.assign(count, true);
    line.kept = count;
    if (count <= 2) return line;
    const size_t maxPoints = limits.maxPoints ? std::max<size_t>(*limits.maxPoints, 2) : count;
    if (count <= maxPoints && !limits.maxMetres) return line;

    std::vector<Vector3> points(count);
    std::transform(positions.begin(), positions.end(), points.begin(), UnitVector);

    std::vector<size_t> anchors{0, count - 1};
    for (size_t index : fixed) {
        if (index < count) anchors.push_back(index);
    }
    std::sort(anchors.begin(), anchors.end());
    anchors.erase(std::unique(anchors.begin(), anchors.end()), anchors.end());

    std::priority_queue<Piece> pieces;
    for (size_t i = 0; i + 1 < anchors.size(); ++i) {
        if (anchors[i + 1] - anchors[i] > 1) pieces.push(Measure(points, anchors[i], anchors[i + 1]));
    }
    // A piece whose positions all lie on its arc gains nothing from a split.
    const double limitSquaredSine =
        limits.maxMetres ? std::pow(std::sin(std::max(*limits.maxMetres, 0.0) / kEarthRadiusMetres), 2) : 0;

    // The positions chosen, in order, and the largest deviation left after each choice:
    // a split can leave a piece farther from its shorter arc than its parent was, so the
    // best prefix is not always the longest.
    std::vector<size_t> chosen;
    double bestSquaredSine = pieces.empty() ? 0 : pieces.top().squaredSine;
    size_t bestPrefix = 0;
    size_t kept = anchors.size();
    while (!pieces.empty() && kept < maxPoints && pieces.top().squaredSine > limitSquaredSine) {
        const Piece piece = pieces.top();
        pieces.pop();
        chosen.push_back(piece.farthest);
        ++kept;
        if (piece.farthest - piece.first > 1) pieces.push(Measure(points, piece.first, piece.farthest));
        if (piece.last - piece.farthest > 1) pieces.push(Measure(points, piece.farthest, piece.last));
        const double left = pieces.empty() ? 0 : pieces.top().squaredSine;
        if (left <= bestSquaredSine || !limits.maxPoints) {
            bestSquaredSine = left;
            bestPrefix = chosen.size();
        }
    }

    std::fill(line.keep.begin(), line.keep.end(), false);
    for (size_t index : anchors) line.keep[index] = true;
    for (size_t i = 0; i < bestPrefix; ++i) line.keep[chosen[i]] = true;
    line.kept = anchors.size() + bestPrefix;
    if (bestPrefix < chosen.size()) bestSquaredSine = FillUp(points, maxPoints, limitSquaredSine, bestSquaredSine, line);
    line.largestDeviationMetres = Metres(std::max(bestSquaredSine, 0.0));
    return line;
}

}  // namespace gps::transforms
