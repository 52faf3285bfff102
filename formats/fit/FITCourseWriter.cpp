/*
 * Builds a course in two stages: Take gathers a route or track into one line with its course
 * points, noting what is lost, and Write turns that into FIT messages. BuildCourseFile runs both
 * and has FrameFile wrap the result. Within Take, distances come first, then times, then course
 * points, because each step reads what the one before it set. The line keeps pointers into the
 * source data, so that data must outlive the writing.
 */
#include "formats/fit/FITCourseWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "core/ByteSink.h"
#include "core/DetailLosses.h"
#include "core/FieldEncoding.h"
#include "formats/fit/FITCourseLine.h"
#include "formats/fit/FITFile.h"
#include "formats/fit/FITMessageWriter.h"
#include "formats/fit/FITProfile.h"
#include "formats/fit/FITProtocol.h"

namespace fit {
namespace {

// A waypoint this near a route point of the same name is that route point, which
// MapSource files also keep among their waypoints.
constexpr double kSamePlaceMetres = 1;

// Local message numbers of what is written.
enum Local : uint8_t { kLocalFileId, kLocalCourse, kLocalLap, kLocalEvent, kLocalRecord, kLocalCoursePoint };

// The order and sizes in these tables must match the values Write puts out after each local
// message number; a change to one needs the same change in the other, or a reader takes the bytes
// for the wrong fields.
constexpr FieldSpec kFileIdFields[] = {
    {kFileIdType, 1, kEnum},          {kFileIdManufacturer, 2, kUint16}, {kFileIdProduct, 2, kUint16},
    {kFileIdSerialNumber, 4, kUint32z}, {kFileIdTimeCreated, 4, kUint32},
};
// Nine fields of 4 bytes and three of 2: 42 bytes per lap after the local number.
constexpr FieldSpec kLapFields[] = {
    {kFieldTimestamp, 4, kUint32},      {kLapStartTime, 4, kUint32},        {kLapStartLatitude, 4, kSint32},
    {kLapStartLongitude, 4, kSint32},   {kLapEndLatitude, 4, kSint32},      {kLapEndLongitude, 4, kSint32},
    {kLapTotalElapsedTime, 4, kUint32}, {kLapTotalTimerTime, 4, kUint32},   {kLapTotalDistance, 4, kUint32},
    {kLapTotalAscent, 2, kUint16},      {kLapTotalDescent, 2, kUint16},     {kFieldMessageIndex, 2, kUint16},
};
constexpr FieldSpec kEventFields[] = {
    {kFieldTimestamp, 4, kUint32}, {kEventEvent, 1, kEnum}, {kEventType, 1, kEnum}, {kEventGroup, 1, kUint8},
};

// A course point as it goes into the file.
struct CoursePoint {
    // Already encoded and cut to length, so its size is the byte count the name field is sized
    // from.
    std::string name;
    double latitude = 0;
    double longitude = 0;
    // Sets the order of the course points and, through TimeAtDistance, the time each one is given.
    double alongMetres = 0;
    uint8_t kind = kCoursePointGeneric;
};

// What the course is made of, before it is written.
class Course {
public:
    explicit Course(CGPSFile& notes) : notes_(notes) {}

    // A route with points wins over the tracks, and within each kind the first one with points is
    // used. False means there is no usable position; Write may run only after true, as it reads
    // the first and last point of the line.
    bool Take(const gps::Data& data) {
        const gps::Route* route = nullptr;
        const gps::Track* track = nullptr;
        // Counts each route and track that has points, chosen or not: one route and two tracks
        // make 3, of which 2 are noted as left out.
        uint64_t courses = 0;
        for (const gps::Route& r : data.routes) {
            if (r.points.empty()) continue;
            ++courses;
            if (!route) route = &r;
        }
        for (const gps::Track& t : data.tracks) {
            if (t.PointCount() == 0) continue;
            ++courses;
            if (!route && !track) track = &t;
        }
        if (route) {
            TakeRoute(*route);
        } else if (track) {
            TakeTrack(*track);
        }
        // Points may exist and still give no line, when none of them has a finite position.
        if (line_.empty()) return false;
        // A line with points came from a counted route or track, so this cannot go below zero.
        notes_.NoteLoss(LossKind::OtherCourses, courses - 1);
        notes_.NoteLoss(LossKind::MapSets, data.mapSets.size());
        // Made-up times are worked out from the distances, and the course points need both, so
        // these steps cannot change places.
        MeasureLine(line_);
        SettleTimes(line_, data.facts.time, notes_);
        PlaceRoutePoints();
        TakeWaypoints(data.waypoints);
        // Puts the points in the order the course passes them. The sort is stable, so at equal
        // distances route points stay ahead of waypoints, and each kind keeps its source order.
        std::stable_sort(points_.begin(), points_.end(),
                         [](const CoursePoint& a, const CoursePoint& b) { return a.alongMetres < b.alongMetres; });
        return true;
    }

