// A FIT file as GPS data. Every file of a chain is read on its own: its records with a
// position become one track (a new segment where the timer stopped), its course
// points and saved locations become waypoints in file order.
#include <cstdio>
#include <ctime>

#include "formats/fit/FITFile.h"
#include "formats/fit/FITProfile.h"
#include "formats/fit/FITProtocol.h"

namespace {

constexpr int64_t kLatitudeSemicircles = int64_t{1} << 30;  // 90 degrees
// A local time further than this from UTC is no time zone's: the activity's own
// local time is then not used for its name.
constexpr int64_t kLargestZoneOffsetSeconds = 14 * 3600;

std::optional<double> Latitude(std::optional<int64_t> semicircles) {
    if (!semicircles || *semicircles < -kLatitudeSemicircles || *semicircles > kLatitudeSemicircles) return std::nullopt;
    return fit::SemicirclesToDegrees(static_cast<int32_t>(*semicircles));
}

std::optional<double> Longitude(std::optional<int64_t> semicircles) {
    if (!semicircles || *semicircles < INT32_MIN || *semicircles > INT32_MAX) return std::nullopt;
    return fit::SemicirclesToDegrees(static_cast<int32_t>(*semicircles));
}

std::optional<double> Altitude(const CFITDataMessage& message, uint8_t field) {
    std::optional<int64_t> raw = message.Signed(field);
    if (!raw) return std::nullopt;
    return static_cast<double>(*raw) / fit::kAltitudeScale - fit::kAltitudeOffset;
}

// "2012-04-12 14:53" of a count of seconds since 1970.
std::string MinuteText(int64_t unixSeconds) {
    std::time_t seconds = static_cast<std::time_t>(unixSeconds);
    std::tm calendar{};
    if (!gmtime_r(&seconds, &calendar)) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", calendar.tm_year + 1900, calendar.tm_mon + 1,
                  calendar.tm_mday, calendar.tm_hour, calendar.tm_min);
    return text;
}

// Builds the model of one file of the chain.
class PartModel {
public:
    // The first file of a chain speaks for the whole in the facts.
    PartModel(const CFITFile& file, gps::Data& data, bool first) : file_(file), data_(data), first_(first) {}

    void Read(const CFITPart& part) {
        for (uint32_t i = part.firstMessage; i < part.firstMessage + part.messageCount; ++i) {
            const CFITMessage& message = file_.messages[i];
            if (message.IsDefinition()) continue;
            Take(file_.DataOf(message), message.timestamp);
        }
        if (track_.PointCount() == 0) return;
        track_.name = TrackName();
        data_.tracks.push_back(std::move(track_));
    }

private:
    void Take(const CFITDataMessage& message, uint32_t timestamp) {
        switch (message.Definition().GlobalNumber) {
            case fit::kMesgFileId: FileId(message); break;
            case fit::kMesgRecord: Record(message, timestamp); break;
            case fit::kMesgEvent: Event(message); break;
            case fit::kMesgCourse: Course(message); break;
            case fit::kMesgCoursePoint: CoursePoint(message); break;
            case fit::kMesgLocation: Location(message, timestamp); break;
            case fit::kMesgSport: Sport(message); break;
            case fit::kMesgSession:
                if (!sport_) sport_ = message.Unsigned(fit::kSessionSport);
                break;
            case fit::kMesgActivity: Activity(message, timestamp); break;
            default: break;
        }
    }

    void FileId(const CFITDataMessage& message) {
        if (!first_ || factsTaken_) return;
        factsTaken_ = true;
        if (std::optional<uint64_t> manufacturer = message.Unsigned(fit::kFileIdManufacturer)) {
            if (const char* name = fit::ManufacturerName(static_cast<uint16_t>(*manufacturer))) data_.facts.creator = name;
        }
        if (std::optional<uint64_t> created = message.Unsigned(fit::kFileIdTimeCreated); created && *created <= UINT32_MAX) {
            data_.facts.time = fit::InstantOf(static_cast<uint32_t>(*created));
        }
    }

