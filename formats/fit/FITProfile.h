// The part of the FIT profile this program reads and writes: message and field
// numbers, the scales of the fields it shows, and the names of the values it knows.
// Everything else in a file is shown by number and skipped by its size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace fit {

// ---- Global message numbers --------------------------------------------------------
constexpr uint16_t kMesgFileId = 0;
constexpr uint16_t kMesgSport = 12;
constexpr uint16_t kMesgSession = 18;
constexpr uint16_t kMesgLap = 19;
constexpr uint16_t kMesgRecord = 20;
constexpr uint16_t kMesgEvent = 21;
// The saved waypoints of a Locations file (file type 8); not in the published profile.
constexpr uint16_t kMesgLocation = 29;
constexpr uint16_t kMesgCourse = 31;
constexpr uint16_t kMesgCoursePoint = 32;
constexpr uint16_t kMesgActivity = 34;

// ---- Field numbers ---------------------------------------------------------------------
constexpr uint8_t kFieldTimestamp = 253;  // in every message that has a time
constexpr uint8_t kFieldMessageIndex = 254;

constexpr uint8_t kFileIdType = 0;
constexpr uint8_t kFileIdManufacturer = 1;
constexpr uint8_t kFileIdProduct = 2;
constexpr uint8_t kFileIdSerialNumber = 3;
constexpr uint8_t kFileIdTimeCreated = 4;

constexpr uint8_t kSportSport = 0;
constexpr uint8_t kSportName = 3;
constexpr uint8_t kSessionSport = 5;
constexpr uint8_t kActivityLocalTimestamp = 5;

constexpr uint8_t kRecordLatitude = 0;
constexpr uint8_t kRecordLongitude = 1;
constexpr uint8_t kRecordAltitude = 2;
constexpr uint8_t kRecordHeartRate = 3;
constexpr uint8_t kRecordCadence = 4;
constexpr uint8_t kRecordDistance = 5;
constexpr uint8_t kRecordSpeed = 6;
constexpr uint8_t kRecordPower = 7;
constexpr uint8_t kRecordTemperature = 13;
constexpr uint8_t kRecordFractionalCadence = 53;
constexpr uint8_t kRecordEnhancedSpeed = 73;
constexpr uint8_t kRecordEnhancedAltitude = 78;

constexpr uint8_t kEventEvent = 0;
constexpr uint8_t kEventType = 1;
constexpr uint8_t kEventData = 3;
constexpr uint8_t kEventGroup = 4;

constexpr uint8_t kLapEvent = 0;
constexpr uint8_t kLapEventType = 1;
constexpr uint8_t kLapStartTime = 2;
constexpr uint8_t kLapStartLatitude = 3;
constexpr uint8_t kLapStartLongitude = 4;
constexpr uint8_t kLapEndLatitude = 5;
constexpr uint8_t kLapEndLongitude = 6;
constexpr uint8_t kLapTotalElapsedTime = 7;
constexpr uint8_t kLapTotalTimerTime = 8;
constexpr uint8_t kLapTotalDistance = 9;
constexpr uint8_t kLapTotalAscent = 21;
constexpr uint8_t kLapTotalDescent = 22;
constexpr uint8_t kLapAverageSpeed = 13;
constexpr uint8_t kLapMaximumSpeed = 14;
constexpr uint8_t kLapAverageHeartRate = 15;
constexpr uint8_t kLapMaximumHeartRate = 16;
constexpr uint8_t kLapAverageCadence = 17;
constexpr uint8_t kLapMaximumCadence = 18;
constexpr uint8_t kLapAveragePower = 19;
constexpr uint8_t kLapMaximumPower = 20;
constexpr uint8_t kLapTrigger = 24;
constexpr uint8_t kLapSport = 25;

// The session's fields share their meaning with the lap's, at numbers of their own.
constexpr uint8_t kSessionEvent = 0;
constexpr uint8_t kSessionEventType = 1;
constexpr uint8_t kSessionStartTime = 2;
constexpr uint8_t kSessionStartLatitude = 3;
constexpr uint8_t kSessionStartLongitude = 4;
constexpr uint8_t kSessionSubSport = 6;
constexpr uint8_t kSessionTotalElapsedTime = 7;
constexpr uint8_t kSessionTotalTimerTime = 8;
constexpr uint8_t kSessionTotalDistance = 9;
constexpr uint8_t kSessionAverageSpeed = 14;
constexpr uint8_t kSessionMaximumSpeed = 15;
constexpr uint8_t kSessionAverageHeartRate = 16;
constexpr uint8_t kSessionMaximumHeartRate = 17;
constexpr uint8_t kSessionAverageCadence = 18;
constexpr uint8_t kSessionMaximumCadence = 19;
constexpr uint8_t kSessionAveragePower = 20;
constexpr uint8_t kSessionMaximumPower = 21;
constexpr uint8_t kSessionTotalAscent = 22;
constexpr uint8_t kSessionTotalDescent = 23;
constexpr uint8_t kSessionFirstLapIndex = 25;
constexpr uint8_t kSessionNumberOfLaps = 26;
constexpr uint8_t kSessionTrigger = 28;

