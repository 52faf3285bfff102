// What a target that keeps only positions, heights, times and channels of its points
// cannot hold of the rest the model carries: the texts, links, fix quality, position
// source, type and symbol text of waypoints and track points. Each format that holds
// none of them notes them as losses with these, so that every such target names them
// alike.
#pragma once

#include "core/GpsData.h"

class CGPSFile;

// The fix quality, position source, type and symbol text (without a Garmin code) of a
// waypoint, which the target holds none of.
void NoteWaypointExtrasNotHeld(const gps::Waypoint& waypoint, CGPSFile& target);
// The details of a segment's points (texts and links, fix quality, source, type,
// symbol text), which the target holds none of.
void NoteTrackPointDetailsNotHeld(const gps::TrackSegment& segment, CGPSFile& target);
