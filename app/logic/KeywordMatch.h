// Whether a name holds a keyword, without regard to letter case: both are compared in
// Unicode's case-folded compatibility form (ICU's NFKC_Casefold), so that "cabane"
// finds "CABANE", "é" finds "É", "straße" finds "STRASSE" and a full-width "ＡＢ" finds
// "ab".
#pragma once

#include <string>
#include <string_view>

// The keyword once folded, then matched against many names.
class KeywordMatcher {
public:
    // keyword: UTF-8; an empty keyword matches every name.
    explicit KeywordMatcher(std::string_view keyword);
    // name: UTF-8 (bytes that are no UTF-8 are matched as U+FFFD).
    bool Matches(std::string_view name) const;

private:
    std::u16string folded_;
};
