// Conversions between the code page of file text (CP950) and the program's
// encodings, over iconv. A character the target cannot hold becomes '?', as the
// Windows default character does; invalid input bytes become '?' too.
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string Cp950ToUtf8(std::string_view cp950);
std::string Utf8ToCp950(std::string_view utf8);
std::u16string Cp950ToUtf16(std::string_view cp950);
std::string Utf16ToCp950(std::u16string_view utf16);

}  // namespace platform
