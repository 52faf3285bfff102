// Format ids of the formats. They also choose the epoch of stored times.
#pragma once

#include <cstdint>

constexpr int32_t kFormatIdWTR = 101;
constexpr int32_t kFormatIdEVO = 102;
constexpr int32_t kFormatIdMPS = 103;
constexpr int32_t kFormatIdGDB = 104;
constexpr int32_t kFormatIdGTM = 105;
constexpr int32_t kFormatIdGPX = 106;
constexpr int32_t kFormatIdFIT = 107;
constexpr int32_t kFormatIdKML = 108;
constexpr int32_t kFormatIdKMZ = 109;
constexpr int32_t kFormatIdTCX = 110;
