// The batch conversion: every file of a list into one target format, each written
// file read back and its waypoint count checked, one log line per file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/logic/Settings.h"
#include "core/GPSFileManager.h"

class ILogSink {
public:
    virtual ~ILogSink() = default;
    // Appends text (program text, UTF-8) at the end of the log.
    virtual void AppendLog(const std::string& text) = 0;
};

// The log texts, exactly as the user sees them.
inline constexpr char kLogEllipsis[] = "...";
inline constexpr char kLogNotRecognised[] = "不認得此檔!";
inline constexpr char kLogConverting[] = "轉檔...";
inline constexpr char kLogExists[] = "檔案已存在, 省略!";
inline constexpr char kLogSucceeded[] = "成功!";
inline constexpr char kLogFailed[] = "失敗!";
inline constexpr char kLogCheckFailed[] = "結果有問題, 刪除!";
inline constexpr char kLogLineEnd[] = "\r\n";

// sourceFolder ends with '/'. Ends at the first failed conversion or check; returns
// true when the whole list was run.
bool BatchConvert(const CGPSFileManager& manager, const std::string& sourceFolder,
                  const std::vector<std::string>& fileNames, int32_t targetIndex, bool createNewFolder,
                  const std::string& newFolderName, ILogSink& log, ISettingsStore& settings);

// The output folder of a batch, ending with '/': an absolute name stands for itself,
// a relative one lies in the source folder. An empty name means no new folder.
std::string OutputFolder(const std::string& sourceFolder, bool createNewFolder, const std::string& newFolderName);

// The name of a file's output: the source format's extension after the last dot
// (matched as OpenFile matches it, without regard to case) replaced by the target's,
// so "TRIP.MPS" becomes "TRIP.gdb". A name that ends in the target's extension
// already is kept ("TRIP.MPS" to MPS). Any other name (no dot, another extension)
// is kept whole and the target's extension appended: "TRIP" becomes "TRIP.gdb", a
// GDB file named "trip.dat" becomes "trip.dat.gdb".
std::string OutputFileName(const std::string& name, const std::string& sourceExtension,
                           const std::string& targetExtension);

// Replaces every occurrence of from by to, scanning UTF-8 characters from the start
// (case-sensitive; the inserted text is not searched again). Returns the count.
int ReplaceAll(std::string& text, const std::string& from, const std::string& to);
