#include "cli/StatsCommand.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "app/logic/Statistics.h"
#include "app/logic/StatisticsText.h"
#include "cli/CliInput.h"
#include "cli/CliJson.h"
#include "cli/CliSupport.h"
#include "cli/CliText.h"
#include "formats/FormatRegistry.h"

namespace {

constexpr char kJsonFlag[] = "--json";

constexpr char kStatsUsage[] =
    "usage: wayfold-cli stats [--json] [--from EXT] [--codepage NAME] FILE...\n"
    "\n"
    "Prints, for every FILE, a table of its tracks and routes and of all of them together:\n"
    "points, distance, duration, moving time, ascent, descent, lowest and highest point,\n"
    "maximum and average moving speed, start and end (UTC), and heart rate, cadence and\n"
    "power (average/maximum) where recorded. With --json, one JSON object per FILE.\n"
    "\n"
    "Distance is measured on the WGS84 ellipsoid within each segment. Moving time counts\n"
    "the intervals between timed points covered faster than 1 km/h within 5 minutes;\n"
    "the average speed is over that time. Maximum speed is that of the fastest stretch\n"
    "of at least 10 s. Ascent and descent count a change of height once it exceeds 5 m\n"
    "from the last turning point.\n";

// Values are rounded to a millimetre, a millisecond or a thousandth: finer digits are
// noise of the arithmetic, not of the file.
double Rounded(double value) { return std::round(value * 1000.0) / 1000.0; }

Json OptionalNumber(const std::optional<double>& value) { return value ? Json(Rounded(*value)) : Json(nullptr); }

Json ChannelJson(const stats::ChannelStatistics& channel) {
    if (!channel.Recorded()) return nullptr;
    return Json{{"average", Rounded(channel.Average())}, {"max", Rounded(channel.maximum)}};
}

Json BoundsJson(const std::optional<stats::Bounds>& bounds) {
    if (!bounds) return nullptr;
    return Json{{"south", bounds->south}, {"west", bounds->west}, {"north", bounds->north}, {"east", bounds->east}};
}

Json LineJson(const stats::LineStatistics& line) {
    Json json;
    json["points"] = line.points;
    json["distance_m"] = Rounded(line.distance);
    json["duration_s"] = OptionalNumber(line.duration);
    json["moving_time_s"] = OptionalNumber(line.movingTime);
    json["ascent_m"] = OptionalNumber(line.ascent);
    json["descent_m"] = OptionalNumber(line.descent);
    json["min_height_m"] = line.lowest ? Json(*line.lowest) : Json(nullptr);
    json["max_height_m"] = line.highest ? Json(*line.highest) : Json(nullptr);
    json["max_speed_mps"] = OptionalNumber(line.maxSpeed);
    json["average_speed_mps"] = OptionalNumber(line.AverageMovingSpeed());
    json["heart_rate"] = ChannelJson(line.heartRate);
    json["cadence"] = ChannelJson(line.cadence);
    json["power"] = ChannelJson(line.power);
    json["start"] = line.start ? TimeJson(*line.start) : Json(nullptr);
    json["end"] = line.end ? TimeJson(*line.end) : Json(nullptr);
    json["bounds"] = BoundsJson(line.bounds);
    return json;
}

Json NamedLineJson(const std::string& name, const stats::LineStatistics& line) {
    Json json;
    json["name"] = name;
    json.update(LineJson(line));
    return json;
}

// ---- the table --------------------------------------------------------------------

std::string Printed(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string MetresText(const std::optional<double>& metres) {
    return metres ? Printed("%.0f m", *metres) : "-";
}

std::string SpeedText(const std::optional<double>& metresPerSecond) {
    return metresPerSecond ? Printed("%.1f km/h", *metresPerSecond * 3.6) : "-";
}

std::string ClockOrDash(const std::optional<double>& seconds) {
    return seconds ? stats::ClockText(*seconds) : "-";
}

std::string TimeText(const std::optional<gps::Instant>& time) {
    if (!time) return "-";
    Json json = TimeJson(*time);
    return json.is_string() ? json.get<std::string>() : "-";
}

std::string ChannelText(const stats::ChannelStatistics& channel, const char* unit) {
    if (!channel.Recorded()) return "-";
    return Printed("%.0f", channel.Average()) + "/" + Printed("%.0f", channel.maximum) + " " + unit;
}

struct Row {
    std::string kind;
    std::string name;
    const stats::LineStatistics* line;
};

struct Column {
    const char* title;
    std::string (*cell)(const stats::LineStatistics&);
};

// The columns every table has; those of the recorded channels follow where any line
// recorded them.
const Column kColumns[] = {
    {"Points", [](const stats::LineStatistics& l) { return std::to_string(l.points); }},
    {"Distance", [](const stats::LineStatistics& l) { return Printed("%.2f km", l.distance / 1000.0); }},
    {"Duration", [](const stats::LineStatistics& l) { return ClockOrDash(l.duration); }},
    {"Moving", [](const stats::LineStatistics& l) { return ClockOrDash(l.movingTime); }},
    {"Ascent", [](const stats::LineStatistics& l) { return MetresText(l.ascent); }},
    {"Descent", [](const stats::LineStatistics& l) { return MetresText(l.descent); }},
    {"Lowest", [](const stats::LineStatistics& l) { return MetresText(l.lowest); }},
    {"Highest", [](const stats::LineStatistics& l) { return MetresText(l.highest); }},
    {"Max speed", [](const stats::LineStatistics& l) { return SpeedText(l.maxSpeed); }},
    {"Avg speed", [](const stats::LineStatistics& l) { return SpeedText(l.AverageMovingSpeed()); }},
};
const Column kHeartRateColumn = {
    "Heart rate", [](const stats::LineStatistics& l) { return ChannelText(l.heartRate, "bpm"); }};
const Column kCadenceColumn = {"Cadence", [](const stats::LineStatistics& l) { return ChannelText(l.cadence, "rpm"); }};
const Column kPowerColumn = {"Power", [](const stats::LineStatistics& l) { return ChannelText(l.power, "W"); }};
const Column kTimeColumns[] = {
    {"Start (UTC)", [](const stats::LineStatistics& l) { return TimeText(l.start); }},
    {"End (UTC)", [](const stats::LineStatistics& l) { return TimeText(l.end); }},
};

// Numbers right-aligned in columns as wide as their widest cell; the name, whose
// characters may be of any width, comes last so that it cannot push the columns.
void PrintTable(std::ostream& out, const std::vector<Row>& rows) {
    std::vector<Column> columns(std::begin(kColumns), std::end(kColumns));
    auto anyRecorded = [&](stats::ChannelStatistics stats::LineStatistics::*channel) {
        return std::any_of(rows.begin(), rows.end(), [&](const Row& row) { return (row.line->*channel).Recorded(); });
    };
    if (anyRecorded(&stats::LineStatistics::heartRate)) columns.push_back(kHeartRateColumn);
    if (anyRecorded(&stats::LineStatistics::cadence)) columns.push_back(kCadenceColumn);
    if (anyRecorded(&stats::LineStatistics::power)) columns.push_back(kPowerColumn);
    columns.insert(columns.end(), std::begin(kTimeColumns), std::end(kTimeColumns));

    std::vector<std::vector<std::string>> cells;
    std::vector<size_t> widths;
    widths.push_back(4);  // "Item"
    for (const Column& column : columns) widths.push_back(std::string(column.title).size());
    for (const Row& row : rows) {
        std::vector<std::string>& line = cells.emplace_back();
        line.push_back(row.kind);
        for (const Column& column : columns) line.push_back(column.cell(*row.line));
        for (size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
    }
    auto print = [&](const std::vector<std::string>& line, const std::string& name) {
        for (size_t i = 0; i < line.size(); ++i) {
            std::string padding(widths[i] - line[i].size(), ' ');
            // The first column is a label, read from the left.
            out << (i == 0 ? line[i] + padding : padding + line[i]) << "  ";
        }
        out << name << "\n";
    };
    std::vector<std::string> titles{"Item"};
    for (const Column& column : columns) titles.push_back(column.title);
    print(titles, "Name");
    for (size_t i = 0; i < rows.size(); ++i) print(cells[i], EscapeControls(rows[i].name));
}

void PrintStatsText(std::ostream& out, const std::string& path, const CGPSFile& file, const gps::Data& data,
                    const stats::FileStatistics& statistics) {
    out << ShownInput(path) << ": " << file.GetDescription() << " (" << file.GetExtension() << "), "
        << data.tracks.size() << (data.tracks.size() == 1 ? " track, " : " tracks, ") << data.routes.size()
        << (data.routes.size() == 1 ? " route, " : " routes, ") << data.waypoints.size()
        << (data.waypoints.size() == 1 ? " waypoint\n" : " waypoints\n");
    std::vector<Row> rows;
    for (size_t i = 0; i < data.tracks.size(); ++i) {
        rows.push_back({"track " + std::to_string(i + 1), data.tracks[i].name, &statistics.tracks[i]});
    }
    for (size_t i = 0; i < data.routes.size(); ++i) {
        rows.push_back({"route " + std::to_string(i + 1), data.routes[i].name, &statistics.routes[i]});
    }
    if (rows.size() != 1) rows.push_back({"all", "", &statistics.total});
    PrintTable(out, rows);
}

// Reads one file and prints its statistics; false when it could not be read.
[[nodiscard]] bool StatsOfFile(const CGPSFileManager& manager, const InputSource& input, bool json,
                               CliStreams& io) {
    OpenReport report;
    std::unique_ptr<CGPSFile> file = OpenOrReport(manager, input, io.inputFd, io.err, &report);
    std::optional<gps::Data> data;
    if (file) data = ReadModel(*file);
    if (file && !data) io.err << "wayfold-cli: " << ShownInput(input.path) << ": out of memory while reading its data\n";
    std::optional<stats::FileStatistics> statistics;
    if (data) statistics = stats::StatisticsOfFile(*data);
    if (!json) {
        if (statistics) PrintStatsText(io.out, input.path, *file, *data, *statistics);
        return statistics.has_value();
    }
    Json object = JsonObject("stats");
    object["path"] = input.path;
    object["format"] = file ? FormatJson(*file) : Json(nullptr);
    if (statistics) {
        object["tracks"] = Json::array();
        for (size_t i = 0; i < data->tracks.size(); ++i) {
            Json track = NamedLineJson(data->tracks[i].name, statistics->tracks[i]);
            track["segments"] = statistics->tracks[i].segments;
            object["tracks"].push_back(track);
        }
        object["routes"] = Json::array();
        for (size_t i = 0; i < data->routes.size(); ++i) {
            object["routes"].push_back(NamedLineJson(data->routes[i].name, statistics->routes[i]));
        }
        object["file"] = LineJson(statistics->total);
        object["file"]["waypoints"] = statistics->waypoints;
    } else {
        for (const char* field : {"tracks", "routes", "file"}) object[field] = nullptr;
    }
    object["warnings"] = WarningsJson(input.path, report);
    if (!file) {
        object["error"] = OpenErrorJson(input.path, report);
    } else if (!data) {
        object["error"] = Json{{"kind", "out-of-memory"},
                               {"message", ShownInput(input.path) + ": out of memory while reading its data"}};
    } else {
        object["error"] = nullptr;
    }
    WriteJsonLine(io.out, object);
    return statistics.has_value();
}

}  // namespace

int StatsCommand(const std::vector<std::string>& args, CliStreams& io) {
    ParsedArgs parsed = ParseArgs(args, {{kCodePageOption, kFromOption}, {kJsonFlag}});
    if (parsed.help) {
        io.out << kStatsUsage;
        return FinishOutput(io, kExitOk);
    }
    if (!parsed.error.empty()) return WrongUse(io.err, parsed.error, kStatsUsage);
    if (parsed.files.empty()) return WrongUse(io.err, "", kStatsUsage);
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    if (std::string problem = StandardInputProblem(parsed, manager); !problem.empty()) {
        return WrongUse(io.err, problem, kStatsUsage);
    }
    if (!ApplyCodePage(parsed, manager, io.err)) return kExitUsage;
    bool json = parsed.Has(kJsonFlag);
    int status = kExitOk;
    bool first = true;
    for (const std::string& path : parsed.files) {
        if (!json && !first) io.out << "\n";
        first = false;
        if (!StatsOfFile(manager, InputSource{path, parsed.Value(kFromOption)}, json, io)) status = kExitFailed;
        io.out.flush();
    }
    return FinishOutput(io, status);
}