    void Write(ByteSink& data) const;

private:
    void TakeName(const std::string& name) {
        EncodedText encoded = EncodeText(name, nullptr, kCourseNameBytes);
        if (encoded.cut) notes_.NoteLoss(LossKind::NamesShortened, 1);
        // The fallback also covers a name of which nothing is left after encoding.
        name_ = encoded.bytes.empty() ? "Course" : encoded.bytes;
    }

    // Route points and the points between them go into one line, but just the route points are
    // remembered for course points. No times are taken from a route, so SettleTimes makes them up
    // for the whole line.
    void TakeRoute(const gps::Route& route) {
        TakeName(route.name);
        if (!route.description.empty()) notes_.NoteLoss(LossKind::Descriptions, 1);
        if (route.colour) notes_.NoteLoss(LossKind::Colours, 1);
        for (const gps::RoutePoint& routePoint : route.points) {
            const gps::Waypoint& waypoint = routePoint.waypoint;
            if (std::optional<CourseLinePoint> point = LinePoint(waypoint.latitude, waypoint.longitude, waypoint.height)) {
                // Taken before the push, so the index is that of the point about to be added. The
                // index is kept because the distance is not known until MeasureLine has run.
                routePoints_.push_back({&waypoint, line_.size()});
                line_.push_back(*point);
            }
            // These are taken even when the route point they follow had no usable position.
            for (const gps::LegPoint& leg : routePoint.legPoints) {
                if (std::optional<CourseLinePoint> point = LinePoint(leg.latitude, leg.longitude, leg.height)) {
                    line_.push_back(*point);
                }
            }
        }
    }

    void TakeTrack(const gps::Track& track) {
        TakeName(track.name);
        if (track.colour) notes_.NoteLoss(LossKind::Colours, 1);
        uint64_t segments = 0;
        for (const gps::TrackSegment& segment : track.segments) {
            if (segment.points.empty()) continue;
            ++segments;
            // Looks at the segment as a whole, so points skipped below for want of a position are
            // covered too.
            NoteTrackPointDetailsNotHeld(segment, notes_);
            for (const gps::TrackPoint& trackPoint : segment.points) {
                std::optional<CourseLinePoint> point =
                    LinePoint(trackPoint.latitude, trackPoint.longitude, trackPoint.Height());
                if (!point) continue;
                point->time = trackPoint.Time();
                point->temperature = trackPoint.Temperature();
                // Points into the caller's data and is not owned; the record writer is handed it
                // later along with the line.
                point->source = &trackPoint;
                line_.push_back(*point);
            }
        }
        // What is lost is the breaks between segments: three with points joined into one line lose
        // 2.
        notes_.NoteLoss(LossKind::Segments, segments > 0 ? segments - 1 : 0);
    }

    // Every route point is a course point, where the course passes it.
    void PlaceRoutePoints() {
        for (const RoutePlace& place : routePoints_) {
            // Uses the point's own index and not PlaceOnLine: a route that visits one place twice
            // would otherwise have both points put at the same pass.
            AddCoursePoint(*place.waypoint, line_[place.lineIndex].distance, false);
        }
    }

    // Runs after the route points are known, so that a waypoint repeating one of them is dropped
    // without counting as a loss. Waypoints without a finite position are counted as off the
    // course.
    void TakeWaypoints(const std::vector<gps::Waypoint>& waypoints) {
        uint64_t offCourse = 0;
        for (const gps::Waypoint& waypoint : waypoints) {
            if (IsRoutePoint(waypoint)) continue;
            if (!std::isfinite(waypoint.latitude) || !std::isfinite(waypoint.longitude)) {
                ++offCourse;
                continue;
            }
            LinePlacement place = PlaceOnLine(line_, waypoint.latitude, waypoint.longitude, kCoursePointReachMetres);
            // The box test in PlaceOnLine lets through positions that are still too far off, such
            // as one inside the bend of an L-shaped course, so the measured distance is checked
            // here.
            if (place.awayMetres > kCoursePointReachMetres) {
                ++offCourse;
                continue;
            }
            AddCoursePoint(waypoint, place.alongMetres, true);
        }
        notes_.NoteLoss(LossKind::OffCourse, offCourse);
    }

    // Both the name and the place must agree. The names are compared as the source has them,
    // before any shortening for the file.
    bool IsRoutePoint(const gps::Waypoint& waypoint) const {
        for (const RoutePlace& place : routePoints_) {
            const gps::Waypoint& routePoint = *place.waypoint;
            if (routePoint.name == waypoint.name &&
                DistanceMetres(routePoint.latitude, routePoint.longitude, waypoint.latitude, waypoint.longitude) <=
                    kSamePlaceMetres) {
                return true;
            }
        }
        return false;
    }

