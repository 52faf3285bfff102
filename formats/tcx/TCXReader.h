// Reads Training Center XML documents (TCX v2, with Garmin's ActivityExtension v2)
// through the safe streaming XML parser (formats/xml/SafeSaxParser.h), matching
// elements by their local names (any prefix, any namespace, a prefix never declared
// too), since the files of watches, training services and rowing machines are seldom
// valid against the schema.
//
// Taken:
//   TrainingCenterDatabase  the root; its Author's Name
//   Activity                anywhere under Activities (MultiSportSession too): its
//                           Sport as written (Rowing as well), Id, Notes, Creator's Name
//   Lap                     StartTime, its totals, Intensity, TriggerMethod, Tracks
//   Track, Trackpoint       Time, Position, AltitudeMeters, DistanceMeters,
//                           HeartRateBpm, Cadence, and in Extensions the TPX's Speed,
//                           Watts and RunCadence
//   Course                  Name, Notes, Laps, Tracks, CoursePoints (Name, Time,
//                           Position, AltitudeMeters, PointType, Notes)
// Everything else (Folders, Workouts, other extensions, elements where the schema has
// none) is skipped with what it holds. Bytes before the XML declaration (a line of
// text some services write first) are passed over.
//
// Not taken as TCX (nothing recognised): bytes that are not well-formed XML up to the
// root, a root that is not TrainingCenterDatabase, a document whose DTD declares
// entities. Refused after the root: elements nested too deep, overlong start tags,
// running out of memory, and XML that is not well-formed before any trackpoint or
// course point was read. A document that stops being well-formed later is read in
// part, up to the fault, with a warning of where it is. A document read whole warns
// of the trackpoints it holds without a position (treadmill, pool, indoor rower),
// which the model cannot hold, and of values out of every device's range, which are
// left out of their points.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/ParseReport.h"
#include "formats/tcx/TCXDocument.h"

namespace tcx {

// Bytes kept of the texts read: far more than any program writes, and a bound on
// what a damaged or hostile file can make us hold.
inline constexpr size_t kNameLimit = 1024;
inline constexpr size_t kNotesLimit = size_t(64) << 10;
inline constexpr size_t kValueLimit = 256;

// Where the XML of a file starts: past a line of text before the XML declaration.
size_t DocumentStart(std::span<const uint8_t> bytes);

// Reads bytes into document. The report says whether they were taken as TCX, why
// they were refused, or what was left out.
void ReadDocument(std::span<const uint8_t> bytes, CTCXDocument& document, ParseReport& report);

}  // namespace tcx
