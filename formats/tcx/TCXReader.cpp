/*
 * Builds a CTCXDocument from the XML parser's start, text and end events, using a stack of open
 * elements: the parent's node and the child's local name together decide what the child is.
 * ReadDocument finds where the XML begins, parses from there with a DocumentReader as handler, and
 * turns the way parsing ended into the report. Activities, laps, tracks and courses join the
 * document at their start tags, whereas a trackpoint is gathered in the reader and joins its track
 * at its end tag. Leaf texts share one buffer, emptied at the start tag and converted at the end
 * tag.
 */
#include "formats/tcx/TCXReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "core/GpsData.h"
#include "core/TextFields.h"
#include "formats/xml/SafeSaxParser.h"
#include "formats/xml/XmlDateTime.h"

namespace tcx {
namespace {

// Bytes looked through for an XML declaration after text that is not XML.
constexpr size_t kLongestPreamble = 4096;

// What an open element is to the reader.
enum class Node : uint8_t {
    Root,
    ActivityList,  // Activities, MultiSportSession, FirstSport, NextSport
    Activity,
    Lap,
    Track,
    Trackpoint,
    Position,
    HeartRate,      // AverageHeartRateBpm, MaximumHeartRateBpm, HeartRateBpm: their Value
    PointExtension, // anything inside a Trackpoint's Extensions
    CourseList,
    Course,
    CoursePoint,
    Source,         // Author or Creator: its Name
    Value,          // a value or text being collected
    Skipped,        // anything else, and all it holds
};

// Which value is being collected, and where it goes.
enum class Field : uint8_t {
    // Doubles as "name not known here": the StartIn functions leave field at None for such a name
    // and then return Skipped (or PointExtension inside Extensions) instead of Value.
    None,
    ActivityId,
    ActivityNotes,
    SourceName,
    LapTotalTime,
    LapDistance,
    LapMaximumSpeed,
    LapCalories,
    LapAverageHeartRate,
    LapMaximumHeartRate,
    LapIntensity,
    LapCadence,
    LapTriggerMethod,
    PointTime,
    Latitude,
    Longitude,
    PointAltitude,
    PointDistance,
    PointHeartRate,
    PointCadence,
    Speed,
    Watts,
    RunCadence,
    CourseName,
    CourseNotes,
    CoursePointName,
    CoursePointTime,
    CoursePointAltitude,
    CoursePointType,
    CoursePointNotes,
};

// One entry of the stack of open elements. The field travels with the node, so that EndElement
// knows where a value goes without looking at the element's name again.
struct Open {
    Node node = Node::Skipped;
    Field field = Field::None;  // a Value's field; a HeartRate's Value's field
};

// The four characters XML itself counts as white space; unlike std::isspace this does not depend
// on the locale and takes a char of any value.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Returns a view into the same bytes, so the result lives only as long as the text passed in. Text
// of white space alone comes back empty.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// A decimal number that is the whole text (white space around it allowed); nothing for
// anything else, and for values that are not finite.
std::optional<double> Number(std::string_view text) {
    // from_chars takes neither leading white space nor a plus sign, so both are removed first: "
    // +12.50 " is read as 12.5.
    text = Trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    std::from_chars_result result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The end pointer must reach the end of the text, which turns away "12,5" and "12 bpm" rather
    // than reading them as 12. The finite check is needed because from_chars accepts "inf" and
    // "nan" as numbers.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Divides the fields by how FinishValue treats them: texts are trimmed and cut to their limit, the
// rest are parsed as a time or a number and dropped when overlong. A new text field has to be
// listed here as well as in the switch of FinishValue, or it would be parsed as a number and go
// nowhere.
bool IsTextField(Field field) {
    switch (field) {
    case Field::ActivityNotes:
    case Field::SourceName:
    case Field::LapIntensity:
    case Field::LapTriggerMethod:
    case Field::CourseName:
    case Field::CourseNotes:
    case Field::CoursePointName:
    case Field::CoursePointType:
    case Field::CoursePointNotes:
        return true;
    default:
        return false;
    }
}

// The short texts (Intensity, TriggerMethod, PointType) share kValueLimit with the numbers and
// times through the default case.
size_t LimitOf(Field field) {
    switch (field) {
    case Field::ActivityNotes:
    case Field::CourseNotes:
    case Field::CoursePointNotes:
        return kNotesLimit;
    case Field::SourceName:
    case Field::CourseName:
    case Field::CoursePointName:
        return kNameLimit;
    default:
        return kValueLimit;
    }
}

// The handler keeps plain pointers into the document's vectors (lap_, track_, coursePoint_), and
// adding to such a vector may move its elements. This holds together because each pointer is set
// again whenever an element is added, and is used only while that element is open; no element of
// these kinds can be taken inside another of its own kind.
class DocumentReader : public xml::SaxHandler {
public:
    DocumentReader(xml::SafeSaxParser& parser, CTCXDocument& document, uint64_t base)
        : parser_(parser), document_(document), base_(base) {}

    void StartElement(std::string_view localName, const xml::Attributes& attributes) override;
    void EndElement() override;
    void Characters(std::string_view text) override;

    bool RootIsTcx() const { return rootIsTcx_; }
    // Whether anything the model takes was read: a trackpoint or a course point.
    bool ReadSomething() const { return readSomething_; }
    // Whether a trackpoint is open now (the bytes ended inside it), and where it began.
    bool InTrackpoint() const {
        // The whole stack is searched, not just its top, since the bytes may end inside a
        // Position, a value or an extension within the trackpoint.
        return std::any_of(open_.begin(), open_.end(), [](const Open& open) { return open.node == Node::Trackpoint; });
    }
    // Keeps the offset of the last trackpoint begun even after it has closed, so it says something
    // about the end of the bytes only while InTrackpoint is true.
    uint64_t PointOffset() const { return pointOffset_; }

private:
    Node StartIn(const Open& parent, std::string_view name, const xml::Attributes& attributes, Field& field);
    Node StartInLap(std::string_view name, Field& field);
    Node StartInTrackpoint(std::string_view name, Field& field);
    Node StartInCoursePoint(std::string_view name, Field& field);
    void StartActivity(const xml::Attributes& attributes);
    void StartLap(const xml::Attributes& attributes, bool ofCourse);
    void StartTrack(bool ofCourse);
    void FinishValue(Field field);
    void FinishTrackpoint();
    void CountOutOfRange(uint64_t count, uint64_t offset);
    // The parser counts from the first byte it was given; base_ adds what was passed over before
    // that, so offsets kept in the document refer to the whole file.
    uint64_t Offset() const { return base_ + parser_.BytesConsumed(); }
    // The value as a number; a value that is none (text, NaN) is counted as out of range.
    double TakeNumber();

    xml::SafeSaxParser& parser_;
    CTCXDocument& document_;
    uint64_t base_;
    std::vector<Open> open_;  // innermost last

    TCXLap* lap_ = nullptr;
    TCXTrack* track_ = nullptr;
    TCXTrackpoint point_;
    uint64_t pointOffset_ = 0;
    uint32_t pointBadValues_ = 0;
    TCXCoursePoint* coursePoint_ = nullptr;
    std::string* sourceName_ = nullptr;  // the Name an Author or Creator gives
    // Coordinates are gathered here because a Position may belong to a trackpoint or to a course
    // point; EndElement copies them to the one that is open.
    double latitude_ = kNone;
    double longitude_ = kNone;
    std::string value_;
    size_t valueLimit_ = kValueLimit;
    bool rootIsTcx_ = false;
    bool readSomething_ = false;
};

void DocumentReader::StartElement(std::string_view name, const xml::Attributes& attributes) {
    // An element whose prefix was never declared may come with its prefix still on.
    if (size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    Open child;
    // The first element must be the root. With another name the parser is stopped and nothing is
    // pushed, so rootIsTcx_ stays false and ReadDocument leaves without recognising the file.
    if (open_.empty()) {
        if (name != "TrainingCenterDatabase") {
            parser_.Stop();
            return;
        }
        rootIsTcx_ = true;
        child.node = Node::Root;
    } else {
        child.node = StartIn(open_.back(), name, attributes, child.field);
    }
    // One buffer is enough because values never nest: an element inside a Value becomes Skipped
    // through StartIn's default case. Its text is ignored, and text after it goes on filling the
    // same value, so 12<b>3</b>4 gives "124".
    if (child.node == Node::Value) {
        value_.clear();
        valueLimit_ = LimitOf(child.field);
    }
    // Skipped elements are pushed too, since EndElement is told no name and pops one entry per end
    // tag. The push comes after StartIn has returned, because StartIn holds a reference to the
    // stack's last entry, which the push may move.
    open_.push_back(child);
}

// Returns the child's node and, through field, where its value goes; field comes in as None.
// Elements with structure of their own return at once after making their object in the document,
// while the plain values only set field and reach the shared return at the end of their case.
Node DocumentReader::StartIn(const Open& parent, std::string_view name, const xml::Attributes& attributes,
                             Field& field) {
    switch (parent.node) {
    case Node::Root:
        if (name == "Activities") return Node::ActivityList;
        if (name == "Courses") return Node::CourseList;
        if (name == "Author") {
            sourceName_ = &document_.author;
            return Node::Source;
        }
        return Node::Skipped;
    case Node::ActivityList:
        if (name == "Activity") {
            StartActivity(attributes);
            return Node::Activity;
        }
        if (name == "MultiSportSession" || name == "FirstSport" || name == "NextSport") return Node::ActivityList;
        return Node::Skipped;
    case Node::Activity: {
        TCXActivity& activity = document_.activities.back();
        if (name == "Id") field = Field::ActivityId;
        else if (name == "Notes") field = Field::ActivityNotes;
        else if (name == "Lap") {
            StartLap(attributes, false);
            return Node::Lap;
        } else if (name == "Creator") {
            sourceName_ = &activity.creator;
            return Node::Source;
        }
        return field == Field::None ? Node::Skipped : Node::Value;
    }
    case Node::Source:
        if (name == "Name") {
            field = Field::SourceName;
            return Node::Value;
        }
        return Node::Skipped;
    case Node::Lap:
        if (name == "Track" && parent.field == Field::None) {
            StartTrack(false);
            return Node::Track;
        }
        return StartInLap(name, field);
    case Node::Track:
        if (name == "Trackpoint") {
            // Everything about the previous point is cleared, the count of bad values included.
            // FinishValue also raises that count for an unreadable coordinate of a course point,
            // which must not be charged to the next trackpoint.
            point_ = TCXTrackpoint{};
            pointOffset_ = Offset();
            pointBadValues_ = 0;
            return Node::Trackpoint;
        }
        return Node::Skipped;
    case Node::Trackpoint:
        return StartInTrackpoint(name, field);
    case Node::Position:
        if (name == "LatitudeDegrees") field = Field::Latitude;
        else if (name == "LongitudeDegrees") field = Field::Longitude;
        return field == Field::None ? Node::Skipped : Node::Value;
    case Node::HeartRate:
        if (name == "Value") {
            // The Value takes the field its parent was given, so one node kind serves a lap's
            // average, a lap's maximum and a trackpoint's heart rate.
            field = parent.field;
            return Node::Value;
        }
        return Node::Skipped;
    case Node::PointExtension:
        // The ActivityExtension's TPX, under whatever prefix a writer gave it.
        if (name == "Speed") field = Field::Speed;
        else if (name == "Watts") field = Field::Watts;
        else if (name == "RunCadence") field = Field::RunCadence;
        // An unknown element here stays a PointExtension instead of being skipped, so wrappers of
        // any depth are looked through: Extensions, then TPX, then Speed still reaches
        // Field::Speed.
        return field == Field::None ? Node::PointExtension : Node::Value;
    case Node::CourseList:
        if (name == "Course") {
            TCXCourse& course = document_.courses.emplace_back();
            course.offset = Offset();
            return Node::Course;
        }
        return Node::Skipped;
    case Node::Course:
        if (name == "Name") field = Field::CourseName;
        else if (name == "Notes") field = Field::CourseNotes;
        else if (name == "Lap") {
            StartLap(attributes, true);
            return Node::Lap;
        } else if (name == "Track") {
            StartTrack(true);
            return Node::Track;
        } else if (name == "CoursePoint") {
            // The pointer stays good until this course gets another CoursePoint, which cannot
            // happen before this one has ended.
            coursePoint_ = &document_.courses.back().coursePoints.emplace_back();
            latitude_ = longitude_ = kNone;
            return Node::CoursePoint;
        }
        return field == Field::None ? Node::Skipped : Node::Value;
    case Node::CoursePoint:
        return StartInCoursePoint(name, field);
    default:
        return Node::Skipped;
    }
}

// A lap has its own table because names such as DistanceMeters and Cadence also occur in a
// trackpoint, where they belong to other fields. A lap's Extensions are not in it and are skipped
// whole.
Node DocumentReader::StartInLap(std::string_view name, Field& field) {
    struct Row {
        const char* name;
        Field field;
    };
    static constexpr Row kRows[] = {
        {"TotalTimeSeconds", Field::LapTotalTime}, {"DistanceMeters", Field::LapDistance},
        {"MaximumSpeed", Field::LapMaximumSpeed},  {"Calories", Field::LapCalories},
        {"Intensity", Field::LapIntensity},        {"Cadence", Field::LapCadence},
        {"TriggerMethod", Field::LapTriggerMethod},
    };
    if (name == "AverageHeartRateBpm") {
        field = Field::LapAverageHeartRate;
        return Node::HeartRate;
    }
    if (name == "MaximumHeartRateBpm") {
        field = Field::LapMaximumHeartRate;
        return Node::HeartRate;
    }
    for (const Row& row : kRows) {
        if (name == row.name) {
            field = row.field;
            return Node::Value;
        }
    }
    return Node::Skipped;
}

Node DocumentReader::StartInTrackpoint(std::string_view name, Field& field) {
    if (name == "Time") field = Field::PointTime;
    else if (name == "AltitudeMeters") field = Field::PointAltitude;
    else if (name == "DistanceMeters") field = Field::PointDistance;
    else if (name == "Cadence") field = Field::PointCadence;
    else if (name == "Position") {
        // Cleared for each Position, so that one with only a latitude does not borrow the
        // longitude of the position before it.
        latitude_ = longitude_ = kNone;
        return Node::Position;
    } else if (name == "HeartRateBpm") {
        field = Field::PointHeartRate;
        return Node::HeartRate;
    } else if (name == "Extensions") {
        // Speed, Watts and RunCadence are known only below this node; written directly in the
        // Trackpoint they are skipped.
        return Node::PointExtension;
    }
    return field == Field::None ? Node::Skipped : Node::Value;
}

Node DocumentReader::StartInCoursePoint(std::string_view name, Field& field) {
    if (name == "Name") field = Field::CoursePointName;
    else if (name == "Time") field = Field::CoursePointTime;
    else if (name == "AltitudeMeters") field = Field::CoursePointAltitude;
    else if (name == "PointType") field = Field::CoursePointType;
    else if (name == "Notes") field = Field::CoursePointNotes;
    else if (name == "Position") {
        latitude_ = longitude_ = kNone;
        return Node::Position;
    }
    return field == Field::None ? Node::Skipped : Node::Value;
}

// Adds the activity at its start tag, so that the values and laps which follow can find it as the
// last one. Without a Sport attribute, sport keeps its default.
void DocumentReader::StartActivity(const xml::Attributes& attributes) {
    TCXActivity& activity = document_.activities.emplace_back();
    activity.offset = Offset();
    std::string_view sport;
    if (attributes.Find("Sport", sport)) activity.sport = xml::AttributeText(Trimmed(sport), kValueLimit);
}

void DocumentReader::StartLap(const xml::Attributes& attributes, bool ofCourse) {
    std::vector<TCXLap>& laps = ofCourse ? document_.courses.back().laps : document_.activities.back().laps;
    lap_ = &laps.emplace_back();
    std::string_view start;
    // A missing, overlong or unreadable StartTime leaves the lap's default in place and is not
    // counted as a bad value.
    if (attributes.Find("StartTime", start) && start.size() <= kValueLimit) {
        if (std::optional<int64_t> time = xml::ParseDateTime(xml::AttributeText(start, kValueLimit))) {
            lap_->startTime = *time;
        }
    }
}

void DocumentReader::StartTrack(bool ofCourse) {
    // Tracks directly in a Course belong to the course. Those inside a Lap go to that lap, also
    // when the lap is a course's, since StartIn passes false for them.
    std::vector<TCXTrack>& tracks = ofCourse ? document_.courses.back().tracks : lap_->tracks;
    track_ = &tracks.emplace_back();
    track_->offset = Offset();
}

void DocumentReader::Characters(std::string_view text) {
    if (open_.empty() || open_.back().node != Node::Value) return;
    // One byte past the limit tells whether the cut splits a character.
    size_t room = valueLimit_ + 1 - std::min(value_.size(), valueLimit_ + 1);
    // The parser may deliver one text in several pieces, so each is appended and only what still
    // fits is kept. With a limit of 256 and 250 bytes held, room is 257 - 250 = 7; once 257 are
    // held it is 0 and the rest is dropped. The extra byte also lets number and time parsing see
    // that a value was too long and reject it, rather than read a shortened one.
    value_.append(text.substr(0, room));
}

void DocumentReader::EndElement() {
    // The stack is empty here when the root was refused, as StartElement then pushed nothing.
    if (open_.empty()) return;
    Open ended = open_.back();
    open_.pop_back();
    switch (ended.node) {
    case Node::Value:
        FinishValue(ended.field);
        break;
    case Node::Position:
        // The entry was popped above, so the back is now the Position's parent. There is one, as a
        // Position is opened only inside a Trackpoint or a CoursePoint.
        if (open_.back().node == Node::Trackpoint) {
            point_.latitude = latitude_;
            point_.longitude = longitude_;
        } else if (coursePoint_) {
            coursePoint_->latitude = latitude_;
            coursePoint_->longitude = longitude_;
        }
        break;
    case Node::Trackpoint:
        FinishTrackpoint();
        break;
    case Node::CoursePoint:
        // A course point counts as something read only if it has a position, while
        // FinishTrackpoint counts each trackpoint, with or without one. This decides whether
        // damage later in the file refuses it or leaves out only the rest.
        if (coursePoint_ && coursePoint_->HasPosition()) readSomething_ = true;
        coursePoint_ = nullptr;
        break;
    case Node::Source:
        sourceName_ = nullptr;
        break;
    default:
        break;
    }
}

double DocumentReader::TakeNumber() {
    // An overlong text is treated like one that is no number. An empty element counts as bad as
    // well, because Number returns nothing for empty text.
    std::optional<double> number = value_.size() > kValueLimit ? std::nullopt : Number(value_);
    if (!number) {
        ++pointBadValues_;
        return kNone;
    }
    return *number;
}

void DocumentReader::FinishValue(Field field) {
    if (IsTextField(field)) {
        std::string_view trimmed = Trimmed(value_);
        // Trimming comes before cutting, so white space in front does not use up the limit.
        // Utf8FitLength gives the length to keep.
        std::string text(trimmed.substr(0, Utf8FitLength(trimmed, valueLimit_)));
        switch (field) {
        case Field::ActivityNotes: document_.activities.back().notes = std::move(text); break;
        // The first name that is not empty wins: a second Creator in the same activity does not
        // replace it. The other texts are simply overwritten when their element is repeated.
        case Field::SourceName: if (sourceName_ && sourceName_->empty()) *sourceName_ = std::move(text); break;
        case Field::LapIntensity: lap_->intensity = std::move(text); break;
        case Field::LapTriggerMethod: lap_->triggerMethod = std::move(text); break;
        case Field::CourseName: document_.courses.back().name = std::move(text); break;
        case Field::CourseNotes: document_.courses.back().notes = std::move(text); break;
        case Field::CoursePointName: if (coursePoint_) coursePoint_->name = std::move(text); break;
        case Field::CoursePointType: if (coursePoint_) coursePoint_->pointType = std::move(text); break;
        case Field::CoursePointNotes: if (coursePoint_) coursePoint_->notes = std::move(text); break;
        default: break;
        }
        return;
    }
    std::optional<int64_t> time;
    switch (field) {
    case Field::ActivityId:
    case Field::PointTime:
    case Field::CoursePointTime:
        // Times are settled apart from the numbers and never counted as bad. An unreadable Time
        // sets the point to kNoTime, whereas an unreadable Id or course point time leaves the
        // value already there.
        time = value_.size() > kValueLimit ? std::nullopt : xml::ParseDateTime(value_);
        if (field == Field::ActivityId && time) document_.activities.back().id = *time;
        if (field == Field::PointTime) point_.time = time.value_or(kNoTime);
        if (field == Field::CoursePointTime && coursePoint_ && time) coursePoint_->time = *time;
        return;
    default:
        break;
    }
    // Totals of a lap are kept as written; only a point's values are checked and counted.
    uint32_t badBefore = pointBadValues_;
    double number = TakeNumber();
    bool ofPoint = true;
    switch (field) {
    case Field::LapTotalTime: lap_->totalTimeSeconds = number; ofPoint = false; break;
    case Field::LapDistance: lap_->distanceMeters = number; ofPoint = false; break;
    case Field::LapMaximumSpeed: lap_->maximumSpeed = number; ofPoint = false; break;
    case Field::LapCalories: lap_->calories = number; ofPoint = false; break;
    case Field::LapAverageHeartRate: lap_->averageHeartRate = number; ofPoint = false; break;
    case Field::LapMaximumHeartRate: lap_->maximumHeartRate = number; ofPoint = false; break;
    case Field::LapCadence: lap_->cadence = number; ofPoint = false; break;
    case Field::Latitude: latitude_ = number; break;
    case Field::Longitude: longitude_ = number; break;
    case Field::PointAltitude: point_.altitude = number; break;
    case Field::PointDistance: point_.distance = number; break;
    case Field::PointHeartRate: point_.heartRate = number; break;
    case Field::PointCadence: point_.cadence = number; break;
    case Field::Speed: point_.speed = number; break;
    case Field::Watts: point_.watts = number; break;
    case Field::RunCadence: point_.runCadence = number; break;
    case Field::CoursePointAltitude: if (coursePoint_) coursePoint_->altitude = number; ofPoint = false; break;
    default: ofPoint = false; break;
    }
    // TakeNumber counts a bad value before it is known whose it is; for laps and course point
    // altitudes the count is put back here. The field itself still becomes kNone.
    if (!ofPoint) pointBadValues_ = badBefore;
}

// A position off the globe is no position; a channel value no device records is left
// out of the point and counted, with what was not a number at all.
void DocumentReader::FinishTrackpoint() {
    // The limits themselves are allowed: 90 is kept, 90.5 is removed and counted. Has comes first
    // because kNone stands for a missing coordinate, which must not be counted.
    if (Has(point_.latitude) && std::fabs(point_.latitude) > 90) {
        point_.latitude = kNone;
        ++pointBadValues_;
    }
    if (Has(point_.longitude) && std::fabs(point_.longitude) > 180) {
        point_.longitude = kNone;
        ++pointBadValues_;
    }
    // Half a position is none. A latitude of 91 with a longitude of 10 adds one to the count
    // above, and here the longitude goes too, so the point is then counted as one without a
    // position.
    if (Has(point_.latitude) != Has(point_.longitude)) point_.latitude = point_.longitude = kNone;
    // A throwaway point whose setters say whether a value is acceptable, so the reader keeps no
    // ranges of its own that could drift from the model's. The altitude is not among the values
    // checked.
    gps::TrackPoint probe;
    auto check = [&](double& value, bool (gps::TrackPoint::*set)(std::optional<double>)) {
        if (Has(value) && !(probe.*set)(value)) {
            value = kNone;
            ++pointBadValues_;
        }
    };
    check(point_.heartRate, &gps::TrackPoint::SetHeartRate);
    check(point_.cadence, &gps::TrackPoint::SetCadence);
    check(point_.runCadence, &gps::TrackPoint::SetCadence);
    check(point_.watts, &gps::TrackPoint::SetPower);
    check(point_.speed, &gps::TrackPoint::SetSpeed);
    check(point_.distance, &gps::TrackPoint::SetDistance);
    CountOutOfRange(pointBadValues_, pointOffset_);
    if (!point_.HasPosition()) {
        if (document_.pointsWithoutPosition++ == 0) document_.firstWithoutPosition = pointOffset_;
    }
    // Points without a position are kept in the track as well, since the inspection tree lists
    // them.
    if (track_) track_->points.push_back(point_);
    readSomething_ = true;
}

// Counts values, not points, and remembers where the first was. A point at 500 with two bad values
// and one at 900 with one give a first offset of 500 and a count of 3.
void DocumentReader::CountOutOfRange(uint64_t count, uint64_t offset) {
    if (count == 0) return;
    if (document_.valuesOutOfRange == 0) document_.firstOutOfRange = offset;
    document_.valuesOutOfRange += count;
}

}  // namespace

size_t DocumentStart(std::span<const uint8_t> bytes) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), std::min(bytes.size(), kLongestPreamble));
    size_t first = 0;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") first = 3;
    // Returns 0 rather than first, so a byte order mark in front is left for the parser to see.
    if (first < text.size() && text[first] == '<') return 0;
    // With "exported\n" (9 bytes) before the declaration the result is 9. If no declaration lies
    // within the first kLongestPreamble bytes, only white space may stand before the root.
    size_t declaration = text.find("<?xml", first);
    if (declaration != std::string_view::npos) return declaration;
    // White space alone before the root, with no declaration.
    while (first < text.size() && IsSpace(text[first])) ++first;
    // When no start is found the answer is 0, and the parser is left to judge the bytes from the
    // beginning; empty input ends here too.
    return first < text.size() && text[first] == '<' ? first : 0;
}

