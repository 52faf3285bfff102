// The formats the program registers, for whoever builds the registry (the programs
// and the tests): CGPSFileManager manager(CreateFormatPrototypes());
#pragma once

#include <memory>
#include <vector>

#include "core/GPSFile.h"

// The prototypes in registry order: MPS, GDB, GPX, EVO, WTR, GTM. The registry index
// of each format is stored in the user's settings, so the order never changes; new
// formats are only ever appended.
std::vector<std::unique_ptr<CGPSFile>> CreateFormatPrototypes();
