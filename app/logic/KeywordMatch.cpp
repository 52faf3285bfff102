#include "app/logic/KeywordMatch.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace {

// The text in NFKC_Casefold form, as UTF-16; the text as it came when ICU has no data
// for the form (it always has, in a working installation).
std::u16string Folded(std::string_view utf8) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* fold = icu::Normalizer2::getNFKCCasefoldInstance(status);
    if (U_SUCCESS(status)) {
        icu::UnicodeString folded = fold->normalize(text, status);
        if (U_SUCCESS(status)) text = folded;
    }
    return std::u16string(text.getBuffer(), static_cast<size_t>(text.length()));
}

}  // namespace

KeywordMatcher::KeywordMatcher(std::string_view keyword) : folded_(Folded(keyword)) {}

bool KeywordMatcher::Matches(std::string_view name) const {
    if (folded_.empty()) return true;
    return Folded(name).find(folded_) != std::u16string::npos;
}
