// Conversions between the code page of file text (CP950) and the program's
// encodings, over iconv. A character the target cannot hold becomes '?', as the
// Windows default character does; invalid input bytes become '?' too.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// A legacy code page in which the 8-bit formats keep their texts. Which one a file
// uses is not written in it: the person chooses, or it is found from the bytes of the
// texts (platform/CodePageDetection.h).
struct CodePage {
    const char* name;         // as the person names it on the command line: "cp1252"
    const char* iconvName;    // as iconv names it
    const char* description;  // program text (English): "Western European"
    // The first byte of a two-byte character; null for a code page of single bytes.
    bool (*isLeadByte)(unsigned char byte);
};

// Every code page the program offers, CP950 first.
std::span<const CodePage> CodePages();
const CodePage& DefaultCodePage();
// The code page of that name (letter case, "-" and "_" not minded: "CP1252",
// "windows-1252" and "cp1252" are one); null when none is known.
const CodePage* FindCodePage(std::string_view name);

// Text of the code page to UTF-8; bytes that are no character of it become "?", and
// invalid (when given) receives how many did.
std::string CodePageToUtf8(std::string_view text, const CodePage& page, size_t* invalid = nullptr);
// UTF-8 text in the code page. A character the code page lacks, and bytes that are no
// UTF-8, become "?"; lacking (when given) receives how many did.
std::string Utf8ToCodePage(std::string_view utf8, const CodePage& page, size_t* lacking = nullptr);
// Length of the longest prefix of code-page text of at most maxBytes bytes that does
// not end in half a character.
size_t CodePageFitLength(std::string_view text, const CodePage& page, size_t maxBytes);

std::string Cp950ToUtf8(std::string_view cp950);
std::string Utf8ToCp950(std::string_view utf8);
std::u16string Cp950ToUtf16(std::string_view cp950);
std::string Utf16ToCp950(std::u16string_view utf16);

}  // namespace platform
