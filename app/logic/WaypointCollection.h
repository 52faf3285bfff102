// The collection run: waypoints whose names contain a keyword, gathered from many
// files into one new MPS object.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/GPSFileManager.h"

struct CollectionSource {
    std::string path;      // where to open the file
    std::string fileName;  // the name shown and passed on as label (UTF-8, no folder)
};

// A source that could not be read whole: missing, unreadable, locked, of no known
// format or damaged (report says which and why), or read only in part.
struct CollectionProblem {
    std::string fileName;
    OpenReport report;
};

struct CollectionResult {
    std::vector<std::string> matchLines;  // "file name waypoint name", UTF-8, in list order
    int32_t found = 0;
    int32_t failed = 0;
    std::unique_ptr<CGPSFile> collected;  // null when no MPS format is registered
    int32_t filesRead = 0;                    // sources that opened (whole or in part)
    std::vector<CollectionProblem> unreadable;  // sources that did not open, in list order
    std::vector<CollectionProblem> readInPart;  // sources that opened only in part
};

// A run stops after the file at which this many matches were reached.
constexpr int32_t kCollectionLimit = 2000;

// The keyword (UTF-8) is searched in the names (UTF-8) without regard to case
// (KeywordMatcher); an empty keyword matches every name. afterFile, when given, is told the counts
// after each file that opened. The collected waypoints keep every value of their
// source; the object is built from them once they are all found, and failed counts
// them all when it cannot be.
CollectionResult CollectWaypoints(const CGPSFileManager& manager, const std::vector<CollectionSource>& sources,
                                  const std::string& keyword,
                                  const std::function<void(int32_t found, int32_t failed)>& afterFile = {});

// The name a collected waypoint takes: "file-name", cut to kLabelledNameMax bytes in
// the code page of the collection's format, at a character boundary.
std::string CollectedName(const std::string& fileName, const std::string& name, const platform::CodePage& page);

// "%d - %d" (found, failed) when something failed, else the number found.
std::string CollectionCounterText(int32_t found, int32_t failed);
