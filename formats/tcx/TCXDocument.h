// What a Training Center XML (TCX) document holds, as the file has it: activities
// (laps of tracks of trackpoints, each lap with the totals its device summed up) and
// courses (a line to follow, with course points along it). This is the ground truth
// of the inspection tree and of writing; the model is made from it.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tcx {

inline constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
inline constexpr int64_t kNoTime = std::numeric_limits<int64_t>::min();

inline bool Has(double value) { return !std::isnan(value); }

// One Trackpoint, its values as the file gives them (a value the file does not give,
// or gives as no number, is kNone): a reader of the model decides which of them a
// point can hold.
struct TCXTrackpoint {
    int64_t time = kNoTime;  // milliseconds since 1970 UTC
    double latitude = kNone;
    double longitude = kNone;
    double altitude = kNone;   // metres
    double distance = kNone;   // metres from the start
    double heartRate = kNone;  // beats per minute
    double cadence = kNone;    // revolutions per minute (the bike's, or any device's)
    double speed = kNone;      // metres per second (ActivityExtension)
    double watts = kNone;      // (ActivityExtension)
    double runCadence = kNone; // strides per minute (ActivityExtension)

    bool HasPosition() const { return Has(latitude) && Has(longitude); }
};

struct TCXTrack {
    std::vector<TCXTrackpoint> points;
    uint64_t offset = 0;  // byte of the file just past the start tag
};

// A Lap of an activity (or a course): its totals as the device summed them, and its
// tracks. Texts are as written ("Active", "Manual").
struct TCXLap {
    int64_t startTime = kNoTime;
    double totalTimeSeconds = kNone;
    double distanceMeters = kNone;
    double maximumSpeed = kNone;
    double calories = kNone;
    double averageHeartRate = kNone;
    double maximumHeartRate = kNone;
    double cadence = kNone;
    std::string intensity;
    std::string triggerMethod;
    std::vector<TCXTrack> tracks;
};

struct TCXActivity {
    std::string sport;  // as written: Running, Biking, Other, and what others write (Rowing)
    int64_t id = kNoTime;
    std::string notes;
    std::string creator;  // the Name of its Creator
    std::vector<TCXLap> laps;
    uint64_t offset = 0;
};

struct TCXCoursePoint {
    std::string name;
    int64_t time = kNoTime;
    double latitude = kNone;
    double longitude = kNone;
    double altitude = kNone;
    std::string pointType;  // Generic, Summit, Left, "First Aid"...
    std::string notes;
    bool HasPosition() const { return Has(latitude) && Has(longitude); }
};

struct TCXCourse {
    std::string name;
    std::string notes;
    std::vector<TCXLap> laps;  // a course's laps hold totals only, no tracks
    std::vector<TCXTrack> tracks;
    std::vector<TCXCoursePoint> coursePoints;
    uint64_t offset = 0;
};

class CTCXDocument {
public:
    std::vector<TCXActivity> activities;
    std::vector<TCXCourse> courses;
    std::string author;  // the Name of the document's Author

    // What the reader met that the model cannot take, for its warning: trackpoints
    // without a position, and values out of every device's range.
    uint64_t pointsWithoutPosition = 0;
    uint64_t firstWithoutPosition = 0;  // byte offset
    uint64_t valuesOutOfRange = 0;
    uint64_t firstOutOfRange = 0;

    uint64_t TrackpointCount() const;
    // Tracks as the model counts them: an activity or a course each.
    size_t TrackCount() const { return activities.size() + courses.size(); }
};

// Points of all the tracks of an activity (or of a course).
uint64_t PointCount(const TCXActivity& activity);
uint64_t PointCount(const TCXCourse& course);

}  // namespace tcx
