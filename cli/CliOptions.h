// The command line of one command: its options and its files.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

// Exit statuses, documented in the manual page; scripts rely on them.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // a file failed or was refused
inline constexpr int kExitUsage = 2;   // wrong use

// Names the standard streams in place of a file: "-" as FILE is standard input,
// "--output -" standard output.
inline constexpr char kStandardStream[] = "-";

struct OptionSpec {
    std::vector<std::string> withValue;      // "--to EXT" or "--to=EXT"
    std::vector<std::string> flags;          // "--force"
    std::vector<std::string> optionalValue;  // "--tracks-to-routes" or "--tracks-to-routes=50"
};

struct ParsedArgs {
    std::map<std::string, std::string> options;  // flags have an empty value; the last use counts
    // Every option as given, in order: a repeated option (--privacy) is here each time.
    std::vector<std::pair<std::string, std::string>> given;
    std::vector<std::string> files;
    bool help = false;
    std::string error;  // the first thing that is wrong, for a message

    bool Has(const std::string& name) const { return options.count(name) > 0; }
    std::string Value(const std::string& name) const;
};

// args[0] is the command. Everything that is not an option is a file ("-" too); after
// "--" everything is a file.
ParsedArgs ParseArgs(const std::vector<std::string>& args, const OptionSpec& spec);
