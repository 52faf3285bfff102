// Text helpers the GPX reader and writer share: marker searches over the document,
// UTF-8 repair, number reading and the number and text forms of the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>


namespace gpx {

// ExtractBetween without copying: text views into source.
bool ExtractView(std::string_view source, std::string_view startMarker, std::string_view endMarker,
                 std::string_view& text, std::ptrdiff_t startPosition, std::ptrdiff_t* endPosition = nullptr);

// ExtractUtf8Text over a source without zero bytes.
bool ExtractUtf8(std::string_view source, std::string_view startMarker, std::string_view endMarker, std::string& text);

// Bytes the marker searches of this thread have examined so far. Tests use it to
// show that reading a document examines each byte a bounded number of times.
uint64_t SearchedBytes();

// Well-formed UTF-8: every ill-formed sequence (by its maximal prefix) becomes U+FFFD.
std::string RepairUtf8(std::string_view bytes);

// The value of the longest decimal number at the start of text after white space,
// as scanf's %lf reads it; 0 when text does not start with a number.
double ReadNumber(std::string_view text);

// Appends value as printf's "%lf" prints it: fixed, six digits after the point.
void AppendNumber(std::string& out, double value);
// Appends text as XML character data: &, < and > escaped; ill-formed UTF-8 and
// characters XML does not allow in a document become U+FFFD.
void AppendXmlText(std::string& out, std::string_view text);

// The CR LF that ends every line of the written document.
inline constexpr char kLineEnd[] = "\r\n";

}  // namespace gpx
