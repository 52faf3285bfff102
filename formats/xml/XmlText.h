// Text helpers of the XML formats' readers and writers (GPX, KML): number reading,
// and the number and text forms of the writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xml {

// The value of the longest decimal number at the start of text after white space,
// as scanf's %lf reads it; nothing when text does not start with a number.
std::optional<double> ReadNumber(std::string_view text);
// A finite decimal number and nothing else but white space around it: for values
// where a prefix of damaged text ("30d242893") must not be taken for the number.
std::optional<double> ReadWholeNumber(std::string_view text);
// Whether text is empty or only white space.
bool IsBlank(std::string_view text);

// Appends value as printf's "%lf" prints it: fixed, six digits after the point.
void AppendNumber(std::string& out, double value);
// Appends text as XML character data: &, < and > escaped; ill-formed UTF-8 and
// characters XML does not allow in a document become U+FFFD.
void AppendXmlText(std::string& out, std::string_view text);
// The same for the value of an attribute in double quotes: the quote escaped too.
void AppendXmlAttribute(std::string& out, std::string_view text);

// The CR LF that ends every line of a written GPX document.
inline constexpr char kLineEnd[] = "\r\n";

}  // namespace xml
