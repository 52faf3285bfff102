// The inspection tree of a TCX file: its activities (laps, tracks, trackpoints) and
// courses (laps, tracks, course points) as the file has them, trackpoints without a
// position too. The items below an activity, lap, course or track are made only when
// the view opens them, and a track of more than a thousand points lists them in
// groups, so that a file of a million points shows at once.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "core/TreeLines.h"
#include "formats/tcx/TCXFile.h"
#include "formats/xml/XmlDateTime.h"
#include "platform/CodePage.h"

namespace {

using namespace tcx;

// Bytes of a text shown in a line; notes may run to kilobytes.
constexpr size_t kShownText = 200;
// A track of exactly 1000 points is still listed flat; with 1001 there are two groups, the second
// holding a single point.
constexpr size_t kPointGroup = 1000;

// Keeps two cases apart: "none" where there is no time, "?" where there is one that DateTimeText
// cannot write as a date.
std::string TimeText(int64_t milliseconds) {
    return milliseconds == kNoTime ? std::string("none") : xml::DateTimeText(milliseconds).value_or("?");
}

// "label value" pieces of the values a point has, in the file's order.
void AppendValue(std::string& line, const char* label, double value, const char* format) {
    // A value the point lacks adds nothing to the line, not even its label. The leading comma
    // below means the line must already begin with something, here the time.
    if (!Has(value)) return;
    char text[96];
    // snprintf cuts what does not fit. That matters for altitudes, which the reader does not check
    // against a range: 1e300 printed with %.1f has over 300 digits, and only the first 95
    // characters are kept.
    std::snprintf(text, sizeof text, format, value);
    line += ", ";
    line += label;
    line += ' ';
    line += text;
}

// Begins with the time, then the position to six decimals (45.1234567 becomes 45.123457), then the
// values present. Cadence and run cadence have labels of their own, so a point that holds both
// shows both.
std::string PointText(const TCXTrackpoint& point) {
    std::string line = TimeText(point.time);
    if (point.HasPosition()) {
        char text[96];
        std::snprintf(text, sizeof text, ", %.6f, %.6f", point.latitude, point.longitude);
        line += text;
    } else {
        line += ", no position";
    }
    AppendValue(line, "alt", point.altitude, "%.1fm");
    AppendValue(line, "dist", point.distance, "%.1fm");
    AppendValue(line, "hr", point.heartRate, "%.0f");
    AppendValue(line, "cad", point.cadence, "%.0f");
    AppendValue(line, "speed", point.speed, "%.2fm/s");
    AppendValue(line, "run cad", point.runCadence, "%.0f");
    AppendValue(line, "watts", point.watts, "%.0f");
    return line;
}

// Makes the items; each lazy item keeps a copy, so that it stays callable as long as
// the view keeps the item (the code page is one of the program's, which live always).
class TreeFiller {
public:
    // Stores the address of the page, not a copy, which keeps the filler cheap to copy into each
    // lazy item.
    explicit TreeFiller(const platform::CodePage& page) : page_(&page) {}

    void Activity(ITreeView& tree, TreeItem parent, const TCXActivity& activity) const;
    void Course(ITreeView& tree, TreeItem parent, const TCXCourse& course) const;

private:
    // File text (UTF-8) as the tree shows it: on one line, in the code page, cut short.
    std::string Shown(const std::string& utf8) const {
        std::string line = utf8;
        for (char& c : line) {
            // Line breaks and tabs in notes become spaces. The cast is needed where char is
            // signed: the bytes of a UTF-8 character above 0x7F would otherwise be negative, count
            // as below 0x20 and be blanked.
            if (static_cast<unsigned char>(c) < 0x20) c = ' ';
        }
        std::string text = platform::Utf8ToCodePage(line, *page_);
        // Cut after the conversion, because kShownText limits the bytes in the code page, which
        // can differ in number from those in UTF-8.
        text.resize(platform::CodePageFitLength(text, *page_, kShownText));
        return text;
    }
    void TextLine(ITreeView& tree, TreeItem parent, const char* label, const std::string& utf8) const {
        AddFormattedLine(tree, parent, kLongLineBuffer, "%s = %s", label, Shown(utf8).c_str());
    }
    void Lap(ITreeView& tree, TreeItem parent, const TCXLap& lap, size_t number) const;
    void Track(ITreeView& tree, TreeItem parent, const TCXTrack& track) const;

