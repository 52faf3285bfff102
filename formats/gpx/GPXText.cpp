#include "formats/gpx/GPXText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/TextFields.h"
#include "formats/gpx/GPXFile.h"

namespace gpx {
namespace {

thread_local uint64_t searchedBytes = 0;

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr char kReplacementBytes[] = "\xEF\xBF\xBD";

// Decodes the character at text[position]. Returns the bytes it takes; an ill-formed
// sequence takes its maximal well-formed prefix (at least one byte) and decodes to
// U+FFFD with valid cleared, as Unicode recommends for replacement.
size_t DecodeUtf8(std::string_view text, size_t position, uint32_t& character, bool& valid) {
    auto byteAt = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byteAt(position);
    valid = true;
    if (lead < 0x80) {
        character = lead;
        return 1;
    }
    size_t continuations = 0;
    uint32_t value = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        value = lead & 0x0F;
        if (lead == 0xE0) secondLow = 0xA0;   // no overlong forms
        if (lead == 0xED) secondHigh = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        value = lead & 0x07;
        if (lead == 0xF0) secondLow = 0x90;
        if (lead == 0xF4) secondHigh = 0x8F;  // nothing above U+10FFFF
    } else {
        character = kReplacementCharacter;
        valid = false;
        return 1;
    }
    for (size_t k = 1; k <= continuations; ++k) {
        unsigned char low = k == 1 ? secondLow : 0x80;
        unsigned char high = k == 1 ? secondHigh : 0xBF;
        if (position + k >= text.size() || byteAt(position + k) < low || byteAt(position + k) > high) {
            character = kReplacementCharacter;
            valid = false;
            return k;
        }
        value = (value << 6) | (byteAt(position + k) & 0x3F);
    }
    character = value;
    return continuations + 1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsXmlCharacter(uint32_t character) {
    if (character < 0x20) return character == 0x09 || character == 0x0A || character == 0x0D;
    return character != 0xFFFE && character != 0xFFFF;
}

// A "C" locale for the rare number that from_chars reports out of range, so that the
// result does not depend on the locale the desktop program sets.
locale_t ClassicLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Whether the bytes of marker between its first and last match at candidate; the
// markers are a few bytes long, shorter than a library call is worth.
bool MiddleMatches(const char* candidate, std::string_view marker) {
    for (size_t k = 1; k + 1 < marker.size(); ++k) {
        if (candidate[k] != marker[k]) return false;
    }
    return true;
}

// The first occurrence of marker in source at or after from, or npos. Markers are
// short and mostly start with '<', which XML is full of, so the search looks at the
// first and the last byte of the marker together: sixteen start positions at a time
// where the processor has SSE2, and only where both match are the bytes between
// compared.
size_t FindMarker(std::string_view source, std::string_view marker, size_t from) {
    const size_t length = marker.size();
    if (length == 0) return from;
    if (length > source.size() || from > source.size() - length) return std::string_view::npos;
    const char* data = source.data();
    const size_t lastStart = source.size() - length;  // last possible start
    const char first = marker[0];
    const char final = marker[length - 1];
    size_t position = from;
#if defined(__SSE2__)
    const __m128i firstBytes = _mm_set1_epi8(first);
    const __m128i finalBytes = _mm_set1_epi8(final);
    // Start positions [block, block + 16) whose first and last byte match, as bits.
    // Both loads stay inside source while block + 15 <= lastStart: the one at the
    // final byte then ends at block + length - 1 + 16 <= source.size().
    auto candidates = [&](size_t block) {
        __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block));
        __m128i atFinal = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + block + length - 1));
        return static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(atFirst, firstBytes), _mm_cmpeq_epi8(atFinal, finalBytes))));
    };
    auto firstMatch = [&](size_t block, unsigned mask) {
        while (mask != 0) {
            size_t candidate = block + static_cast<size_t>(__builtin_ctz(mask));
            if (MiddleMatches(data + candidate, marker)) return candidate;
            mask &= mask - 1;
        }
        return std::string_view::npos;
    };
    if (lastStart >= 15) {
        while (position + 15 <= lastStart) {
            size_t found = firstMatch(position, candidates(position));
            if (found != std::string_view::npos) return found;
            position += 16;
        }
        if (position > lastStart) return std::string_view::npos;
        // The last few starts: the block that ends at lastStart, without the starts
        // before position, which were looked at already.
        size_t block = lastStart - 15;
        unsigned mask = candidates(block) & (~0u << (position - block));
        return firstMatch(block, mask);
    }
#endif
    for (; position <= lastStart; ++position) {
        if (data[position] != first || data[position + length - 1] != final) continue;
        if (MiddleMatches(data + position, marker)) return position;
    }
    return std::string_view::npos;
}

}  // namespace

bool ExtractView(std::string_view source, std::string_view startMarker, std::string_view endMarker,
                 std::string_view& text, std::ptrdiff_t startPosition, std::ptrdiff_t* endPosition) {
    if (startPosition < 0 || static_cast<size_t>(startPosition) > source.size()) return false;
    size_t from = static_cast<size_t>(startPosition);
    size_t begin = FindMarker(source, startMarker, from);
    if (begin == std::string_view::npos) {
        searchedBytes += source.size() - from;
        return false;
    }
    size_t contentBegin = begin + startMarker.size();
    size_t end = FindMarker(source, endMarker, contentBegin);
    if (end == std::string_view::npos) {
        searchedBytes += source.size() - from;
        return false;
    }
    size_t after = end + endMarker.size();
    searchedBytes += after - from;
    text = source.substr(contentBegin, end - contentBegin);
    if (endPosition) *endPosition = static_cast<std::ptrdiff_t>(after);
    return true;
}

