#include "support/ModelComparison.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>

namespace {

// Each target's row: heights, times, depths, proximities, links of waypoints; routes,
// the heights and times of their points, their leg points and the heights of those;
// segments; track point times and heights; map sets; fractions of seconds; symbols.
constexpr TargetHolds kHolds[] = {
    //  ext   wHgt   wTime  depth  prox   links  routes rHgt   rTime  legs   legHgt segs   tTime  tHgt   maps   ms     syms
    {"mps", true, false, true, true, false, true, true, false, true, true, false, true, true, true, false, true},
    {"gdb", true, true, true, true, true, true, true, true, true, true, false, true, true, true, false, true},
    {"gpx", true, true, true, true, true, true, true, true, true, false, true, true, true, false, true, true},
    {"evo", true, false, true, false, false, true, true, false, false, false, true, true, true, false, false, true},
    {"wtr", true, false, false, false, false, true, true, false, false, false, true, true, true, false, false, true},
    {"gtm", true, true, false, false, false, true, true, true, false, false, false, true, true, false, false, true},
    {"fit", false, false, false, false, false, false, false, false, false, false, false, true, true, false, false, false},
    {"kml", true, true, false, false, false, true, true, false, false, false, true, true, true, false, true, false},
    {"kmz", true, true, false, false, false, true, true, false, false, false, true, true, true, false, true, false},
    {"tcx", false, false, false, false, false, false, false, false, false, false, true, true, true, false, true, false},
};

constexpr double kDegreeTolerance = 1e-6 + 1e-9;

class Findings {
public:
    void Add(const std::string& text) {
        if (texts_.size() < kMostShown) texts_.push_back(text);
    }
    template <typename... Args>
    void Say(const char* format, Args... args) {
        char line[512];
        std::snprintf(line, sizeof line, format, args...);
        Add(line);
    }
    std::vector<std::string> Take() { return std::move(texts_); }

private:
    static constexpr size_t kMostShown = 40;
    std::vector<std::string> texts_;
};

uint64_t LossOf(const std::vector<ConversionLoss>& losses, LossKind kind) {
    uint64_t count = 0;
    for (const ConversionLoss& loss : losses) {
        if (loss.kind == kind) count += loss.count;
    }
    return count;
}

bool SamePlace(double latitudeA, double longitudeA, double latitudeB, double longitudeB) {
    return std::fabs(latitudeA - latitudeB) <= kDegreeTolerance && std::fabs(longitudeA - longitudeB) <= kDegreeTolerance;
}

// The characters of UTF-8 text as code points (bytes that are no UTF-8 as themselves).
std::u32string CodePoints(std::string_view text) {
    std::u32string points;
    for (size_t i = 0; i < text.size();) {
        auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + length > text.size()) length = 1;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return points;
}

// Whether a written text stands for a source text: the same, or its start (cut to a
// field, perhaps ending in a number that keeps it apart from another), with "?" for a
// character the target's code page lacks, a space for a line break, spaces trimmed.
bool StandsFor(std::string_view written, std::string_view source) {
    if (written == source) return true;
    if (written.empty()) return false;
    std::u32string w = CodePoints(written);
    std::u32string s = CodePoints(source);
    while (!w.empty() && w.back() == U' ') w.pop_back();
    while (!s.empty() && s.back() == U' ') s.pop_back();
    auto matchesStart = [&](const std::u32string& part) {
        if (part.size() > s.size()) return false;
        for (size_t i = 0; i < part.size(); ++i) {
            char32_t a = part[i], b = s[i];
            if (a == b || a == U'?') continue;
            if (a == U' ' && (b == U'\n' || b == U'\r' || b == U'\t')) continue;
            return false;
        }
        return true;
    };
    if (matchesStart(w)) return true;
    std::u32string unnumbered = w;
    while (!unnumbered.empty() && unnumbered.back() >= U'0' && unnumbered.back() <= U'9') unnumbered.pop_back();
    return unnumbered.size() < w.size() && matchesStart(unnumbered);
}

bool SameHeight(std::optional<double> a, std::optional<double> b, double tolerance) {
    if (a.has_value() != b.has_value()) return false;
    return !a || std::fabs(*a - *b) <= tolerance;
}

bool SameTime(std::optional<gps::Instant> a, std::optional<gps::Instant> b, bool milliseconds) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return milliseconds ? a->milliseconds == b->milliseconds : a->Seconds() == b->Seconds();
}

