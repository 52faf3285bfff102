/*
 * Turns what a conversion, a save or a read ended with into the words a person reads, in Chinese
 * or English. An outcome is first sorted by the step that failed, then by the system error or the
 * counts behind it, and the pieces are joined into one line. Fixed phrases come from two tables,
 * one per language, while system errors are worded here for Chinese and by the platform for
 * English. Nothing is kept between calls: the tables are constant, and the one function that
 * changes its argument is the text replacement at the end.
 */
#include "app/logic/BatchTexts.h"

#include <cerrno>
#include <cstdio>
#include <optional>

namespace {

// Tells from the first byte how far to step to reach the next character. ASCII gives 1, and so
// does a stray continuation byte (0x80 to 0xBF), so a walk over malformed text still moves
// forward. The lead byte of 檔, 0xE6, gives 3.
size_t Utf8CharLength(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

// The program's text in the log's language.
const char* Say(Language language, const char* chinese, const char* english) {
    // Any value but English gets the Chinese text. The result is a bare pointer, so callers that
    // join two such texts must make one a std::string first.
    return language == Language::English ? english : chinese;
}

// A symbolic link is worded as broken, so this kind must mean a link that leads nowhere, not one
// that reaches a file.
const char* KindText(platform::FileKind kind, Language language) {
    switch (kind) {
    case platform::FileKind::Directory: return Say(language, "目錄", "a folder");
    case platform::FileKind::Fifo: return Say(language, "具名管道", "a FIFO");
    case platform::FileKind::Socket: return Say(language, "通訊端", "a socket");
    case platform::FileKind::CharacterDevice: return Say(language, "字元裝置", "a character device");
    case platform::FileKind::BlockDevice: return Say(language, "區塊裝置", "a block device");
    case platform::FileKind::SymbolicLink: return Say(language, "連不到檔案的符號連結", "a broken symbolic link");
    // These kinds have no wording of their own and share the general one after the switch.
    case platform::FileKind::Missing:
    case platform::FileKind::Regular:
    case platform::FileKind::Other: break;
    }
    return Say(language, "不是檔案", "not a file");
}

// Words a conversion that failed before its check. ConversionFailureNote sends failed checks
// elsewhere, so the Check case below only completes the switch. A null target leaves the format's
// name empty.
std::string FailureReason(const ConvertOutcome& outcome, const CGPSFile* target, const std::string& outputPath,
                          Language language) {
    const BatchLogTexts& texts = LogTexts(language);
    std::string targetName = target ? FormatDescription(*target, language) : std::string();
    switch (outcome.step) {
    case ConvertStep::Save:
    case ConvertStep::Send:
        // SaveStepText begins with its own space and bracket, or is empty, so it can follow the
        // path directly.
        return texts.reasonCannotWrite + outputPath + SaveStepText(outcome.saveError, language);
    case ConvertStep::Import:
        return texts.reasonImportFailed + targetName +
               (outcome.outOfMemory ? Say(language, " (記憶體不足)", " (out of memory)") : "");
    case ConvertStep::Worsens:
        return texts.reasonWorsens + outputPath;
    case ConvertStep::NoRoute:
    case ConvertStep::Check:
    case ConvertStep::Done:
        break;
    }
    return texts.reasonNoRoute + targetName;
}

// Why the written file failed its check.
std::string CheckFailureReason(const ConvertOutcome& outcome, Language language) {
    const BatchLogTexts& texts = LogTexts(language);
    // The tests run from the cause that explains most to the one that explains least: no memory,
    // then an unreadable file, an unrecognised one, a damaged one, and only then differing counts.
    // Moving a count test up would report a number where the real cause is known.
    if (outcome.outOfMemory) return texts.reasonOutOfMemory;
    const OpenReport& readBack = outcome.readBack;
    if (readBack.read != platform::ReadResult::Ok) {
        return texts.reasonReadBack + ReadFailureText(readBack.read, readBack.readFailure, language);
    }
    // A negative count means no reader took the written file, so there is nothing to compare; the
    // report then tells whether it was refused as damaged or matched no known format.
    if (outcome.wayPointsReadBack < 0) {
        if (readBack.Damaged()) return texts.reasonReadBack + DescribeRefusal(readBack.parse, language);
        return texts.reasonReadBack + std::string(Say(language, "不是可辨識格式的 GPS 檔", "not a GPS file of a known format"));
    }
    // Damage the reader found outweighs any count: what it left out is not in the counts.
    if (outcome.ReadBackDamaged()) return texts.reasonReadBack + DescribeLeftOut(readBack.parse, language);
    // Waypoints are compared through their own pair of totals before the other counts are searched
    // for the first kind that differs.
    if (outcome.wayPointsReadBack != outcome.wayPointsWritten) {
        return texts.reasonPrefix + ReadBackCountText(outcome.wayPointsReadBack, outcome.wayPointsWritten,
                                                      CountedKind::Waypoints, language);
    }
    std::optional<CountedKind> kind = FirstDifference(outcome.written, outcome.readBackCounts);
    // The check failed although no count differs, so the note can only say that the result was not
    // confirmed.
    if (!kind) return texts.reasonReadBack + std::string(Say(language, "無法確認", "it could not be confirmed"));
    return texts.reasonPrefix + ReadBackCountText(CountOf(outcome.readBackCounts, *kind),
                                                  CountOf(outcome.written, *kind), *kind, language);
}

// One kind of record in words, singular and plural in English, with its Chinese
// measure word.
struct CountedNoun {
    CountedKind kind;
    const char* singular;
    const char* plural;
    const char* chinese;
    const char* measure;
};
// Rows are found by kind, so their order is free, except that the first also serves as the
// fallback in NounOf.
constexpr CountedNoun kCountedNouns[] = {
    {CountedKind::Waypoints, "waypoint", "waypoints", "航點", "個"},
    {CountedKind::Routes, "route", "routes", "航線", "條"},
    {CountedKind::RoutePoints, "route point", "route points", "航線點", "個"},
    {CountedKind::Tracks, "track", "tracks", "航跡", "條"},
    {CountedKind::Segments, "track segment", "track segments", "航跡段", "段"},
    {CountedKind::TrackPoints, "track point", "track points", "航跡點", "個"},
};

const CountedNoun& NounOf(CountedKind kind) {
    for (const CountedNoun& noun : kCountedNouns) {
        if (noun.kind == kind) return noun;
    }
    // A kind without a row would be called a waypoint, so a new CountedKind needs a row above.
    return kCountedNouns[0];
}

}  // namespace

// "3 waypoints read back, 4 written" / "讀回 3 個航點, 應有 4 個".
std::string ReadBackCountText(int64_t readBack, int64_t written, CountedKind kind, Language language) {
    // The noun agrees with the count read back, as the number written stands alone: 1 read of 2
    // gives "1 waypoint read back, 2 written".
    if (language == Language::English) return CountedKindText(readBack, kind, language) + " read back, " + std::to_string(written) + " written";
    return "讀回 " + CountedKindText(readBack, kind, language) + ", 應有 " + std::to_string(written) + " " +
           NounOf(kind).measure;
}

// In English only 1 takes the singular, so 0 gives "0 routes". In Chinese the measure word stands
// between number and noun: 2 routes give "2 條航線".
std::string CountedKindText(int64_t count, CountedKind kind, Language language) {
    const CountedNoun& noun = NounOf(kind);
    if (language == Language::English) return std::to_string(count) + " " + (count == 1 ? noun.singular : noun.plural);
    return std::to_string(count) + " " + noun.measure + noun.chinese;
}

std::string StoppedText(size_t filesNotRun, Language language) {
    if (language == Language::English) {
        return "Stopped: " + std::to_string(filesNotRun) + (filesNotRun == 1 ? " more file" : " more files") +
               " not converted";
    }
    return "已停止: 其餘 " + std::to_string(filesNotRun) + " 個檔案未轉檔";
}

const char* FileKindText(platform::FileKind kind, Language language) { return KindText(kind, language); }

// Strips the prefix only where the note starts with it: "Reason: out of memory" becomes "out of
// memory", and other text comes back unchanged. The language must be the one the note was written
// in, or the prefix will not match.
std::string WithoutReasonPrefix(const std::string& note, Language language) {
    const std::string prefix = LogTexts(language).reasonPrefix;
    return note.compare(0, prefix.size(), prefix) == 0 ? note.substr(prefix.size()) : note;
}

// The step alone decides the wording: a failed check is explained from what was read back,
// anything else from the step that stopped it. The path and target are not used for a failed
// check.
std::string ConversionFailureNote(const ConvertOutcome& outcome, const CGPSFile* target,
                                  const std::string& outputPath, Language language) {
    return outcome.step == ConvertStep::Check ? CheckFailureReason(outcome, language)
                                              : FailureReason(outcome, target, outputPath, language);
}

namespace {

// The ends of the line of a file that could not be read, by the true reason.
enum class ReadLine { NoSuchFile, NoPermission, Folder, Locked, NotRegular, Empty, TooLarge, OutOfMemory, Other };
struct ReadLineText {
    ReadLine reason;
    const char* chinese;
    const char* english;
};
// Both the writing of these endings and their later recognition go through this table, so a
// changed wording stays recognisable as long as it is changed here.
constexpr ReadLineText kReadLineTexts[] = {
    {ReadLine::NoSuchFile, "沒有此檔案!", "no such file!"},
    {ReadLine::NoPermission, "沒有讀取權限!", "no permission to read it!"},
    {ReadLine::Folder, "這是目錄!", "a folder!"},
    {ReadLine::Locked, "被其他程式鎖定!", "locked by another program!"},
    {ReadLine::NotRegular, "不是一般檔案!", "not a regular file!"},
    {ReadLine::Empty, "檔案是空的!", "the file is empty!"},
    {ReadLine::TooLarge, "檔案太大!", "the file is too large!"},
    {ReadLine::OutOfMemory, "記憶體不足!", "out of memory!"},
    {ReadLine::Other, "無法讀取!", "cannot read!"},
};

// A folder can show itself in two ways, as EISDIR from opening or as a Directory kind found
// beforehand; both lead to the same ending.
ReadLine ReadLineOf(platform::ReadResult result, const platform::ReadFailure& failure) {
    switch (result) {
    case platform::ReadResult::CannotOpen:
        if (failure.error == ENOENT) return ReadLine::NoSuchFile;
        if (failure.error == EACCES || failure.error == EPERM) return ReadLine::NoPermission;
        if (failure.error == EISDIR) return ReadLine::Folder;
        // Any other error from opening, such as too many open files, ends as the general "cannot
        // read!".
        break;
    case platform::ReadResult::Locked: return ReadLine::Locked;
    case platform::ReadResult::NotRegularFile:
        return failure.kind == platform::FileKind::Directory ? ReadLine::Folder : ReadLine::NotRegular;
    case platform::ReadResult::Empty: return ReadLine::Empty;
    case platform::ReadResult::TooLarge: return ReadLine::TooLarge;
    case platform::ReadResult::OutOfMemory: return ReadLine::OutOfMemory;
    case platform::ReadResult::Ok:
    case platform::ReadResult::ReadFailed: break;
    }
    return ReadLine::Other;
}

}  // namespace

// Meant for failures only: Ok would also come out as "cannot read!". ReadFailureText gives the
// longer wording, with the system's error.
std::string ReadFailureLineText(platform::ReadResult result, const platform::ReadFailure& failure,
                                Language language) {
    ReadLine reason = ReadLineOf(result, failure);
    for (const ReadLineText& text : kReadLineTexts) {
        if (text.reason == reason) return Say(language, text.chinese, text.english);
    }
    return {};
}

// Takes no language and tries both, so a line is recognised whichever language it was logged in.
// The whole text must match, including the final exclamation mark.
bool IsReadFailureLineText(const std::string& text) {
    for (const ReadLineText& line : kReadLineTexts) {
        if (text == line.chinese || text == line.english) return true;
    }
    return false;
}

namespace {


// Values are matched to fields by position, so a new field needs its text at the same place in
// both tables; a swapped pair would show the wrong message.
constexpr BatchLogTexts kChineseTexts = {
    kLogNotRecognised,     kLogConverting,     kLogExists,        kLogCannotReach,  kLogSucceeded,
    kLogFailed,            kLogCheckFailed,    kWarningPrefix,    kReasonPrefix,    kReasonNoFolder,
    kReasonCannotWrite,    kReasonImportFailed, kReasonNoRoute,   kReasonNotKnownFormat, kReasonNameTaken,
    kReasonReadBack,       kReasonOutOfMemory, "已停止: 其餘 %zu 個檔案未轉檔", kReasonWorsens,
};
// Each reason repeats the "Reason: " prefix in full, because WithoutReasonPrefix cuts exactly that
// text off. Those followed by a path or a name end in a space.
constexpr BatchLogTexts kEnglishTexts = {
    "not a GPS file!",
    "converting to...",
    "exists, skipped!",
    "cannot become this format, skipped!",
    "done!",
    "failed!",
    "bad result, deleted!",
    "Note: ",
    "Reason: ",
    "Reason: cannot create the folder ",
    "Reason: cannot write the file ",
    "Reason: the data could not be imported into ",
    "Reason: cannot convert to ",
    "Reason: not a GPS file of a known format",
    "Reason: the output's name is taken by something that is not a file ",
    "Reason: the written file does not read back: ",
    "Reason: out of memory",
    "Stopped: %zu more files not converted",
    "Reason: the source was read only in part, so the existing file is kept: ",
};

// The suffix the registry's descriptions end with, and its English form.
constexpr char kDescriptionSuffix[] = " 檔";
// Keeps the leading space, since it takes the place of a suffix that is cut off together with its
// own space.
constexpr char kEnglishDescriptionSuffix[] = " file";

}  // namespace

const BatchLogTexts& LogTexts(Language language) {
    return language == Language::English ? kEnglishTexts : kChineseTexts;
}

std::string ConversionFailureReason(const ConvertOutcome& outcome, const CGPSFile* target,
                                    const std::string& outputPath, Language language) {
    return WithoutReasonPrefix(ConversionFailureNote(outcome, target, outputPath, language), language);
}

// In English a description such as "GPX 檔" loses its last four bytes, the space and the three of
// 檔, and becomes "GPX file". One without that suffix is kept whole and still gets " file" added.
std::string FormatDescription(const CGPSFile& format, Language language) {
    std::string description = format.GetDescription();
    if (language != Language::English) return description;
    const std::string suffix = kDescriptionSuffix;
    if (description.size() >= suffix.size() &&
        description.compare(description.size() - suffix.size(), suffix.size(), suffix) == 0) {
        description.resize(description.size() - suffix.size());
    }
    return description + kEnglishDescriptionSuffix;
}

// Gives an ending in brackets with a leading space, to be put straight after a path, or nothing
// when no step failed. Cases that return at once are complete as they are; those that break get
// the system's error added below.
std::string SaveStepText(const platform::SaveError& error, Language language) {
    std::string step;
    switch (error.step) {
    case platform::SaveStep::None:
        return {};
    case platform::SaveStep::CreateTemporary:
        // A folder that is not there is what the step says already; a folder one may
        // not write in, or a full disk, is not.
        if (error.error == ENOENT) return Say(language, " (無法在目錄中建立檔案)", " (cannot create a file in the folder)");
        step = Say(language, "無法在目錄中建立檔案", "cannot create a file in the folder");
        break;
    case platform::SaveStep::Write:
        // A format that could not write its data says nothing more; the disk is then
        // the likely cause.
        if (error.error == 0) return Say(language, " (寫入失敗, 磁碟可能已滿)", " (writing failed, the disk may be full)");
        step = Say(language, "寫入失敗", "writing failed");
        break;
    case platform::SaveStep::Sync:
        step = Say(language, "無法寫入磁碟", "cannot write to the disk");
        break;
    case platform::SaveStep::Close:
        step = Say(language, "關閉檔案時發生錯誤", "closing the file failed");
        break;
    case platform::SaveStep::AlreadyExists:
        return Say(language, " (檔案已存在)", " (the file exists)");
    case platform::SaveStep::NotRegularFile:
        return Say(language, " (此名稱不是一般檔案)", " (that name is not a regular file)");
    case platform::SaveStep::Rename:
        step = Say(language, "無法命名檔案", "cannot name the file");
        break;
    }
    // Lack of memory replaces the step, as it explains the failure better than where it happened.
    // Otherwise the error follows the step: a write that ends in ENOSPC gives " (寫入失敗: 磁碟已滿)", and
    // an error of 0 leaves the step alone.
    if (error.error == ENOMEM) return Say(language, " (記憶體不足)", " (out of memory)");
    if (error.error != 0) step += ": " + SystemErrorText(error.error, language);
    return " (" + step + ")";
}

std::string SystemErrorText(int error, Language language) {
    if (language == Language::English) return platform::SystemErrorMessage(error);
    switch (error) {
    case ENOENT: return "沒有此檔案";
    case EACCES:
    case EPERM: return "權限不足";
    case ENOTDIR: return "路徑中有一部分不是目錄";
    case EISDIR: return "這是目錄";
    case ELOOP: return "符號連結層數太多";
    case ENAMETOOLONG: return "檔名太長";
    case EIO: return "輸入/輸出錯誤";
    case ENOMEM: return "記憶體不足";
    case EMFILE:
    case ENFILE: return "開啟的檔案太多";
    case ENOSPC: return "磁碟已滿";
    case EDQUOT: return "超過磁碟配額";
    case EFBIG: return "檔案太大";
    case EROFS: return "唯讀的檔案系統";
    case ENOLCK: return "無法鎖定檔案";
    case EEXIST: return "檔案已存在";
    case ETIMEDOUT: return "連線逾時";
    case ESTALE: return "網路上的檔案已失效";
    default: break;
    }
    // Codes without a translation keep their meaning through the platform's own message, behind a
    // Chinese lead.
    return "系統錯誤: " + platform::SystemErrorMessage(error);
}

std::string ReadFailureText(platform::ReadResult result, const platform::ReadFailure& failure, Language language) {
    switch (result) {
    case platform::ReadResult::Ok: return {};
    case platform::ReadResult::CannotOpen:
        return Say(language, "無法開啟: ", "cannot open: ") + SystemErrorText(failure.error, language);
    case platform::ReadResult::Locked:
        return Say(language, "無法開啟: 檔案被其他程式鎖定", "cannot open: another program holds it locked");
    case platform::ReadResult::NotRegularFile:
        // Both halves are bare pointers, so one is made a string before they are joined.
        return Say(language, "不是一般檔案 (", "not a regular file (") + std::string(KindText(failure.kind, language)) + ")";
    case platform::ReadResult::Empty: return Say(language, "檔案是空的", "the file is empty");
    case platform::ReadResult::TooLarge: return Say(language, "檔案太大 (4 GiB 以上)", "the file is too large (4 GiB or more)");
    case platform::ReadResult::ReadFailed:
        // An error of 0 here means that no system call failed but fewer bytes came than expected,
        // which is told as a file that shrank.
        if (failure.error) return Say(language, "無法讀取: ", "cannot read: ") + SystemErrorText(failure.error, language);
        return Say(language, "無法讀取: 讀取時檔案變短了", "cannot read: the file became shorter while it was read");
    case platform::ReadResult::OutOfMemory: return Say(language, "記憶體不足", "out of memory");
    }
    return {};
}

// Replaces in place, from left to right, and returns how many places changed. Matches are tried
// only at the start of a character, never inside one.
int ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty text would match at every position, and the loop would never reach the end.
    if (from.empty()) return 0;
    int count = 0;
    size_t position = 0;
    while (position < text.size()) {
        if (text.compare(position, from.size(), from) == 0) {
            text.replace(position, from.size(), to);
            // Steps over the replacement, so that it is not searched again: "a" to "aa" in "aba"
            // gives "aabaa" with a count of 2, instead of growing without end.
            position += to.size();
            ++count;
        } else {
            // A character cut short at the end can carry the position past the size; the loop
            // condition then ends the walk before anything is read there.
            position += Utf8CharLength(static_cast<unsigned char>(text[position]));
        }
    }
    return count;
}
