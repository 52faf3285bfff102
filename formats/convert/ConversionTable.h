// The conversion graph: every pair of formats in which the target imports the
// source directly. Each pair lives in a file of its own, named for it: MpsFromGdb.cpp
// fills an MPS object from a GDB object. Conversions that need an intermediate
// format are routed by the registry (core/GPSFileManager) over these edges.
#pragma once

#include <cstdint>
#include <span>

#include "core/GPSFile.h"

// What one pair can do: fill a whole empty object, and add one waypoint (for the
// collection of waypoints). Either may be missing.
struct Conversion {
    int32_t targetId;
    int32_t sourceId;
    int (*importFile)(CGPSFile& target, const CGPSFile& source);
    int (*importWayPoint)(CGPSFile& target, const CGPSFile& source, int32_t index, const char* label);
};

std::span<const Conversion> ConversionTable();

// What every format's CanImportFrom, ImportFrom and ImportWayPoints do: look up the
// pair of the two format ids. Running out of memory fails the import; nothing throws.
int CanImportByTable(const CGPSFile& target, const CGPSFile& source);
int ImportByTable(CGPSFile& target, const CGPSFile& source);
int ImportWayPointByTable(CGPSFile& target, const CGPSFile& source, int32_t index, const char* label);
