#include "formats/xml/XmlText.h"

#include <charconv>
#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <system_error>


namespace xml {
namespace {

constexpr uint32_t kReplacementCharacter = 0xFFFD;
constexpr char kReplacementBytes[] = "\xEF\xBF\xBD";  // U+FFFD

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

}  // namespace

std::optional<double> ReadNumber(std::string_view text) {
    size_t position = 0;
    while (position < text.size() && IsSpace(text[position])) ++position;
    if (position < text.size() && text[position] == '+') {
        ++position;
        if (position < text.size() && (text[position] == '+' || text[position] == '-')) return std::nullopt;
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
    return std::nullopt;
}

bool IsBlank(std::string_view text) {
    for (char c : text) {
        if (!IsSpace(c)) return false;
    }
    return true;
}

std::optional<double> ReadWholeNumber(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-' ||
                          text.front() == '.')) {
        return std::nullopt;
    }
    double value = 0;
    std::from_chars_result result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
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

namespace {

void AppendEscaped(std::string& out, std::string_view text, bool inAttribute) {
    size_t position = 0;
    while (position < text.size()) {
        unsigned char byte = static_cast<unsigned char>(text[position]);
        if (byte < 0x80) {
            switch (byte) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"':
                out.append(inAttribute ? "&quot;" : "\"");
                break;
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

}  // namespace

void AppendXmlText(std::string& out, std::string_view text) { AppendEscaped(out, text, false); }
void AppendXmlAttribute(std::string& out, std::string_view text) { AppendEscaped(out, text, true); }


}  // namespace xml
