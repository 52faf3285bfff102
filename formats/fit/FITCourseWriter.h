// A FIT course file built from GPS data, as a Garmin Edge takes it: file_id (type
// course), the course with its name, one lap over the whole, a timer start, a record
// per point of the course (position, height, time, distance along it), a timer stop,
// and the course points.
//
// The course is the source's first route (its points and the points between them),
// else its first track (its segments joined). Every point needs a time, which the
// Edge's virtual partner follows: the source's own, when every point has one and they
// never go back; otherwise times at a steady 20 km/h, the speed an Edge itself assumes
// for a course without times, from the first time the source gives (else 2000-01-01).
// Course points are the route's points and the source's waypoints that lie within
// 50 m of the course (a road's width and a GPS fix's error beside it: a waypoint
// further away is a place of its own, not one the course passes), at the distance
// along the course nearest to them.
#pragma once

#include <cstdint>
#include <vector>

#include "core/GPSFile.h"
#include "formats/fit/FITCourseLine.h"

namespace fit {

constexpr double kCoursePointReachMetres = 50;
// Course names have room for 49 bytes in the course files of Garmin Connect, course
// point names for 15 on an Edge.
constexpr size_t kCourseNameBytes = 49;
constexpr size_t kCoursePointNameBytes = 15;

// Builds the bytes of a course file from data, noting on notes (the target object)
// what the course cannot hold. False, with nothing built, when data has no route or
// track with a point.
[[nodiscard]] bool BuildCourseFile(const gps::Data& data, CGPSFile& notes, std::vector<uint8_t>& bytes);

}  // namespace fit
