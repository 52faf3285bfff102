// wayfold-cli stats: distance, times, climb, speed and recorded channels of each
// track and route of a file and of the whole file, as a table or as JSON.
#pragma once

#include <string>
#include <vector>

#include "cli/CliCommands.h"

int StatsCommand(const std::vector<std::string>& args, CliStreams& io);
