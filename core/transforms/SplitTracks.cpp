#include "core/transforms/SplitTracks.h"

#include <cstdio>
#include <ctime>
#include <set>

namespace gps::transforms {
namespace {

constexpr int64_t kMinuteMilliseconds = 60'000;

// Where a track is cut: before the point at this index of this segment.
struct Cut {
    size_t segment = 0;
    size_t point = 0;
};

struct Pieces {
    std::vector<Cut> cuts;               // where each piece after the first begins
    std::vector<std::string> dates;      // of each piece, for a split by day
};

// A day is a run of points whose times fall on one local date; a point without a time
// stays with the one before it (and the first ones with the first time after them).
Pieces FindCuts(const Track& track, const Options& options) {
    Pieces found;
    bool haveTime = false;
    int64_t lastTime = 0;
    std::string lastDate;
    // Logs hold a point a second: the date is looked up once a minute of them.
    int64_t lastMinute = 0;
    std::string minuteDate;
    const int64_t gapMilliseconds = options.splitGapMinutes * kMinuteMilliseconds;
    for (size_t s = 0; s < track.segments.size(); ++s) {
        const std::vector<TrackPoint>& points = track.segments[s].points;
        for (size_t i = 0; i < points.size(); ++i) {
            const std::optional<Instant> time = points[i].Time();
            if (!time) continue;
            if (options.split == SplitRule::Day) {
                const int64_t minute = time->milliseconds / kMinuteMilliseconds;
                if (!haveTime || minute != lastMinute || time->milliseconds < 0) minuteDate = LocalDate(*time);
                lastMinute = minute;
                std::string date = minuteDate;
                if (!haveTime) {
                    found.dates.push_back(date);
                } else if (date != lastDate) {
                    found.cuts.push_back(Cut{s, i});
                    found.dates.push_back(date);
                }
                lastDate = std::move(date);
            } else if (haveTime && time->milliseconds - lastTime > gapMilliseconds) {
                found.cuts.push_back(Cut{s, i});
            }
            haveTime = true;
            lastTime = time->milliseconds;
        }
    }
    return found;
}

// The segments of track between two cuts (end exclusive).
std::vector<TrackSegment> Between(const Track& track, Cut from, Cut to) {
    std::vector<TrackSegment> segments;
    for (size_t s = from.segment; s <= to.segment && s < track.segments.size(); ++s) {
        const TrackSegment& segment = track.segments[s];
        const size_t first = s == from.segment ? from.point : 0;
        const size_t last = s == to.segment ? to.point : segment.points.size();
        if (first < last) segments.push_back(segment.Slice(first, last));
    }
    return segments;
}

std::string NameOf(const Track& track, const Options& options, const Pieces& piece, size_t index,
                   std::set<std::string>& taken) {
    std::string name;
    if (options.split == SplitRule::Day) {
        name = track.name.empty() ? piece.dates[index] : track.name + " " + piece.dates[index];
    } else {
        const std::string base = track.name.empty() ? std::string("Track") : track.name;
        name = index == 0 ? base : base + " (" + std::to_string(index + 1) + ")";
    }
    // Times that run back to a day already seen make a second piece of that day.
    const std::string plain = name;
    for (size_t copy = 2; !taken.insert(name).second; ++copy) name = plain + " (" + std::to_string(copy) + ")";
    return name;
}

}  // namespace

std::string LocalDate(Instant time) {
    const time_t seconds = static_cast<time_t>(time.Seconds());
    struct tm local {};
    if (!localtime_r(&seconds, &local)) return "?";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

void SplitTracks(const Options& options, Data& data, Report& report) {
    if (options.split == SplitRule::None) return;
    if (options.split == SplitRule::Day) tzset();
    std::vector<Track> tracks;
    tracks.reserve(data.tracks.size());
    for (Track& track : data.tracks) {
        const Pieces piece = FindCuts(track, options);
        if (piece.cuts.empty()) {
            tracks.push_back(std::move(track));
            continue;
        }
        ++report.tracksSplit;
        report.tracksAfterSplit += piece.cuts.size() + 1;
        std::set<std::string> taken;
        Cut from{0, 0};
        for (size_t i = 0; i <= piece.cuts.size(); ++i) {
            const Cut to = i < piece.cuts.size() ? piece.cuts[i] : Cut{track.segments.size(), 0};
            Track part;
            part.name = NameOf(track, options, piece, i, taken);
            part.colour = track.colour;
            part.shownOnDevice = track.shownOnDevice;
            part.segments = Between(track, from, to);
            tracks.push_back(std::move(part));
            from = to;
        }
    }
    data.tracks = std::move(tracks);
}

}  // namespace gps::transforms
