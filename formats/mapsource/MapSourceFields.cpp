#include "formats/mapsource/MapSourceFields.h"

int ReadText(const uint8_t*& cursor, uint32_t& remaining, std::string& text) {
    const char* start = nullptr;
    if (!ReadCString(cursor, remaining, start)) return 0;
    text.assign(start);
    return 1;
}

int ReadCode16(const uint8_t*& cursor, uint32_t& remaining, uint16_t& code) {
    int16_t value = 0;
    if (!ReadInt16(cursor, remaining, value)) return 0;
    code = static_cast<uint16_t>(value);
    return 1;
}
