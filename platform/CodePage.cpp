#include "platform/CodePage.h"

#include <cerrno>
#include <iconv.h>

namespace platform {
namespace {

// How many input bytes to step over when a character cannot be converted.
enum class Unit { Byte, Utf8Char, Utf16Unit };

size_t SkipLength(const char* input, size_t left, Unit unit) {
    if (unit == Unit::Utf16Unit) return left >= 2 ? 2 : left;
    if (unit == Unit::Byte) return 1;
    auto lead = static_cast<unsigned char>(*input);
    size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    size_t taken = 1;
    while (taken < length && taken < left &&
           (static_cast<unsigned char>(input[taken]) & 0xC0) == 0x80) {
        ++taken;
    }
    return taken;
}

// One cached conversion descriptor per direction and thread.
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts the bytes; the replacement is written in the target encoding.
    std::string Run(std::string_view input, Unit unit, std::string_view replacement) {
        std::string output;
        if (handle_ == reinterpret_cast<iconv_t>(-1)) return output;
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        output.resize(input.size() * 4 + 8);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* out = output.data();
        size_t outLeft = output.size();
        while (inLeft > 0) {
            size_t result = iconv(handle_, &in, &inLeft, &out, &outLeft);
            if (result != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) {
                size_t used = static_cast<size_t>(out - output.data());
                output.resize(output.size() * 2);
                out = output.data() + used;
                outLeft = output.size() - used;
                continue;
            }
            // EILSEQ or EINVAL: an unconvertible or cut-short character.
            if (outLeft < replacement.size()) {
                size_t used = static_cast<size_t>(out - output.data());
                output.resize(output.size() * 2 + replacement.size());
                out = output.data() + used;
                outLeft = output.size() - used;
            }
            for (char c : replacement) {
                *out++ = c;
                --outLeft;
            }
            size_t skip = SkipLength(in, inLeft, unit);
            in += skip;
            inLeft -= skip;
        }
        output.resize(static_cast<size_t>(out - output.data()));
        return output;
    }

private:
    iconv_t handle_;
};

}  // namespace

std::string Cp950ToUtf8(std::string_view cp950) {
    thread_local Converter converter("UTF-8", "CP950");
    return converter.Run(cp950, Unit::Byte, "?");
}

std::string Utf8ToCp950(std::string_view utf8) {
    thread_local Converter converter("CP950", "UTF-8");
    return converter.Run(utf8, Unit::Utf8Char, "?");
}

std::u16string Cp950ToUtf16(std::string_view cp950) {
    thread_local Converter converter("UTF-16LE", "CP950");
    static constexpr char kQuestion[] = {'?', 0};
    std::string bytes = converter.Run(cp950, Unit::Byte, std::string_view(kQuestion, 2));
    std::u16string result(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < result.size(); ++i) {
        result[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                          (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    }
    return result;
}

std::string Utf16ToCp950(std::u16string_view utf16) {
    thread_local Converter converter("CP950", "UTF-16LE");
    std::string bytes(utf16.size() * 2, '\0');
    for (size_t i = 0; i < utf16.size(); ++i) {
        bytes[2 * i] = static_cast<char>(utf16[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(utf16[i] >> 8);
    }
    return converter.Run(bytes, Unit::Utf16Unit, "?");
}

}  // namespace platform