// Counts of values the source had and the target did not keep, by the loss kind that
// must name them.
struct Dropped {
    uint64_t heights = 0;
    uint64_t times = 0;
    uint64_t depths = 0;
    uint64_t temperatures = 0;
    uint64_t proximities = 0;
    uint64_t links = 0;
    uint64_t symbols = 0;
    uint64_t legPoints = 0;
};

class Comparison {
public:
    Comparison(const gps::Data& source, const gps::Data& written, const TargetHolds& holds,
               const std::vector<ConversionLoss>& losses)
        : source_(source), written_(written), holds_(holds), losses_(losses),
          heightTolerance_(std::string_view(holds.extension) == "fit" ? 0.21 : 0.01) {}

    std::vector<std::string> Run() {
        CompareWayPoints();
        if (std::string_view(holds_.extension) == "fit") {
            CompareCourse();
        } else if (std::string_view(holds_.extension) == "tcx") {
            CompareTrainingCenter();
        } else {
            CompareRoutes();
            CompareTracks();
        }
        CompareMapSets();
        CompareDropped();
        return findings_.Take();
    }

private:
    // ---- waypoints ---------------------------------------------------------------

    void CompareWayPoints() {
        std::vector<bool> used(written_.waypoints.size(), false);
        size_t unmatched = 0;
        for (const gps::Waypoint& from : source_.waypoints) {
            const gps::Waypoint* to = nullptr;
            // The same name first: a target that puts waypoints in an order of its own
            // (a course's, along it) may hold "534" at the place of "533" before it.
            for (bool exactly : {true, false}) {
                for (size_t j = 0; j < written_.waypoints.size() && !to; ++j) {
                    const gps::Waypoint& candidate = written_.waypoints[j];
                    if (used[j] || !SamePlace(from.latitude, from.longitude, candidate.latitude, candidate.longitude)) {
                        continue;
                    }
                    if (exactly ? candidate.name != from.name : !StandsFor(candidate.name, from.name)) continue;
                    used[j] = true;
                    to = &candidate;
                }
            }
            if (!to) {
                ++unmatched;
                continue;
            }
            CompareValues(from, *to, holds_.wayPointHeights, holds_.wayPointTimes, "waypoint '" + from.name + "'");
        }
        uint64_t leftOut = LossOf(losses_, LossKind::WayPoints) + LossOf(losses_, LossKind::OffCourse);
        uint64_t mayBeLeftOut = leftOut + LossOf(losses_, LossKind::Positions);
        if (unmatched < leftOut || unmatched > mayBeLeftOut) {
            findings_.Say("%zu waypoints did not arrive, and the losses name %llu", unmatched,
                          static_cast<unsigned long long>(leftOut));
        }
    }

    // What a waypoint or a route point holds beyond its name and place.
    void CompareValues(const gps::Waypoint& from, const gps::Waypoint& to, bool heights, bool times,
                       const std::string& what) {
        ComparePoint(to, from, heights, times, what);
        CompareTexts(from, to, what);
        if (from.depth && !(holds_.depths && to.depth)) ++dropped_.depths;
        if (from.proximity && !(holds_.proximities && to.proximity)) ++dropped_.proximities;
        if (!holds_.links) dropped_.links += from.links.size();
        if (from.temperature && !to.temperature) ++dropped_.temperatures;
        CompareSymbol(from, to);
    }

    // A description that arrives is the source's (or its comment, where the target
    // keeps one text for both), perhaps cut; one that does not must be named.
    void CompareTexts(const gps::Waypoint& from, const gps::Waypoint& to, const std::string& what) {
        if (!to.description.empty() && !StandsFor(to.description, from.description) &&
            !StandsFor(to.description, from.comment)) {
            findings_.Add(what + ": description '" + to.description + "' for '" + from.description + "'");
        }
        if (!from.description.empty() && to.description.empty() && to.comment.empty()) ++textsDropped_;
        if (!from.comment.empty() && to.comment.empty() && !StandsFor(to.description, from.comment)) ++textsDropped_;
    }

    void CompareSymbol(const gps::Waypoint& from, const gps::Waypoint& to) {
        if (!from.symbol) return;
        if (!holds_.symbols) {
            ++dropped_.symbols;
            return;
        }
        if (to.symbol != from.symbol) ++dropped_.symbols;
    }

