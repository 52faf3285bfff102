// Helpers of the conversion tests: objects parsed from bytes or text and serialised
// back, in memory.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/ByteSink.h"
#include "core/GPSFile.h"
#include "core/ParseReport.h"
#include "formats/gpx/GPXFile.h"

// One expected track point: degrees, and what the point holds of height and time
// (UTC seconds since 1970).
struct TestPoint {
    double latitude;
    double longitude;
    std::optional<double> height;
    std::optional<uint32_t> time;
};

// The object a Format prototype parses from bytes; null (and a failed expectation)
// when it refuses them.
template <typename Format>
std::unique_ptr<Format> ParseAs(std::span<const uint8_t> bytes) {
    ParseReport report;
    std::unique_ptr<CGPSFile> file = Format().Parse(bytes, report);
    EXPECT_TRUE(file) << "not read as " << Format().GetExtension();
    return std::unique_ptr<Format>(dynamic_cast<Format*>(file.release()));
}

inline std::unique_ptr<CGPXFile> GpxFromText(const std::string& text) {
    return ParseAs<CGPXFile>({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

inline std::vector<uint8_t> SerializedBytes(const CGPSFile& file) {
    ByteSink out;
    EXPECT_TRUE(file.Serialize(out));
    return out.Take();
}
