/*
 * Turns the problems a reader recorded into a sentence in English or Traditional Chinese. The
 * problem's kind picks a template from a table, and the placeholders in it are then filled from
 * the problem's other fields. The texts for a refusal and for a partial read put a lead-in before
 * that sentence; the partial read also fills in the record's name and adds the number of unread
 * bytes, which the report holds and the problem does not.
 */
#include "core/ParseReport.h"

#include <cstdio>
#include <string_view>

namespace {

struct RecordName {
    RecordKind kind;
    const char* english;
    const char* chinese;
};

// Rows are found by kind, so their order is free. The names land in the middle of sentences, and
// one English template adds an "s" to them, so an English name has to be lower case and take a
// plain plural.
constexpr RecordName kRecordNames[] = {
    {RecordKind::File, "file", "檔案"},
    {RecordKind::Header, "header", "檔頭"},
    {RecordKind::Creator, "creator text", "建立程式名稱"},
    {RecordKind::WayPoint, "waypoint", "航點"},
    {RecordKind::Track, "track", "航跡"},
    {RecordKind::TrackPoint, "track point", "航跡點"},
    {RecordKind::Route, "route", "航線"},
    {RecordKind::RoutePoint, "route point", "航線點"},
    {RecordKind::Map, "map", "地圖"},
    {RecordKind::MapImage, "map image", "地圖影像"},
    {RecordKind::WayPointStyle, "waypoint style", "航點樣式"},
    {RecordKind::TrackStyle, "track style", "航跡樣式"},
    {RecordKind::GridDatum, "grid and datum", "座標系統"},
    {RecordKind::Record, "record", "記錄"},
};

// Templates with {record}, {offset}, {value} and {hex} (the value as two or more
// hexadecimal digits) in place of the details.
struct ProblemText {
    ProblemKind kind;
    const char* english;
    const char* chinese;
};

// Placeholders are replaced by name, so each language may put them in its own order and leave out
// those it does not need. {name} is not filled by DescribeProblem but afterwards, by
// DescribeLeftOut.
constexpr ProblemText kProblemTexts[] = {
    {ProblemKind::None, "no problem", "沒有問題"},
    {ProblemKind::Truncated, "the {record} at byte {offset} is cut short", "第 {offset} 位元組的{record}不完整"},
    {ProblemKind::CountPastEnd, "the {record} count at byte {offset} ({value}) is more than the file holds",
     "第 {offset} 位元組的{record}數目 ({value}) 超過檔案所容納"},
    {ProblemKind::UnknownRecord, "a record of unknown type 0x{hex} at byte {offset}",
     "第 {offset} 位元組是不明類型 (0x{hex}) 的記錄"},
    {ProblemKind::OutOfPlace, "the {record} at byte {offset} is out of its place",
     "第 {offset} 位元組的{record}不在應有的位置"},
    {ProblemKind::TextWithoutEnd, "a text of the {record} at byte {offset} has no end",
     "第 {offset} 位元組的{record}中有文字沒有結尾"},
    {ProblemKind::BadValue, "the {record} at byte {offset} holds a value no such file holds",
     "第 {offset} 位元組的{record}含有不可能的數值"},
    {ProblemKind::NotWellFormed, "the XML is not well-formed at byte {offset}", "第 {offset} 位元組起的 XML 格式錯誤"},
    {ProblemKind::TrailingBytes, "bytes at byte {offset} belong to no record", "第 {offset} 位元組起的資料不屬於任何記錄"},
    {ProblemKind::OutOfMemory, "not enough memory to read the {record}", "記憶體不足, 無法讀取{record}"},
    {ProblemKind::BadChecksum, "the checksum of the {record} at byte {offset} does not match its bytes",
     "第 {offset} 位元組的{record}檢查碼不符"},
    {ProblemKind::Undecoded,
     "the {record} \"{name}\" at byte {offset} is in a layout Wayfold does not read ({value} such in all); "
     "it is kept as the file holds it",
     "第 {offset} 位元組的{record} \"{name}\" 格式無法解讀 (共 {value} 個), 依原樣保留"},
    {ProblemKind::WithoutPosition, "{value} {record}s without a position were left out, the first at byte {offset}",
     "{value} 個沒有位置的{record}未讀入, 第一個在第 {offset} 位元組"},
    {ProblemKind::TooManyEntries, "the archive holds {value} entries, more than a file of this format holds",
     "壓縮檔含有 {value} 個項目, 超過此格式的檔案所能容納"},
};

const char* Pick(Language language, const char* english, const char* chinese) {
    return language == Language::English ? english : chinese;
}

std::string RecordText(RecordKind kind, Language language) {
    for (const RecordName& row : kRecordNames) {
        if (row.kind == kind) return Pick(language, row.english, row.chinese);
    }
    // Reached only by a kind that has no row in the table.
    return Pick(language, "record", "記錄");
}

void ReplaceAllIn(std::string& text, std::string_view from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // placeholder is not expanded again. An empty placeholder would match everywhere and never let
    // the loop end.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// An UnknownRecord with value 7 at offset 300 becomes "a record of unknown type 0x07 at byte 300".
std::string DescribeProblem(const ReadProblem& problem, Language language) {
    // Stays as the answer when no row has the problem's kind.
    std::string text = Pick(language, "an unknown problem", "不明的問題");
    for (const ProblemText& row : kProblemTexts) {
        if (row.kind == problem.kind) text = Pick(language, row.english, row.chinese);
    }
    // A 64-bit value takes at most 16 hexadecimal digits and the terminator, so it always fits.
    char hex[24];
    std::snprintf(hex, sizeof hex, "%02llX", static_cast<unsigned long long>(problem.value));
    ReplaceAllIn(text, "{record}", RecordText(problem.record, language));
    ReplaceAllIn(text, "{offset}", std::to_string(problem.offset));
    ReplaceAllIn(text, "{value}", std::to_string(problem.value));
    ReplaceAllIn(text, "{hex}", hex);
    return text;
}

std::string DescribeRefusal(const ParseReport& report, Language language) {
    if (!report.refusal) return Pick(language, "not a file of this format", "不是此格式的檔案");
    return Pick(language, "damaged file: ", "檔案損壞: ") + DescribeProblem(report.refusal, language);
}

// For a waypoint cut short at byte 880 of a 1000-byte file this gives "read only in part: the
// waypoint at byte 880 is cut short; the 120 bytes from there on were not read".
std::string DescribeLeftOut(const ParseReport& report, Language language) {
    // A checksum that does not match is a warning about a file read whole; anything
    // else left something of the file out, though no byte of it may be left (a file
    // cut at a record boundary, short of the records its header counts).
    if (report.ReadWholeWithWarning()) {
        return Pick(language, "read, but ", "已讀取, 但") + DescribeProblem(report.leftOut, language);
    }
    std::string text = Pick(language, "read only in part: ", "只讀取了一部分: ") + DescribeProblem(report.leftOut, language);
    // Filled in last because the name comes from the file: a name that happens to contain
    // "{offset}" is shown as it is, not expanded.
    ReplaceAllIn(text, "{name}", report.leftOutName);
    // LeaveOut stores 0 when the problem lies at or past the end of the file, and then there is no
    // unread rest to mention.
    if (report.ignoredBytes == 0) return text;
    std::string bytes = std::to_string(report.ignoredBytes);
    if (language == Language::English) return text + "; the " + bytes + " bytes from there on were not read";
    return text + ", 其後 " + bytes + " 位元組未讀取";
}
