#include "app/logic/FileSummary.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>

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

std::string WayPointLine(int number, const GPSWayPointInfo& record) {
    std::string name = FieldText(record.name, sizeof record.name);
    char line[160];
    if (IsUnknownHeight(record.height)) {
        std::snprintf(line, sizeof line, "%d %s (???m)", number, name.c_str());
    } else {
        std::snprintf(line, sizeof line, "%d %s (%dm)", number, name.c_str(), TruncatedHeight(record.height));
    }
    return line;
}

std::string TrackLine(const GPSTrackInfo& record) {
    static const std::string pointsWord = platform::Utf8ToCp950("點");
    std::string name = FieldText(record.name, sizeof record.name);
    char line[96];
    std::snprintf(line, sizeof line, "%s (%d%s)", name.c_str(), record.pointCount, pointsWord.c_str());
    return line;
}

FileSummary SummarizeFile(const CGPSFile& file) {
    FileSummary summary;
    summary.wayPointCount = file.GetWayPointCount();
    if (summary.wayPointCount > 0) {
        std::unique_ptr<GPSWayPointInfo[]> records(new (std::nothrow)
                                                       GPSWayPointInfo[summary.wayPointCount]());
        if (records && file.GetWayPoints(records.get())) {
            summary.wayPointLines.reserve(static_cast<size_t>(summary.wayPointCount));
            for (int32_t i = 0; i < summary.wayPointCount; ++i) {
                summary.wayPointLines.push_back(WayPointLine(i + 1, records[i]));
            }
        }
    }
    summary.trackCount = file.GetTrackCount();
    if (summary.trackCount > 0) {
        std::unique_ptr<GPSTrackInfo[]> records(new (std::nothrow) GPSTrackInfo[summary.trackCount]());
        if (records && file.GetTracks(records.get())) {
            summary.trackLines.reserve(static_cast<size_t>(summary.trackCount));
            for (int32_t i = 0; i < summary.trackCount; ++i) summary.trackLines.push_back(TrackLine(records[i]));
        }
    }
    summary.routeCount = file.GetRouteCount();
    summary.mapCount = file.GetMapCount();
    return summary;
}

ReadWarning ReadWarningOf(const OpenReport& report) {
    if (report.Damaged()) {
        return {"⚠ 檔案損壞, 無法讀取",
                report.format->GetDescription() + ", " + DescribeRefusal(report.parse, Language::TraditionalChinese)};
    }
    if (report.parse.ReadInPart()) {
        return {"⚠ 只讀取了一部分", DescribeLeftOut(report.parse, Language::TraditionalChinese)};
    }
    return {};
}
