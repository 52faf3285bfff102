// Name tables of the GTM format and the GTM icon of a MapSource symbol.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kGTMGridNameCount = 14;
constexpr size_t kGTMDatumNameCount = 263;
constexpr size_t kGTMIconNameCount = 193;

// The grid's name (ASCII), or null when the index lies beyond the table.
const char* GTMGridName(uint16_t index);
// The datum's name (ASCII), or null beyond the table. Index 0 is the placeholder "???".
const char* GTMDatumName(uint16_t index);
// The icon's name in CP950; "???" beyond the table.
const std::string& GTMIconName(uint16_t index);

// The icon of a plain waypoint ("Waypoint"), which MapSource symbols without a GTM
// icon become.
constexpr uint16_t kGTMWaypointIcon = 48;
