// The words of the batch log, in Chinese (which scripts of the command-line program
// read) and in English: the line of each file, the reasons under it, and the system's
// errors and read failures as the program says them. Numbers come in from the engine
// (app/logic/BatchConvert) as kinds and counts; singular and plural are chosen here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/GPSFileManager.h"
#include "platform/FileSystem.h"

// The log texts, exactly as the user sees them.
inline constexpr char kLogEllipsis[] = "...";
inline constexpr char kLogNotRecognised[] = "不認得此檔!";
inline constexpr char kLogConverting[] = "轉檔...";
inline constexpr char kLogExists[] = "檔案已存在, 省略!";
inline constexpr char kLogCannotReach[] = "無法轉成此格式, 省略!";
inline constexpr char kLogSucceeded[] = "成功!";
inline constexpr char kLogFailed[] = "失敗!";
inline constexpr char kLogCheckFailed[] = "結果有問題, 刪除!";
inline constexpr char kLogLineEnd[] = "\r\n";
// Notes start with this indent in the log.
inline constexpr char kLogNoteIndent[] = "    ";
// The reasons of a failed conversion, each followed by what it concerns.
inline constexpr char kWarningPrefix[] = "注意: ";
inline constexpr char kReasonPrefix[] = "原因: ";
inline constexpr char kReasonNoFolder[] = "原因: 無法建立目錄 ";
inline constexpr char kReasonCannotWrite[] = "原因: 無法寫入檔案 ";
inline constexpr char kReasonImportFailed[] = "原因: 資料無法轉入 ";
inline constexpr char kReasonNoRoute[] = "原因: 無法轉成 ";
inline constexpr char kReasonNotKnownFormat[] = "原因: 不是可辨識格式的 GPS 檔";
inline constexpr char kReasonNameTaken[] = "原因: 輸出檔名已被非一般檔案占用 ";
inline constexpr char kReasonReadBack[] = "原因: 寫出的檔案讀不回來: ";
inline constexpr char kReasonOutOfMemory[] = "原因: 記憶體不足";
inline constexpr char kReasonWorsens[] = "原因: 來源只讀取了一部分, 不取代已存在的檔案 ";

// The log texts in one language: the constants above in Chinese, which scripts of the
// command-line program read, or their English counterparts for a person who reads
// English.
struct BatchLogTexts {
    const char* notRecognised;
    const char* converting;
    const char* exists;
    const char* cannotReach;
    const char* succeeded;
    const char* failed;
    const char* checkFailed;
    const char* warningPrefix;
    const char* reasonPrefix;
    const char* reasonNoFolder;
    const char* reasonCannotWrite;
    const char* reasonImportFailed;
    const char* reasonNoRoute;
    const char* reasonNotKnownFormat;
    const char* reasonNameTaken;
    const char* reasonReadBack;
    const char* reasonOutOfMemory;
    const char* stopped;  // printf form: the number of files not run (see StoppedText)
    const char* reasonWorsens;  // followed by the existing file's path
};
const BatchLogTexts& LogTexts(Language language);
// A format's description in a language: the registry's own (Chinese, "... 檔") or
// in English ("... file").
std::string FormatDescription(const CGPSFile& format, Language language);

// Why a conversion to outputPath failed at outcome's step, as the note under the
// file's log line says it but without its "原因: " ("Reason: "): "cannot write the file
// /x/a.gdb (writing failed, the disk may be full)", "3 waypoints read back, 4 written".
std::string ConversionFailureReason(const ConvertOutcome& outcome, const CGPSFile* target,
                                    const std::string& outputPath, Language language);

// The failed step of a save as the program says it, " (檔案已存在)", " (無法寫入磁碟:
// 輸入/輸出錯誤)", to follow the path in a message; empty when the save did not fail.
std::string SaveStepText(const platform::SaveError& error, Language language = Language::TraditionalChinese);

// Why a file could not be read, as the program says it: "無法開啟: 沒有此檔案",
// "不是一般檔案 (具名管道)", "檔案是空的".
std::string ReadFailureText(platform::ReadResult result, const platform::ReadFailure& failure,
                            Language language = Language::TraditionalChinese);

// A system error (errno) in the program's words: "沒有此檔案", "權限不足"; the
// system's own English text for the rare ones (and for every one in English).
std::string SystemErrorText(int error, Language language = Language::TraditionalChinese);

// The note under a failed file's line, "原因: " and all: why the conversion to
// outputPath stopped at outcome's step (the check's reason for Check).
std::string ConversionFailureNote(const ConvertOutcome& outcome, const CGPSFile* target,
                                  const std::string& outputPath, Language language);
// A note of the log without its "原因: " ("Reason: "), for a file's result.
std::string WithoutReasonPrefix(const std::string& note, Language language);

// What a name in the file system is, in words: "目錄" / "a folder".
const char* FileKindText(platform::FileKind kind, Language language);

// The end of a file's line when the file could not be read at all, the true reason in
// short: "沒有此檔案!" / "no such file!", "沒有讀取權限!", "這是目錄!", "被其他程式鎖定!";
// "無法讀取!" for the rest, whose note says more.
std::string ReadFailureLineText(platform::ReadResult result, const platform::ReadFailure& failure,
                                Language language);

// A count that a read-back got wrong: "3 waypoints read back, 4 written" /
// "讀回 3 個航點, 應有 4 個".
std::string ReadBackCountText(int64_t readBack, int64_t written, CountedKind kind, Language language);

// Whether text is one of ReadFailureLineText's, in either language.
bool IsReadFailureLineText(const std::string& text);

// "已停止: 其餘 3 個檔案未轉檔" / "Stopped: 1 more file not converted".
std::string StoppedText(size_t filesNotRun, Language language);

// A count with its noun, singular or plural in English: "1 point", "2 points";
// Chinese has one form: "2 個航點".
std::string CountedKindText(int64_t count, CountedKind kind, Language language);

// Replaces every occurrence of from by to, scanning UTF-8 characters from the start
// (case-sensitive; the inserted text is not searched again). Returns the count.
int ReplaceAll(std::string& text, const std::string& from, const std::string& to);
