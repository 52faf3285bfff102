// What a conversion had to leave out because the target format cannot hold it. A
// target notes each kind of loss while it builds its objects from the model; the
// batch log and wayfold-cli tell the person. Only what the target truly cannot hold
// is a loss, and its words say why.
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
    RoutePoints,     // route points beyond what the target holds
    LegPoints,       // points between route points (routed legs, shaping points)
    MapSets,         // map sets, which only MapSource files hold
    NamesShortened,  // names cut to the target's field (kept distinct)
    TextsShortened,  // comments, descriptions and other texts cut to the target's field
    Heights,         // heights the target has no place for
    Times,           // times the target has no place for
    TimesOutOfRange, // times before or after what the target's count reaches
    Depths,
    Temperatures,
    Proximities,
    Links,
    Places,          // city, state, facility and address texts
    Comments,        // comments, where the target keeps only a description
    Symbols,         // symbols the target lacks (its plain waypoint symbol instead)
    Colours,         // colours the target cannot show
    OtherCourses,    // routes and tracks beyond the one a course file holds
    Positions,       // points off the globe: no number (left out), or beyond the poles (held there)
    OffCourse,       // waypoints too far from a course to be its course points
    MadeUpTimes,     // points of a course given times at a steady pace, the source having none
    Descriptions,    // comments and descriptions, where the target holds neither
    RoutePointNames, // names of route points, where a route is only its line
    HeartRates,      // track point channels the target has no place for
    Cadences,
    Powers,
    Speeds,
    Distances,
    Courses,
    FixQualities,    // points' fix quality (satellites, dilution of precision, fix type...)
    PointTexts,      // track points' names, comments, descriptions and links
    Sources,         // where positions came from (GPX <src>)
    Types,           // writers' own classifications (GPX <type>)
    Polygons,        // areas drawn as outlines
    ExtensionData,   // extension data of points the reader does not know
    OpaqueRoutes,    // routes kept as the bytes of their source format, which no other format reads
    TrackPointsSimplified,  // track points dropped by simplifying a track to what the target holds
};

struct ConversionLoss {
    LossKind kind;
    uint64_t count;
    // What the words name besides the count, where the kind needs it: the code page
    // of Texts ("CP950").
    std::string subject;

    bool operator==(const ConversionLoss&) const = default;
};

// Adds count of kind to losses, one entry per kind (and subject).
void AddLoss(std::vector<ConversionLoss>& losses, LossKind kind, uint64_t count, const std::string& subject = {});
// One loss in words: "3 routes were left out: the target format holds no routes".
std::string DescribeLoss(const ConversionLoss& loss, Language language);
// The kind as a short stable word for machines: "routes", "texts", ...
const char* LossKindName(LossKind kind);
