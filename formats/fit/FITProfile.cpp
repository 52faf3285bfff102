#include "formats/fit/FITProfile.h"

#include <span>

#include "core/SymbolTables.h"

namespace fit {
namespace {

struct NamedValue {
    uint64_t value;
    const char* name;
};

const char* NameIn(std::span<const NamedValue> table, uint64_t value) {
    for (const NamedValue& row : table) {
        if (row.value == value) return row.name;
    }
    return nullptr;
}

constexpr NamedValue kMessageNames[] = {
    {0, "file_id"},
    {1, "capabilities"},
    {2, "device_settings"},
    {3, "user_profile"},
    {4, "hrm_profile"},
    {5, "sdm_profile"},
    {6, "bike_profile"},
    {7, "zones_target"},
    {8, "hr_zone"},
    {9, "power_zone"},
    {10, "met_zone"},
    {12, "sport"},
    {15, "goal"},
    {18, "session"},
    {19, "lap"},
    {20, "record"},
    {21, "event"},
    {23, "device_info"},
    {26, "workout"},
    {27, "workout_step"},
    {28, "schedule"},
    {29, "location"},
    {30, "weight_scale"},
    {31, "course"},
    {32, "course_point"},
    {33, "totals"},
    {34, "activity"},
    {35, "software"},
    {37, "file_capabilities"},
    {38, "mesg_capabilities"},
    {39, "field_capabilities"},
    {49, "file_creator"},
    {51, "blood_pressure"},
    {53, "speed_zone"},
    {55, "monitoring"},
    {72, "training_file"},
    {78, "hrv"},
    {101, "length"},
    {103, "monitoring_info"},
    {105, "pad"},
    {106, "slave_device"},
    {127, "connectivity"},
    {128, "weather_conditions"},
    {129, "weather_alert"},
    {131, "cadence_zone"},
    {132, "hr"},
    {142, "segment_lap"},
    {145, "memo_glob"},
    {148, "segment_id"},
    {149, "segment_leaderboard_entry"},
    {150, "segment_point"},
    {151, "segment_file"},
    {160, "gps_metadata"},
    {161, "camera_event"},
    {162, "timestamp_correlation"},
    {164, "gyroscope_data"},
    {165, "accelerometer_data"},
    {206, "field_description"},
    {207, "developer_data_id"},
    {208, "magnetometer_data"},
    {209, "barometer_data"},
};

constexpr NamedValue kFileTypes[] = {
    {1, "device"},   {2, "settings"},          {3, "sport"},         {4, "activity"},         {5, "workout"},
    {6, "course"},   {7, "schedules"},         {8, "locations"},     {9, "weight"},           {10, "totals"},
    {11, "goals"},   {14, "blood_pressure"},   {15, "monitoring_a"}, {20, "activity_summary"}, {28, "monitoring_daily"},
    {32, "monitoring_b"}, {34, "segment"},     {35, "segment_list"}, {40, "exd_configuration"},
};

constexpr NamedValue kSports[] = {
    {0, "Generic"},           {1, "Running"},
    {2, "Cycling"},           {3, "Transition"},
    {4, "Fitness equipment"}, {5, "Swimming"},
    {6, "Basketball"},        {7, "Soccer"},
    {8, "Tennis"},            {9, "American football"},
    {10, "Training"},         {11, "Walking"},
    {12, "Cross country skiing"}, {13, "Alpine skiing"},
    {14, "Snowboarding"},     {15, "Rowing"},
    {16, "Mountaineering"},   {17, "Hiking"},
    {18, "Multisport"},       {19, "Paddling"},
    {20, "Flying"},           {21, "E-biking"},
    {22, "Motorcycling"},     {23, "Boating"},
    {24, "Driving"},          {25, "Golf"},
    {26, "Hang gliding"},     {27, "Horseback riding"},
    {28, "Hunting"},          {29, "Fishing"},
    {30, "Inline skating"},   {31, "Rock climbing"},
    {32, "Sailing"},          {33, "Ice skating"},
    {34, "Sky diving"},       {35, "Snowshoeing"},
    {36, "Snowmobiling"},     {37, "Stand up paddleboarding"},
    {38, "Surfing"},          {39, "Wakeboarding"},
    {40, "Water skiing"},     {41, "Kayaking"},
    {42, "Rafting"},          {43, "Windsurfing"},
    {44, "Kitesurfing"},      {45, "Tactical"},
    {46, "Jumpmaster"},       {47, "Boxing"},
    {48, "Floor climbing"},   {53, "Diving"},
};

constexpr NamedValue kEvents[] = {
    {0, "timer"},
    {3, "workout"},
    {4, "workout_step"},
    {5, "power_down"},
    {6, "power_up"},
    {7, "off_course"},
    {8, "session"},
    {9, "lap"},
    {10, "course_point"},
    {11, "battery"},
    {12, "virtual_partner_pace"},
    {13, "hr_high_alert"},
    {14, "hr_low_alert"},
    {15, "speed_high_alert"},
    {16, "speed_low_alert"},
    {17, "cad_high_alert"},
    {18, "cad_low_alert"},
    {19, "power_high_alert"},
    {20, "power_low_alert"},
    {21, "recovery_hr"},
    {22, "battery_low"},
    {23, "time_duration_alert"},
    {24, "distance_duration_alert"},
    {25, "calorie_duration_alert"},
    {26, "activity"},
    {27, "fitness_equipment"},
    {28, "length"},
    {32, "user_marker"},
    {33, "sport_point"},
    {36, "calibration"},
    {42, "front_gear_change"},
    {43, "rear_gear_change"},
    {44, "rider_position_change"},
    {45, "elev_high_alert"},
    {46, "elev_low_alert"},
    {47, "comm_timeout"},
};

constexpr NamedValue kEventTypes[] = {
    {0, "start"},
    {1, "stop"},
    {2, "consecutive_depreciated"},
    {3, "marker"},
    {4, "stop_all"},
    {5, "begin_depreciated"},
    {6, "end_depreciated"},
    {7, "end_all_depreciated"},
    {8, "stop_disable"},
    {9, "stop_disable_all"},
};

constexpr NamedValue kManufacturers[] = {
    {1, "Garmin"}, {13, "Dynastream OEM"}, {15, "Dynastream"}, {23, "Suunto"},
    {32, "Wahoo Fitness"}, {255, "Development"}, {260, "Zwift"}, {265, "Strava"},
};

// Message kAny: the field has this meaning in every message.
constexpr uint16_t kAny = 0xFFFF;
using enum FieldUnit;

// message, field, name, unit, scale, offset, units
constexpr FieldInfo kFields[] = {
    {kAny, kFieldTimestamp, "timestamp", DateTime, 1, 0, ""},
    {kAny, kFieldMessageIndex, "message_index", None, 1, 0, ""},

    {kMesgFileId, 0, "type", FileType, 1, 0, ""},
    {kMesgFileId, 1, "manufacturer", None, 1, 0, ""},
    {kMesgFileId, 2, "product", None, 1, 0, ""},
    {kMesgFileId, 3, "serial_number", None, 1, 0, ""},
    {kMesgFileId, 4, "time_created", DateTime, 1, 0, ""},
    {kMesgFileId, 5, "number", None, 1, 0, ""},
    {kMesgFileId, 8, "product_name", None, 1, 0, ""},

    {49, 0, "software_version", None, 1, 0, ""},
    {49, 1, "hardware_version", None, 1, 0, ""},

    {kMesgSport, 0, "sport", Sport, 1, 0, ""},
    {kMesgSport, 1, "sub_sport", None, 1, 0, ""},
    {kMesgSport, 3, "name", None, 1, 0, ""},

    {kMesgSession, 0, "event", Event, 1, 0, ""},
    {kMesgSession, 1, "event_type", EventType, 1, 0, ""},
    {kMesgSession, 2, "start_time", DateTime, 1, 0, ""},
    {kMesgSession, 3, "start_position_lat", Semicircles, 1, 0, ""},
    {kMesgSession, 4, "start_position_long", Semicircles, 1, 0, ""},
    {kMesgSession, 5, "sport", Sport, 1, 0, ""},
    {kMesgSession, 6, "sub_sport", None, 1, 0, ""},
    {kMesgSession, 7, "total_elapsed_time", Scaled, 1000, 0, "s"},
    {kMesgSession, 8, "total_timer_time", Scaled, 1000, 0, "s"},
    {kMesgSession, 9, "total_distance", Scaled, 100, 0, "m"},
    {kMesgSession, kSessionAverageSpeed, "avg_speed", Scaled, 1000, 0, "m/s"},
    {kMesgSession, kSessionMaximumSpeed, "max_speed", Scaled, 1000, 0, "m/s"},
    {kMesgSession, kSessionAverageHeartRate, "avg_heart_rate", Scaled, 1, 0, "bpm"},
    {kMesgSession, kSessionMaximumHeartRate, "max_heart_rate", Scaled, 1, 0, "bpm"},
    {kMesgSession, kSessionAverageCadence, "avg_cadence", Scaled, 1, 0, "rpm"},
    {kMesgSession, kSessionMaximumCadence, "max_cadence", Scaled, 1, 0, "rpm"},
    {kMesgSession, kSessionAveragePower, "avg_power", Scaled, 1, 0, "W"},
    {kMesgSession, kSessionMaximumPower, "max_power", Scaled, 1, 0, "W"},
    {kMesgSession, kSessionTotalAscent, "total_ascent", Scaled, 1, 0, "m"},
    {kMesgSession, kSessionTotalDescent, "total_descent", Scaled, 1, 0, "m"},
    {kMesgSession, kSessionFirstLapIndex, "first_lap_index", None, 1, 0, ""},
    {kMesgSession, kSessionNumberOfLaps, "num_laps", None, 1, 0, ""},
    {kMesgSession, kSessionTrigger, "trigger", None, 1, 0, ""},

    {kMesgLap, kLapEvent, "event", Event, 1, 0, ""},
    {kMesgLap, kLapEventType, "event_type", EventType, 1, 0, ""},
    {kMesgLap, kLapStartTime, "start_time", DateTime, 1, 0, ""},
    {kMesgLap, kLapStartLatitude, "start_position_lat", Semicircles, 1, 0, ""},
    {kMesgLap, kLapStartLongitude, "start_position_long", Semicircles, 1, 0, ""},
    {kMesgLap, kLapEndLatitude, "end_position_lat", Semicircles, 1, 0, ""},
    {kMesgLap, kLapEndLongitude, "end_position_long", Semicircles, 1, 0, ""},
    {kMesgLap, kLapTotalElapsedTime, "total_elapsed_time", Scaled, 1000, 0, "s"},
    {kMesgLap, kLapTotalTimerTime, "total_timer_time", Scaled, 1000, 0, "s"},
    {kMesgLap, kLapTotalDistance, "total_distance", Scaled, 100, 0, "m"},
    {kMesgLap, kLapAverageSpeed, "avg_speed", Scaled, 1000, 0, "m/s"},
    {kMesgLap, kLapMaximumSpeed, "max_speed", Scaled, 1000, 0, "m/s"},
    {kMesgLap, kLapAverageHeartRate, "avg_heart_rate", Scaled, 1, 0, "bpm"},
    {kMesgLap, kLapMaximumHeartRate, "max_heart_rate", Scaled, 1, 0, "bpm"},
    {kMesgLap, kLapAverageCadence, "avg_cadence", Scaled, 1, 0, "rpm"},
    {kMesgLap, kLapMaximumCadence, "max_cadence", Scaled, 1, 0, "rpm"},
    {kMesgLap, kLapAveragePower, "avg_power", Scaled, 1, 0, "W"},
    {kMesgLap, kLapMaximumPower, "max_power", Scaled, 1, 0, "W"},
    {kMesgLap, kLapTotalAscent, "total_ascent", Scaled, 1, 0, "m"},
    {kMesgLap, kLapTotalDescent, "total_descent", Scaled, 1, 0, "m"},
    {kMesgLap, kLapTrigger, "lap_trigger", None, 1, 0, ""},
    {kMesgLap, kLapSport, "sport", Sport, 1, 0, ""},

    {kMesgRecord, kRecordLatitude, "position_lat", Semicircles, 1, 0, ""},
    {kMesgRecord, kRecordLongitude, "position_long", Semicircles, 1, 0, ""},
    {kMesgRecord, kRecordAltitude, "altitude", Scaled, 5, 500, "m"},
    {kMesgRecord, kRecordHeartRate, "heart_rate", Scaled, 1, 0, "bpm"},
    {kMesgRecord, kRecordCadence, "cadence", Scaled, 1, 0, "rpm"},
    {kMesgRecord, kRecordDistance, "distance", Scaled, 100, 0, "m"},
    {kMesgRecord, kRecordSpeed, "speed", Scaled, 1000, 0, "m/s"},
    {kMesgRecord, kRecordPower, "power", Scaled, 1, 0, "W"},
    {kMesgRecord, 9, "grade", Scaled, 100, 0, "%"},
    {kMesgRecord, kRecordTemperature, "temperature", Scaled, 1, 0, "C"},
    {kMesgRecord, kRecordFractionalCadence, "fractional_cadence", Scaled, 128, 0, "rpm"},
    {kMesgRecord, kRecordEnhancedSpeed, "enhanced_speed", Scaled, 1000, 0, "m/s"},
    {kMesgRecord, kRecordEnhancedAltitude, "enhanced_altitude", Scaled, 5, 500, "m"},

    {kMesgEvent, kEventEvent, "event", Event, 1, 0, ""},
    {kMesgEvent, kEventType, "event_type", EventType, 1, 0, ""},
    {kMesgEvent, 2, "data16", None, 1, 0, ""},
    {kMesgEvent, kEventData, "data", None, 1, 0, ""},
    {kMesgEvent, kEventGroup, "event_group", None, 1, 0, ""},

    {kMesgLocation, kLocationName, "name", None, 1, 0, ""},
    {kMesgLocation, kLocationLatitude, "position_lat", Semicircles, 1, 0, ""},
    {kMesgLocation, kLocationLongitude, "position_long", Semicircles, 1, 0, ""},
    {kMesgLocation, kLocationSymbol, "symbol", None, 1, 0, ""},
    {kMesgLocation, kLocationAltitude, "altitude", Scaled, 5, 500, "m"},
    {kMesgLocation, kLocationDescription, "description", None, 1, 0, ""},

    {kMesgCourse, kCourseSport, "sport", Sport, 1, 0, ""},
    {kMesgCourse, kCourseName, "name", None, 1, 0, ""},
    {kMesgCourse, kCourseCapabilities, "capabilities", None, 1, 0, ""},
    {kMesgCourse, 7, "sub_sport", None, 1, 0, ""},

    {kMesgCoursePoint, kCoursePointTimestamp, "timestamp", DateTime, 1, 0, ""},
    {kMesgCoursePoint, kCoursePointLatitude, "position_lat", Semicircles, 1, 0, ""},
    {kMesgCoursePoint, kCoursePointLongitude, "position_long", Semicircles, 1, 0, ""},
    {kMesgCoursePoint, kCoursePointDistance, "distance", Scaled, 100, 0, "m"},
    {kMesgCoursePoint, kCoursePointType, "type", CoursePoint, 1, 0, ""},
    {kMesgCoursePoint, kCoursePointName, "name", None, 1, 0, ""},
    {kMesgCoursePoint, 8, "favorite", None, 1, 0, ""},

    {kMesgActivity, 0, "total_timer_time", Scaled, 1000, 0, "s"},
    {kMesgActivity, 1, "num_sessions", None, 1, 0, ""},
    {kMesgActivity, 2, "type", None, 1, 0, ""},
    {kMesgActivity, 3, "event", Event, 1, 0, ""},
    {kMesgActivity, 4, "event_type", EventType, 1, 0, ""},
    {kMesgActivity, kActivityLocalTimestamp, "local_timestamp", None, 1, 0, ""},
    {kMesgActivity, 6, "event_group", None, 1, 0, ""},

    {23, 0, "device_index", None, 1, 0, ""},
    {23, 1, "device_type", None, 1, 0, ""},
    {23, 2, "manufacturer", None, 1, 0, ""},
    {23, 3, "serial_number", None, 1, 0, ""},
    {23, 4, "product", None, 1, 0, ""},
    {23, 5, "software_version", Scaled, 100, 0, ""},
    {23, 6, "hardware_version", None, 1, 0, ""},
    {23, 27, "product_name", None, 1, 0, ""},
};

// A course point kind, its word, and the symbol that shows it. canonical: the kind a
// waypoint of that symbol becomes; a kind that shares its symbol, or has none of its
// own (the plain waypoint), keeps its word beside it so that it comes back the same.
struct CoursePointRow {
    uint8_t kind;
    const char* word;
    uint16_t symbol;
    bool canonical;
};

constexpr uint16_t kPlain = kPlainWaypointSymbol;
constexpr uint16_t kSummit = 106, kDrinkingWater = 41, kRestaurant = 11, kDanger = 53, kMedical = 43, kFlag = 64,
                   kCrossing = 98, kCamp = 38, kRestArea = 240, kMileMarker = 66, kCarRepair = 76, kScenic = 48,
                   kRestroom = 39, kShower = 40, kTunnel = 103, kBridge = 93, kConvenienceStore = 89,
                   kGroundTransportation = 229, kInformation = 44;

constexpr CoursePointRow kCoursePoints[] = {
    {0, "generic", kPlain, true},
    {1, "summit", kSummit, true},
    {2, "valley", kPlain, false},
    {3, "water", kDrinkingWater, true},
    {4, "food", kRestaurant, true},
    {5, "danger", kDanger, true},
    {6, "left", kPlain, false},
    {7, "right", kPlain, false},
    {8, "straight", kPlain, false},
    {9, "first_aid", kMedical, true},
    {10, "fourth_category", kSummit, false},
    {11, "third_category", kSummit, false},
    {12, "second_category", kSummit, false},
    {13, "first_category", kSummit, false},
    {14, "hors_category", kSummit, false},
    {15, "sprint", kFlag, false},
    {16, "left_fork", kCrossing, false},
    {17, "right_fork", kCrossing, false},
    {18, "middle_fork", kCrossing, false},
    {19, "slight_left", kPlain, false},
    {20, "sharp_left", kPlain, false},
    {21, "slight_right", kPlain, false},
    {22, "sharp_right", kPlain, false},
    {23, "u_turn", kPlain, false},
    {24, "segment_start", kFlag, false},
    {25, "segment_end", kFlag, false},
    {27, "campsite", kCamp, true},
    {28, "aid_station", kMedical, false},
    {29, "rest_area", kRestArea, true},
    {30, "general_distance", kMileMarker, false},
    {31, "service", kCarRepair, true},
    {32, "energy_gel", kRestaurant, false},
    {33, "sports_drink", kDrinkingWater, false},
    {34, "mile_marker", kMileMarker, true},
    {35, "checkpoint", kFlag, true},
    {36, "shelter", kRestArea, false},
    {37, "meeting_spot", kFlag, false},
    {38, "overlook", kScenic, true},
    {39, "toilet", kRestroom, true},
    {40, "shower", kShower, true},
    {41, "gear", kPlain, false},
    {42, "sharp_curve", kDanger, false},
    {43, "steep_incline", kDanger, false},
    {44, "tunnel", kTunnel, true},
    {45, "bridge", kBridge, true},
    {46, "obstacle", kDanger, false},
    {47, "crossing", kCrossing, true},
    {48, "store", kConvenienceStore, true},
    {49, "transition", kPlain, false},
    {50, "navaid", kPlain, false},
    {51, "transport", kGroundTransportation, true},
    {52, "alert", kDanger, false},
    {53, "info", kInformation, true},
};

}  // namespace

const char* MessageName(uint16_t globalNumber) { return NameIn(kMessageNames, globalNumber); }

const FieldInfo* FindField(uint16_t message, uint8_t field) {
    // A message's own meaning of a number wins over the one every message shares.
    const FieldInfo* shared = nullptr;
    for (const FieldInfo& row : kFields) {
        if (row.field != field) continue;
        if (row.message == message) return &row;
        if (row.message == kAny) shared = &row;
    }
    return shared;
}

const char* ValueName(FieldUnit unit, uint64_t value) {
    switch (unit) {
        case FieldUnit::FileType: return NameIn(kFileTypes, value);
        case FieldUnit::Sport: return NameIn(kSports, value);
        case FieldUnit::Event: return NameIn(kEvents, value);
        case FieldUnit::EventType: return NameIn(kEventTypes, value);
        case FieldUnit::CoursePoint:
            for (const CoursePointRow& row : kCoursePoints) {
                if (row.kind == value) return row.word;
            }
            return nullptr;
        default: return nullptr;
    }
}

CoursePointSymbol SymbolOfCoursePoint(uint8_t kind) {
    for (const CoursePointRow& row : kCoursePoints) {
        if (row.kind != kind) continue;
        bool saysItself = row.canonical && (row.symbol != kPlain || kind == kCoursePointGeneric);
        return {row.symbol, saysItself ? nullptr : row.word};
    }
    return {kPlain, nullptr};
}

uint8_t CoursePointOfSymbol(std::optional<uint32_t> symbol, const std::string& comment) {
    uint32_t shown = symbol.value_or(kPlain);
    for (const CoursePointRow& row : kCoursePoints) {
        if (comment == row.word && row.symbol == shown) return row.kind;
    }
    for (const CoursePointRow& row : kCoursePoints) {
        if (row.canonical && row.symbol == shown) return row.kind;
    }
    return kCoursePointGeneric;
}

const char* SportName(uint8_t sport) { return NameIn(kSports, sport); }
const char* ManufacturerName(uint16_t manufacturer) { return NameIn(kManufacturers, manufacturer); }

}  // namespace fit