    void Record(const CFITDataMessage& message, uint32_t timestamp) {
        std::optional<double> latitude = Latitude(message.Signed(fit::kRecordLatitude));
        std::optional<double> longitude = Longitude(message.Signed(fit::kRecordLongitude));
        if (!latitude || !longitude) return;  // a record without a fix (indoors, before the first fix)
        gps::TrackPoint point(*latitude, *longitude);
        std::optional<double> height = Altitude(message, fit::kRecordEnhancedAltitude);
        point.SetHeight(height ? height : Altitude(message, fit::kRecordAltitude));
        point.SetTime(fit::InstantOf(timestamp));
        if (std::optional<int64_t> temperature = message.Signed(fit::kRecordTemperature)) {
            point.SetTemperature(static_cast<double>(*temperature));
        }
        TakeChannels(message, point);
        if (track_.segments.empty() || (breakPending_ && !track_.segments.back().points.empty())) {
            track_.segments.emplace_back();
        }
        breakPending_ = false;
        track_.segments.back().points.push_back(point);
        if (!startTime_) startTime_ = point.Time();
    }

    // A channel the point cannot hold (a heart rate of 0) was counted when the file
    // was read (CountRefusedChannels) and is left out here.
    static void TakeChannels(const CFITDataMessage& message, gps::TrackPoint& point) {
        if (std::optional<uint64_t> heartRate = message.Unsigned(fit::kRecordHeartRate)) {
            (void)point.SetHeartRate(static_cast<double>(*heartRate));
        }
        if (std::optional<uint64_t> cadence = message.Unsigned(fit::kRecordCadence)) {
            double fraction = static_cast<double>(message.Unsigned(fit::kRecordFractionalCadence).value_or(0));
            (void)point.SetCadence(static_cast<double>(*cadence) + fraction / fit::kFractionalCadenceScale);
        }
        if (std::optional<uint64_t> power = message.Unsigned(fit::kRecordPower)) {
            (void)point.SetPower(static_cast<double>(*power));
        }
        // enhanced_speed is the wider field that newer devices write beside speed.
        std::optional<uint64_t> speed = message.Unsigned(fit::kRecordEnhancedSpeed);
        if (!speed) speed = message.Unsigned(fit::kRecordSpeed);
        if (speed) (void)point.SetSpeed(static_cast<double>(*speed) / fit::kSpeedScale);
        if (std::optional<uint64_t> distance = message.Unsigned(fit::kRecordDistance)) {
            (void)point.SetDistance(static_cast<double>(*distance) / fit::kDistanceScale);
        }
    }

    // A pause cuts the track: the timer stops, and where it starts again a segment
    // begins. A device may still log the place it stopped at after the stop (an Edge
    // does), which ends the segment before the pause.
    void Event(const CFITDataMessage& message) {
        if (message.Unsigned(fit::kEventEvent) != fit::kEventTimer) return;
        std::optional<uint64_t> type = message.Unsigned(fit::kEventType);
        if (type == fit::kEventTypeStop || type == fit::kEventTypeStopAll || type == fit::kEventTypeStopDisable ||
            type == fit::kEventTypeStopDisableAll) {
            timerStopped_ = true;
        } else if (type == fit::kEventTypeStart && timerStopped_) {
            timerStopped_ = false;
            breakPending_ = true;
        }
    }

    void Course(const CFITDataMessage& message) {
        courseName_ = message.Text(fit::kCourseName).value_or("");
        if (!sport_) sport_ = message.Unsigned(fit::kCourseSport);
    }

