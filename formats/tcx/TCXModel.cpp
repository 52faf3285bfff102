/*
 * Maps TCX documents to the shared GPS model and back. Towards the model, laps and tracks become
 * segments, and points without a position are left out. The way back runs through Builder in
 * stages: fully timed tracks become activities, other tracks and the routes become courses, then
 * courses are measured and timed, and last the waypoints are placed along them. The stages share
 * the list of pending courses, and their order matters because a waypoint can be placed and timed
 * only on a finished line. What TCX cannot hold is counted as losses on the target file.
 */
#include "formats/tcx/TCXModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FieldEncoding.h"
#include "core/GPSFile.h"
#include "core/SymbolTables.h"
#include "formats/fit/FITCourseLine.h"
#include "formats/fit/FITCourseWriter.h"
#include "formats/fit/FITProfile.h"
#include "formats/xml/XmlDateTime.h"

namespace tcx {
namespace {

// The course point types of TCX, numbered as Garmin numbers its course point kinds.
constexpr const char* kPointTypes[] = {
    "Generic",      "Summit",       "Valley",       "Water",        "Food",          "Danger",
    "Left",         "Right",        "Straight",     "First Aid",    "4th Category",  "3rd Category",
    "2nd Category", "1st Category", "Hors Category", "Sprint",
};
// A kind is an index into the table, so its order must stay. Kinds from 16 up have no TCX name and
// are written as Generic.
constexpr int kPointTypeCount = static_cast<int>(std::size(kPointTypes));

std::optional<double> Optional(double value) { return Has(value) ? std::optional<double>(value) : std::nullopt; }

// ---- to the model -----------------------------------------------------------------------

gps::TrackPoint ModelPoint(const TCXTrackpoint& point) {
    // To be called only for points with a position. The plain cadence wins over the running one: a
    // point with 80 and 85 gives 80, and 85 is used only when the other is absent.
    gps::TrackPoint model(point.latitude, point.longitude);
    model.SetHeight(Optional(point.altitude));
    if (point.time != kNoTime) model.SetTime(gps::Instant{point.time});
    // The reader left out what a point cannot hold: no setter refuses here.
    (void)model.SetDistance(Optional(point.distance));
    (void)model.SetHeartRate(Optional(point.heartRate));
    (void)model.SetCadence(Optional(Has(point.cadence) ? point.cadence : point.runCadence));
    (void)model.SetPower(Optional(point.watts));
    (void)model.SetSpeed(Optional(point.speed));
    return model;
}

// The points of a Track that have a position (the reader counted and said the others).
void AddSegment(const TCXTrack& track, gps::Track& model) {
    gps::TrackSegment segment;
    segment.points.reserve(track.points.size());
    for (const TCXTrackpoint& point : track.points) {
        if (point.HasPosition()) segment.points.push_back(ModelPoint(point));
    }
    // A track left without points adds no segment, which lets DocumentToModel drop a model track
    // that has no segments at all.
    if (!segment.points.empty()) model.segments.push_back(std::move(segment));
}

// The Id comes first, then the first lap in file order that has a start; kNoTime means neither was
// given.
int64_t StartOf(const TCXActivity& activity) {
    if (activity.id != kNoTime) return activity.id;
    for (const TCXLap& lap : activity.laps) {
        if (lap.startTime != kNoTime) return lap.startTime;
    }
    return kNoTime;
}

std::string ActivityName(const TCXActivity& activity) {
    // Notes serve as the name only when they fit on one line. AddActivity writes a track's name
    // there, so such a name comes back.
    if (!activity.notes.empty() && activity.notes.find_first_of("\r\n") == std::string::npos) return activity.notes;
    std::string name;
    int64_t start = StartOf(activity);
    if (std::optional<std::string> text = start == kNoTime ? std::nullopt : xml::DateTimeText(start)) {
        // A start of 2012-12-26T21:29:05Z is cut to 16 characters, and index 10, the T, becomes a
        // space: with the sport added, "2012-12-26 21:29 Running". SportOfName finds the sport
        // again from that last word.
        name = text->substr(0, 16);  // YYYY-MM-DDThh:mm
        name[10] = ' ';
    }
    if (!activity.sport.empty()) name += (name.empty() ? "" : " ") + activity.sport;
    return name.empty() ? "Activity" : name;
}

gps::Waypoint ModelCoursePoint(const TCXCoursePoint& point) {
    gps::Waypoint waypoint;
    waypoint.name = point.name;
    waypoint.latitude = point.latitude;
    waypoint.longitude = point.longitude;
    waypoint.height = Optional(point.altitude);
    if (point.time != kNoTime) waypoint.time = gps::Instant{point.time};
    // An unknown or empty type gives -1, which is raised to 0, the Generic kind, before the cast
    // to an unsigned byte could turn it into 255.
    int kind = CoursePointKind(point.pointType);
    fit::CoursePointSymbol symbol = fit::SymbolOfCoursePoint(static_cast<uint8_t>(std::max(kind, 0)));
    waypoint.symbol = symbol.symbol;
    // The word for the kind goes into the comment; AddCoursePoint recognises it there and keeps it
    // out of the notes.
    if (symbol.word) waypoint.comment = symbol.word;
    waypoint.description = point.notes;
    return waypoint;
}

// ---- from the model ---------------------------------------------------------------------

constexpr size_t kCourseNameBytes = 15;      // the schema's longest course name
constexpr size_t kCoursePointNameBytes = 10; // and course point name
constexpr double kLargestCadence = 254;      // the schema's
constexpr int64_t kDefaultStart = 946684800000;  // 2000-01-01, for a course without any time

// A time the date writer cannot express counts as no time at all, so a track holding one becomes a
// course.
bool Writable(std::optional<gps::Instant> time) { return time && xml::DateTimeText(time->milliseconds).has_value(); }

// The sport a track's name ends in ("2012-12-26 21:29 Running", "Morning Ride").
std::string SportOfName(const std::string& name) {
    // Only the last word counts, and a name without spaces is taken whole: "Morning Ride" gives
    // Biking, "Run 5" gives Other, as does an empty name.
    size_t space = name.find_last_of(' ');
    std::string word = name.substr(space == std::string::npos ? 0 : space + 1);
    for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (word == "running" || word == "run") return "Running";
    if (word == "biking" || word == "cycling" || word == "ride" || word == "bike") return "Biking";
    return "Other";
}

// One untimed point is enough to make the whole track a course. The flag keeps a track without
// points from passing as timed.
bool AllTimed(const gps::Track& track) {
    bool any = false;
    for (const gps::TrackSegment& segment : track.segments) {
        for (const gps::TrackPoint& point : segment.points) {
            if (!Writable(point.Time())) return false;
            any = true;
        }
    }
    return any;
}

std::optional<std::pair<double, double>> Position(double latitude, double longitude) {
    if (!std::isfinite(latitude) || !std::isfinite(longitude)) return std::nullopt;
    // The remainder lies from -180 to 180: 190 becomes -170, and 180 is then moved to -180, the
    // same meridian. Latitudes past a pole are held at 90 or -90 rather than refused.
    double east = std::remainder(longitude, 360.0);
    if (east >= 180) east -= 360;  // the schema's longitudes stop short of 180
    return std::pair(std::clamp(latitude, -90.0, 90.0), east);
}

bool HasPlace(const gps::Waypoint& waypoint) {
    return !waypoint.city.empty() || !waypoint.state.empty() || !waypoint.facility.empty() ||
           !waypoint.address.empty();
}

// A course before it is written: its index among the document's courses, and the
// route points that are its course points, at their distance along it.
struct PendingCourse {
    // An index rather than a pointer, since adding a course may move the earlier ones in memory.
    size_t index = 0;
    std::vector<std::pair<const gps::Waypoint*, double>> routePoints;
    // One entry for each trackpoint, in the same order across the tracks. It is empty until
    // measured: AddRouteCourse does so at once, FinishCourse for courses made from tracks.
    std::vector<fit::CourseLinePoint> line;
};

// Serves one conversion. It keeps references to the source, the document and the file, and
// pointers to the source's waypoints, so these must outlive it and the source must not change
// meanwhile.
class Builder {
public:
    Builder(const gps::Data& data, CTCXDocument& document, CGPSFile& file)
        : data_(data), document_(document), file_(file), courseNames_(nullptr, kCourseNameBytes) {}