    // standalone: a waypoint of its own, whose height the course point cannot keep;
    // a route point's height is the course's own there.
    void AddCoursePoint(const gps::Waypoint& waypoint, double alongMetres, bool standalone) {
        // The line must have its times by now, because TimeAtDistance reads them further down.
        CoursePoint point;
        EncodedText name = EncodeText(waypoint.name, nullptr, kCoursePointNameBytes);
        if (name.cut) notes_.NoteLoss(LossKind::NamesShortened, 1);
        point.name = name.bytes;
        // The same limits as LinePoint sets, so that a course point and the line use one range of
        // coordinates.
        point.latitude = std::clamp(waypoint.latitude, -90.0, 90.0);
        point.longitude = std::remainder(waypoint.longitude, 360.0);
        point.alongMetres = alongMetres;
        point.kind = CoursePointOfSymbol(waypoint.symbol, waypoint.comment);
        points_.push_back(point);

        // What a course point has no room for.
        const char* word = ValueName(FieldUnit::CoursePoint, point.kind);
        // A comment that merely repeats the word for the kind is kept by the kind itself and is no
        // loss. The word can be null, which is tested first.
        bool commentIsKind = word && waypoint.comment == word;
        gps::Instant passes = TimeAtDistance(line_, alongMetres);
        if (standalone && waypoint.height) notes_.NoteLoss(LossKind::Heights, 1);
        // The course point is written with the time the course passes it, so the waypoint's own
        // time is lost unless both fall in the same second.
        if (waypoint.time && waypoint.time->Seconds() != passes.Seconds()) notes_.NoteLoss(LossKind::Times, 1);
        // Comment and description together count as one loss per waypoint.
        if ((!waypoint.comment.empty() && !commentIsKind) || !waypoint.description.empty()) {
            notes_.NoteLoss(LossKind::Descriptions, 1);
        }
        if (waypoint.depth) notes_.NoteLoss(LossKind::Depths, 1);
        if (waypoint.temperature) notes_.NoteLoss(LossKind::Temperatures, 1);
        if (waypoint.proximity) notes_.NoteLoss(LossKind::Proximities, 1);
        if (waypoint.colour) notes_.NoteLoss(LossKind::Colours, 1);
        notes_.NoteLoss(LossKind::Links, waypoint.links.size());
        if (!waypoint.city.empty() || !waypoint.state.empty() || !waypoint.facility.empty() ||
            !waypoint.address.empty()) {
            notes_.NoteLoss(LossKind::Places, 1);
        }
        NoteWaypointExtrasNotHeld(waypoint, notes_);
    }

    // Ties a route point of the source to its place in the line until the distances are known. The
    // pointer is not owned.
    struct RoutePlace {
        const gps::Waypoint* waypoint;
        size_t lineIndex;
    };

