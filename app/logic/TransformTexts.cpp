/*
 * Builds one line of text from transform options or from a report, in English or Chinese. Both
 * builders collect phrases in a fixed order, leaving out those with nothing to tell, and Join puts
 * "; " between them, so no phrases give an empty string. Counts go through GroupedCount, decimals
 * through Plain and time shifts through Shift. Nothing is kept between calls.
 */
#include "app/logic/TransformTexts.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using gps::transforms::Options;
using gps::transforms::Report;
using gps::transforms::SplitRule;

bool English(Language language) { return language == Language::English; }

// "1 point", "2 points"; Chinese counts take a measure word and no plural.
std::string Counted(size_t count, const char* one, const char* many, const char* chinese, Language language) {
    // Chinese ignores one and many. Callers that pass an empty chinese reach this function for
    // English only, since they word the Chinese phrase themselves.
    if (!English(language)) return GroupedCount(count) + " " + chinese;
    // Only 1 takes the singular, so zero reads "0 points".
    return GroupedCount(count) + " " + (count == 1 ? one : many);
}

// A number as typed back: no trailing zeros, at most six decimals.
std::string Plain(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", value);
    // 500.000000 loses its zeros back to the point and then the point, leaving "500"; 24.900000
    // becomes "24.9".
    std::string result = text;
    while (!result.empty() && result.back() == '0') result.pop_back();
    if (!result.empty() && result.back() == '.') result.pop_back();
    return result;
}

// ±HH:MM:SS, with the milliseconds when there are any.
std::string Shift(int64_t milliseconds) {
    // The sign is kept apart so that the divisions below work on the magnitude. A shift of zero
    // gets '+'.
    const char sign = milliseconds < 0 ? '-' : '+';
    const uint64_t whole = static_cast<uint64_t>(milliseconds < 0 ? -milliseconds : milliseconds);
    const uint64_t seconds = whole / 1000;
    char text[64];
    // Hours are not reduced to days: 90,000,000 milliseconds read "+25:00:00".
    std::snprintf(text, sizeof text, "%c%02llu:%02llu:%02llu", sign, static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60), static_cast<unsigned long long>(seconds % 60));
    std::string result = text;
    // For -5,400,500 milliseconds the whole seconds give "-01:30:00", and the remaining 500 make
    // it "-01:30:00.500".
    if (whole % 1000 != 0) {
        std::snprintf(text, sizeof text, ".%03llu", static_cast<unsigned long long>(whole % 1000));
        result += text;
    }
    return result;
}

std::string Join(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        if (!text.empty()) text += "; ";
        text += part;
    }
    return text;
}

// Names the kinds that are kept, not those dropped: with routes off, the English text is "only
// waypoints and tracks".
std::string OnlyText(const Options& options, Language language) {
    std::vector<std::string> kinds;
    const bool english = English(language);
    if (options.keepWaypoints) kinds.push_back(english ? "waypoints" : "航點");
    if (options.keepRoutes) kinds.push_back(english ? "routes" : "航線");
    if (options.keepTracks) kinds.push_back(english ? "tracks" : "航跡");
    if (kinds.empty()) return english ? "keep nothing" : "什麼都不留";
    std::string list;
    for (size_t i = 0; i < kinds.size(); ++i) {
        // With two kinds, i = 1 is already the last, so English joins them with " and ". The comma
        // needs three kinds, and TransformsSummary does not call this when all three are kept.
        if (i > 0) list += english ? (i + 1 == kinds.size() ? " and " : ", ") : "、";
        list += kinds[i];
    }
    return english ? "only " + list : "只留" + list;
}

}  // namespace

std::string GroupedCount(size_t count) {
    std::string digits = std::to_string(count);
    // Commas go in from the right, so the positions still to come do not move: 1234567 becomes
    // 1234,567 and then 1,234,567. Stopping at 3 keeps a comma from the front of 518.
    for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
    return digits;
}

