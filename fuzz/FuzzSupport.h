// What every fuzz target does with a file image, all in memory: parse it as one
// format, and with whatever comes back, walk everything a person can look at
// (summaries, the tree) and write it out again.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "core/GPSFileManager.h"

namespace fuzz {

// The registry every target uses, made once.
const CGPSFileManager& Registry();
// The registered prototype with this extension (lower case), or null.
const CGPSFile* FormatWithExtension(const char* extension);
// Summaries, the tree and a serialisation into memory, re-read as the same format.
void Exercise(const CGPSFile& file);
// Serialises file into memory and parses the bytes again as format.
std::unique_ptr<CGPSFile> WriteAndReadBack(const CGPSFile& file, const CGPSFile& format);

}  // namespace fuzz
