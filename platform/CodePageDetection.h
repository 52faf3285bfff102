// Which code page the texts of an 8-bit file were written in: found from their bytes
// by a charset detector (libuchardet) where the bytes tell, else the code page of the
// person's locale, as Windows would have used it in that region.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/CodePage.h"

namespace platform {

// Where the code page an object's texts are read and written in came from.
enum class CodePageOrigin : uint8_t {
    Chosen,   // the person chose it (--codepage, the dialog's menu)
    Found,    // found from the bytes of the file's texts
    Locale,   // the bytes left it open (plain ASCII, too little text): the locale's
    NoTexts,  // the file holds no text in a code page (its texts are UTF-8, or it has none)
};

// The Windows code page of a locale's region, as POSIX names a locale
// ("zh_TW.UTF-8", "de_DE@euro", "sr_RS@latin", "C"): Taiwan and Hong Kong CP950,
// Chinese elsewhere GBK, Japanese Shift_JIS, Korean EUC-KR (CP949), Cyrillic CP1251,
// Central European CP1250, Greek CP1253, Turkish CP1254, Baltic CP1257, anything else
// CP1252.
const CodePage& LocaleCodePage(std::string_view locale);
// The same for this process: LC_ALL, LC_CTYPE or LANG, the first one set.
const CodePage& LocaleCodePage();

struct CodePageFinding {
    const CodePage* page = nullptr;
    CodePageOrigin origin = CodePageOrigin::NoTexts;
};

// The code page of texts (the raw bytes of a file's texts, one a line): the one the
// detector names, when it is one of ours and the bytes are whole characters of it;
// the locale's (localePage) when the bytes leave it open; NoTexts with localePage for
// no texts at all. Where the detector names a single-byte page of Latin script, which
// it cannot tell apart in a few names, the locale's page is taken when it is of Latin
// script too, else the Western one.
CodePageFinding FindTextCodePage(std::string_view texts, const CodePage& localePage);

// Whether bytes are whole characters of page: no byte the page leaves undefined, no
// lead byte without its trail byte, and no character from a page's user-defined area.
bool IsTextOfCodePage(std::string_view bytes, const CodePage& page);

// A name for the origin, as the command line's JSON gives it: "chosen", "found",
// "locale", "none".
const char* CodePageOriginName(CodePageOrigin origin);

}  // namespace platform
