// The JSON that --json prints: one object per line (JSON Lines), each with
// "wayfold": kJsonSchemaVersion. The manual page documents every field; a field is
// only ever added within a version, and removing or changing one raises it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/logic/BatchConvert.h"
#include "core/ConversionLoss.h"
#include "core/GPSFile.h"
#include "core/GPSFileManager.h"
#include "core/GpsData.h"

// Fields keep the order they are set in, which the manual page shows.
using Json = nlohmann::ordered_json;

inline constexpr int kJsonSchemaVersion = 1;

// {"wayfold": 1, "command": command}
Json JsonObject(const char* command);
// One object on one line; texts that are no UTF-8 have U+FFFD in place of the bad
// bytes, so a damaged name never breaks the stream.
void WriteJsonLine(std::ostream& out, const Json& object);

// "2006-03-28T00:10:37Z", with ".250" before the Z when the time has milliseconds;
// null outside the years 1 to 9999.
Json TimeJson(gps::Instant time);
// {"id": 103, "extension": "mps", "description": "..."}
Json FormatJson(const CGPSFile& format);
// {"waypoints", "routes", "tracks", "trackPoints", "maps"}
Json CountsJson(const FileCounts& counts);
// Sets "waypoints", "routes", "tracks" and "maps" of object from the model.
void AddModelJson(Json& object, const gps::Data& data);
// [{"kind": "read-in-part", "message": ...}], empty for a file read whole.
Json WarningsJson(const std::string& path, const OpenReport& report);
// {"kind": "unreadable" | "too-large" | "not-recognised" | "damaged" | "out-of-memory",
//  "message": ...} for an input that did not open.
Json OpenErrorJson(const std::string& path, const OpenReport& report);
// [{"kind": LossKindName, "count", "subject", "message"}]
Json LossesJson(const std::vector<ConversionLoss>& losses);
// What the transform stage did: null when it changed nothing, else its numbers and
// the same in words.
Json TransformsJson(const gps::transforms::Report& report);

// The names of the kinds of data set in kinds, in the order waypoints, routes,
// tracks, maps.
std::vector<std::string> DataKindNames(const DataKinds& kinds);
