#include "cli/CliCommands.h"

#include <algorithm>
#include <new>
#include <ostream>

#include "WayfoldVersion.h"
#include "app/logic/BatchTexts.h"
#include "app/logic/FileSummary.h"
#include "app/logic/WaypointCollection.h"
#include "cli/CliInput.h"
#include "cli/CliJson.h"
#include "cli/CliSupport.h"
#include "cli/CliText.h"
#include "cli/ConvertCommand.h"
#include "cli/StatsCommand.h"
#include "cli/StreamingTreeView.h"
#include "core/Conversion.h"
#include "formats/FormatRegistry.h"
#include "platform/CodePage.h"
#include "platform/CodePageDetection.h"

namespace {

constexpr char kJsonFlag[] = "--json";
constexpr char kKeywordOption[] = "--keyword";
constexpr char kOutputOption[] = "--output";
constexpr char kForceFlag[] = "--force";
constexpr char kAcceptPartialFlag[] = "--accept-partial";
constexpr char kQuietFlag[] = "--quiet";

constexpr char kMainUsage[] =
    "usage: wayfold-cli COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Converts and inspects GPS files (MPS, GDB, GPX, EVO, WTR, GTM, FIT, KML, KMZ, TCX).\n"
    "\n"
    "commands:\n"
    "  info FILE                              what the main dialog shows for FILE\n"
    "  targets FILE                           the target formats offered for FILE\n"
    "  convert --to EXT [--new-folder NAME] FILE...\n"
    "                                         convert files, one batch per folder\n"
    "  convert [--to EXT] --output OUT [--force] FILE\n"
    "                                         convert one file to OUT ('-': standard output)\n"
    "  inspect FILE                           the inspection tree of FILE\n"
    "  stats FILE...                          distance, times, climb and speed of tracks and routes\n"
    "  collect --keyword K --output OUT.mps [--force] FILE...\n"
    "                                         collect waypoints whose names contain K\n"
    "  formats                                the formats, and what each reads and writes\n"
    "  codepages                              the code pages --codepage takes\n"
    "\n"
    "FILE '-' is standard input (with --from EXT to name its format). Every command takes\n"
    "--codepage NAME, the code page of the texts of 8-bit formats (default auto: found\n"
    "from each file's texts, else the locale's); info, convert, stats, formats and\n"
    "codepages take --json.\n"
    "\n"
    "Run 'wayfold-cli COMMAND --help' for a command's details; 'wayfold-cli --version'\n"
    "prints the version.\n"
    "\n"
    "Exit status: 0 done; 1 a file failed or was refused (a FILE that could not be read,\n"
    "is of no known format or is damaged; in a batch only one that could not be read);\n"
    "2 wrong use.\n";

constexpr char kInfoUsage[] =
    "usage: wayfold-cli info [--from EXT] [--codepage NAME] FILE\n"
    "       wayfold-cli info --json [--from EXT] [--codepage NAME] FILE...\n"
    "\n"
    "Prints the format and the numbers of waypoints, tracks, routes and maps, then one\n"
    "line per waypoint (\"N NAME (HEIGHTm)\", \"???\" for an unknown height) and one per\n"
    "track (\"NAME (POINTS點)\"), as the main dialog lists them; a \"Code page:\" line names\n"
    "the code page an 8-bit file's texts were read in and whether it was chosen, found\n"
    "from the texts or the locale's. With --json, one JSON object per FILE with the\n"
    "values of its waypoints, routes, tracks and maps, and its \"codepage\".\n";

constexpr char kTargetsUsage[] =
    "usage: wayfold-cli targets [--from EXT] [--codepage NAME] FILE\n"
    "\n"
    "Prints one line per target format FILE can be converted to, in the order offered:\n"
    "\"REGISTRY-INDEX EXTENSION DESCRIPTION\".\n";

constexpr char kInspectUsage[] =
    "usage: wayfold-cli inspect [--from EXT] [--codepage NAME] FILE\n"
    "\n"
    "Prints the inner structure of FILE, one item per line, indented two spaces per level.\n";

constexpr char kCollectUsage[] =
    "usage: wayfold-cli collect --keyword K --output OUT.mps [--force [--accept-partial]] [--quiet]\n"
    "                           [--codepage NAME] FILE...\n"
    "\n"
    "Lists the waypoints of every FILE whose names contain K (in any letter case: \"e\"\n"
    "finds \"E\" and \"\u00e9\" finds \"\u00c9\"; an empty K matches all), then the counter\n"
    "(\"FOUND\" or \"FOUND - FAILED\"), and saves the collected waypoints to OUT.mps,\n"
    "checked before it takes its name. An existing OUT.mps is replaced only with --force,\n"
    "and only when every FILE was read whole (or with --accept-partial): otherwise it is\n"
    "kept as it is and the exit status is 1.\n"
    "Every FILE that cannot be read is named on standard error and fails the run; when\n"
    "none can be read, nothing is written. --quiet prints only errors.\n";

constexpr char kFormatsUsage[] =
    "usage: wayfold-cli formats [--json]\n"
    "\n"
    "Prints every format: \"REGISTRY-INDEX EXTENSION DESCRIPTION\", then what it reads and\n"
    "what it writes (waypoints, routes, tracks, maps), each on an indented line.\n";

constexpr char kCodePagesUsage[] =
    "usage: wayfold-cli codepages [--json]\n"
    "\n"
    "Prints the code pages --codepage takes, one per line: \"NAME DESCRIPTION\". Without\n"
    "--codepage (or with --codepage auto) each file's code page is found from its texts;\n"
    "where they leave it open, the locale's is taken, which --json marks \"default\".\n";

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// The parse, help and wrong use that every command that reads files shares; the
// registry then takes the code page. Returns a status to end with, or -1 to go on.
int PrepareFileCommand(const ParsedArgs& parsed, CGPSFileManager& manager, CliStreams& io, const char* usage,
                       bool severalFiles) {
    if (parsed.help) {
        io.out << usage;
        return kExitOk;
    }
    if (!parsed.error.empty()) return WrongUse(io.err, parsed.error, usage);
    if (parsed.files.empty() || (!severalFiles && parsed.files.size() != 1)) return WrongUse(io.err, "", usage);
    if (std::string problem = StandardInputProblem(parsed, manager); !problem.empty()) {
        return WrongUse(io.err, problem, usage);
    }
    if (!ApplyCodePage(parsed, manager, io.err)) return kExitUsage;
    return -1;
}

InputSource InputOf(const ParsedArgs& parsed, const std::string& path) {
    return InputSource{path, parsed.Value(kFromOption)};
}

// ---- info -------------------------------------------------------------------------

// The code page the file's texts were read in and where it came from; null when none
// of its texts is in a code page.
Json CodePageJson(const CGPSFile& file) {
    if (file.TextCodePageOrigin() == platform::CodePageOrigin::NoTexts) return nullptr;
    return Json{{"name", file.TextCodePage().name}, {"origin", platform::CodePageOriginName(file.TextCodePageOrigin())}};
}

int InfoText(const CGPSFileManager& manager, const ParsedArgs& parsed, CliStreams& io) {
    const std::string& path = parsed.files[0];
    std::unique_ptr<CGPSFile> file = OpenOrReport(manager, InputOf(parsed, path), io.inputFd, io.err);
    if (!file) return kExitFailed;
    FileSummary summary = SummarizeFile(*file);
    // The summary leaves its lines out when memory runs out for them; counts without
    // their lines would pass for a file that holds none.
    if ((summary.wayPointCount > 0 && summary.wayPointLines.empty()) ||
        (summary.trackCount > 0 && summary.trackLines.empty())) {
        io.err << "wayfold-cli: " << ShownInput(path) << ": out of memory while listing its waypoints and tracks\n";
        return kExitFailed;
    }
    io.out << "Format: " << file->GetDescription() << " (" << file->formatId << ")\n";
    io.out << "Waypoints: " << summary.wayPointCount << "\n";
    io.out << "Tracks: " << summary.trackCount << "\n";
    io.out << "Routes: " << summary.routeCount << "\n";
    io.out << "Maps: " << summary.mapCount << "\n";
    if (std::string codePage = CodePageLine(summary, Language::English); !codePage.empty()) io.out << codePage << "\n";
    for (const std::string& line : summary.wayPointLines) io.out << EscapeControls(line) << "\n";
    for (const std::string& line : summary.trackLines) io.out << EscapeControls(line) << "\n";
    return kExitOk;
}

// The object of one file; false when it could not be read (the object says why).
[[nodiscard]] bool InfoJson(const CGPSFileManager& manager, const InputSource& input, CliStreams& io) {
    Json json = JsonObject("info");
    json["file"] = input.path;
    OpenReport report;
    std::unique_ptr<CGPSFile> file = OpenOrReport(manager, input, io.inputFd, io.err, &report);
    std::optional<gps::Data> data;
    if (file) data = ReadModel(*file);
    json["format"] = file ? FormatJson(*file) : Json(nullptr);
    json["counts"] = file ? CountsJson(CountsOf(*file)) : Json(nullptr);
    json["codepage"] = file ? CodePageJson(*file) : Json(nullptr);
    if (data) {
        AddModelJson(json, *data);
    } else {
        for (const char* field : {"waypoints", "routes", "tracks", "maps"}) json[field] = nullptr;
    }
    json["warnings"] = WarningsJson(input.path, report);
    if (!file) {
        json["error"] = OpenErrorJson(input.path, report);
    } else if (!data) {
        std::string message = ShownInput(input.path) + ": out of memory while reading its data";
        io.err << "wayfold-cli: " << message << "\n";
        json["error"] = Json{{"kind", "out-of-memory"}, {"message", message}};
    } else {
        json["error"] = nullptr;
    }
    WriteJsonLine(io.out, json);
    return json["error"].is_null();
}

int Info(const std::vector<std::string>& args, CliStreams& io) {
    ParsedArgs parsed = ParseArgs(args, {{kCodePageOption, kFromOption}, {kJsonFlag}});
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    bool json = parsed.Has(kJsonFlag);
    if (int status = PrepareFileCommand(parsed, manager, io, kInfoUsage, json); status >= 0) return status;
    if (!json) return FinishOutput(io, InfoText(manager, parsed, io));
    int status = kExitOk;
    for (const std::string& path : parsed.files) {
        if (!InfoJson(manager, InputOf(parsed, path), io)) status = kExitFailed;
        io.out.flush();
    }
    return FinishOutput(io, status);
}

// ---- targets, inspect -------------------------------------------------------------

int Targets(const std::vector<std::string>& args, CliStreams& io) {
    ParsedArgs parsed = ParseArgs(args, {{kCodePageOption, kFromOption}, {}});
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    if (int status = PrepareFileCommand(parsed, manager, io, kTargetsUsage, false); status >= 0) return status;
    std::unique_ptr<CGPSFile> file = OpenOrReport(manager, InputOf(parsed, parsed.files[0]), io.inputFd, io.err);
    if (!file) return kExitFailed;
    for (int32_t index : manager.Targets(*file)) {
        const CGPSFile* target = manager.GetFormat(index);
        io.out << index << " " << target->GetExtension() << " " << target->GetDescription() << "\n";
    }
    return FinishOutput(io, kExitOk);
}

int Inspect(const std::vector<std::string>& args, CliStreams& io) {
    ParsedArgs parsed = ParseArgs(args, {{kCodePageOption, kFromOption}, {}});
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    if (int status = PrepareFileCommand(parsed, manager, io, kInspectUsage, false); status >= 0) return status;
    const std::string& path = parsed.files[0];
    std::unique_ptr<CGPSFile> file = OpenOrReport(manager, InputOf(parsed, path), io.inputFd, io.err);
    if (!file) return kExitFailed;
    StreamingTreeView tree(io.out, file->TextCodePage());
    file->FillTree(tree);
    if (tree.OutOfOrder()) {
        // A format that goes back to an item it left cannot be printed as it goes.
        io.err << "wayfold-cli: " << ShownInput(path) << ": the inspection tree was not built from the top down; "
               << "its lines are out of place\n";
        return FinishOutput(io, kExitFailed);
    }
    return FinishOutput(io, kExitOk);
}

// ---- formats, codepages ----------------------------------------------------------

std::string KindList(const DataKinds& kinds) {
    std::string list;
    for (const std::string& name : DataKindNames(kinds)) list += (list.empty() ? "" : ", ") + name;
    return list.empty() ? "none" : list;
}

// Parses a command that takes no files; -1 to go on.
int PrepareListCommand(const ParsedArgs& parsed, CliStreams& io, const char* usage) {
    if (parsed.help) {
        io.out << usage;
        return kExitOk;
    }
    if (!parsed.error.empty()) return WrongUse(io.err, parsed.error, usage);
    if (!parsed.files.empty()) return WrongUse(io.err, "this command takes no FILE", usage);
    return -1;
}

int Formats(const std::vector<std::string>& args, CliStreams& io) {
    ParsedArgs parsed = ParseArgs(args, {{kCodePageOption}, {kJsonFlag}});
    if (int status = PrepareListCommand(parsed, io, kFormatsUsage); status >= 0) return status;
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    if (!ApplyCodePage(parsed, manager, io.err)) return kExitUsage;
    for (int32_t index = 0; index < manager.GetFormatCount(); ++index) {
        const CGPSFile& format = *manager.GetFormat(index);
        FormatAbilities abilities = format.Abilities();
        if (parsed.Has(kJsonFlag)) {
            Json json = JsonObject("formats");
            json["index"] = index;
            json["format"] = FormatJson(format);
            json["reads"] = DataKindNames(abilities.reads);
            json["writes"] = DataKindNames(abilities.writes);
            WriteJsonLine(io.out, json);
        } else {
            io.out << index << " " << format.GetExtension() << " " << format.GetDescription() << "\n";
            io.out << "  reads: " << KindList(abilities.reads) << "\n";
            io.out << "  writes: " << KindList(abilities.writes) << "\n";
        }
    }
    return FinishOutput(io, kExitOk);
}

int CodePages(const std::vector<std::string>& args, CliStreams& io) {
    ParsedArgs parsed = ParseArgs(args, {{}, {kJsonFlag}});
    if (int status = PrepareListCommand(parsed, io, kCodePagesUsage); status >= 0) return status;
    for (const platform::CodePage& page : platform::CodePages()) {
        if (parsed.Has(kJsonFlag)) {
            Json json = JsonObject("codepages");
            json["name"] = page.name;
            json["description"] = page.description;
            json["default"] = &page == &platform::LocaleCodePage();
            WriteJsonLine(io.out, json);
        } else {
            io.out << page.name << " " << page.description << "\n";
        }
    }
    return FinishOutput(io, kExitOk);
}

// ---- collect ----------------------------------------------------------------------

int Collect(const std::vector<std::string>& args, CliStreams& io) {
    ParsedArgs parsed = ParseArgs(args, {{kKeywordOption, kOutputOption, kCodePageOption},
                                         {kForceFlag, kQuietFlag, kAcceptPartialFlag}});
    if (parsed.help) {
        io.out << kCollectUsage;
        return kExitOk;
    }
    if (!parsed.error.empty()) return WrongUse(io.err, parsed.error, kCollectUsage);
    if (!parsed.Has(kKeywordOption) || !parsed.Has(kOutputOption) || parsed.files.empty()) {
        return WrongUse(io.err, "", kCollectUsage);
    }
    const std::string output = parsed.Value(kOutputOption);
    if (output == kStandardStream || output.empty()) {
        return WrongUse(io.err, "collect saves to a named file", kCollectUsage);
    }
    if (std::count(parsed.files.begin(), parsed.files.end(), std::string(kStandardStream)) > 0) {
        return WrongUse(io.err, "collect reads named files, not standard input ('-')", kCollectUsage);
    }
    CGPSFileManager manager(CreateFormatPrototypes(), kCollectFormatIndex);
    if (!ApplyCodePage(parsed, manager, io.err)) return kExitUsage;
    bool quiet = parsed.Has(kQuietFlag);

    std::vector<CollectionSource> sources;
    for (const std::string& path : parsed.files) {
        size_t slash = path.find_last_of('/');
        sources.push_back({path, slash == std::string::npos ? path : path.substr(slash + 1)});
    }
    CollectionResult result = CollectWaypoints(manager, sources, parsed.Value(kKeywordOption));
    if (!quiet) {
        for (const std::string& line : result.matchLines) io.out << EscapeControls(line) << "\n";
        io.out << CollectionCounterText(result.found, result.failed) << "\n";
        io.out.flush();
    }
    for (const CollectionProblem& problem : result.unreadable) {
        io.err << "wayfold-cli: " << NotOpenedMessage(problem.fileName, problem.report) << "\n";
    }
    if (!quiet) {
        for (const CollectionProblem& problem : result.readInPart) {
            io.err << "wayfold-cli: warning: " << ReadInPartMessage(problem.fileName, problem.report) << "\n";
        }
    }
    // A mistyped name must not replace a collection with an empty one.
    if (result.filesRead == 0) {
        io.err << "wayfold-cli: no FILE could be read; " << EscapeControls(output) << " was not written\n";
        return FinishOutput(io, kExitFailed);
    }
    if (!result.collected) {
        io.err << "wayfold-cli: cannot write " << EscapeControls(output) << "\n";
        return FinishOutput(io, kExitFailed);
    }
    // An existing file is replaced only when asked for, and never by a collection that
    // lacks what an input it could not read whole would have given; either way the
    // file appears whole and checked, or not at all.
    bool readWhole = result.unreadable.empty() &&
                     std::none_of(result.readInPart.begin(), result.readInPart.end(),
                                  [](const CollectionProblem& problem) { return SourceReadInPart(problem.report); });
    ConversionRequest request;
    request.targetIndex = manager.CollectFormatIndex();
    request.destination = ConvertDestination(
        output, parsed.Has(kForceFlag) ? platform::ReplacePolicy::Replace : platform::ReplacePolicy::Never);
    request.acceptPartial = parsed.Has(kAcceptPartialFlag);
    Conversion conversion(manager, std::move(request));
    bool done = conversion.Adopt(std::move(result.collected), !readWhole) && conversion.Write() &&
                conversion.Check() && conversion.Publish();
    const ConvertOutcome& outcome = conversion.Outcome();
    if (!done && outcome.step == ConvertStep::Worsens) {
        io.err << "wayfold-cli: " << EscapeControls(output)
               << " kept as it is: not every FILE was read whole; add --accept-partial to replace it anyway\n";
        return FinishOutput(io, kExitFailed);
    }
    if (!done && outcome.step == ConvertStep::Save && outcome.saveError.step == platform::SaveStep::AlreadyExists) {
        io.err << "wayfold-cli: " << EscapeControls(output) << " exists; add --force to replace it\n";
        return FinishOutput(io, kExitFailed);
    }
    if (!done && outcome.step == ConvertStep::Save) {
        io.err << "wayfold-cli: cannot write " << EscapeControls(output) << ": "
               << platform::DescribeSaveError(outcome.saveError) << "\n";
        return FinishOutput(io, kExitFailed);
    }
    if (!done) {
        io.err << "wayfold-cli: cannot write " << EscapeControls(output) << ": "
               << ConversionFailureReason(outcome, manager.CollectFormat(), output, Language::English) << "\n";
        return FinishOutput(io, kExitFailed);
    }
    return FinishOutput(io, result.unreadable.empty() ? kExitOk : kExitFailed);
}

int RunCommand(const std::vector<std::string>& args, CliStreams& io) {
    if (args.empty()) return WrongUse(io.err, "", kMainUsage);
    const std::string& command = args[0];
    if (IsHelp(command)) {
        io.out << kMainUsage;
        return FinishOutput(io, kExitOk);
    }
    if (command == "--version") {
        io.out << "wayfold-cli " << WAYFOLD_VERSION << "\n";
        return FinishOutput(io, kExitOk);
    }
    if (command == "info") return Info(args, io);
    if (command == "targets") return Targets(args, io);
    if (command == "convert") return ConvertCommand(args, io);
    if (command == "inspect") return Inspect(args, io);
    if (command == "collect") return Collect(args, io);
    if (command == "stats") return StatsCommand(args, io);
    if (command == "formats") return Formats(args, io);
    if (command == "codepages") return CodePages(args, io);
    return WrongUse(io.err, "unknown command '" + EscapeControls(command) + "'", kMainUsage);
}

}  // namespace

int RunCli(const std::vector<std::string>& args, CliStreams io) {
    // Every command may run out of memory in its reading, model, tree, summary or
    // save; each says so and fails rather than ending the process unexplained.
    try {
        return RunCommand(args, io);
    } catch (const std::bad_alloc&) {
        io.out.flush();
        io.err << "wayfold-cli: out of memory; stopped\n";
        io.err.flush();
        return kExitFailed;
    }
}