    // Being a reference, it can take notes from Write even though that method is const.
    CGPSFile& notes_;
    std::string name_;
    std::vector<CourseLinePoint> line_;
    std::vector<RoutePlace> routePoints_;
    std::vector<CoursePoint> points_;
};

}  // namespace

// The dereferences below rely on SettleTimes having given each point a time the file holds, in an
// order that never goes back; so end - start cannot wrap either.
void Course::Write(ByteSink& data) const {
    const uint32_t start = *DateTimeOf(*line_.front().time);
    const uint32_t end = *DateTimeOf(*line_.back().time);
    const double total = line_.back().distance;

    // The records first, so that the serial number can say what they hold.
    ByteSink records;
    RecordWriter recordWriter(line_, false);
    // The definition goes into the same buffer ahead of the records, so it travels with them when
    // they are copied in further down.
    recordWriter.Define(records, kLocalRecord);
    double ascent = 0, descent = 0;
    std::optional<double> lastHeight;
    for (const CourseLinePoint& point : line_) {
        recordWriter.Write(records, kLocalRecord, point);
        // Each height is compared with the last one known, so points without a height leave no gap
        // in the sums. Heights of 100, 105 and 103 give an ascent of 5 and a descent of 2.
        if (point.height && lastHeight) {
            double rise = *point.height - *lastHeight;
            (rise > 0 ? ascent : descent) += std::abs(rise);
        }
        if (point.height) lastHeight = point.height;
    }
    // Comes after the loop, once the writer has seen all points.
    recordWriter.NoteLosses(notes_);

    WriteDefinition(data, kLocalFileId, kMesgFileId, kFileIdFields);
    data.u8(kLocalFileId).u8(kFileTypeCourse).u16(kManufacturerDevelopment).u16(0);
    // The serial number is worked out from the name and the records, so it follows from the
    // content of the course.
    data.u32(SerialNumber(name_, records.Bytes())).u32(start);

    // Built here and not as a constant because the name's length differs per course. The extra
    // byte is for the closing zero, and the size given to WriteText below must be the same.
    const FieldSpec courseFields[] = {
        {kCourseName, static_cast<uint8_t>(name_.size() + 1), kString},
        {kCourseSport, 1, kEnum},
        {kCourseCapabilities, 4, kUint32z},
    };
    WriteDefinition(data, kLocalCourse, kMesgCourse, courseFields);
    data.u8(kLocalCourse);
    WriteText(data, name_, name_.size() + 1);
    data.u8(kSportGeneric).u32(kCourseProcessed | kCourseValid | kCourseTime | kCourseDistance | kCoursePosition);

    WriteDefinition(data, kLocalLap, kMesgLap, kLapFields);
    // Multiplied in 64 bits, since a long course would overflow 32. The cap stays one below the
    // largest 32-bit value, which FIT reserves for a field without a value.
    uint64_t elapsed = static_cast<uint64_t>(end - start) * static_cast<uint64_t>(kElapsedTimeScale);
    uint32_t elapsedMilliseconds = static_cast<uint32_t>(std::min<uint64_t>(elapsed, UINT32_MAX - 1));
    data.u8(kLocalLap).u32(end).u32(start);
    data.i32(DegreesToSemicircles(line_.front().latitude)).i32(DegreesToSemicircles(line_.front().longitude));
    data.i32(DegreesToSemicircles(line_.back().latitude)).i32(DegreesToSemicircles(line_.back().longitude));
    // Elapsed and timer time are the same, as the course is written without pauses.
    data.u32(elapsedMilliseconds).u32(elapsedMilliseconds).u32(Centimetres(total));
    // Rounded to whole metres and held to 65534, because 65535 marks a missing value in a 16-bit
    // field.
    data.u16(static_cast<uint16_t>(std::min(std::round(ascent), 65534.0)));
    data.u16(static_cast<uint16_t>(std::min(std::round(descent), 65534.0)));
    data.u16(0);

    WriteDefinition(data, kLocalEvent, kMesgEvent, kEventFields);
    // The timer start goes before the records and the stop after them, with the times of the first
    // and last point.
    data.u8(kLocalEvent).u32(start).u8(kEventTimer).u8(kEventTypeStart).u8(0);
    data.raw(records.Bytes().data(), records.Bytes().size());
    data.u8(kLocalEvent).u32(end).u8(kEventTimer).u8(kEventTypeStopDisableAll).u8(0);

    // Without course points, their definition is left out as well.
    if (points_.empty()) return;
    size_t nameSize = 1;
    // One definition serves all course points, so the longest name sets the field size for each:
    // names of 4 and 9 bytes give 10. The starting value of 1 leaves room for the closing zero
    // when all names are empty.
    for (const CoursePoint& point : points_) nameSize = std::max(nameSize, point.name.size() + 1);
    const FieldSpec pointFields[] = {
        {kFieldMessageIndex, 2, kUint16},   {kCoursePointTimestamp, 4, kUint32},
        {kCoursePointLatitude, 4, kSint32}, {kCoursePointLongitude, 4, kSint32},
        {kCoursePointDistance, 4, kUint32}, {kCoursePointType, 1, kEnum},
        {kCoursePointName, static_cast<uint8_t>(nameSize), kString},
    };
    WriteDefinition(data, kLocalCoursePoint, kMesgCoursePoint, pointFields);
    uint16_t index = 0;
    for (const CoursePoint& point : points_) {
        // The time is looked up from the distance again, so it agrees with the records around it.
        // It lies between two times the file can hold, so the dereference has a value.
        data.u8(kLocalCoursePoint).u16(index++).u32(*DateTimeOf(TimeAtDistance(line_, point.alongMetres)));
        data.i32(DegreesToSemicircles(point.latitude)).i32(DegreesToSemicircles(point.longitude));
        data.u32(Centimetres(point.alongMetres)).u8(point.kind);
        WriteText(data, point.name, nameSize);
    }
}

// Until FrameFile is reached, bytes is left untouched, and its result is passed on to the caller.
// The buffer here holds the messages of the whole file, not just the records.
bool BuildCourseFile(const gps::Data& data, CGPSFile& notes, std::vector<uint8_t>& bytes) {
    Course course(notes);
    if (!course.Take(data)) return false;
    ByteSink records;
    course.Write(records);
    return FrameFile(records.Bytes(), bytes);
}

}  // namespace fit
