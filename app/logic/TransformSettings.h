// The transforms the desktop program applies to a batch, as its dialog shows them and
// the settings keep them: each option on or off with its value as typed, so that a
// value switched off is still there next time. They are read with the CLI's parser.
#pragma once

#include <map>
#include <string>

#include "app/logic/Settings.h"
#include "core/transforms/Transforms.h"

// One option of the transform stage as the person left it.
struct TransformField {
    bool on = false;
    std::string value;  // as wayfold-cli takes it: "500", "day", "gap=30", "S,W,N,E"
};

// By option name without dashes ("simplify", "split-tracks"). The privacy value holds
// its circles separated by ';'.
using TransformFields = std::map<std::string, TransformField>;

// The settings section of the transforms; each option keeps its value under its name
// and whether it is on under its name followed by "On".
inline constexpr char kTransformsSection[] = "Transforms";

TransformFields LoadTransformFields(const ISettingsStore& settings);
void StoreTransformFields(const TransformFields& fields, ISettingsStore& settings);

// Reads the fields that are on into options. A bad value leaves options unchanged and
// returns false, with the option's name in badField and the parser's message in error.
[[nodiscard]] bool ReadTransformFields(const TransformFields& fields, gps::transforms::Options& options,
                                       std::string& badField, std::string& error);

// The transforms the settings keep, as a batch applies them; none when they cannot be
// read (a value edited by hand into the file).
gps::transforms::Options KeptTransforms(const ISettingsStore& settings);
