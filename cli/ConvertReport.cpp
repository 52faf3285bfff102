#include "cli/ConvertReport.h"

#include <ostream>

#include "app/logic/TransformTexts.h"
#include "cli/CliInput.h"
#include "cli/CliText.h"

namespace {

// "1 waypoint", "3 waypoints".
std::string Counted(int64_t count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

// ---- the batch log ------------------------------------------------------------------

void StreamLog::AppendLog(const std::string& text) {
    if (text == kLogLineEnd) {
        EndLine();
        return;
    }
    last_ = text;
    std::string shown = EscapeControls(text);
    if (quiet_) {
        line_ += shown;
    } else if (out_) {
        *out_ << shown;
        out_->flush();
    }
    atLineStart_ = false;
}

void StreamLog::AppendNote(const std::string& line) {
    EndLine();
    err_ << "wayfold-cli: " << EscapeControls(line) << "\n";
    err_.flush();
}

void StreamLog::AppendWarning(const std::string&, const std::string& english) {
    EndLine();
    if (quiet_ && !lastLineFailed_) return;
    err_ << "wayfold-cli: warning: " << EscapeControls(english) << "\n";
    err_.flush();
}

void StreamLog::AppendLossWarning(const ConversionLoss& loss, const std::string& line, const std::string& english) {
    if (!lossesShownElsewhere_) ILogSink::AppendLossWarning(loss, line, english);
}

void StreamLog::EndLine() {
    if (atLineStart_) return;
    lastLineFailed_ = last_ == kLogNotRecognised || last_ == kLogFailed || last_ == kLogCheckFailed ||
                      IsReadFailureLineText(last_);
    if (!quiet_) {
        if (out_) {
            *out_ << "\n";
            out_->flush();
        }
    } else if (lastLineFailed_) {
        err_ << "wayfold-cli: " << line_ << "\n";
        err_.flush();
    }
    line_.clear();
    atLineStart_ = true;
}

// ---- each file ----------------------------------------------------------------------

const char* OutcomeName(BatchFileOutcome outcome) {
    switch (outcome) {
    case BatchFileOutcome::Converted: return "converted";
    case BatchFileOutcome::Exists: return "exists";
    case BatchFileOutcome::CannotReach: return "cannot-reach";
    case BatchFileOutcome::NotOpened: return "unreadable";
    case BatchFileOutcome::Failed: return "failed";
    case BatchFileOutcome::CheckFailed: return "check-failed";
    }
    return "failed";
}

void ConvertReport::BatchFile(const std::string& given, const BatchFileResult& file) {
    if (json_) {
        WriteJsonLine(log_, JsonOf(given, file));
        log_.flush();
    } else if (detail_ == Detail::Verbose) {
        VerboseLines(file);
        err_.flush();
    }
}

void ConvertReport::SingleFile(const std::string& given, const BatchFileResult& file) {
    if (json_) {
        WriteJsonLine(log_, JsonOf(given, file));
        log_.flush();
        // The object says what failed; the error stream says it too, unless the
        // objects go there themselves.
        if (&log_ != &err_) Errors(file);
        err_.flush();
        return;
    }
    if (detail_ != Detail::Quiet) {
        log_ << LogLine(file) << "\n";
        log_.flush();
    }
    Errors(file);
    if (detail_ != Detail::Quiet) Warnings(file);
    err_.flush();
}

// The line the batch writes for a file, in the batch's words.
std::string ConvertReport::LogLine(const BatchFileResult& file) const {
    std::string line = EscapeControls(file.sourcePath) + kLogEllipsis;
    switch (file.outcome) {
    case BatchFileOutcome::NotOpened:
        if (file.read.read != platform::ReadResult::Ok) {
            return line + ReadFailureLineText(file.read.read, file.read.readFailure, Language::TraditionalChinese);
        }
        return line + kLogNotRecognised;
    case BatchFileOutcome::CannotReach: return line + kLogCannotReach;
    default: break;
    }
    line += kLogConverting + EscapeControls(file.outputPath) + kLogEllipsis;
    switch (file.outcome) {
    case BatchFileOutcome::Exists: return line + kLogExists;
    case BatchFileOutcome::Converted: return line + kLogSucceeded;
    case BatchFileOutcome::CheckFailed: return line + kLogCheckFailed;
    default: return line + kLogFailed;
    }
}

void ConvertReport::Errors(const BatchFileResult& file) {
    switch (file.outcome) {
    case BatchFileOutcome::NotOpened:
        err_ << "wayfold-cli: " << NotOpenedMessage(file.sourcePath, file.read) << "\n";
        break;
    case BatchFileOutcome::CannotReach:
        err_ << "wayfold-cli: " << ShownInput(file.sourcePath) << " cannot be converted to " << target_.GetDescription()
             << "\n";
        break;
    case BatchFileOutcome::Exists:
        err_ << "wayfold-cli: " << ShownOutput(file.outputPath) << " exists; add --force to replace it\n";
        break;
    case BatchFileOutcome::Failed:
    case BatchFileOutcome::CheckFailed:
        err_ << "wayfold-cli: " << ShownOutput(file.outputPath) << ": " << EscapeControls(file.reason) << "\n";
        break;
    case BatchFileOutcome::Converted:
        break;
    }
}

void ConvertReport::Warnings(const BatchFileResult& file) {
    if (file.read.parse.ReadInPart()) {
        err_ << "wayfold-cli: warning: " << ReadInPartMessage(file.sourcePath, file.read) << "\n";
    }
    if (detail_ == Detail::Verbose) {
        VerboseLines(file);
        return;
    }
    if (file.outcome != BatchFileOutcome::Converted) return;
    TransformLine(file);
    for (const ConversionLoss& loss : file.losses) {
        err_ << "wayfold-cli: warning: " << ShownOutput(file.outputPath) << ": " << DescribeLoss(loss, Language::English)
             << "\n";
    }
}

void ConvertReport::TransformLine(const BatchFileResult& file) {
    std::string changed = TransformReportText(file.transforms, Language::English);
    if (!changed.empty()) err_ << "wayfold-cli: " << ShownOutput(file.outputPath) << ": " << changed << "\n";
}

void ConvertReport::VerboseLines(const BatchFileResult& file) {
    if (Opened(file)) {
        const FileCounts& c = file.counts;
        err_ << "wayfold-cli: " << ShownInput(file.sourcePath) << ": read as " << file.read.format->GetDescription()
             << " (" << file.read.format->formatId << "): " << Counted(c.waypoints, "waypoint") << ", "
             << Counted(c.routes, "route") << ", " << Counted(c.tracks, "track") << " of "
             << Counted(c.trackPoints, "point") << ", " << Counted(c.maps, "map") << "\n";
    }
    if (file.outcome != BatchFileOutcome::Converted) return;
    std::string output = ShownOutput(file.outputPath);
    err_ << "wayfold-cli: " << output << ": written as " << target_.GetDescription() << " (" << target_.formatId
         << ") and read back with " << Counted(file.wayPointsWritten, "waypoint") << "\n";
    TransformLine(file);
    for (const ConversionLoss& loss : file.losses) {
        err_ << "wayfold-cli: loss: " << output << ": " << LossKindName(loss.kind);
        if (!loss.subject.empty()) err_ << " (" << loss.subject << ")";
        err_ << ": " << DescribeLoss(loss, Language::English) << "\n";
    }
    if (file.losses.empty()) err_ << "wayfold-cli: " << output << ": nothing was left out\n";
}

Json ConvertReport::JsonOf(const std::string& given, const BatchFileResult& file) const {
    bool opened = Opened(file);
    Json json = JsonObject("convert");
    json["file"] = given;
    json["outcome"] = OutcomeName(file.outcome);
    json["output"] = file.outputPath.empty() ? Json(nullptr) : Json(file.outputPath);
    json["target"] = FormatJson(target_);
    json["format"] = opened ? FormatJson(*file.read.format) : Json(nullptr);
    json["counts"] = opened ? CountsJson(file.counts) : Json(nullptr);
    json["warnings"] = WarningsJson(file.sourcePath, file.read);
    json["losses"] = LossesJson(file.losses);
    json["transforms"] = TransformsJson(file.transforms);
    json["reason"] = file.reason.empty() ? Json(nullptr) : Json(file.reason);
    json["error"] = opened ? Json(nullptr) : OpenErrorJson(file.sourcePath, file.read);
    return json;
}
