// The mapping between a TCX document and the model of GPS data.
//
// To the model: every Activity is a track, a segment per Track element of each Lap,
// named by its Notes where they are one line, else by when it began and its sport
// ("2012-12-26 21:29 Running"); its trackpoints with a position are the points, with
// time, height, distance, heart rate, cadence (the bike's Cadence, else the
// extension's RunCadence as written), power and speed. Every Course is a track named
// as it is, a segment per Track; its CoursePoints are waypoints with the PointType as
// the symbol (and the word of a turn as the comment), as a FIT course's points are
// read. The model keeps no lap totals (time, distance, calories, average and maximum
// heart rate, cadence, intensity, trigger method): they are shown in the inspection
// tree, and written again from the points.
//
// From the model: a track whose every point has a time is an Activity (its sport from
// its name where the name ends in one, else Other; its name in Notes), a Lap per
// segment with totals summed from its points; a route, and a track without times, is
// a Course (names cut to 15 bytes, kept distinct) with times made up at a steady pace
// where the source has none, and the waypoints within 50 m of it as CoursePoints.
// What TCX holds nowhere is noted as lost (CGPSFile::NoteLoss): depths, temperatures,
// headings, points' texts and fix quality, colours, map sets, cadences above 254,
// waypoints far from every course (or in a file of activities alone) and their
// proximities, links and addresses.
#pragma once

#include "core/GpsData.h"
#include "formats/tcx/TCXDocument.h"

class CGPSFile;

namespace tcx {

gps::Data DocumentToModel(const CTCXDocument& document);
// Builds document (which is empty) from data; losses are noted on file.
void DocumentFromModel(const gps::Data& data, CTCXDocument& document, CGPSFile& file);

// TCX's course point types ("Generic", "Summit", "First Aid"...) in the order of
// Garmin's course point kinds, which FIT numbers the same way; -1 for another text.
int CoursePointKind(std::string_view pointType);
const char* PointTypeOfKind(int kind);

}  // namespace tcx