    // A waypoint, route point or the ends of a track's points: height and time as the
    // target holds them there.
    void ComparePoint(const gps::Waypoint& to, const gps::Waypoint& from, bool heights, bool times,
                      const std::string& what) {
        if (heights) {
            if (!SameHeight(to.height, from.height, heightTolerance_)) {
                findings_.Add(what + ": height " + Text(to.height) + " for " + Text(from.height));
            }
        } else if (from.height) {
            ++dropped_.heights;
        }
        if (times) {
            if (!SameTime(to.time, from.time, holds_.milliseconds) && !(from.time && !to.time)) {
                findings_.Add(what + ": time " + Text(to.time) + " for " + Text(from.time));
            }
            if (from.time && !to.time) ++dropped_.times;
        } else if (from.time) {
            ++dropped_.times;
        }
    }

    // ---- routes ------------------------------------------------------------------

    void CompareRoutes() {
        if (!holds_.routes) {
            Expect(LossKind::Routes, source_.routes.size(), "routes");
            return;
        }
        if (written_.routes.size() != source_.routes.size()) {
            findings_.Say("%zu routes arrived of %zu", written_.routes.size(), source_.routes.size());
            return;
        }
        for (size_t r = 0; r < source_.routes.size(); ++r) {
            const gps::Route& from = source_.routes[r];
            const gps::Route& to = written_.routes[r];
            std::string what = "route '" + from.name + "'";
            if (!StandsFor(to.name, from.name) && !from.name.empty()) findings_.Add(what + " arrived as '" + to.name + "'");
            if (to.points.size() != from.points.size()) {
                findings_.Say("%s: %zu points arrived of %zu", what.c_str(), to.points.size(), from.points.size());
                continue;
            }
            for (size_t k = 0; k < from.points.size(); ++k) {
                const gps::Waypoint& a = from.points[k].waypoint;
                const gps::Waypoint& b = to.points[k].waypoint;
                std::string point = what + " point " + std::to_string(k + 1);
                if (!SamePlace(a.latitude, a.longitude, b.latitude, b.longitude)) findings_.Add(point + " moved");
                if (b.name.empty() && !a.name.empty()) {
                    ++routePointNamesDropped_;
                } else if (!StandsFor(b.name, a.name) && !a.name.empty()) {
                    findings_.Add(point + " arrived as '" + b.name + "'");
                }
                // In a MapSource file a route point is the waypoint of its name: what it
                // loses is lost once, with that waypoint.
                if (!(RoutePointsAreWayPoints() && IsSourceWayPoint(a))) {
                    CompareValues(a, b, holds_.routePointHeights, holds_.routePointTimes, point);
                }
                CompareLegPoints(from.points[k].legPoints, to.points[k].legPoints, point);
            }
        }
    }

    bool RoutePointsAreWayPoints() const {
        std::string_view extension = holds_.extension;
        return extension == "mps" || extension == "gdb";
    }

    bool IsSourceWayPoint(const gps::Waypoint& point) const {
        for (const gps::Waypoint& w : source_.waypoints) {
            if (w.name == point.name && SamePlace(w.latitude, w.longitude, point.latitude, point.longitude)) return true;
        }
        return false;
    }

    void CompareLegPoints(const std::vector<gps::LegPoint>& from, const std::vector<gps::LegPoint>& to,
                          const std::string& what) {
        if (!holds_.legPoints) {
            dropped_.legPoints += from.size();
            return;
        }
        if (to.size() != from.size()) {
            findings_.Say("%s: %zu leg points arrived of %zu", what.c_str(), to.size(), from.size());
            return;
        }
        for (size_t i = 0; i < from.size(); ++i) {
            if (!SamePlace(from[i].latitude, from[i].longitude, to[i].latitude, to[i].longitude)) {
                findings_.Add(what + ": leg point " + std::to_string(i + 1) + " moved");
            }
            if (!holds_.legHeights) {
                if (from[i].height) ++dropped_.heights;
            } else if (!SameHeight(to[i].height, from[i].height, heightTolerance_)) {
                findings_.Add(what + ": leg point " + std::to_string(i + 1) + " height " + Text(to[i].height) +
                              " for " + Text(from[i].height));
            }
        }
    }

    // ---- tracks ------------------------------------------------------------------

