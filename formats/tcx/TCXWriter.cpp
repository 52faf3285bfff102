#include "formats/tcx/TCXWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "core/ByteSink.h"
#include "formats/tcx/TCXModel.h"
#include "formats/xml/XmlDateTime.h"
#include "formats/xml/XmlText.h"

namespace tcx {
namespace {

// Text is handed to the sink in pieces of about this size, so that a sink call per
// point is not what a million of them cost.
constexpr size_t kBatchBytes = size_t(64) << 10;

constexpr char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<TrainingCenterDatabase xmlns=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2\""
    " xmlns:ns3=\"http://www.garmin.com/xmlschemas/ActivityExtension/v2\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xsi:schemaLocation=\"http://www.garmin.com/xmlschemas/TrainingCenterDatabase/v2"
    " http://www.garmin.com/xmlschemas/TrainingCenterDatabasev2.xsd"
    " http://www.garmin.com/xmlschemas/ActivityExtension/v2"
    " http://www.garmin.com/xmlschemas/ActivityExtensionv2.xsd\">\n";
constexpr char kTail[] = "</TrainingCenterDatabase>\n";

// The shortest text that reads back as the same double: coordinates and heights
// survive a round trip exactly.
void AppendNumber(std::string& out, double value) {
    char buffer[400];  // the longest fixed form of a double, with room to spare
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, result.ptr);
}

std::string_view SchemaSport(const std::string& sport) {
    return sport == "Running" || sport == "Biking" ? std::string_view(sport) : std::string_view("Other");
}

class Writer {
public:
    explicit Writer(ByteSink& out) : out_(out) {}

    void Write(const CTCXDocument& document);

private:
    void Indent(int depth) { text_.append(static_cast<size_t>(depth) * 2, ' '); }
    void Open(int depth, const char* name) {
        Indent(depth);
        text_ += '<';
        text_ += name;
        text_ += ">\n";
    }
    void Close(int depth, const char* name) {
        Indent(depth);
        text_ += "</";
        text_ += name;
        text_ += ">\n";
    }
    void Text(int depth, const char* name, std::string_view text);
    void Number(int depth, const char* name, double value);
    void Integer(int depth, const char* name, double value, double largest);
    void Time(int depth, const char* name, int64_t time);
    void HeartRate(int depth, const char* name, double value);
    void Position(int depth, const char* name, double latitude, double longitude);
    void Activity(const TCXActivity& activity);
    void Lap(const TCXLap& lap);
    void CourseLap(const TCXLap& lap, const TCXCourse& course);
    void Track(const TCXTrack& track, int depth);
    void Trackpoint(const TCXTrackpoint& point, int depth);
    void Course(const TCXCourse& course);
    void CoursePoint(const TCXCoursePoint& point);
    void Pass() {
        if (text_.size() >= kBatchBytes) Flush();
    }
    void Flush() {
        out_.raw(text_);
        text_.clear();
    }

