// The commands of wayfold-cli. Each returns the process exit status:
// 0 success, 1 unreadable input or a batch that ended on a failure, 2 wrong use.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct CliStreams {
    std::ostream& out;
    std::ostream& err;
};

int RunCli(const std::vector<std::string>& args, CliStreams streams);