void ReadDocument(std::span<const uint8_t> bytes, CTCXDocument& document, ParseReport& report) {
    size_t start = DocumentStart(bytes);
    std::function<void(uint64_t)> passed;
    // The progress callback is shifted like the offsets, and passed stays empty when the caller
    // asked for no progress. It captures report by reference, which holds because the parse
    // finishes within this function.
    if (report.passedBytes) passed = [&report, start](uint64_t offset) { report.passedBytes(offset + start); };
    xml::SpanSource source(bytes.subspan(start), passed);
    xml::SafeSaxParser parser;
    DocumentReader reader(parser, document, start);
    xml::ParseEnding ending = parser.Parse(source, reader);
    uint64_t offset = std::min<uint64_t>(ending.offset + start, bytes.size());
    // Tested before the root, so running out of memory is reported as such even if it happens
    // before the root was read.
    if (ending.ending == xml::Ending::OutOfMemory) {
        report.Refuse(ProblemKind::OutOfMemory, RecordKind::File, 0);
        return;
    }
    // Leaves before recognised is set: the bytes are then not claimed as TCX at all, which is
    // different from being refused as a bad TCX file.
    if (!reader.RootIsTcx() || ending.ending == xml::Ending::DeclaresEntities) return;
    report.recognised = true;
    // Refused even when points were already read, unlike the damage handled below.
    if (ending.ending == xml::Ending::StartTagTooLong || ending.ending == xml::Ending::TooDeep) {
        report.Refuse(ProblemKind::BadValue, RecordKind::Record, offset);
        return;
    }
    if (ending.Damaged()) {
        // Everything before the damage was read: a file cut short is said to end inside
        // the trackpoint it cuts (from where that began), bytes that are not XML where
        // they stop being XML.
        ProblemKind kind = ending.damage == xml::Damage::Cut ? ProblemKind::Truncated : ProblemKind::NotWellFormed;
        RecordKind record = RecordKind::File;
        if (kind == ProblemKind::Truncated && reader.InTrackpoint()) {
            record = RecordKind::TrackPoint;
            // If the file ends at 10000 inside a trackpoint that began at 9800, the offset
            // reported is 9800, as that point never reached its track.
            offset = std::min(offset, reader.PointOffset());
        }
        if (!reader.ReadSomething()) {
            report.Refuse(kind, record, offset);
        } else {
            report.LeaveOut(kind, record, offset, bytes.size());
        }
        return;
    }
    // Read whole: what the model cannot take is said, the most of it first.
    if (document.pointsWithoutPosition > 0) {
        report.leftOut = ReadProblem{ProblemKind::WithoutPosition, RecordKind::TrackPoint,
                                     document.firstWithoutPosition, document.pointsWithoutPosition};
    } else if (document.valuesOutOfRange > 0) {
        // Only one problem fits in leftOut, so bad values are reported only when no trackpoint
        // lacks a position.
        report.leftOut = ReadProblem{ProblemKind::BadValue, RecordKind::TrackPoint, document.firstOutOfRange,
                                     document.valuesOutOfRange};
    }
    report.ignoredBytes = 0;
}

}  // namespace tcx