    ByteSink& out_;
    std::string text_;
};

void Writer::Text(int depth, const char* name, std::string_view text) {
    Indent(depth);
    text_ += '<';
    text_ += name;
    text_ += '>';
    xml::AppendXmlText(text_, text);
    text_ += "</";
    text_ += name;
    text_ += ">\n";
}

void Writer::Number(int depth, const char* name, double value) {
    Indent(depth);
    text_ += '<';
    text_ += name;
    text_ += '>';
    AppendNumber(text_, value);
    text_ += "</";
    text_ += name;
    text_ += ">\n";
}

// A whole number, as the schema's byte and short types take it, within 0 and largest.
void Writer::Integer(int depth, const char* name, double value, double largest) {
    Number(depth, name, std::clamp(std::round(Has(value) ? value : 0), 0.0, largest));
}

void Writer::Time(int depth, const char* name, int64_t time) {
    Text(depth, name, xml::DateTimeText(time == kNoTime ? 0 : time).value_or("1970-01-01T00:00:00Z"));
}

void Writer::HeartRate(int depth, const char* name, double value) {
    if (!Has(value) || std::round(value) < 1) return;
    Open(depth, name);
    Integer(depth + 1, "Value", value, 255);
    Close(depth, name);
}

void Writer::Position(int depth, const char* name, double latitude, double longitude) {
    Open(depth, name);
    Number(depth + 1, "LatitudeDegrees", latitude);
    Number(depth + 1, "LongitudeDegrees", longitude);
    Close(depth, name);
}

void Writer::Write(const CTCXDocument& document) {
    text_ = kHead;
    if (!document.activities.empty()) {
        Open(1, "Activities");
        for (const TCXActivity& activity : document.activities) Activity(activity);
        Close(1, "Activities");
    }
    if (!document.courses.empty()) {
        Open(1, "Courses");
        for (const TCXCourse& course : document.courses) Course(course);
        Close(1, "Courses");
    }
    text_ += kTail;
    Flush();
}

void Writer::Activity(const TCXActivity& activity) {
    Indent(2);
    text_ += "<Activity Sport=\"";
    text_ += SchemaSport(activity.sport);
    text_ += "\">\n";
    Time(3, "Id", activity.id);
    for (const TCXLap& lap : activity.laps) Lap(lap);
    if (!activity.notes.empty()) Text(3, "Notes", activity.notes);
    Close(2, "Activity");
}

void Writer::Lap(const TCXLap& lap) {
    Indent(3);
    text_ += "<Lap StartTime=\"";
    text_ += xml::DateTimeText(lap.startTime == kNoTime ? 0 : lap.startTime).value_or("1970-01-01T00:00:00Z");
    text_ += "\">\n";
    Number(4, "TotalTimeSeconds", Has(lap.totalTimeSeconds) ? lap.totalTimeSeconds : 0);
    Number(4, "DistanceMeters", Has(lap.distanceMeters) ? lap.distanceMeters : 0);
    if (Has(lap.maximumSpeed)) Number(4, "MaximumSpeed", lap.maximumSpeed);
    Integer(4, "Calories", lap.calories, 65535);
    HeartRate(4, "AverageHeartRateBpm", lap.averageHeartRate);
    HeartRate(4, "MaximumHeartRateBpm", lap.maximumHeartRate);
    Text(4, "Intensity", lap.intensity == "Resting" ? "Resting" : "Active");
    if (Has(lap.cadence)) Integer(4, "Cadence", lap.cadence, 254);
    static constexpr std::string_view kTriggers[] = {"Manual", "Distance", "Location", "Time", "HeartRate"};
    bool known = std::find(std::begin(kTriggers), std::end(kTriggers), lap.triggerMethod) != std::end(kTriggers);
    Text(4, "TriggerMethod", known ? std::string_view(lap.triggerMethod) : "Manual");
    for (const TCXTrack& track : lap.tracks) Track(track, 4);
    Close(3, "Lap");
}

void Writer::Track(const TCXTrack& track, int depth) {
    // The schema's track holds one trackpoint or more.
    if (track.points.empty()) return;
    Open(depth, "Track");
    for (const TCXTrackpoint& point : track.points) Trackpoint(point, depth + 1);
    Close(depth, "Track");
}

void Writer::Trackpoint(const TCXTrackpoint& point, int depth) {
    Open(depth, "Trackpoint");
    Time(depth + 1, "Time", point.time);
    if (point.HasPosition()) Position(depth + 1, "Position", point.latitude, point.longitude);
    if (Has(point.altitude)) Number(depth + 1, "AltitudeMeters", point.altitude);
    if (Has(point.distance)) Number(depth + 1, "DistanceMeters", point.distance);
    HeartRate(depth + 1, "HeartRateBpm", point.heartRate);
    if (Has(point.cadence)) Integer(depth + 1, "Cadence", point.cadence, 254);
    if (Has(point.speed) || Has(point.runCadence) || Has(point.watts)) {
        Open(depth + 1, "Extensions");
        Open(depth + 2, "ns3:TPX");
        if (Has(point.speed)) Number(depth + 3, "ns3:Speed", point.speed);
        if (Has(point.runCadence)) Integer(depth + 3, "ns3:RunCadence", point.runCadence, 254);
        if (Has(point.watts)) Integer(depth + 3, "ns3:Watts", point.watts, 65535);
        Close(depth + 2, "ns3:TPX");
        Close(depth + 1, "Extensions");
    }
    Close(depth, "Trackpoint");
    Pass();
}

void Writer::Course(const TCXCourse& course) {
    Open(2, "Course");
    Text(3, "Name", course.name.empty() ? std::string_view("Course") : std::string_view(course.name));
    for (const TCXLap& lap : course.laps) CourseLap(lap, course);
    for (const TCXTrack& track : course.tracks) Track(track, 3);
    if (!course.notes.empty()) Text(3, "Notes", course.notes);
    for (const TCXCoursePoint& point : course.coursePoints) CoursePoint(point);
    Close(2, "Course");
}

// A course's lap: its totals and where the course begins and ends.
void Writer::CourseLap(const TCXLap& lap, const TCXCourse& course) {
    const TCXTrackpoint* first = nullptr;
    const TCXTrackpoint* last = nullptr;
    for (const TCXTrack& track : course.tracks) {
        for (const TCXTrackpoint& point : track.points) {
            if (!point.HasPosition()) continue;
            if (!first) first = &point;
            last = &point;
        }
    }
    Open(3, "Lap");
    Number(4, "TotalTimeSeconds", Has(lap.totalTimeSeconds) ? lap.totalTimeSeconds : 0);
    Number(4, "DistanceMeters", Has(lap.distanceMeters) ? lap.distanceMeters : 0);
    // The heights there are the trackpoints' own: a lap that repeats them is one that
    // gpsbabel 1.8 cannot read.
    if (first) {
        Position(4, "BeginPosition", first->latitude, first->longitude);
        Position(4, "EndPosition", last->latitude, last->longitude);
    }
    HeartRate(4, "AverageHeartRateBpm", lap.averageHeartRate);
    HeartRate(4, "MaximumHeartRateBpm", lap.maximumHeartRate);
    Text(4, "Intensity", lap.intensity == "Resting" ? "Resting" : "Active");
    if (Has(lap.cadence)) Integer(4, "Cadence", lap.cadence, 254);
    Close(3, "Lap");
}

void Writer::CoursePoint(const TCXCoursePoint& point) {
    if (!point.HasPosition()) return;
    Open(3, "CoursePoint");
    Text(4, "Name", point.name.empty() ? std::string_view("Point") : std::string_view(point.name));
    Time(4, "Time", point.time);
    Position(4, "Position", point.latitude, point.longitude);
    if (Has(point.altitude)) Number(4, "AltitudeMeters", point.altitude);
    Text(4, "PointType", CoursePointKind(point.pointType) >= 0 ? std::string_view(point.pointType) : "Generic");
    if (!point.notes.empty()) Text(4, "Notes", point.notes);
    Close(3, "CoursePoint");
    Pass();
}

}  // namespace

bool WriteDocument(const CTCXDocument& document, ByteSink& out) {
    Writer(out).Write(document);
    return true;
}

}  // namespace tcx