    // The source's tracks as the target holds them: whole, or a track for each
    // segment (the MapSource formats and GTM), with their names.
    struct TrackAsHeld {
        std::string name;
        std::vector<const gps::TrackSegment*> segments;
    };

    std::vector<TrackAsHeld> ExpectedTracks() const {
        std::vector<TrackAsHeld> runs;
        for (const gps::Track& track : source_.tracks) {
            std::vector<const gps::TrackSegment*> kept;
            for (const gps::TrackSegment& segment : track.segments) {
                if (!segment.points.empty()) kept.push_back(&segment);
            }
            if (holds_.segments || kept.size() <= 1) {
                runs.push_back({track.name, kept});
            } else if (SplitsSegments()) {
                for (size_t k = 0; k < kept.size(); ++k) {
                    std::string name = k == 0 ? track.name : track.name + " (" + std::to_string(k + 1) + ")";
                    runs.push_back({name, {kept[k]}});
                }
            } else {
                runs.push_back({track.name, kept});  // joined, with a Segments loss
            }
        }
        return runs;
    }

    // A target without segments makes a track of each segment, or joins them and says
    // so: which one, the number of tracks written tells.
    bool SplitsSegments() const { return LossOf(losses_, LossKind::Segments) == 0; }

    void CompareTracks() {
        std::vector<TrackAsHeld> runs = ExpectedTracks();
        // Tracks without points are nothing to keep; a target may leave them out.
        std::vector<const gps::Track*> written;
        for (const gps::Track& track : written_.tracks) {
            if (track.PointCount() > 0) written.push_back(&track);
        }
        std::vector<TrackAsHeld> expected;
        for (const TrackAsHeld& run : runs) {
            if (!run.segments.empty()) expected.push_back(run);
        }
        uint64_t tracksLeftOut = LossOf(losses_, LossKind::Tracks);
        if (written.size() + tracksLeftOut != expected.size()) {
            findings_.Say("%zu tracks with points arrived of %zu (%llu noted as left out)", written.size(),
                          expected.size(), static_cast<unsigned long long>(tracksLeftOut));
            return;
        }
        for (size_t t = 0; t < written.size(); ++t) CompareTrack(expected[t], *written[t]);
    }

    void CompareTrack(const TrackAsHeld& from, const gps::Track& to) {
        std::string what = "track '" + from.name + "'";
        if (!from.name.empty() && !StandsFor(to.name, from.name)) findings_.Add(what + " arrived as '" + to.name + "'");
        std::vector<const gps::TrackPoint*> source, written;
        for (const gps::TrackSegment* segment : from.segments) {
            for (const gps::TrackPoint& p : segment->points) source.push_back(&p);
        }
        for (const gps::TrackSegment& segment : to.segments) {
            for (const gps::TrackPoint& p : segment.points) written.push_back(&p);
        }
        if (holds_.segments && to.segments.size() != from.segments.size()) {
            findings_.Say("%s: %zu segments arrived of %zu", what.c_str(), to.segments.size(), from.segments.size());
        }
        uint64_t pointsLeftOut = LossOf(losses_, LossKind::TrackPoints);
        if (written.size() != source.size() && written.size() + pointsLeftOut < source.size()) {
            findings_.Say("%s: %zu points arrived of %zu", what.c_str(), written.size(), source.size());
            return;
        }
        size_t compared = std::min(written.size(), source.size());
        for (size_t i = 0; i < compared; ++i) CompareTrackPoint(*source[i], *written[i], what, i);
    }

    void CompareTrackPoint(const gps::TrackPoint& from, const gps::TrackPoint& to, const std::string& what, size_t i) {
        auto say = [&](const std::string& text) { findings_.Add(what + " point " + std::to_string(i + 1) + ": " + text); };
        if (!SamePlace(from.latitude, from.longitude, to.latitude, to.longitude)) say("moved");
        if (holds_.trackPointHeights) {
            if (!SameHeight(to.Height(), from.Height(), heightTolerance_) && !(from.Height() && !to.Height())) {
                say("height " + Text(to.Height()) + " for " + Text(from.Height()));
            }
            if (from.Height() && !to.Height()) ++dropped_.heights;
        } else if (from.Height()) {
            ++dropped_.heights;
        }
        if (holds_.trackPointTimes) {
            // A target that must give every point a time (a device's count) may give
            // one to a point without.
            if (from.Time() && !SameTime(to.Time(), from.Time(), holds_.milliseconds) && to.Time()) {
                say("time " + Text(to.Time()) + " for " + Text(from.Time()));
            }
            if (from.Time() && !to.Time()) ++dropped_.times;
        } else if (from.Time()) {
            ++dropped_.times;
        }
        if (from.Depth() && !to.Depth()) ++dropped_.depths;
        if (from.Temperature() && !to.Temperature()) ++dropped_.temperatures;
    }