    void CoursePoint(const CFITDataMessage& message) {
        std::optional<double> latitude = Latitude(message.Signed(fit::kCoursePointLatitude));
        std::optional<double> longitude = Longitude(message.Signed(fit::kCoursePointLongitude));
        if (!latitude || !longitude) return;
        gps::Waypoint waypoint;
        waypoint.name = message.Text(fit::kCoursePointName).value_or("");
        waypoint.latitude = *latitude;
        waypoint.longitude = *longitude;
        if (std::optional<uint64_t> time = message.Unsigned(fit::kCoursePointTimestamp); time && *time <= UINT32_MAX) {
            waypoint.time = fit::InstantOf(static_cast<uint32_t>(*time));
        }
        std::optional<uint64_t> kind = message.Unsigned(fit::kCoursePointType);
        fit::CoursePointSymbol symbol = fit::SymbolOfCoursePoint(static_cast<uint8_t>(kind.value_or(fit::kCoursePointGeneric)));
        waypoint.symbol = symbol.symbol;
        if (symbol.word) waypoint.comment = symbol.word;
        data_.waypoints.push_back(std::move(waypoint));
    }

    // The symbol field of a location numbers the device's own icons, which no
    // published list names; the waypoint keeps no symbol rather than a wrong one.
    void Location(const CFITDataMessage& message, uint32_t timestamp) {
        std::optional<double> latitude = Latitude(message.Signed(fit::kLocationLatitude));
        std::optional<double> longitude = Longitude(message.Signed(fit::kLocationLongitude));
        if (!latitude || !longitude) return;
        gps::Waypoint waypoint;
        waypoint.name = message.Text(fit::kLocationName).value_or("");
        waypoint.description = message.Text(fit::kLocationDescription).value_or("");
        waypoint.latitude = *latitude;
        waypoint.longitude = *longitude;
        waypoint.height = Altitude(message, fit::kLocationAltitude);
        waypoint.time = fit::InstantOf(timestamp);
        data_.waypoints.push_back(std::move(waypoint));
    }

    // A file of several sports (a triathlon) is named after the first.
    void Sport(const CFITDataMessage& message) {
        if (!sport_) sport_ = message.Unsigned(fit::kSportSport);
        if (std::optional<std::string> name = message.Text(fit::kSportName); name && sportName_.empty()) sportName_ = *name;
    }

    void Activity(const CFITDataMessage& message, uint32_t timestamp) {
        std::optional<uint64_t> local = message.Unsigned(fit::kActivityLocalTimestamp);
        if (!local || timestamp == fit::kInvalidTime) return;
        int64_t offset = static_cast<int64_t>(*local) - static_cast<int64_t>(timestamp);
        if (offset >= -kLargestZoneOffsetSeconds && offset <= kLargestZoneOffsetSeconds) zoneOffset_ = offset;
    }

    // A course is named as it is; an activity by when it started (in its own local
    // time where the file tells it) and its sport.
    std::string TrackName() const {
        if (courseName_) return courseName_->empty() ? "Course" : *courseName_;
        std::string sport = sportName_;
        if (sport.empty() && sport_ && *sport_ != fit::kSportGeneric && *sport_ <= UINT8_MAX) {
            if (const char* name = fit::SportName(static_cast<uint8_t>(*sport_))) sport = name;
        }
        if (!startTime_) return sport.empty() ? "Activity" : sport;
        std::string when = MinuteText(startTime_->Seconds() + zoneOffset_.value_or(0));
        return sport.empty() ? when : when + " " + sport;
    }

    const CFITFile& file_;
    gps::Data& data_;
    bool first_;
    bool factsTaken_ = false;
    gps::Track track_;
    bool timerStopped_ = false;
    bool breakPending_ = false;
    std::optional<std::string> courseName_;
    std::string sportName_;
    std::optional<uint64_t> sport_;
    std::optional<gps::Instant> startTime_;
    std::optional<int64_t> zoneOffset_;
};

}  // namespace

gps::Data CFITFile::ToModel() const {
    gps::Data data;
    for (size_t i = 0; i < parts.size(); ++i) PartModel(*this, data, i == 0).Read(parts[i]);
    return data;
}