constexpr uint8_t kActivityTotalTimerTime = 0;
constexpr uint8_t kActivityNumberOfSessions = 1;
constexpr uint8_t kActivityType = 2;
constexpr uint8_t kActivityEvent = 3;
constexpr uint8_t kActivityEventType = 4;

constexpr uint8_t kCourseSport = 4;
constexpr uint8_t kCourseName = 5;
constexpr uint8_t kCourseCapabilities = 6;

constexpr uint8_t kCoursePointTimestamp = 1;
constexpr uint8_t kCoursePointLatitude = 2;
constexpr uint8_t kCoursePointLongitude = 3;
constexpr uint8_t kCoursePointDistance = 4;
constexpr uint8_t kCoursePointType = 5;
constexpr uint8_t kCoursePointName = 6;

constexpr uint8_t kLocationName = 0;
constexpr uint8_t kLocationLatitude = 1;
constexpr uint8_t kLocationLongitude = 2;
constexpr uint8_t kLocationSymbol = 3;
constexpr uint8_t kLocationAltitude = 4;
constexpr uint8_t kLocationDescription = 6;

// ---- Values ------------------------------------------------------------------------------
constexpr uint8_t kFileTypeActivity = 4;
constexpr uint8_t kFileTypeCourse = 6;
constexpr uint8_t kFileTypeLocations = 8;

constexpr uint16_t kManufacturerDevelopment = 255;

constexpr uint8_t kSportGeneric = 0;

constexpr uint8_t kEventTimer = 0;
constexpr uint8_t kEventSession = 8;
constexpr uint8_t kEventLap = 9;
constexpr uint8_t kEventActivity = 26;
constexpr uint8_t kEventTypeStart = 0;
constexpr uint8_t kEventTypeStop = 1;
constexpr uint8_t kEventTypeStopAll = 4;
constexpr uint8_t kEventTypeStopDisable = 8;
constexpr uint8_t kEventTypeStopDisableAll = 9;

// course_capabilities bits
constexpr uint32_t kCourseProcessed = 0x01;
constexpr uint32_t kCourseValid = 0x02;
constexpr uint32_t kCourseTime = 0x04;
constexpr uint32_t kCourseDistance = 0x08;
constexpr uint32_t kCoursePosition = 0x10;

constexpr uint8_t kActivityTypeManual = 0;
constexpr uint8_t kLapTriggerManual = 0;
constexpr uint8_t kLapTriggerSessionEnd = 7;
constexpr uint8_t kSessionTriggerActivityEnd = 0;

constexpr double kDistanceScale = 100;     // distance fields: centimetres
constexpr double kSpeedScale = 1000;       // speed, enhanced_speed: mm/s
constexpr double kFractionalCadenceScale = 128;
constexpr double kElapsedTimeScale = 1000;  // total_elapsed_time, total_timer_time: ms

constexpr uint8_t kCoursePointGeneric = 0;

// ---- Names ---------------------------------------------------------------------------------
// The name of a global message, or null.
const char* MessageName(uint16_t globalNumber);

// How a field's value is shown beside its raw number.
enum class FieldUnit : uint8_t { None, Semicircles, DateTime, Scaled, FileType, Sport, Event, EventType, CoursePoint };

struct FieldInfo {
    uint16_t message;
    uint8_t field;
    const char* name;
    FieldUnit unit;
    double scale;
    double offset;
    const char* units;  // after a scaled value: "m", "s"
};

// What the profile says of a field of a message; timestamp and message_index are
// known in every message. Null for a field this program does not know.
const FieldInfo* FindField(uint16_t message, uint8_t field);
// The name of an enumerated value of a field's unit, or null.
const char* ValueName(FieldUnit unit, uint64_t value);

// ---- Course points and symbols -------------------------------------------------------------
// A course point's kind as a Garmin symbol (MapSource numbering); kinds no symbol shows
// (the turns) give the plain waypoint symbol, and their English word goes with them.
struct CoursePointSymbol {
    uint32_t symbol;
    const char* word;  // set for a kind whose symbol does not say it: "left", "u_turn"
};
CoursePointSymbol SymbolOfCoursePoint(uint8_t kind);
// The kind a waypoint becomes as a course point: by its word (where the symbol is the
// plain one and the comment names a kind), else by its symbol; generic when neither says.
uint8_t CoursePointOfSymbol(std::optional<uint32_t> symbol, const std::string& comment);

// The English name of a sport, capitalised ("Cycling"), or null.
const char* SportName(uint8_t sport);
// The name of a manufacturer ("Garmin"), or null.
const char* ManufacturerName(uint16_t manufacturer);

}  // namespace fit
