// Writes a TCX document as Training Center XML v2 with Garmin's ActivityExtension v2,
// streaming into a ByteSink: Activities (Sport, Id, Laps with their totals and
// Tracks, Notes), then Courses (Name, a Lap, Tracks, Notes, CoursePoints), every
// element in the schema's order. What the schema requires and the document lacks is
// written as Garmin's own programs write it when they do not know it (0 calories,
// an Active lap begun by hand); a sport the schema does not list is Other.
#pragma once

#include "formats/tcx/TCXDocument.h"

class ByteSink;

namespace tcx {

[[nodiscard]] bool WriteDocument(const CTCXDocument& document, ByteSink& out);

}  // namespace tcx
