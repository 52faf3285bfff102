// What every command of wayfold-cli does alike: the code page, finding formats by
// extension, wrong use, and a standard output that could not be written.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "cli/CliCommands.h"
#include "cli/CliOptions.h"
#include "core/GPSFileManager.h"

// The options every command takes besides its own.
inline constexpr char kCodePageOption[] = "--codepage";
// --codepage's value for the default: each file's code page found from its texts.
inline constexpr char kAutomaticCodePage[] = "auto";
// The option of the commands that read files: the format of standard input.
inline constexpr char kFromOption[] = "--from";

// Says what is wrong (when message is not empty), then the usage; returns kExitUsage.
int WrongUse(std::ostream& err, const std::string& message, const char* usage);

// Sets the registry's code page from --codepage; without it (or with "auto") each
// file's is found from its texts, else the locale's. An unknown name is wrong use: the
// message lists the known names and false comes back.
[[nodiscard]] bool ApplyCodePage(const ParsedArgs& parsed, CGPSFileManager& manager, std::ostream& err);
// "cp950, cp1252, ..." in the order offered.
std::string KnownCodePageNames();

// The registry index of the format with this extension (a leading dot and the case of
// ASCII letters not minded), or -1.
int32_t FindFormatIndex(const CGPSFileManager& manager, const std::string& extension);
// "mps, gdb, ..." in registry order.
std::string KnownExtensions(const CGPSFileManager& manager);

// What is wrong with the inputs of a command that reads them: standard input ("-")
// named more than once, --from where standard input is not read, or --from naming no
// format. Empty when nothing is.
std::string StandardInputProblem(const ParsedArgs& parsed, const CGPSFileManager& manager);

// Flushes standard output; when it could not be written (closed, a full disk) says so
// and fails the run, whatever status the command reached.
int FinishOutput(CliStreams& io, int status);
