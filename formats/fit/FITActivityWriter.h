// A FIT activity file built from a recorded track, laid out as devices write one:
// file_id (type activity), a timer start, the records of each segment followed by
// its lap (a timer stop and start between segments, where the person paused), a
// timer stop, the session with the totals of the laps, and the activity message.
//
// Each record carries what the track point has: time, position, height,
// temperature, heart rate, cadence, power, speed and distance (the device's own
// distance where the points have one, else the distance along the track). An
// activity is one track: the source's other tracks, routes and waypoints have no
// place in it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/GPSFile.h"

namespace fit {

// The first track with points whose every point has a time: what an activity is
// made of when the person did not choose; null when there is none.
const gps::Track* TimedTrack(const gps::Data& data);
// The first track with a point, or null.
const gps::Track* FirstTrack(const gps::Data& data);

// Builds the bytes of an activity of track (one of data's tracks), noting on notes
// (the target object) what the activity cannot hold. Points without a time that the
// file holds make all times made up at a steady pace, as a course's are. False,
// with nothing built, when the track has no point with a position.
[[nodiscard]] bool BuildActivityFile(const gps::Data& data, const gps::Track& track, CGPSFile& notes,
                                     std::vector<uint8_t>& bytes);

}  // namespace fit
