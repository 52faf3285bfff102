// What the main dialog shows of a file: the four counts and the waypoint and track
// lines. Shared by the dialog and the command-line front end so both say the same.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/GPSFile.h"
#include "core/GPSFileManager.h"

// One track as the summary lists it, for a front end that words the count itself.
struct TrackSummary {
    std::string name;  // shown as it is, up to 63 bytes
    uint64_t pointCount = 0;
};

// Lines are UTF-8, made from the file's model in full Unicode.
struct FileSummary {
    int32_t wayPointCount = 0;
    int32_t trackCount = 0;
    int32_t routeCount = 0;
    int32_t mapCount = 0;
    std::vector<std::string> wayPointLines;
    std::vector<std::string> trackLines;
    std::vector<TrackSummary> tracks;  // beside trackLines, in the same order
    // The code page the file's texts were read in and where it came from (NoTexts:
    // none of its texts is in a code page, and none is shown).
    const platform::CodePage* codePage = nullptr;
    platform::CodePageOrigin codePageOrigin = platform::CodePageOrigin::NoTexts;
};

// Empty lines when memory runs out for the model; the counts are the file's own.
FileSummary SummarizeFile(const CGPSFile& file);

// "%d %s (%dm)" with the height truncated toward zero, or "%d %s (???m)" for an
// unknown height; number is 1-based. The name is shown as it is, up to 63 bytes.
std::string WayPointLine(int number, const gps::Waypoint& waypoint);
// "%s (%d點)"
std::string TrackLine(const gps::Track& track);
// The track's name as its line shows it.
std::string TrackLineName(const gps::Track& track);

// The summary's code-page line: "Code page: cp1252 (found from the file's texts)",
// in Chinese or English; empty when no text of the file is in a code page.
std::string CodePageLine(const FileSummary& summary, Language language = Language::TraditionalChinese);
// The same for a file read (the batch log's note for a code page not chosen).
std::string CodePageLine(const CGPSFile& file, Language language = Language::TraditionalChinese);

// The warning the summary shows for a file that was not read whole: a short line
// that fits beside the counts, and the whole story (what, and at which byte). Both
// empty for a file read whole, and for one that could not be read or is of no
// known format, which the dialog shows as it always has.
struct ReadWarning {
    std::string line;
    std::string detail;
};
ReadWarning ReadWarningOf(const OpenReport& report, Language language = Language::TraditionalChinese);
