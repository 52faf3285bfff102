#include "cli/CliJson.h"

#include <chrono>
#include <cstdio>
#include <ostream>

#include "app/logic/TransformTexts.h"
#include "cli/CliInput.h"
#include "core/SymbolTables.h"

namespace {

Json Optional(const std::optional<double>& value) { return value ? Json(*value) : Json(nullptr); }

Json OptionalTime(const std::optional<gps::Instant>& time) { return time ? TimeJson(*time) : Json(nullptr); }

Json SymbolJson(const std::optional<uint32_t>& symbol) {
    if (!symbol) return nullptr;
    const SymbolRow* row =
        *symbol <= 0xFFFF ? FindSymbol(kMapSourceSymbols, kMapSourceCodeColumn, static_cast<uint16_t>(*symbol)) : nullptr;
    Json json;
    json["code"] = *symbol;
    json["name"] = row ? Json(row->name) : Json(nullptr);
    return json;
}

Json WaypointJson(const gps::Waypoint& waypoint) {
    Json json;
    json["name"] = waypoint.name;
    json["latitude"] = waypoint.latitude;
    json["longitude"] = waypoint.longitude;
    json["height"] = Optional(waypoint.height);
    json["time"] = OptionalTime(waypoint.time);
    json["symbol"] = SymbolJson(waypoint.symbol);
    json["comment"] = waypoint.comment;
    json["description"] = waypoint.description;
    return json;
}

Json TrackPointJson(const gps::TrackPoint& point) {
    Json json;
    json["latitude"] = point.latitude;
    json["longitude"] = point.longitude;
    json["height"] = Optional(point.Height());
    json["time"] = OptionalTime(point.Time());
    return json;
}

Json RouteJson(const gps::Route& route) {
    Json points = Json::array();
    for (const gps::RoutePoint& point : route.points) {
        Json json = WaypointJson(point.waypoint);
        json["legPoints"] = point.legPoints.size();
        points.push_back(std::move(json));
    }
    Json json;
    json["name"] = route.name;
    json["points"] = std::move(points);
    return json;
}

Json TrackJson(const gps::Track& track) {
    const gps::TrackPoint* first = nullptr;
    const gps::TrackPoint* last = nullptr;
    for (const gps::TrackSegment& segment : track.segments) {
        if (segment.points.empty()) continue;
        if (!first) first = &segment.points.front();
        last = &segment.points.back();
    }
    Json json;
    json["name"] = track.name;
    json["segments"] = track.segments.size();
    json["points"] = track.PointCount();
    json["first"] = first ? TrackPointJson(*first) : Json(nullptr);
    json["last"] = last ? TrackPointJson(*last) : Json(nullptr);
    return json;
}

Json MapSetJson(const gps::MapSet& map) {
    Json json;
    json["product"] = map.product;
    json["name"] = map.name;
    json["region"] = map.region;
    return json;
}

const char* OpenErrorKind(const OpenReport& report) {
    switch (report.read) {
    case platform::ReadResult::Ok:
        break;
    case platform::ReadResult::TooLarge:
        return "too-large";
    case platform::ReadResult::OutOfMemory:
        return "out-of-memory";
    case platform::ReadResult::CannotOpen:
    case platform::ReadResult::Locked:
    case platform::ReadResult::NotRegularFile:
    case platform::ReadResult::Empty:
    case platform::ReadResult::ReadFailed:
        return "unreadable";
    }
    if (RanOutOfMemory(report)) return "out-of-memory";
    if (report.Damaged()) return "damaged";
    return "not-recognised";
}

}  // namespace

Json JsonObject(const char* command) {
    Json json;
    json["wayfold"] = kJsonSchemaVersion;
    json["command"] = command;
    return json;
}