// The English phrases start in lower case, because which of them comes first is known only once
// they are joined.
std::string TransformsSummary(const Options& options, Language language) {
    const bool english = English(language);
    std::vector<std::string> parts;
    // Keeping all three kinds is the plain case and is not mentioned.
    if (!options.keepWaypoints || !options.keepRoutes || !options.keepTracks) parts.push_back(OnlyText(options, language));
    if (options.crop) {
        const gps::transforms::Box& box = *options.crop;
        const std::string edges = Plain(box.south) + "," + Plain(box.west) + "," + Plain(box.north) + "," + Plain(box.east);
        parts.push_back(english ? "crop to " + edges + " (S,W,N,E)" : "裁切至 " + edges + " (南,西,北,東)");
    }
    if (!options.privacy.empty()) {
        parts.push_back(english ? "remove " + Counted(options.privacy.size(), "privacy circle", "privacy circles", "", language)
                                : "移除 " + GroupedCount(options.privacy.size()) + " 個隱私圓內的點");
    }
    // This asks whether a shift is set, not whether it differs from zero, so a set shift of 0 is
    // shown as "+00:00:00".
    if (options.timeShiftMilliseconds) {
        parts.push_back((english ? "shift times by " : "時間位移 ") + Shift(*options.timeShiftMilliseconds));
    }
    if (options.split == SplitRule::Day) parts.push_back(english ? "split tracks by day" : "依日期分割航跡");
    if (options.split == SplitRule::Gap) {
        const size_t minutes = static_cast<size_t>(options.splitGapMinutes);
        parts.push_back(english ? "split tracks at gaps over " + Counted(minutes, "minute", "minutes", "", language)
                                : "間隔超過 " + GroupedCount(minutes) + " 分鐘處分割航跡");
    }
    if (options.reverse) parts.push_back(english ? "reverse routes and tracks" : "反轉航線與航跡");
    if (options.simplifyCount) {
        parts.push_back(english ? "simplify to " + Counted(*options.simplifyCount, "point", "points", "", language)
                                : "簡化為最多 " + GroupedCount(*options.simplifyCount) + " 點");
    }
    if (options.simplifyMetres) {
        parts.push_back(english ? "simplify within " + Plain(*options.simplifyMetres) + " m"
                                : "簡化, 誤差不超過 " + Plain(*options.simplifyMetres) + " 公尺");
    }
    if (options.tracksToRoutes) {
        parts.push_back(english ? "tracks to routes of at most " + Counted(*options.tracksToRoutes, "point", "points", "", language)
                                : "航跡轉為航線 (每條最多 " + GroupedCount(*options.tracksToRoutes) + " 點)");
    }
    if (options.routesToTracks) parts.push_back(english ? "routes to tracks" : "航線轉為航跡");
    std::string text = Join(parts);
    // Only the first letter of the whole line is raised. The range check leaves anything but a to
    // z alone, and the arithmetic turns 's' into 'S'.
    if (english && !text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text;
}

std::string TransformReportText(const Report& report, Language language) {
    const bool english = English(language);
    std::vector<std::string> parts;
    // Whole items left out are gathered apart, so that they form a single phrase with commas
    // inside: "left out: 2 waypoints, 1 route".
    std::vector<std::string> left;
    if (report.waypointsRemoved) left.push_back(Counted(report.waypointsRemoved, "waypoint", "waypoints", "個航點", language));
    if (report.routesRemoved) left.push_back(Counted(report.routesRemoved, "route", "routes", "條航線", language));
    if (report.tracksRemoved) left.push_back(Counted(report.tracksRemoved, "track", "tracks", "條航跡", language));
    if (!left.empty()) {
        std::string list;
        for (const std::string& item : left) list += (list.empty() ? "" : ", ") + item;
        parts.push_back((english ? "left out: " : "略去: ") + list);
    }
    // New segments alone are enough for this phrase, which then reads "removed: 0 points, 2 new
    // segments".
    if (report.pointsRemoved || report.segmentsAdded) {
        std::string text = (english ? "removed: " : "移除: ") + Counted(report.pointsRemoved, "point", "points", "點", language);
        if (report.segmentsAdded) {
            text += english ? ", " + Counted(report.segmentsAdded, "new segment", "new segments", "", language)
                            : ", 新增 " + GroupedCount(report.segmentsAdded) + " 段";
        }
        parts.push_back(text);
    }
    if (report.timesShifted) {
        parts.push_back((english ? "times shifted: " : "時間位移: ") + Counted(report.timesShifted, "time", "times", "個時間", language));
    }
    if (report.tracksSplit) {
        parts.push_back(english ? Counted(report.tracksSplit, "track", "tracks", "", language) + " split into " +
                                      GroupedCount(report.tracksAfterSplit)
                                : GroupedCount(report.tracksSplit) + " 條航跡分割為 " + GroupedCount(report.tracksAfterSplit) + " 條");
    }
    if (report.linesReversed) {
        parts.push_back((english ? "reversed: " : "反轉: ") + Counted(report.linesReversed, "line", "lines", "條", language));
    }
    // Comparing the two counts, rather than testing for zero, leaves out a simplification that
    // dropped no point.
    if (report.pointsBeforeSimplify != report.pointsAfterSimplify) {
        // The escaped bytes are the UTF-8 form of the arrow. The unit follows the second count, as
        // in "2 → 1 point".
        parts.push_back((english ? "simplified: " : "簡化: ") + GroupedCount(report.pointsBeforeSimplify) + " \xE2\x86\x92 " +
                        Counted(report.pointsAfterSimplify, "point", "points", "點", language));
    }
    if (report.routesMade) {
        parts.push_back((english ? "tracks to routes: " : "航跡轉航線: ") + Counted(report.routesMade, "route", "routes", "條航線", language));
    }
    if (report.tracksMade) {
        parts.push_back((english ? "routes to tracks: " : "航線轉航跡: ") + Counted(report.tracksMade, "track", "tracks", "條航跡", language));
    }
    return Join(parts);
}