    const platform::CodePage* page_;
};

void NumberLine(ITreeView& tree, TreeItem parent, const char* label, double value) {
    // %g keeps six significant digits and drops trailing zeros: 1609.344 shows as 1609.34, 1800 as
    // 1800 and 1234567 as 1.23457e+06. A total the lap lacks gets no line.
    if (Has(value)) AddFormattedLine(tree, parent, kShortLineBuffer, "%s = %g", label, value);
}

// The title is made at once, from counts and short texts; the lines below it are made when the
// item is opened.
void TreeFiller::Activity(ITreeView& tree, TreeItem parent, const TCXActivity& activity) const {
    char title[kLongLineBuffer];
    std::snprintf(title, sizeof title, "Activity (%s, %s, %zu laps, %" PRIu64 " points)",
                  Shown(activity.sport).c_str(), TimeText(activity.id).c_str(), activity.laps.size(),
                  PointCount(activity));
    // The filler is copied but the activity is captured by reference. The document must therefore
    // stay in place and unchanged for as long as the view can open the item; the lap, track and
    // course items depend on the same.
    tree.InsertLazyItem(parent, title, [self = *this, &activity](ITreeView& view, TreeItem item) {
        self.TextLine(view, item, "Sport", activity.sport);
        AddRawTextLine(view, item, "Id", TimeText(activity.id).c_str());
        if (!activity.notes.empty()) self.TextLine(view, item, "Notes", activity.notes);
        if (!activity.creator.empty()) self.TextLine(view, item, "Creator", activity.creator);
        size_t number = 0;
        for (const TCXLap& lap : activity.laps) self.Lap(view, item, lap, ++number);
    });
}

// The number comes from the caller's count and starts at 1, since a lap has none of its own.
// Points are summed over the lap's tracks, so a lap without tracks shows 0.
void TreeFiller::Lap(ITreeView& tree, TreeItem parent, const TCXLap& lap, size_t number) const {
    uint64_t points = 0;
    for (const TCXTrack& track : lap.tracks) points += track.points.size();
    char title[kShortLineBuffer];
    std::snprintf(title, sizeof title, "Lap %zu (%s, %zu tracks, %" PRIu64 " points)", number,
                  TimeText(lap.startTime).c_str(), lap.tracks.size(), points);
    tree.InsertLazyItem(parent, title, [self = *this, &lap](ITreeView& view, TreeItem item) {
        AddRawTextLine(view, item, "StartTime", TimeText(lap.startTime).c_str());
        NumberLine(view, item, "TotalTimeSeconds", lap.totalTimeSeconds);
        NumberLine(view, item, "DistanceMeters", lap.distanceMeters);
        NumberLine(view, item, "MaximumSpeed", lap.maximumSpeed);
        NumberLine(view, item, "Calories", lap.calories);
        NumberLine(view, item, "AverageHeartRateBpm", lap.averageHeartRate);
        NumberLine(view, item, "MaximumHeartRateBpm", lap.maximumHeartRate);
        if (!lap.intensity.empty()) self.TextLine(view, item, "Intensity", lap.intensity);
        NumberLine(view, item, "Cadence", lap.cadence);
        if (!lap.triggerMethod.empty()) self.TextLine(view, item, "TriggerMethod", lap.triggerMethod);
        for (const TCXTrack& track : lap.tracks) self.Track(view, item, track);
    });
}

// Takes the points from first up to but not including last, and numbers them within the whole
// track: the second group begins with "Point 1001", not with "Point 1".
void AddPoints(ITreeView& tree, TreeItem parent, const TCXTrack& track, size_t first, size_t last) {
    for (size_t i = first; i < last; ++i) {
        AddFormattedLine(tree, parent, kLongLineBuffer, "Point %zu = %s", i + 1, PointText(track.points[i]).c_str());
    }
}

void TreeFiller::Track(ITreeView& tree, TreeItem parent, const TCXTrack& track) const {
    // Walks the whole track for the title, so this cost falls when the lap or course above is
    // opened, not when the file is first shown.
    size_t withoutPosition = static_cast<size_t>(std::count_if(
        track.points.begin(), track.points.end(), [](const TCXTrackpoint& p) { return !p.HasPosition(); }));
    char title[kShortLineBuffer];
    if (withoutPosition > 0) {
        std::snprintf(title, sizeof title, "Track (%zu points, %zu without a position)", track.points.size(),
                      withoutPosition);
    } else {
        std::snprintf(title, sizeof title, "Track (%zu points)", track.points.size());
    }
    tree.InsertLazyItem(parent, title, [&track](ITreeView& view, TreeItem item) {
        size_t count = track.points.size();
        if (count <= kPointGroup) {
            AddPoints(view, item, track, 0, count);
            return;
        }
        // 2500 points give the groups 1-1000, 1001-2000 and 2001-2500; std::min ends the last one
        // at the track's end. Labels count from 1 and include both ends.
        for (size_t first = 0; first < count; first += kPointGroup) {
            size_t last = std::min(count, first + kPointGroup);
            char group[kShortLineBuffer];
            std::snprintf(group, sizeof group, "Points %zu-%zu", first + 1, last);
            // first and last are captured by value, because the loop has moved on and ended by the
            // time a group is opened.
            view.InsertLazyItem(item, group, [&track, first, last](ITreeView& groupView, TreeItem groupItem) {
                AddPoints(groupView, groupItem, track, first, last);
            });
        }
    });
}

// A course shows its laps first and then its own tracks, which the reader stores separately. Its
// course points become plain lines without an item to open, made together when the course is
// opened.
void TreeFiller::Course(ITreeView& tree, TreeItem parent, const TCXCourse& course) const {
    char title[kLongLineBuffer];
    std::snprintf(title, sizeof title, "Course (%s, %" PRIu64 " points, %zu course points)",
                  Shown(course.name).c_str(), PointCount(course), course.coursePoints.size());
    tree.InsertLazyItem(parent, title, [self = *this, &course](ITreeView& view, TreeItem item) {
        self.TextLine(view, item, "Name", course.name);
        if (!course.notes.empty()) self.TextLine(view, item, "Notes", course.notes);
        size_t number = 0;
        for (const TCXLap& lap : course.laps) self.Lap(view, item, lap, ++number);
        for (const TCXTrack& track : course.tracks) self.Track(view, item, track);
        for (const TCXCoursePoint& point : course.coursePoints) {
            std::string line = "CoursePoint " + self.Shown(point.name) + " = " + TimeText(point.time);
            if (point.HasPosition()) {
                char text[96];
                std::snprintf(text, sizeof text, ", %.6f, %.6f", point.latitude, point.longitude);
                line += text;
            } else {
                line += ", no position";
            }
            AppendValue(line, "alt", point.altitude, "%.1fm");
            line += ", " + self.Shown(point.pointType);
            if (!point.notes.empty()) line += ", " + self.Shown(point.notes);
            // The finished line is passed as an argument to "%s", never as the format itself,
            // since a name or note from the file may hold a percent sign.
            AddFormattedLine(view, item, kLongLineBuffer, "%s", line.c_str());
        }
    });
}

}  // namespace

// Adds the summary lines and one closed item per activity and course, then returns the top item.
// The items refer to this object's document, so the file object must outlive the tree's use of
// them.
TreeItem CTCXFile::FillTree(ITreeView& tree) const {
    TreeItem file = tree.InsertItem(kTreeRoot, "TCX file");
    AddFormattedLine(tree, file, kShortLineBuffer, "Activities = %zu, Courses = %zu, Trackpoints = %" PRIu64,
                     document.activities.size(), document.courses.size(), document.TrackpointCount());
    if (document.pointsWithoutPosition > 0) {
        AddFormattedLine(tree, file, kShortLineBuffer, "Without a position = %" PRIu64 " trackpoints",
                         document.pointsWithoutPosition);
    }
    if (!document.author.empty()) {
        AddRawTextLine(tree, file, "Author", platform::Utf8ToCodePage(document.author, TextCodePage()).c_str());
    }
    TreeFiller filler(TextCodePage());
    for (const TCXActivity& activity : document.activities) filler.Activity(tree, file, activity);
    for (const TCXCourse& course : document.courses) filler.Course(tree, file, course);
    // Opens the top item alone; the activities and courses stay closed, so none of their laps or
    // points has been made yet.
    tree.Expand(file);
    return file;
}