    // A FIT course: the source's first route, else its first track, as the course's
    // records; the others named as left out. A FIT activity, written of the first
    // track whose every point has a time: that track's points, the others named.
    void CompareCourse() {
        size_t courses = source_.routes.size() + source_.tracks.size();
        if (courses == 0) return;
        const gps::Track* recorded = nullptr;
        for (const gps::Track& track : source_.tracks) {
            bool timed = track.PointCount() > 0;
            for (const gps::TrackSegment& segment : track.segments) {
                for (const gps::TrackPoint& p : segment.points) timed = timed && p.Time().has_value();
            }
            if (timed && !recorded) recorded = &track;
        }
        if (recorded) {
            uint64_t others = LossOf(losses_, LossKind::Tracks) + LossOf(losses_, LossKind::Routes);
            if (others != courses - 1) {
                findings_.Say("an activity of %zu routes and tracks names %llu others", courses,
                              static_cast<unsigned long long>(others));
            }
            size_t expected = recorded->PointCount(), got = 0;
            for (const gps::Track& track : written_.tracks) got += track.PointCount();
            if (got != expected) findings_.Say("the activity holds %zu points of %zu", got, expected);
            return;
        }
        if (LossOf(losses_, LossKind::OtherCourses) != courses - 1 && courses > 1) {
            findings_.Say("a course of %zu routes and tracks names %llu others", courses,
                          static_cast<unsigned long long>(LossOf(losses_, LossKind::OtherCourses)));
        }
        std::vector<std::pair<double, double>> expected;
        if (!source_.routes.empty()) {
            for (const gps::RoutePoint& point : source_.routes.front().points) {
                expected.emplace_back(point.waypoint.latitude, point.waypoint.longitude);
                for (const gps::LegPoint& leg : point.legPoints) expected.emplace_back(leg.latitude, leg.longitude);
            }
        } else {
            for (const gps::TrackSegment& segment : source_.tracks.front().segments) {
                for (const gps::TrackPoint& p : segment.points) expected.emplace_back(p.latitude, p.longitude);
            }
        }
        std::vector<std::pair<double, double>> got;
        for (const gps::Track& track : written_.tracks) {
            for (const gps::TrackSegment& segment : track.segments) {
                for (const gps::TrackPoint& p : segment.points) got.emplace_back(p.latitude, p.longitude);
            }
        }
        if (got.size() != expected.size()) {
            findings_.Say("the course holds %zu points of %zu", got.size(), expected.size());
            return;
        }
        for (size_t i = 0; i < got.size(); ++i) {
            if (!SamePlace(got[i].first, got[i].second, expected[i].first, expected[i].second)) {
                findings_.Say("course point %zu moved", i + 1);
            }
        }
    }

    // A TCX file: the tracks with a time on every point as activities, then the other
    // tracks and the routes (with the points between their points) as courses.
    void CompareTrainingCenter() {
        using Line = std::vector<std::pair<double, double>>;
        std::vector<Line> timed, courses;
        for (const gps::Track& track : source_.tracks) {
            Line line;
            bool everyTime = true;
            for (const gps::TrackSegment& segment : track.segments) {
                for (const gps::TrackPoint& p : segment.points) {
                    line.emplace_back(p.latitude, p.longitude);
                    everyTime = everyTime && p.Time();
                }
            }
            if (!line.empty()) (everyTime ? timed : courses).push_back(std::move(line));
        }
        for (const gps::Route& route : source_.routes) {
            Line line;
            for (const gps::RoutePoint& point : route.points) {
                line.emplace_back(point.waypoint.latitude, point.waypoint.longitude);
                for (const gps::LegPoint& leg : point.legPoints) line.emplace_back(leg.latitude, leg.longitude);
            }
            if (!line.empty()) courses.push_back(std::move(line));
        }
        timed.insert(timed.end(), courses.begin(), courses.end());
        if (written_.tracks.size() != timed.size()) {
            findings_.Say("%zu activities and courses arrived of %zu", written_.tracks.size(), timed.size());
            return;
        }
        bool positionsNamed = LossOf(losses_, LossKind::Positions) > 0;
        for (size_t t = 0; t < timed.size(); ++t) {
            Line got;
            for (const gps::TrackSegment& segment : written_.tracks[t].segments) {
                for (const gps::TrackPoint& p : segment.points) got.emplace_back(p.latitude, p.longitude);
            }
            if (got.size() != timed[t].size()) {
                if (!positionsNamed) findings_.Say("track %zu holds %zu points of %zu", t + 1, got.size(), timed[t].size());
                continue;
            }
            for (size_t i = 0; i < got.size(); ++i) {
                if (!SamePlace(got[i].first, got[i].second, timed[t][i].first, timed[t][i].second)) {
                    findings_.Say("track %zu point %zu moved", t + 1, i + 1);
                }
            }
        }
    }

