// The transform options as people type them ("--simplify 500", "crop=S,W,N,E"): their
// names, and their values read into the stage's options. wayfold-cli convert reads its
// options with it and the desktop program its transforms dialog, so both refuse alike.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/transforms/Transforms.h"

enum class TransformValue {
    Required,  // "--crop S,W,N,E" or "--crop=S,W,N,E"
    Optional,  // "--tracks-to-routes" or "--tracks-to-routes=COUNT" only
    None,      // "--reverse"
};

struct TransformOption {
    const char* name;       // with its dashes, as typed
    TransformValue value;
    const char* valueName;  // for the usage text; empty for none
    bool repeatable;        // every use adds (--privacy); else the last one counts
};

// Every transform option, in the order the stage applies them.
std::span<const TransformOption> TransformOptions();

// The default route length of --tracks-to-routes without a count.
inline constexpr size_t kDefaultRoutePoints = 50;

// Reads value as option name ("--simplify" or "simplify") into options. A bad value
// leaves options as they were and returns false with a message that names the option;
// value is empty where none was given.
[[nodiscard]] bool ApplyTransformOption(std::string_view name, std::string_view value,
                                        gps::transforms::Options& options, std::string& error);
