// What tells an EVO file from other bytes. The file has no signature, and its newline
// texts take any bytes, so a header with small counts (the program headers of an
// executable, a run of zeros) would otherwise open as an EVO file. The first record
// must be built as the device builds its records.
#pragma once

#include <cstdint>
#include <span>

enum class EVOLikeness {
    Evo,      // the header and the first record are those of an EVO file
    Cut,      // the header fits and the file ends inside the first record: a damaged EVO file
    NotEvo,   // bytes of something else
};

// Judges a whole file image: the header's counts (within what the reader takes), then
// the first record of the first list the header counts (its texts ended by their
// newline within their length and holding no zero byte, a latitude within the poles,
// heights that are numbers, a segment flag of 0 or 1). A header that counts nothing
// must be the whole file.
EVOLikeness JudgeEVO(std::span<const uint8_t> bytes);