    // ---- map sets and what was dropped ---------------------------------------------

    void CompareMapSets() {
        if (!holds_.mapSets) {
            Expect(LossKind::MapSets, source_.mapSets.size(), "map sets");
        } else if (written_.mapSets != source_.mapSets) {
            findings_.Say("%zu map sets arrived of %zu, or not as they left", written_.mapSets.size(),
                          source_.mapSets.size());
        }
    }

    void CompareDropped() {
        // A course is compared as a whole; what TCX leaves out, its own tests count.
        if (std::string_view(holds_.extension) == "fit" || std::string_view(holds_.extension) == "tcx") return;
        // Times: a time the target's count cannot reach is named as out of range.
        uint64_t timesNamed = LossOf(losses_, LossKind::Times) + LossOf(losses_, LossKind::TimesOutOfRange);
        if (dropped_.times != timesNamed) {
            findings_.Say("%llu times did not arrive, and the losses name %llu",
                          static_cast<unsigned long long>(dropped_.times), static_cast<unsigned long long>(timesNamed));
        }
        Expect(LossKind::Heights, dropped_.heights, "heights");
        Expect(LossKind::Depths, dropped_.depths, "depths");
        Expect(LossKind::Temperatures, dropped_.temperatures, "temperatures");
        Expect(LossKind::Proximities, dropped_.proximities, "proximity distances");
        Expect(LossKind::Links, dropped_.links, "links");
        Expect(LossKind::LegPoints, dropped_.legPoints, "leg points");
        if (holds_.symbols) Expect(LossKind::Symbols, dropped_.symbols, "symbols");
        Expect(LossKind::RoutePointNames, routePointNamesDropped_, "names of route points");
        uint64_t textsNamed = LossOf(losses_, LossKind::Comments) + LossOf(losses_, LossKind::Descriptions);
        if (textsDropped_ > 0 && textsNamed == 0) {
            findings_.Say("%llu comments or descriptions did not arrive, and no loss names them",
                          static_cast<unsigned long long>(textsDropped_));
        }
    }

    void Expect(LossKind kind, uint64_t dropped, const char* what) {
        uint64_t named = LossOf(losses_, kind);
        if (named != dropped) {
            findings_.Say("%llu %s did not arrive, and the losses name %llu", static_cast<unsigned long long>(dropped),
                          what, static_cast<unsigned long long>(named));
        }
    }

    static std::string Text(std::optional<double> value) {
        if (!value) return "none";
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", *value);
        return text;
    }
    static std::string Text(std::optional<gps::Instant> value) {
        return value ? std::to_string(value->milliseconds) + " ms" : "none";
    }

    const gps::Data& source_;
    const gps::Data& written_;
    const TargetHolds& holds_;
    const std::vector<ConversionLoss>& losses_;
    double heightTolerance_;
    Dropped dropped_;
    uint64_t textsDropped_ = 0;
    uint64_t routePointNamesDropped_ = 0;
    Findings findings_;
};

}  // namespace

const TargetHolds* HoldsOf(const std::string& extension) {
    for (const TargetHolds& holds : kHolds) {
        if (extension == holds.extension) return &holds;
    }
    return nullptr;
}

std::vector<std::string> CompareConverted(const gps::Data& source, const gps::Data& written,
                                          const TargetHolds& holds, const std::vector<ConversionLoss>& losses) {
    return Comparison(source, written, holds, losses).Run();
}
