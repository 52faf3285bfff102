/*
 * Ties a TCX document to the interface the program uses for GPS files. Bytes are parsed into the
 * document of a new object, and from there the work is passed on: the reader fills the document,
 * the writer puts it out, and the mapping turns it into the shared model or builds it from one.
 * The counts are worked out afresh from the document at each call, over points that have a
 * position, and so can be lower than the document's own totals.
 */
#include "formats/tcx/TCXFile.h"

#include <algorithm>
#include <limits>
#include <new>

#include "core/ByteSink.h"
#include "core/FieldEncoding.h"
#include "core/FormatIds.h"
#include "core/Units.h"
#include "formats/tcx/TCXModel.h"
#include "formats/tcx/TCXReader.h"
#include "formats/tcx/TCXWriter.h"

namespace {

// A count past 2147483647 is held at that value, where a plain cast could turn it negative.
int32_t ClampedCount(uint64_t count) {
    return static_cast<int32_t>(std::min<uint64_t>(count, std::numeric_limits<int32_t>::max()));
}

// The summaries' texts in the object's code page, cut to their fields.
void CopyField(char* field, size_t fieldSize, const std::string& utf8, const platform::CodePage& page) {
    EncodedText text = EncodeText(utf8, &page, fieldSize - 1);
    std::fill(field, field + fieldSize, '\0');
    std::copy(text.bytes.begin(), text.bytes.end(), field);
}

uint64_t PositionedCount(const std::vector<tcx::TCXTrack>& tracks) {
    uint64_t count = 0;
    for (const tcx::TCXTrack& track : tracks) {
        count += static_cast<uint64_t>(std::count_if(track.points.begin(), track.points.end(),
                                                     [](const tcx::TCXTrackpoint& p) { return p.HasPosition(); }));
    }
    return count;
}

uint64_t PositionedCount(const tcx::TCXActivity& activity) {
    uint64_t count = 0;
    for (const tcx::TCXLap& lap : activity.laps) count += PositionedCount(lap.tracks);
    return count;
}

}  // namespace

CTCXFile::CTCXFile() : CGPSFile(kFormatIdTCX) {}
CTCXFile::~CTCXFile() = default;

std::unique_ptr<CGPSFile> CTCXFile::CreateNew() const { return std::unique_ptr<CGPSFile>(new (std::nothrow) CTCXFile); }
std::string CTCXFile::GetExtension() const { return "tcx"; }
std::string CTCXFile::GetDescription() const { return "Garmin Training Center TCX 檔"; }

std::unique_ptr<CGPSFile> CTCXFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    auto file = std::make_unique<CTCXFile>();
    tcx::ReadDocument(bytes, file->document, report);
    // A null result hands back no file, and whatever the reader had filled in goes with it. The
    // object called is untouched, since the reader works on a new one.
    if (!report.recognised || report.refusal) return nullptr;
    return file;
}

// The summaries count what the model holds: points with a position, and the
// activities and courses that have any.
int32_t CTCXFile::GetWayPointCount() const {
    uint64_t count = 0;
    for (const tcx::TCXCourse& course : document.courses) {
        count += static_cast<uint64_t>(std::count_if(course.coursePoints.begin(), course.coursePoints.end(),
                                                     [](const tcx::TCXCoursePoint& p) { return p.HasPosition(); }));
    }
    return ClampedCount(count);
}

int32_t CTCXFile::GetTrackCount() const {
    uint64_t count = 0;
    // The comparison adds 1 or 0, so an activity with 500 positioned points counts once and one
    // with none not at all.
    for (const tcx::TCXActivity& activity : document.activities) count += PositionedCount(activity) > 0;
    for (const tcx::TCXCourse& course : document.courses) count += PositionedCount(course.tracks) > 0;
    return ClampedCount(count);
}

int32_t CTCXFile::GetTrackPointCount() const {
    uint64_t total = 0;
    for (const tcx::TCXActivity& activity : document.activities) total += PositionedCount(activity);
    for (const tcx::TCXCourse& course : document.courses) total += PositionedCount(course.tracks);
    return ClampedCount(total);
}

bool CTCXFile::Serialize(ByteSink& out) const { return tcx::WriteDocument(document, out); }

gps::Data CTCXFile::ToModel() const { return tcx::DocumentToModel(document); }

bool CTCXFile::FromModel(const gps::Data& data) {
    // The builder adds to the document without clearing it, and notes on this object what the
    // format cannot hold.
    tcx::DocumentFromModel(data, document, *this);
    return true;
}

bool CTCXFile::CanBuildFrom(const CGPSFile& source) const {
    // Waypoints alone are not enough: they are written as course points, which need the line of a
    // course to lie on.
    return source.GetRouteCount() > 0 || source.GetTrackCount() > 0;
}

FormatAbilities CTCXFile::Abilities() const {
    // Course points are the waypoints a TCX file holds; a route is written as a course,
    // which is read as a track.
    return {{.waypoints = true, .tracks = true}, {.waypoints = true, .tracks = true}};
}