    void Build();

private:
    void AddActivity(const gps::Track& track);
    void AddLap(const gps::TrackSegment& segment, TCXActivity& activity, bool running);
    TCXTrackpoint PointOf(const gps::TrackPoint& point, bool running);
    void NoteSegmentLosses(const gps::TrackSegment& segment);
    TCXCourse& AddCourse(const std::string& name);
    void AddRouteCourse(const gps::Route& route);
    void AddTrackCourse(const gps::Track& track);
    void FinishCourse(PendingCourse& pending);
    void AddCoursePoint(const gps::Waypoint& waypoint, PendingCourse& pending, double alongMetres, bool standalone);
    void PlaceWaypoints();

    const gps::Data& data_;
    CTCXDocument& document_;
    CGPSFile& file_;
    DistinctNames courseNames_;
    std::vector<PendingCourse> pending_;
    std::vector<int64_t> ids_;
    std::vector<const gps::Waypoint*> routePoints_;
};

// The order is binding. Courses must exist and be finished before PlaceWaypoints, which searches
// their measured lines and takes times from them; it must also know the route points by then, to
// skip their copies.
void Builder::Build() {
    file_.NoteLoss(LossKind::MapSets, data_.mapSets.size());
    for (const gps::Track& track : data_.tracks) {
        if (track.PointCount() == 0) continue;
        if (AllTimed(track)) {
            AddActivity(track);
        } else {
            AddTrackCourse(track);
        }
    }
    for (const gps::Route& route : data_.routes) AddRouteCourse(route);
    for (PendingCourse& pending : pending_) FinishCourse(pending);
    PlaceWaypoints();
}

void Builder::AddActivity(const gps::Track& track) {
    TCXActivity activity;
    activity.sport = SportOfName(track.name);
    activity.notes = track.name;
    // Decides which field takes the cadence: runCadence for a run, cadence for the other sports.
    bool running = activity.sport == "Running";
    for (const gps::TrackSegment& segment : track.segments) {
        if (!segment.points.empty()) AddLap(segment, activity, running);
    }
    // Points without a usable position can leave no lap at all; no activity is written then.
    if (activity.laps.empty()) return;
    if (track.colour) file_.NoteLoss(LossKind::Colours, 1);
    // Activities are told apart by their Id, a time: one that would repeat another's
    // (two tracks begun at once) is moved on by a second.
    int64_t id = activity.laps.front().startTime;
    while (std::find(ids_.begin(), ids_.end(), id) != ids_.end()) id += 1000;
    // Only the Id moves: if two tracks start at 5000 ms, the second gets Id 6000 while its lap
    // still starts at 5000.
    ids_.push_back(id);
    activity.id = id;
    document_.activities.push_back(std::move(activity));
}

// A segment becomes one lap with one track. The lap's calories and cadence stay kNone, since
// nothing here sums them.
void Builder::AddLap(const gps::TrackSegment& segment, TCXActivity& activity, bool running) {
    TCXLap lap;
    TCXTrack& track = lap.tracks.emplace_back();
    track.points.reserve(segment.points.size());
    double walked = 0, maximumSpeed = kNone, heartRates = 0, maximumHeartRate = kNone;
    uint64_t heartRateCount = 0;
    for (const gps::TrackPoint& point : segment.points) {
        TCXTrackpoint written = PointOf(point, running);
        if (!written.HasPosition()) continue;
        if (!track.points.empty()) {
            const TCXTrackpoint& previous = track.points.back();
            // Measured before the new point is stored, while back() is still the one before it. A
            // skipped point is bridged by a straight step.
            walked += fit::DistanceMetres(previous.latitude, previous.longitude, written.latitude, written.longitude);
        }
        track.points.push_back(written);
        // The first value replaces kNone outright: a comparison with NaN is false, so std::max
        // would keep the NaN for good.
        if (Has(written.speed)) maximumSpeed = Has(maximumSpeed) ? std::max(maximumSpeed, written.speed) : written.speed;
        if (Has(written.heartRate)) {
            heartRates += written.heartRate;
            ++heartRateCount;
            maximumHeartRate = Has(maximumHeartRate) ? std::max(maximumHeartRate, written.heartRate) : written.heartRate;
        }
    }
    // Counted before the early return, so a segment whose points all lack a position still reports
    // what it loses.
    NoteSegmentLosses(segment);
    if (track.points.empty()) return;
    const TCXTrackpoint& first = track.points.front();
    const TCXTrackpoint& last = track.points.back();
    lap.startTime = first.time;
    // Times may run backwards, and the duration is then held at 0; 90500 ms between the two gives
    // 90.5 s.
    lap.totalTimeSeconds = std::max<double>(0, static_cast<double>(last.time - first.time) / 1000.0);
    // The device's own distance where the points carry it, else the way between them.
    lap.distanceMeters = Has(first.distance) && Has(last.distance) && last.distance >= first.distance
                             ? last.distance - first.distance
                             : walked;
    lap.maximumSpeed = maximumSpeed;
    lap.maximumHeartRate = maximumHeartRate;
    // Points without a heart rate are not averaged in as zeros: 120, none and 121 give 120.5,
    // rounded to 121.
    if (heartRateCount > 0) lap.averageHeartRate = std::round(heartRates / static_cast<double>(heartRateCount));
    lap.intensity = "Active";
    lap.triggerMethod = "Manual";
    activity.laps.push_back(std::move(lap));
}

// Without a usable position the point comes back with none of its values set, and the callers drop
// it by HasPosition; the loss is already counted here.
TCXTrackpoint Builder::PointOf(const gps::TrackPoint& point, bool running) {
    TCXTrackpoint written;
    std::optional<std::pair<double, double>> position = Position(point.latitude, point.longitude);
    if (!position) {
        file_.NoteLoss(LossKind::Positions, 1);
        return written;
    }
    written.latitude = position->first;
    written.longitude = position->second;
    if (Writable(point.Time())) written.time = point.Time()->milliseconds;
    written.altitude = point.Height().value_or(kNone);
    written.distance = point.Distance().value_or(kNone);
    if (point.HeartRate()) written.heartRate = *point.HeartRate();
    if (std::optional<double> cadence = point.Cadence()) {
        // The rounded value is tested but the exact one stored: 254.4 passes as 254, while 254.5
        // rounds to 255 and is dropped.
        if (std::round(*cadence) > kLargestCadence) {
            file_.NoteLoss(LossKind::Cadences, 1);
        } else {
            (running ? written.runCadence : written.cadence) = *cadence;
        }
    }
    if (point.Power()) written.watts = *point.Power();
    written.speed = point.Speed().value_or(kNone);
    return written;
}

// Goes over the source points, including those not written for want of a position. Several texts
// on one detail count as one loss, but its fix quality, source and type are counted apart.
void Builder::NoteSegmentLosses(const gps::TrackSegment& segment) {
    uint64_t depths = 0, temperatures = 0, headings = 0;
    for (const gps::TrackPoint& point : segment.points) {
        if (point.Depth()) ++depths;
        if (point.Temperature()) ++temperatures;
        if (point.Course()) ++headings;
    }
    file_.NoteLoss(LossKind::Depths, depths);
    file_.NoteLoss(LossKind::Temperatures, temperatures);
    file_.NoteLoss(LossKind::Courses, headings);
    for (const gps::TrackPointDetail& detail : segment.details) {
        if (!detail.name.empty() || !detail.comment.empty() || !detail.description.empty() || !detail.links.empty()) {
            file_.NoteLoss(LossKind::PointTexts, 1);
        }
        if (!detail.fixQuality.Empty()) file_.NoteLoss(LossKind::FixQualities, 1);
        if (!detail.source.empty()) file_.NoteLoss(LossKind::Sources, 1);
        if (!detail.type.empty()) file_.NoteLoss(LossKind::Types, 1);
    }
}

// Adds the course and its pending entry together, so pending_.back() belongs to the returned
// course. The reference holds only until the next course is added.
TCXCourse& Builder::AddCourse(const std::string& name) {
    EncodedText encoded = courseNames_.Take(name.empty() ? std::string("Course") : name);
    if (encoded.cut) file_.NoteLoss(LossKind::NamesShortened, 1);
    pending_.push_back({document_.courses.size(), {}, {}});
    TCXCourse& course = document_.courses.emplace_back();
    course.name = encoded.bytes;
    return course;
}

void Builder::AddRouteCourse(const gps::Route& route) {
    TCXTrack track;
    std::vector<std::pair<const gps::Waypoint*, size_t>> routePoints;
    // Returns whether the point was taken. An unusable position is counted as a loss and adds no
    // trackpoint, so the line runs straight past it.
    auto add = [&](double latitude, double longitude, std::optional<double> height) {
        std::optional<std::pair<double, double>> position = Position(latitude, longitude);
        if (!position) {
            file_.NoteLoss(LossKind::Positions, 1);
            return false;
        }
        TCXTrackpoint& point = track.points.emplace_back();
        point.latitude = position->first;
        point.longitude = position->second;
        point.altitude = height.value_or(kNone);
        return true;
    };
    for (const gps::RoutePoint& routePoint : route.points) {
        const gps::Waypoint& waypoint = routePoint.waypoint;
        // Remembered even if its position is unusable, so that an equal waypoint in the list is
        // not counted as unplaced.
        routePoints_.push_back(&waypoint);
        if (add(waypoint.latitude, waypoint.longitude, waypoint.height)) {
            // The index counts trackpoints, not route points: with two leg points after the first
            // route point, the second one sits at index 3.
            routePoints.emplace_back(&waypoint, track.points.size() - 1);
        }
        // Leg points only shape the line: they become trackpoints but no course points, so the
        // result is not needed.
        for (const gps::LegPoint& leg : routePoint.legPoints) add(leg.latitude, leg.longitude, leg.height);
    }
    if (track.points.empty()) return;
    if (route.colour) file_.NoteLoss(LossKind::Colours, 1);
    TCXCourse& course = AddCourse(route.name);
    course.notes = route.description;
    course.tracks.push_back(std::move(track));
    PendingCourse& pending = pending_.back();
    // Measured now, so that each route point knows its distance along the course.
    for (const TCXTrackpoint& point : course.tracks.front().points) {
        fit::CourseLinePoint& linePoint = pending.line.emplace_back();
        linePoint.latitude = point.latitude;
        linePoint.longitude = point.longitude;
    }
    fit::MeasureLine(pending.line);
    for (const auto& [waypoint, index] : routePoints) {
        pending.routePoints.emplace_back(waypoint, pending.line[index].distance);
    }
}

void Builder::AddTrackCourse(const gps::Track& track) {
    std::vector<TCXTrack> tracks;
    for (const gps::TrackSegment& segment : track.segments) {
        TCXTrack written;
        for (const gps::TrackPoint& point : segment.points) {
            TCXTrackpoint taken = PointOf(point, false);
            if (taken.HasPosition()) written.points.push_back(taken);
        }
        NoteSegmentLosses(segment);
        if (!written.points.empty()) tracks.push_back(std::move(written));
    }
    if (tracks.empty()) return;
    if (track.colour) file_.NoteLoss(LossKind::Colours, 1);
    TCXCourse& course = AddCourse(track.name);
    // The pending line stays empty, which tells FinishCourse to measure it.
    course.tracks = std::move(tracks);
}

// Every trackpoint of a course needs a time, which a device's virtual partner follows:
// the source's own where every point has one and they never go back, else times at a
// steady pace from the first time the source gives. A point without the device's
// distance gets the distance along the course.
void Builder::FinishCourse(PendingCourse& pending) {
    TCXCourse& course = document_.courses[pending.index];
    if (pending.line.empty()) {
        for (const TCXTrack& track : course.tracks) {
            for (const TCXTrackpoint& point : track.points) {
                fit::CourseLinePoint& linePoint = pending.line.emplace_back();
                linePoint.latitude = point.latitude;
                linePoint.longitude = point.longitude;
            }
        }
        // Measured as one line through all the tracks, so the way between two tracks counts
        // towards the distance.
        fit::MeasureLine(pending.line);
    }
    bool timed = true;
    int64_t previous = kNoTime;
    std::optional<int64_t> firstTime;
    for (const TCXTrack& track : course.tracks) {
        for (const TCXTrackpoint& point : track.points) {
            // kNoTime is the smallest int64_t, so the first point cannot seem to go back. Equal
            // times pass; one missing or earlier time makes the whole course untimed.
            if (point.time == kNoTime || point.time < previous) timed = false;
            if (point.time != kNoTime && !firstTime) firstTime = point.time;
            previous = point.time;
        }
    }
    // Tried in turn: the first time a point gives, the time in the source's facts if it can be
    // written, and the fixed default.
    int64_t start = firstTime ? *firstTime : Writable(data_.facts.time) ? data_.facts.time->milliseconds : kDefaultStart;
    size_t index = 0;
    for (TCXTrack& track : course.tracks) {
        for (TCXTrackpoint& point : track.points) {
            fit::CourseLinePoint& linePoint = pending.line[index++];
            if (!timed) {
                // Replaces the times of the whole course, also those the source gave. At a pace of
                // 2 m/s, say, a point 100 m along would get start + 50000.
                point.time = start + std::llround(linePoint.distance / fit::kSteadySpeedMetresPerSecond * 1000.0);
            }
            // AddCoursePoint later relies on these line times to tell when a course point is
            // passed.
            linePoint.time = gps::Instant{point.time};
            // The device's distance stays in the trackpoint, but the lap total and the course
            // points go by the measured line.
            if (!Has(point.distance)) point.distance = linePoint.distance;
        }
    }
    if (!timed) file_.NoteLoss(LossKind::MadeUpTimes, pending.line.size());
    TCXLap& lap = course.laps.emplace_back();
    // The line has at least one point, because courses are added only with trackpoints; a single
    // point gives a lap of 0 seconds.
    lap.totalTimeSeconds = static_cast<double>(pending.line.back().time->milliseconds -
                                               pending.line.front().time->milliseconds) / 1000.0;
    lap.distanceMeters = pending.line.back().distance;
    lap.intensity = "Active";
}

// standalone: a waypoint of its own, not a route point of the course.
void Builder::AddCoursePoint(const gps::Waypoint& waypoint, PendingCourse& pending, double alongMetres,
                             bool standalone) {
    TCXCourse& course = document_.courses[pending.index];
    TCXCoursePoint& point = course.coursePoints.emplace_back();
    EncodedText name = EncodeText(waypoint.name, nullptr, kCoursePointNameBytes);
    if (name.cut) file_.NoteLoss(LossKind::NamesShortened, 1);
    // A name is a token: the space a cut leaves at its end is no part of it.
    while (!name.bytes.empty() && name.bytes.back() == ' ') name.bytes.pop_back();
    // "Rest stop east" is cut at 10 bytes to "Rest stop " and trimmed to "Rest stop"; a name with
    // nothing left becomes "Point".
    point.name = name.bytes.empty() ? "Point" : name.bytes;
    std::optional<std::pair<double, double>> position = Position(waypoint.latitude, waypoint.longitude);
    // Present by the callers' checks: waypoints are tested for finite coordinates, and route
    // points are listed only after Position accepted them.
    point.latitude = position->first;
    point.longitude = position->second;
    point.altitude = waypoint.height.value_or(kNone);
    gps::Instant passes = fit::TimeAtDistance(pending.line, alongMetres);
    point.time = passes.milliseconds;
    int kind = fit::CoursePointOfSymbol(waypoint.symbol, waypoint.comment);
    // A kind past the end of the table would read outside it, so it becomes Generic. The symbol
    // then counts as lost, unless it is the plain one.
    if (kind >= kPointTypeCount) kind = 0;
    point.pointType = kPointTypes[kind];
    if (kind == 0 && waypoint.symbol && *waypoint.symbol != kPlainWaypointSymbol) file_.NoteLoss(LossKind::Symbols, 1);
    // The notes are the description, else the comment (unless it only names the kind).
    fit::CoursePointSymbol shown = fit::SymbolOfCoursePoint(static_cast<uint8_t>(kind));
    bool commentIsKind = shown.word && waypoint.comment == shown.word;
    bool comment = !waypoint.comment.empty() && !commentIsKind;
    // With the description "Steep" and the comment "Bring water", the notes are "Steep" and the
    // comment is counted as lost.
    point.notes = !waypoint.description.empty() ? waypoint.description : comment ? waypoint.comment : "";
    if (comment && !waypoint.description.empty()) file_.NoteLoss(LossKind::Comments, 1);

    // The written time is that of passing the point on the course; only a standalone waypoint's
    // differing time counts as lost.
    if (standalone && waypoint.time && waypoint.time->milliseconds != passes.milliseconds) {
        file_.NoteLoss(LossKind::Times, 1);
    }
    if (waypoint.depth) file_.NoteLoss(LossKind::Depths, 1);
    if (waypoint.temperature) file_.NoteLoss(LossKind::Temperatures, 1);
    if (waypoint.proximity) file_.NoteLoss(LossKind::Proximities, 1);
    if (waypoint.colour) file_.NoteLoss(LossKind::Colours, 1);
    file_.NoteLoss(LossKind::Links, waypoint.links.size());
    if (HasPlace(waypoint)) file_.NoteLoss(LossKind::Places, 1);
}

// A waypoint within reach of a course is a point of the first such course, where it
// passes nearest; the others have no place in a TCX file.
void Builder::PlaceWaypoints() {
    uint64_t unplaced = 0;
    for (const gps::Waypoint& waypoint : data_.waypoints) {
        // A waypoint that a route holds as it is (MapSource's files hold each route
        // point as a waypoint too) is that route's course point.
        bool isRoutePoint = std::any_of(routePoints_.begin(), routePoints_.end(),
                                        [&](const gps::Waypoint* routePoint) { return *routePoint == waypoint; });
        // Skipped before the count of unplaced waypoints; the route's own entry supplies the
        // course point further down.
        if (isRoutePoint) continue;
        bool placed = false;
        // Checked before the search because AddCoursePoint relies on a valid position; a waypoint
        // that fails here counts as unplaced.
        if (std::isfinite(waypoint.latitude) && std::isfinite(waypoint.longitude)) {
            for (PendingCourse& pending : pending_) {
                fit::LinePlacement place = fit::PlaceOnLine(pending.line, waypoint.latitude, waypoint.longitude,
                                                            fit::kCoursePointReachMetres);
                if (place.awayMetres > fit::kCoursePointReachMetres) continue;
                AddCoursePoint(waypoint, pending, place.alongMetres, true);
                placed = true;
                // Stops at the first course within reach even if a later one passes nearer, so a
                // waypoint is written once.
                break;
            }
        }
        if (!placed) ++unplaced;
    }
    // Without a course the waypoints are lost as such; with at least one, the rest are reported as
    // off course.
    file_.NoteLoss(pending_.empty() ? LossKind::WayPoints : LossKind::OffCourse, unplaced);
    // Every route point is a course point, where the course passes it; a waypoint of
    // its own at the same place comes first.
    for (PendingCourse& pending : pending_) {
        for (const auto& [waypoint, along] : pending.routePoints) AddCoursePoint(*waypoint, pending, along, false);
    }
    // A device shows a course's points in the order it passes them.
    for (PendingCourse& pending : pending_) {
        std::vector<TCXCoursePoint>& points = document_.courses[pending.index].coursePoints;
        // The sort must be stable: points passed at the same time keep the order they were added
        // in, standalone waypoints before route points.
        std::stable_sort(points.begin(), points.end(),
                         [](const TCXCoursePoint& a, const TCXCoursePoint& b) { return a.time < b.time; });
    }
}

}  // namespace

// The match is exact, case included: "Summit" gives 1, "summit" gives -1.
int CoursePointKind(std::string_view pointType) {
    for (int kind = 0; kind < kPointTypeCount; ++kind) {
        if (pointType == kPointTypes[kind]) return kind;
    }
    return -1;
}

// The inverse of CoursePointKind; a kind outside 0 to 15 gives null, which a caller must check
// for.
const char* PointTypeOfKind(int kind) { return kind >= 0 && kind < kPointTypeCount ? kPointTypes[kind] : nullptr; }

gps::Data DocumentToModel(const CTCXDocument& document) {
    gps::Data data;
    data.facts.creator = document.author;
    for (const TCXActivity& activity : document.activities) {
        // The document's author wins; otherwise the first activity with a creator gives it, and
        // later ones no longer change it.
        if (data.facts.creator.empty()) data.facts.creator = activity.creator;
        gps::Track track;
        track.name = ActivityName(activity);
        for (const TCXLap& lap : activity.laps) {
            // Laps merge into one track: three laps with one positioned track each give three
            // segments, and the lap totals do not reach the model.
            for (const TCXTrack& segment : lap.tracks) AddSegment(segment, track);
        }
        if (!track.segments.empty()) data.tracks.push_back(std::move(track));
    }
    for (const TCXCourse& course : document.courses) {
        gps::Track track;
        track.name = course.name;
        for (const TCXTrack& segment : course.tracks) AddSegment(segment, track);
        if (!track.segments.empty()) data.tracks.push_back(std::move(track));
        for (const TCXCoursePoint& point : course.coursePoints) {
            // Course points are kept even when the course itself gave no track.
            if (point.HasPosition()) data.waypoints.push_back(ModelCoursePoint(point));
        }
    }
    return data;
}

void DocumentFromModel(const gps::Data& data, CTCXDocument& document, CGPSFile& file) {
    // The document is added to, not replaced, and the builder with its pointers into the source
    // lives only for this call.
    Builder(data, document, file).Build();
}

}  // namespace tcx
