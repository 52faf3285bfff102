// The transforms in words, Chinese and English: what a batch will do (shown before it
// runs) and what it did to a file (its log line).
#pragma once

#include <string>

#include "core/ParseReport.h"
#include "core/transforms/Transforms.h"

// What options ask for, in the stage's order: "Simplify to 500 points; split tracks by
// day". Empty when nothing is asked.
std::string TransformsSummary(const gps::transforms::Options& options, Language language);

// What the stage changed in a file: "simplified: 5,180 → 518 points; 3 tracks split
// into 7". Empty when it changed nothing.
std::string TransformReportText(const gps::transforms::Report& report, Language language);

// A count with its thousands grouped: 5180 is "5,180".
std::string GroupedCount(size_t count);
