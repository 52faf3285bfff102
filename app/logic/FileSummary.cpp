#include "app/logic/FileSummary.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

#include "app/logic/BatchTexts.h"
#include "core/TextFields.h"
#include "platform/CodePage.h"

namespace {

// Heights beyond what an int holds (damaged files) are shown at the limit rather
// than converted with undefined behaviour.
int TruncatedHeight(double height) {
    if (std::isnan(height)) return 0;
    if (height >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (height <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(height);
}

}  // namespace

namespace {

// The summary shows names as the dialog's list always has: up to 63 bytes, cut at
// a character boundary.
constexpr size_t kShownNameBytes = 63;

std::string ShownName(const std::string& name) { return CutUtf8(name, kShownNameBytes); }

}  // namespace

std::string WayPointLine(int number, const gps::Waypoint& waypoint) {
    std::string name = ShownName(waypoint.name);
    char line[160];
    if (!waypoint.height) {
        std::snprintf(line, sizeof line, "%d %s (???m)", number, name.c_str());
    } else {
        std::snprintf(line, sizeof line, "%d %s (%dm)", number, name.c_str(), TruncatedHeight(*waypoint.height));
    }
    return line;
}

std::string TrackLineName(const gps::Track& track) { return ShownName(track.name); }

std::string TrackLine(const gps::Track& track) {
    char line[160];
    std::snprintf(line, sizeof line, "%s (%zu點)", ShownName(track.name).c_str(), track.PointCount());
    return line;
}

FileSummary SummarizeFile(const CGPSFile& file) {
    FileSummary summary;
    summary.wayPointCount = file.GetWayPointCount();
    summary.trackCount = file.GetTrackCount();
    summary.routeCount = file.GetRouteCount();
    summary.mapCount = file.GetMapCount();
    summary.codePage = &file.TextCodePage();
    summary.codePageOrigin = file.TextCodePageOrigin();
    std::optional<gps::Data> data = ReadModel(file);
    if (!data) return summary;
    summary.wayPointLines.reserve(data->waypoints.size());
    for (size_t i = 0; i < data->waypoints.size(); ++i) {
        summary.wayPointLines.push_back(WayPointLine(static_cast<int>(i + 1), data->waypoints[i]));
    }
    summary.trackLines.reserve(data->tracks.size());
    summary.tracks.reserve(data->tracks.size());
    for (const gps::Track& track : data->tracks) {
        summary.trackLines.push_back(TrackLine(track));
        summary.tracks.push_back({ShownName(track.name), track.PointCount()});
    }
    return summary;
}

namespace {

std::string CodePageLineOf(const platform::CodePage* page, platform::CodePageOrigin codePageOrigin, Language language) {
    if (!page || codePageOrigin == platform::CodePageOrigin::NoTexts) return {};
    const bool english = language == Language::English;
    const char* origin = "";
    switch (codePageOrigin) {
    case platform::CodePageOrigin::Chosen: origin = english ? "chosen" : "所選"; break;
    case platform::CodePageOrigin::Found: origin = english ? "found from the file's texts" : "由檔案的文字判斷"; break;
    case platform::CodePageOrigin::Locale: origin = english ? "the locale's" : "依系統地區設定"; break;
    case platform::CodePageOrigin::NoTexts: break;
    }
    return std::string(english ? "Code page: " : "文字編碼: ") + page->name + " (" + origin + ")";
}

}  // namespace

std::string CodePageLine(const FileSummary& summary, Language language) {
    return CodePageLineOf(summary.codePage, summary.codePageOrigin, language);
}

std::string CodePageLine(const CGPSFile& file, Language language) {
    return CodePageLineOf(&file.TextCodePage(), file.TextCodePageOrigin(), language);
}

ReadWarning ReadWarningOf(const OpenReport& report, Language language) {
    const bool english = language == Language::English;
    if (report.Damaged()) {
        return {english ? "⚠ Damaged file, cannot be read" : "⚠ 檔案損壞, 無法讀取",
                FormatDescription(*report.format, language) + ", " + DescribeRefusal(report.parse, language)};
    }
    if (report.parse.ReadWholeWithWarning()) {
        return {english ? "⚠ Checksum does not match" : "⚠ 檢查碼不符", DescribeLeftOut(report.parse, language)};
    }
    if (report.parse.ReadInPart()) {
        return {english ? "⚠ Read only in part" : "⚠ 只讀取了一部分", DescribeLeftOut(report.parse, language)};
    }
    return {};
}
