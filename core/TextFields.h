// Cutting texts to fixed fields without splitting a character, and the UTF-8 to
// system code page conversion the MapSource and GPX code share.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Length of the longest prefix of CP950 text of at most maxBytes bytes that does not
// end in the first byte of a two-byte character.
size_t Cp950FitLength(std::string_view text, size_t maxBytes);
std::string CutCp950(std::string_view text, size_t maxBytes);
// Same for UTF-8: never ends in the middle of a character.
size_t Utf8FitLength(std::string_view text, size_t maxBytes);
std::string CutUtf8(std::string_view text, size_t maxBytes);

// Copies CP950 text into a zero-terminated field of fieldSize bytes, cut to fit;
// the rest of the field is zero-filled.
void CopyCp950Field(char* field, size_t fieldSize, std::string_view text);
// Text of a field that may lack its zero byte: everything up to the first zero.
std::string FieldText(const char* field, size_t fieldSize);

// UTF-8 text (of one to three bytes a character) to CP950, zero-terminated within
// outputSize bytes. Text that is not such UTF-8 is taken to be CP950 already and
// copied unchanged, cut to fit. At most 127 UTF-16 units are converted. Returns 1.
int Utf8ToAnsi(char* output, size_t outputSize, const char* input);
std::string Utf8ToAnsi(const char* input, size_t outputSize);

// UTF-8 text (any length of character) in CP950, cut to at most maxBytes bytes at a
// character boundary. Characters CP950 lacks, and bytes that are no UTF-8, become
// "?"; lacking (when given) receives how many did, counted over the whole text.
std::string Utf8ToCp950Cut(std::string_view utf8, size_t maxBytes, size_t* lacking = nullptr);
// How many characters of UTF-8 text CP950 lacks.
size_t Cp950LackingCount(std::string_view utf8);

// Longest "label-name" text of a collected waypoint, without terminator.
constexpr size_t kLabelledNameMax = 31;
// "label-name" cut to kLabelledNameMax bytes at a character boundary (UTF-8 when
// utf8 is set, else CP950), or the name alone (uncut) when label is null. The label
// is the name of the file a collected waypoint comes from.
std::string LabelledName(const char* label, std::string_view name, bool utf8 = false);
