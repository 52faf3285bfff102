// Reads GPX documents of any program through the shared XML reader
// (formats/xml/SafeSaxParser), fed from the file's bytes in blocks, so that the parser
// holds a block or two whatever the size of the file and the only memory that grows is
// the object read.
//
// Taken, matching elements by their local names (any prefix, any namespace, a prefix
// the document never declared too):
//   gpx                       the root; its creator attribute
//   metadata/name, desc,      the document's name, description, time and bounds
//     time, bounds            (also directly under gpx, as GPX 1.0 has them)
//   wpt, rtept, trkpt         lat, lon, ele, time, magvar, geoidheight, name, cmt,
//                             desc, src, link (href and text), sym, type, fix, sat,
//                             hdop, vdop, pdop, ageofdgpsdata, dgpsid; of a waypoint
//                             or route point Garmin's WaypointExtension (Proximity,
//                             Temperature, Depth, DisplayMode); of a track point the
//                             channels of its extensions (below) and GPX 1.0's speed
//                             and course
//   rte                       name, desc, the DisplayColor of Garmin's extension, and
//                             its rtept points with the rpt shaping points of
//                             BaseCamp's RoutePointExtension
//   trk                       name, the DisplayColor of Garmin's extension, every
//                             trkseg with its trkpt points
// A track point's extensions are read at any depth, whoever wrote them: Garmin's
// TrackPointExtension v1 and v2 (atemp, wtemp, depth, hr, cad, speed, course) and
// that of GPX Extensions v3 (Temperature, Depth), PowerExtension's PowerInWatts (also
// inside a TrackPointExtension, where older writers put it), ClueTrust's gpxdata (hr,
// cadence, temp, distance, speed) and the plain power, heartrate, hr and cad of
// sports apps. Any other element in a point's extensions is data this reader does not
// know: the point is counted (CGPXFile::unknownExtensionPoints). Everything else is
// skipped with what it holds. Where an element repeats within a record, the first one
// counts. Elements that hold nothing cost nothing: a wpt or rtept that holds nothing,
// a trk or rte with nothing in it, a trkseg without points.
//
// Damage never becomes data: a point whose lat or lon is missing, is no number
// ("30d242893", "") or lies off the globe, or whose ele or time is text that is no
// number or no time, is left out and counted, and the file is read in part (the first
// such point and its offset in the report). A document that is cut or not well-formed
// after the gpx root gives every record complete before the damage and is read in
// part, with the offset; a record the damage cuts through is left out, but a route or
// track keeps the points it completed. Nothing complete before the damage: refused.
//
// Not taken as GPX (the next format is asked): bytes that are not well-formed XML up
// to the root element, a root that is not gpx, a document whose DTD declares an
// entity. No entity, DTD or other resource is ever loaded from the disk or the
// network. Refused after a gpx root: a start tag of more than xml::kLongestStartTag
// bytes, elements nested deeper than xml::kDeepestElement, running out of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/ParseReport.h"
#include "formats/xml/SafeSaxParser.h"

class CGPXFile;
class IIncrementalParse;

namespace gpx {

// The shared reader's limits, which GPX documents meet.
inline constexpr size_t kLongestStartTag = xml::kLongestStartTag;
inline constexpr size_t kDeepestElement = xml::kDeepestElement;

std::unique_ptr<CGPXFile> ReadDocument(std::span<const uint8_t> bytes, ParseReport& report);
// ReadDocument for bytes that come piece by piece (a file being written).
std::unique_ptr<IIncrementalParse> BeginDocument();

}  // namespace gpx
