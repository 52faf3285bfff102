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
// The GTM icon column of the MapSource symbol table for a MapSource symbol code;
// false when no row holds the code. An icon of 0 means the symbol has no GTM icon.
bool GTMIconOfSymbol(uint16_t mapSourceCode, uint16_t& gtmIcon);