uint64_t SearchedBytes() { return searchedBytes; }

bool ExtractUtf8(std::string_view source, std::string_view startMarker, std::string_view endMarker, std::string& text) {
    std::string_view found;
    // The markers are ASCII, and an ASCII byte is never part of a UTF-8 sequence nor
    // swallowed by a replacement, so searching the bytes finds what searching the
    // decoded characters would; only what lies between the markers is decoded.
    if (!ExtractView(source, startMarker, endMarker, found, 0)) return false;
    // Repair never shortens, so the kept bytes come from the first kGPXTextLimit
    // input bytes; three more finish the character that may straddle the limit.
    text = CutUtf8(RepairUtf8(found.substr(0, kGPXTextLimit + 3)), kGPXTextLimit);
    return true;
}

std::string RepairUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t position = 0;
    while (position < bytes.size()) {
        uint32_t character;
        bool valid;
        size_t length = DecodeUtf8(bytes, position, character, valid);
        if (valid) {
            out.append(bytes.substr(position, length));
        } else {
            out.append(kReplacementBytes);
        }
        position += length;
    }
    return out;
}

double ReadNumber(std::string_view text) {
    size_t position = 0;
    while (position < text.size() && IsSpace(text[position])) ++position;
    if (position < text.size() && text[position] == '+') {
        ++position;
        if (position < text.size() && (text[position] == '+' || text[position] == '-')) return 0;
    }
    const char* first = text.data() + position;
    const char* last = text.data() + text.size();
    double value = 0;
    std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec == std::errc()) return value;
    if (result.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the C reading gives +-HUGE_VAL or a
        // value near zero, as scanf does.
        std::string number(first, result.ptr);
        return strtod_l(number.c_str(), nullptr, ClassicLocale());
    }
    return 0;
}

void AppendNumber(std::string& out, double value) {
    // Coordinates and heights are small: for them the six decimals come from one
    // scaled integer. The product carries an error below 2e-4 units here, so only a
    // value that lies that close to halfway between two results needs the exact
    // conversion below, which rounds as printf does.
    double magnitude = std::fabs(value);
    if (magnitude < 1e6) {
        double scaled = magnitude * 1e6;
        double whole = std::floor(scaled);
        double fraction = scaled - whole;
        if (std::fabs(fraction - 0.5) > 1e-3) {
            uint64_t units = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
            char buffer[32];
            char* end = buffer + sizeof buffer;
            char* p = end;
            uint64_t decimals = units % 1000000;
            uint64_t integer = units / 1000000;
            for (int i = 0; i < 6; ++i) {
                *--p = static_cast<char>('0' + decimals % 10);
                decimals /= 10;
            }
            *--p = '.';
            do {
                *--p = static_cast<char>('0' + integer % 10);
                integer /= 10;
            } while (integer != 0);
            if (std::signbit(value)) *--p = '-';
            out.append(p, end);
            return;
        }
    }
    // Room for the largest double in fixed notation with six decimals and a sign.
    char buffer[400];
    std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
}

void AppendXmlText(std::string& out, std::string_view text) {
    size_t position = 0;
    while (position < text.size()) {
        unsigned char byte = static_cast<unsigned char>(text[position]);
        if (byte < 0x80) {
            switch (byte) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            default:
                if (IsXmlCharacter(byte)) {
                    out.push_back(static_cast<char>(byte));
                } else {
                    out.append(kReplacementBytes);
                }
            }
            ++position;
            continue;
        }
        uint32_t character;
        bool valid;
        size_t length = DecodeUtf8(text, position, character, valid);
        if (valid && IsXmlCharacter(character)) {
            out.append(text.substr(position, length));
        } else {
            out.append(kReplacementBytes);
        }
        position += length;
    }
}


}  // namespace gpx

int ExtractBetween(std::string_view source, const char* startMarker, const char* endMarker, std::string& text,
                   std::ptrdiff_t startPosition, std::ptrdiff_t* endPosition) {
    if (!startMarker || !endMarker) return 0;
    // The source ends at its first zero byte, as a C string would.
    const void* zero = std::memchr(source.data(), 0, source.size());
    if (zero) source = source.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - source.data()));
    std::string_view found;
    if (!gpx::ExtractView(source, startMarker, endMarker, found, startPosition, endPosition)) return 0;
    text.assign(found);
    return 1;
}

int ExtractUtf8Text(std::string_view source, const char* startMarker, const char* endMarker, std::string& text) {
    if (!startMarker || !endMarker) return 0;
    const void* zero = std::memchr(source.data(), 0, source.size());
    if (zero) source = source.substr(0, static_cast<size_t>(static_cast<const char*>(zero) - source.data()));
    return gpx::ExtractUtf8(source, startMarker, endMarker, text) ? 1 : 0;
}
