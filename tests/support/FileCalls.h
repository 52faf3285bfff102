// Reading, writing and converting a format's files the short way, for tests that are
// about a format rather than about the registry's probing or the checked save.
#pragma once

#include <memory>
#include <string>

#include "core/GPSFile.h"

// Reads path as format; recognised becomes 1 once the bytes were taken as the format,
// even when a later part failed and null came back.
std::unique_ptr<CGPSFile> LoadFile(const CGPSFile& format, const std::string& path, int& recognised);
// Saves file under a new name: false when the name exists or the save failed.
[[nodiscard]] bool SaveNew(const CGPSFile& file, const std::string& path);
// Fills the empty target from source through the model.
[[nodiscard]] bool ImportInto(CGPSFile& target, const CGPSFile& source);
