// What a conversion had to leave out because the target format cannot hold it. An
// import notes each kind of loss on the object it fills; the registry gathers them
// along the route, and the batch log and wayfold-cli tell the person.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ParseReport.h"

enum class LossKind {
    Routes,          // routes the target has no place for
    Texts,           // texts with characters the target's code page lacks ("?" in their place)
    WayPoints,       // waypoints beyond what the target holds
    Tracks,          // tracks beyond what the target holds
    TrackPoints,     // track points beyond what the target holds
    Segments,        // track segments joined, where the target keeps no segments
};

struct ConversionLoss {
    LossKind kind;
    uint64_t count;
};

// Adds count of kind to losses, one entry per kind.
void AddLoss(std::vector<ConversionLoss>& losses, LossKind kind, uint64_t count);
// One loss in words: "3 routes were left out: the target format has no routes".
std::string DescribeLoss(const ConversionLoss& loss, Language language);
