#include "cli/CliOptions.h"

#include <algorithm>

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

std::string ParsedArgs::Value(const std::string& name) const {
    auto found = options.find(name);
    return found == options.end() ? std::string() : found->second;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args, const OptionSpec& spec) {
    ParsedArgs parsed;
    bool onlyFiles = false;
    auto fail = [&parsed](const std::string& error) {
        if (parsed.error.empty()) parsed.error = error;
    };
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (onlyFiles || arg.rfind("--", 0) != 0) {
            if (!onlyFiles && arg == "-h") {
                parsed.help = true;
            } else {
                parsed.files.push_back(arg);
            }
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        if (arg == "--help") {
            parsed.help = true;
            continue;
        }
        size_t equals = arg.find('=');
        std::string name = arg.substr(0, equals);
        auto take = [&parsed, &name](const std::string& value) {
            parsed.options[name] = value;
            parsed.given.emplace_back(name, value);
        };
        if (Contains(spec.flags, name)) {
            if (equals != std::string::npos) {
                fail("option " + name + " takes no value");
            } else {
                take("");
            }
        } else if (Contains(spec.optionalValue, name)) {
            // Only "--name=VALUE" gives the value, so that a file after the option is
            // never taken for it.
            take(equals == std::string::npos ? std::string() : arg.substr(equals + 1));
        } else if (!Contains(spec.withValue, name)) {
            fail("unknown option " + name);
        } else if (equals != std::string::npos) {
            take(arg.substr(equals + 1));
        } else if (i + 1 >= args.size()) {
            fail("option " + name + " needs a value");
        } else {
            take(args[++i]);
        }
    }
    return parsed;
}
