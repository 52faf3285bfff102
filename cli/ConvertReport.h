// What convert tells of each file: the batch's log as it grows (StreamLog), and, file
// by file, a JSON object or the --verbose lines (ConvertReport), from the same
// BatchFileResult whether the batch made it or the single conversion of --output.
#pragma once

#include <iosfwd>
#include <string>

#include "app/logic/BatchConvert.h"
#include "cli/CliJson.h"

enum class Detail { Quiet, Normal, Verbose };

// The batch log on out, with plain line ends; notes (why a conversion failed) and
// warnings go to err, where scripts look for trouble. Quiet, only the lines of files
// that failed go to err, with what explains them. Without out (--json), the log is
// left out and err says what it says otherwise. With lossesShownElsewhere (--verbose),
// the warnings of losses are left to the report, which shows them with their kinds.
class StreamLog : public ILogSink {
public:
    StreamLog(std::ostream* out, std::ostream& err, bool quiet, bool lossesShownElsewhere)
        : out_(out), err_(err), quiet_(quiet), lossesShownElsewhere_(lossesShownElsewhere) {}

    void AppendLog(const std::string& text) override;
    void AppendNote(const std::string& line) override;
    void AppendWarning(const std::string& line, const std::string& english) override;
    void AppendLossWarning(const ConversionLoss& loss, const std::string& line, const std::string& english) override;
    // Ends a line the batch left open (the last one of a batch that ended early).
    void EndLine();

private:
    std::ostream* out_;
    std::ostream& err_;
    bool quiet_;
    bool lossesShownElsewhere_;
    std::string line_;  // quiet: the line so far
    std::string last_;  // the last text of the line, which tells how the file ended
    bool atLineStart_ = true;
    bool lastLineFailed_ = false;
};

// The word for an outcome in --json: "converted", "exists", "cannot-reach",
// "unreadable", "failed", "check-failed".
const char* OutcomeName(BatchFileOutcome outcome);

class ConvertReport {
public:
    // log takes the JSON objects and the single conversion's log line; err the
    // messages and the --verbose lines.
    ConvertReport(const CGPSFile& target, bool json, Detail detail, std::ostream& log, std::ostream& err)
        : target_(target), json_(json), detail_(detail), log_(log), err_(err) {}

    // A file of a batch, after the batch's log has said what it says of it: its JSON
    // object, or with --verbose what it was read and written as.
    void BatchFile(const std::string& given, const BatchFileResult& file);
    // The file of a conversion with --output, given as named on the command line: its
    // JSON object, or the batch's line for it with output as its output name; what
    // failed and the warnings on err (besides the object, unless it goes there too).
    void SingleFile(const std::string& given, const BatchFileResult& file);

private:
    // A source that did not open may still have a format: the one that refused it.
    static bool Opened(const BatchFileResult& file) {
        return file.outcome != BatchFileOutcome::NotOpened && file.read.format != nullptr;
    }
    std::string LogLine(const BatchFileResult& file) const;
    void Errors(const BatchFileResult& file);
    void Warnings(const BatchFileResult& file);
    void VerboseLines(const BatchFileResult& file);
    // What the transforms did to the file, on standard error.
    void TransformLine(const BatchFileResult& file);
    Json JsonOf(const std::string& given, const BatchFileResult& file) const;

    const CGPSFile& target_;
    bool json_;
    Detail detail_;
    std::ostream& log_;
    std::ostream& err_;
};