void WriteJsonLine(std::ostream& out, const Json& object) {
    out << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

Json TimeJson(gps::Instant time) {
    using namespace std::chrono;
    // Years 1 to 9999, which ISO 8601 writes with four digits.
    constexpr int64_t kFirstMillisecond = -62135596800000;
    constexpr int64_t kLastMillisecond = 253402300799999;
    if (time.milliseconds < kFirstMillisecond || time.milliseconds > kLastMillisecond) return nullptr;
    sys_time<milliseconds> moment{milliseconds{time.milliseconds}};
    sys_days day = floor<days>(moment);
    year_month_day date{day};
    hh_mm_ss<milliseconds> clock{moment - day};
    char text[40];
    int length = std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
                               static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                               static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                               static_cast<int>(clock.seconds().count()));
    if (auto fraction = clock.subseconds().count(); fraction != 0) {
        length += std::snprintf(text + length, sizeof text - static_cast<size_t>(length), ".%03d",
                                static_cast<int>(fraction));
    }
    return std::string(text, static_cast<size_t>(length)) + "Z";
}

Json FormatJson(const CGPSFile& format) {
    Json json;
    json["id"] = format.formatId;
    json["extension"] = format.GetExtension();
    json["description"] = format.GetDescription();
    return json;
}

Json CountsJson(const FileCounts& counts) {
    Json json;
    json["waypoints"] = counts.waypoints;
    json["routes"] = counts.routes;
    json["tracks"] = counts.tracks;
    json["trackPoints"] = counts.trackPoints;
    json["maps"] = counts.maps;
    return json;
}

void AddModelJson(Json& object, const gps::Data& data) {
    Json waypoints = Json::array();
    for (const gps::Waypoint& waypoint : data.waypoints) waypoints.push_back(WaypointJson(waypoint));
    Json routes = Json::array();
    for (const gps::Route& route : data.routes) routes.push_back(RouteJson(route));
    Json tracks = Json::array();
    for (const gps::Track& track : data.tracks) tracks.push_back(TrackJson(track));
    Json maps = Json::array();
    for (const gps::MapSet& map : data.mapSets) maps.push_back(MapSetJson(map));
    object["waypoints"] = std::move(waypoints);
    object["routes"] = std::move(routes);
    object["tracks"] = std::move(tracks);
    object["maps"] = std::move(maps);
}

Json WarningsJson(const std::string& path, const OpenReport& report) {
    Json warnings = Json::array();
    if (report.parse.ReadInPart()) {
        Json warning;
        warning["kind"] = "read-in-part";
        warning["message"] = ReadInPartMessage(path, report);
        warnings.push_back(std::move(warning));
    }
    return warnings;
}

Json OpenErrorJson(const std::string& path, const OpenReport& report) {
    Json json;
    json["kind"] = OpenErrorKind(report);
    json["message"] = NotOpenedMessage(path, report);
    return json;
}

Json LossesJson(const std::vector<ConversionLoss>& losses) {
    Json list = Json::array();
    for (const ConversionLoss& loss : losses) {
        Json json;
        json["kind"] = LossKindName(loss.kind);
        json["count"] = loss.count;
        json["subject"] = loss.subject.empty() ? Json(nullptr) : Json(loss.subject);
        json["message"] = DescribeLoss(loss, Language::English);
        list.push_back(std::move(json));
    }
    return list;
}

Json TransformsJson(const gps::transforms::Report& report) {
    if (report == gps::transforms::Report{}) return nullptr;
    Json json;
    json["waypoints_removed"] = report.waypointsRemoved;
    json["routes_removed"] = report.routesRemoved;
    json["tracks_removed"] = report.tracksRemoved;
    json["points_removed"] = report.pointsRemoved;
    json["segments_added"] = report.segmentsAdded;
    json["times_shifted"] = report.timesShifted;
    json["tracks_split"] = report.tracksSplit;
    json["tracks_after_split"] = report.tracksAfterSplit;
    json["lines_reversed"] = report.linesReversed;
    json["points_before_simplify"] = report.pointsBeforeSimplify;
    json["points_after_simplify"] = report.pointsAfterSimplify;
    json["routes_made"] = report.routesMade;
    json["tracks_made"] = report.tracksMade;
    json["message"] = TransformReportText(report, Language::English);
    return json;
}

std::vector<std::string> DataKindNames(const DataKinds& kinds) {
    std::vector<std::string> names;
    if (kinds.waypoints) names.push_back("waypoints");
    if (kinds.routes) names.push_back("routes");
    if (kinds.tracks) names.push_back("tracks");
    if (kinds.mapSets) names.push_back("maps");
    return names;
}
