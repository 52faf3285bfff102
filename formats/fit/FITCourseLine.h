// The line of a course: its points with the distance along it, where a waypoint lies
// on it, and what time the course passes a distance.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/GpsData.h"

class CGPSFile;

namespace fit {

// Made-up times run at this pace, the speed an Edge itself assumes for a course
// without times.
constexpr double kSteadySpeedMetresPerSecond = 20.0 / 3.6;

struct CourseLinePoint {
    double latitude = 0;
    double longitude = 0;
    std::optional<double> height;
    std::optional<gps::Instant> time;
    std::optional<double> temperature;
    double distance = 0;  // metres along the course from its first point
    // The track point the point was made of, for its channels; null for a route's.
    const gps::TrackPoint* source = nullptr;
};

// A point of a line made from a position of the source; positions a file cannot
// hold are left out (NaN) or brought into range.
std::optional<CourseLinePoint> LinePoint(double latitude, double longitude, std::optional<double> height);

// Metres between two positions on a sphere of the Earth's mean radius.
double DistanceMetres(double latitude1, double longitude1, double latitude2, double longitude2);

// Sets every point's distance along the line.
void MeasureLine(std::vector<CourseLinePoint>& line);

struct LinePlacement {
    double alongMetres = 0;  // distance along the course of the nearest place on it
    double awayMetres = 0;   // how far the position lies from that place
};

// The nearest place on the line (not empty) to a position. Positions outside the
// line's bounds widened by withinMetres are not measured: they come back with
// awayMetres past withinMetres.
LinePlacement PlaceOnLine(const std::vector<CourseLinePoint>& line, double latitude, double longitude,
                          double withinMetres);

// The time the course passes a distance along it, between the times of the points
// around it; every point of the line must have a time.
// Keeps the line's (measured) times where every point has one that a file holds and
// they never go back; otherwise makes all up at the steady pace from the first time
// the source gives (the first point's, else fileTime, else 2000-01-01), noting that on
// notes.
void SettleTimes(std::vector<CourseLinePoint>& line, std::optional<gps::Instant> fileTime, CGPSFile& notes);

gps::Instant TimeAtDistance(const std::vector<CourseLinePoint>& line, double alongMetres);

}  // namespace fit
