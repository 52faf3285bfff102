#include "app/logic/BatchConvert.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include <sys/stat.h>

#include "app/logic/BatchWorkers.h"
#include "app/logic/FileSummary.h"
#include "app/logic/TransformTexts.h"
#include "core/Conversion.h"
#include "platform/AtomicFile.h"
#include "platform/FileSystem.h"
#include "platform/TemporaryFiles.h"

namespace {

bool HoldsNonAscii(const std::string& bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// Creates the folder and any parents it lacks; an existing folder is simply used.
// Returns 0, or the errno of the failure.
int MakeOutputFolder(const std::string& folder) {
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    return code.value();
}

// "失敗!", the end of the file's line, and why.
void LogFailure(ILogSink& log, const std::string& reason, Language language) {
    log.AppendLog(LogTexts(language).failed);
    log.AppendLog(kLogLineEnd);
    log.AppendNote(reason);
}

// What the log says after a file's line: warnings about its source and its output.
struct FileWarnings {
    struct Warning {
        std::string shown;  // the log's language
        std::string english;
        std::optional<ConversionLoss> loss;  // the loss it tells of, if any
    };
    std::vector<Warning> lines;
    const char* prefix = kWarningPrefix;

    void Add(const std::string& shown, const std::string& english, std::optional<ConversionLoss> loss = {}) {
        lines.push_back({shown, english, std::move(loss)});
    }
    void Flush(ILogSink& log) {
        for (const Warning& warning : lines) {
            if (warning.loss) {
                log.AppendLossWarning(*warning.loss, prefix + warning.shown, warning.english);
            } else {
                log.AppendWarning(prefix + warning.shown, warning.english);
            }
        }
        lines.clear();
    }
};

}  // namespace

FileCounts CountsOf(const CGPSFile& file) {
    return {file.GetWayPointCount(), file.GetRouteCount(), file.GetTrackCount(), file.GetTrackPointCount(),
            file.GetMapCount()};
}

void ILogSink::AppendNote(const std::string& line) {
    AppendLog(kLogNoteIndent + line);
    AppendLog(kLogLineEnd);
}

void ILogSink::AppendWarning(const std::string& line, const std::string&) { AppendNote(line); }

void ILogSink::AppendLossWarning(const ConversionLoss&, const std::string& line, const std::string& english) {
    AppendWarning(line, english);
}

namespace {

// A file's log, kept while the file is converted beside others and given to the
// batch's log, on the batch's thread, as far as it goes once every file before it has
// been logged: the file under way shows its line as it grows, as it always did.
class RecordedLog : public ILogSink {
public:
    void AppendLog(const std::string& text) override { Add({Kind::Text, text, {}, {}}); }
    void AppendNote(const std::string& line) override { Add({Kind::Note, line, {}, {}}); }
    void AppendWarning(const std::string& line, const std::string& english) override {
        Add({Kind::Warning, line, english, {}});
    }
    void AppendLossWarning(const ConversionLoss& loss, const std::string& line, const std::string& english) override {
        Add({Kind::LossWarning, line, english, loss});
    }
    // Gives log what was added since shown, and moves shown on.
    void ReplayTo(ILogSink& log, size_t& shown) const {
        std::vector<Entry> fresh;
        {
            std::lock_guard<std::mutex> guard(mutex_);
            if (shown >= entries_.size()) return;
            fresh.assign(entries_.begin() + static_cast<std::ptrdiff_t>(shown), entries_.end());
            shown = entries_.size();
        }
        for (const Entry& entry : fresh) {
            switch (entry.kind) {
            case Kind::Text: log.AppendLog(entry.line); break;
            case Kind::Note: log.AppendNote(entry.line); break;
            case Kind::Warning: log.AppendWarning(entry.line, entry.english); break;
            case Kind::LossWarning: log.AppendLossWarning(*entry.loss, entry.line, entry.english); break;
            }
        }
    }

private:
    enum class Kind { Text, Note, Warning, LossWarning };
    struct Entry {
        Kind kind;
        std::string line;
        std::string english;
        std::optional<ConversionLoss> loss;
    };
    void Add(Entry entry) {
        std::lock_guard<std::mutex> guard(mutex_);
        entries_.push_back(std::move(entry));
    }
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// What every file of one run of BatchConvert shares; read only while files are converted.
struct BatchSetup {
    BatchSetup(const CGPSFileManager& manager, const BatchRequest& request, std::string outputFolder, bool newFolder)
        : request(request),
          language(request.language),
          texts(LogTexts(language)),
          manager(manager),
          sourceFolder(request.sourceFolder),
          targetIndex(request.targetIndex),
          target(manager.GetFormat(targetIndex)),
          targetExtension(target ? target->GetExtension() : std::string()),
          outputFolder(std::move(outputFolder)),
          newFolder(newFolder) {}

    const BatchRequest& request;
    Language language;
    const BatchLogTexts& texts;
    const CGPSFileManager& manager;
    const std::string& sourceFolder;
    int32_t targetIndex;
    const CGPSFile* target;
    std::string targetExtension;
    std::string outputFolder;
    bool newFolder;
};

// What a file being converted asks of the batch that runs it.
class IFileContext {
public:
    virtual ~IFileContext() = default;
    // Reports the step before it starts; false once the file is not wanted any more.
    virtual bool Step(BatchStep step) = 0;
    enum class Folder { Ready, Failed, NotWanted };
    // The output folder made (once) and cleared of what dead saves left; Failed with
    // error (an errno) when it cannot be made.
    virtual Folder PrepareOutputFolder(int& error) = 0;
};

// One file of a batch: read, converted, written, checked (Run, on a worker), then given
// its name (Publish, in the files' order). Its log lines wait in Log() until then.
class FileConversion {
public:
    enum class FileEnd { Converted, Skipped, NotRecognised, Failed, EndsBatch, AwaitsName, NotWanted };

    FileConversion(const BatchSetup& setup, std::string name) : setup_(setup), texts_(setup.texts), name_(std::move(name)) {
        warnings_.prefix = texts_.warningPrefix;
    }

    // Never throws: running out of memory ends the batch at this file.
    FileEnd Run(IFileContext& context) {
        try {
            return Convert(context);
        } catch (const std::bad_alloc&) {
            // Whatever the file held has been given back by now; what is left says so.
            conversion_.reset();
            file_.outcome = BatchFileOutcome::Failed;
            try {
                file_.reason = WithoutReasonPrefix(LogTexts(Language::English).reasonOutOfMemory, Language::English);
                LogFailure(log_, texts_.reasonOutOfMemory, setup_.language);
            } catch (const std::bad_alloc&) {
            }
            return FileEnd::EndsBatch;
        }
    }
    // For AwaitsName: gives the checked output its name.
    FileEnd Publish();

    const RecordedLog& Log() const { return log_; }
    const BatchFileResult& Result() const { return file_; }

private:
    // A note in a language: the log's for the log, English for the file's result.
    using Note = std::function<std::string(Language)>;

    FileEnd Convert(IFileContext& context);
    void EndLine() {
        log_.AppendLog(kLogLineEnd);
        warnings_.Flush(log_);
    }
    FileEnd NotOpened(const std::string& sourcePath, const OpenReport& opened);
    // Another program (a second batch) gave a file the output's name since it was
    // looked at: theirs stays, this one is gone, and the file is skipped as existing.
    static bool LostTheName(const ConvertOutcome& outcome) {
        return outcome.step == ConvertStep::Save && outcome.saveError.step == platform::SaveStep::AlreadyExists;
    }
    FileEnd Skipped() {
        file_.outcome = BatchFileOutcome::Exists;
        log_.AppendLog(texts_.exists);
        EndLine();
        return FileEnd::Skipped;
    }
    // The end of the line of a file that ends the batch: outcomeText, the note, the
    // warnings; the file's result keeps the note in English.
    FileEnd EndsBatch(BatchFileOutcome outcome, const char* outcomeText, const Note& note) {
        file_.outcome = outcome;
        file_.reason = WithoutReasonPrefix(note(Language::English), Language::English);
        log_.AppendLog(outcomeText);
        log_.AppendLog(kLogLineEnd);
        log_.AppendNote(note(setup_.language));
        warnings_.Flush(log_);
        return FileEnd::EndsBatch;
    }
    FileEnd SaveFailed() {
        return EndsBatch(BatchFileOutcome::Failed, texts_.failed, [this](Language language) {
            return ConversionFailureNote(outcome_, setup_.target, file_.outputPath, language);
        });
    }

    const BatchSetup& setup_;
    const BatchLogTexts& texts_;
    std::string name_;
    RecordedLog log_;
    FileWarnings warnings_;
    BatchFileResult file_;
    std::unique_ptr<Conversion> conversion_;
    ConvertOutcome outcome_;  // the conversion's, kept as it goes
};

FileConversion::FileEnd FileConversion::NotOpened(const std::string& sourcePath, const OpenReport& opened) {
    Language language = setup_.language;
    if (opened.read != platform::ReadResult::Ok) {
        // The true reason in the line: a file that is not there, or that may not be
        // read, is no unknown format.
        log_.AppendLog(ReadFailureLineText(opened.read, opened.readFailure, language));
        EndLine();
        log_.AppendWarning(texts_.reasonPrefix + ReadFailureText(opened.read, opened.readFailure, language),
                           sourcePath + ": " + platform::DescribeReadFailure(opened.read, opened.readFailure));
        return FileEnd::Failed;
    }
    log_.AppendLog(texts_.notRecognised);
    EndLine();
    // A damaged file of a known format says what is wrong with it and where; a file
    // the format its extension names refused says what that format found.
    if (opened.Damaged()) {
        log_.AppendWarning(texts_.reasonPrefix + ReadWarningOf(opened, language).detail,
                           sourcePath + ": " + DescribeRefusal(opened.parse, Language::English));
    } else if (opened.parse.refusal) {
        log_.AppendWarning(std::string(texts_.reasonNotKnownFormat) + " (" +
                               DescribeProblem(opened.parse.refusal, language) + ")",
                           sourcePath + ": not a GPS file of a known format (" +
                               DescribeProblem(opened.parse.refusal, Language::English) + ")");
    }
    return FileEnd::NotRecognised;
}

FileConversion::FileEnd FileConversion::Convert(IFileContext& context) {
    const CGPSFileManager& manager = setup_.manager;
    Language language = setup_.language;
    std::string sourcePath = setup_.sourceFolder + name_;
    file_.sourcePath = sourcePath;
    log_.AppendLog(sourcePath);
    log_.AppendLog(kLogEllipsis);

    if (!context.Step(BatchStep::Reading)) return FileEnd::NotWanted;
    OpenReport& opened = file_.read;
    std::unique_ptr<CGPSFile> source = manager.OpenFile(sourcePath, &opened);
    if (!source) {
        file_.outcome = BatchFileOutcome::NotOpened;
        return NotOpened(sourcePath, opened);
    }
    file_.counts = CountsOf(*source);
    // A code page the person did not choose is named where it mattered (texts beyond
    // ASCII), so that a wrong guess is seen before it is written on.
    if (platform::CodePageOrigin origin = source->TextCodePageOrigin();
        (origin == platform::CodePageOrigin::Found || origin == platform::CodePageOrigin::Locale) &&
        HoldsNonAscii(source->CodePageTextBytes())) {
        warnings_.Add(CodePageLine(*source, language), sourcePath + ": " + CodePageLine(*source, Language::English));
    }
    if (opened.parse.ReadInPart()) {
        warnings_.Add(ReadWarningOf(opened, language).detail,
                      sourcePath + ": " + DescribeLeftOut(opened.parse, Language::English));
    }
    // The target is chosen once for files of several formats; one that cannot
    // reach it is no reason to stop the others.
    if (!manager.CanConvert(*source, setup_.targetIndex)) {
        file_.outcome = BatchFileOutcome::CannotReach;
        log_.AppendLog(texts_.cannotReach);
        EndLine();
        return FileEnd::Skipped;
    }

    std::string outputName = OutputFileName(name_, source->GetExtension(), setup_.targetExtension);
    log_.AppendLog(texts_.converting);
    log_.AppendLog(outputName);
    log_.AppendLog(kLogEllipsis);
    std::string outputPath = setup_.outputFolder + outputName;
    file_.outputPath = outputPath;

    // A look at the name, never an open: a FIFO there would hold an open up. A file
    // that exists, held by another program or not, is never replaced.
    platform::FileKind existing = platform::KindOfName(outputPath);
    if (existing == platform::FileKind::Regular) return Skipped();
    if (existing != platform::FileKind::Missing) {
        file_.outcome = BatchFileOutcome::Failed;
        auto note = [&](Language noteLanguage) {
            return LogTexts(noteLanguage).reasonNameTaken + std::string("(") + FileKindText(existing, noteLanguage) + ")";
        };
        file_.reason = WithoutReasonPrefix(note(Language::English), Language::English);
        log_.AppendLog(texts_.exists);
        EndLine();
        platform::ReadFailure kind{0, existing};
        log_.AppendWarning(note(language),
                           outputPath + ": " + platform::DescribeReadFailure(platform::ReadResult::NotRegularFile, kind) +
                               "; nothing is written under that name");
        return FileEnd::Failed;
    }

    int folderError = 0;
    switch (context.PrepareOutputFolder(folderError)) {
    case IFileContext::Folder::Ready: break;
    case IFileContext::Folder::NotWanted: return FileEnd::NotWanted;
    case IFileContext::Folder::Failed:
        return EndsBatch(BatchFileOutcome::Failed, texts_.failed, [&](Language noteLanguage) {
            return LogTexts(noteLanguage).reasonNoFolder + setup_.outputFolder + " (" +
                   SystemErrorText(folderError, noteLanguage) + ")";
        });
    }
    if (!context.Step(BatchStep::Converting)) return FileEnd::NotWanted;
    ConversionRequest request;
    request.targetIndex = setup_.targetIndex;
    request.destination = ConvertDestination(outputPath);
    request.acceptPartial = setup_.request.acceptPartial;
    // The batch clears its folder of what dead saves left once, when it prepares it.
    request.clearStaleTemporaries = false;
    request.writeOptions = setup_.request.writeOptions;
    request.transforms = setup_.request.transforms;
    conversion_ = std::make_unique<Conversion>(manager, std::move(request));
    // The source goes as its model is made, and the model as the target is built: the
    // read-back that follows the writer takes the room they held.
    bool built = conversion_->Build(std::move(source), SourceReadInPart(opened));
    outcome_ = conversion_->Outcome();
    if (!built) return SaveFailed();
    // Written to a file nobody else can see, read back as it is written.
    bool written = conversion_->Write();
    outcome_ = conversion_->Outcome();
    if (!written) {
        if (LostTheName(outcome_)) return Skipped();
        return SaveFailed();
    }
    file_.losses = outcome_.losses;
    file_.transforms = outcome_.transforms;
    file_.wayPointsWritten = outcome_.wayPointsWritten;
    // What the transforms did comes first: the losses are of what they left.
    if (std::string changed = TransformReportText(outcome_.transforms, language); !changed.empty()) {
        warnings_.Add(changed, outputPath + ": " + TransformReportText(outcome_.transforms, Language::English));
    }
    for (const ConversionLoss& loss : outcome_.losses) {
        warnings_.Add(DescribeLoss(loss, language), outputPath + ": " + DescribeLoss(loss, Language::English), loss);
    }

    if (!context.Step(BatchStep::Checking)) return FileEnd::NotWanted;
    // A bad result is dropped without ever having had the name.
    bool checked = conversion_->Check();
    outcome_ = conversion_->Outcome();
    if (!checked) {
        return EndsBatch(BatchFileOutcome::CheckFailed, texts_.checkFailed, [this](Language noteLanguage) {
            return ConversionFailureNote(outcome_, setup_.target, file_.outputPath, noteLanguage);
        });
    }
    return FileEnd::AwaitsName;
}

FileConversion::FileEnd FileConversion::Publish() {
    bool published = conversion_ && conversion_->Publish();
    if (conversion_) outcome_ = conversion_->Outcome();
    conversion_.reset();
    if (!published) {
        if (LostTheName(outcome_)) return Skipped();
        return SaveFailed();
    }
    file_.outcome = BatchFileOutcome::Converted;
    log_.AppendLog(texts_.succeeded);
    EndLine();
    return FileEnd::Converted;
}

// Paths compared as a file system that ignores the case of ASCII letters (a FAT
// memory card) compares them: two files whose names could meet there are never
// converted at once.
std::string FoldedPath(const std::string& path) {
    std::string folded = path;
    for (char& c : folded) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
}

// The files of one run of BatchConvert, as the workers see them.
class BatchFiles : public IOrderedFiles {
public:
    BatchFiles(const BatchSetup& setup, const std::vector<std::string>& names, ILogSink& log, IBatchProgress* progress,
               BatchResult& result)
        : setup_(setup), names_(names), log_(log), progress_(progress), result_(result), files_(names.size()),
          namesInFolder_(names.size()) {}

    void SetWorkers(OrderedWorkers& workers) { workers_ = &workers; }

    void Work(size_t index, const std::function<bool(BatchStep)>& step) override;
    void OnStep(size_t index, BatchStep step) override {
        FileState& state = files_[index];
        if (state.conversion) state.conversion->Log().ReplayTo(log_, state.logShown);
        if (progress_) progress_->OnBatchStep(index, names_.size(), step);
    }
    bool Finish(size_t index) override;
    bool StopRequested() override { return progress_ && progress_->StopRequested(); }
    bool MustFollow(size_t later, size_t earlier) override;

private:
    struct FileState {
        std::unique_ptr<FileConversion> conversion;
        FileConversion::FileEnd end = FileConversion::FileEnd::EndsBatch;
        size_t logShown = 0;  // entries of its log given to the batch's log so far
    };
    class Context;

    IFileContext::Folder PrepareOutputFolder(size_t index, int& error);
    // The names a file may touch: its source (by name and by what it is on the disk)
    // and every name its output could take.
    const std::vector<std::string>& NamesInFolder(size_t index);

    const BatchSetup& setup_;
    const std::vector<std::string>& names_;
    ILogSink& log_;
    IBatchProgress* progress_;
    BatchResult& result_;
    OrderedWorkers* workers_ = nullptr;
    std::vector<FileState> files_;  // each touched by its worker, then by Finish
    std::vector<std::vector<std::string>> namesInFolder_;  // the calling thread's
    std::mutex folderMutex_;
    bool folderPrepared_ = false;
    int folderError_ = 0;
};

class BatchFiles::Context : public IFileContext {
public:
    Context(BatchFiles& files, size_t index, const std::function<bool(BatchStep)>& step)
        : files_(files), index_(index), step_(step) {}
    bool Step(BatchStep step) override { return step_(step); }
    Folder PrepareOutputFolder(int& error) override { return files_.PrepareOutputFolder(index_, error); }

private:
    BatchFiles& files_;
    size_t index_;
    const std::function<bool(BatchStep)>& step_;
};

void BatchFiles::Work(size_t index, const std::function<bool(BatchStep)>& step) {
    FileState& state = files_[index];
    try {
        state.conversion = std::make_unique<FileConversion>(setup_, names_[index]);
    } catch (const std::bad_alloc&) {
        return;  // Finish says so
    }
    Context context(*this, index, step);
    state.end = state.conversion->Run(context);
}

IFileContext::Folder BatchFiles::PrepareOutputFolder(size_t index, int& error) {
    {
        std::lock_guard<std::mutex> guard(folderMutex_);
        if (folderPrepared_) {
            error = folderError_;
            return folderError_ == 0 ? IFileContext::Folder::Ready : IFileContext::Folder::Failed;
        }
    }
    // The folder is made by the first file that goes into it, as converting one file
    // after the other makes it: a file ahead waits until the files before it are done,
    // so that a batch that ends or stops before it leaves no folder that it would not.
    if (!workers_->WaitUntilFirst(index)) return IFileContext::Folder::NotWanted;
    std::lock_guard<std::mutex> guard(folderMutex_);
    if (!folderPrepared_) {
        folderPrepared_ = true;
        if (setup_.newFolder) folderError_ = MakeOutputFolder(setup_.outputFolder);
        if (folderError_ == 0) platform::RemoveStaleTemporaryFiles(setup_.outputFolder);
    }
    error = folderError_;
    return folderError_ == 0 ? IFileContext::Folder::Ready : IFileContext::Folder::Failed;
}

bool BatchFiles::Finish(size_t index) {
    using FileEnd = FileConversion::FileEnd;
    FileState& state = files_[index];
    FileEnd end = state.end;
    BatchFileResult outOfMemory;
    try {
        if (!state.conversion) throw std::bad_alloc();
        if (end == FileEnd::AwaitsName) end = state.conversion->Publish();
        state.conversion->Log().ReplayTo(log_, state.logShown);
    } catch (const std::bad_alloc&) {
        end = FileEnd::EndsBatch;
        outOfMemory.outcome = BatchFileOutcome::Failed;
        try {
            outOfMemory.reason = WithoutReasonPrefix(LogTexts(Language::English).reasonOutOfMemory, Language::English);
            LogFailure(log_, setup_.texts.reasonOutOfMemory, setup_.language);
        } catch (const std::bad_alloc&) {
        }
    }
    if (state.conversion && SourceReadInPart(state.conversion->Result().read)) ++result_.readInPart;
    if (progress_) progress_->OnFileDone(index, state.conversion ? state.conversion->Result() : outOfMemory);
    // What the file held goes now; a batch of many files keeps only what is under way.
    state.conversion.reset();
    switch (end) {
    case FileEnd::Converted: ++result_.converted; break;
    case FileEnd::Skipped: ++result_.skipped; break;
    case FileEnd::NotRecognised: ++result_.notRecognised; break;
    case FileEnd::Failed: ++result_.failed; break;
    case FileEnd::EndsBatch:
    case FileEnd::AwaitsName:
    case FileEnd::NotWanted: return false;
    }
    return true;
}

const std::vector<std::string>& BatchFiles::NamesInFolder(size_t index) {
    std::vector<std::string>& names = namesInFolder_[index];
    if (!names.empty()) return names;
    const std::string& name = names_[index];
    std::string sourcePath = setup_.sourceFolder + name;
    names.push_back(FoldedPath(sourcePath));
    // Two names of one file (links) are one source: its read takes a lock that a
    // second read of it at the same time would find held.
    struct stat info {};
    if (::stat(sourcePath.c_str(), &info) == 0) {
        names.push_back("\n" + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino));
    }
    // The output's name depends on the format the source turns out to be: any of
    // those OutputFileName can give.
    names.push_back(FoldedPath(setup_.outputFolder + name));
    names.push_back(FoldedPath(setup_.outputFolder + name + "." + setup_.targetExtension));
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) {
        names.push_back(FoldedPath(setup_.outputFolder + name.substr(0, dot + 1) + setup_.targetExtension));
    }
    return names;
}

bool BatchFiles::MustFollow(size_t later, size_t earlier) {
    const std::vector<std::string>& laterNames = NamesInFolder(later);
    const std::vector<std::string>& earlierNames = NamesInFolder(earlier);
    for (const std::string& name : laterNames) {
        if (std::find(earlierNames.begin(), earlierNames.end(), name) != earlierNames.end()) return true;
    }
    return false;
}

}  // namespace

size_t BatchWorkerCount(size_t requested, size_t fileCount) {
    size_t count = requested != 0 ? requested : std::thread::hardware_concurrency();
    return std::max<size_t>(1, std::min(count, fileCount));
}

bool BatchConvert(const CGPSFileManager& manager, const BatchRequest& request, ILogSink& log,
                  ISettingsStore& settings, IBatchProgress* progress, BatchResult* result) {
    BatchResult unused;
    BatchResult& outcome = result ? *result : unused;
    outcome = BatchResult{};

    bool effectiveFlag = request.createNewFolder && !request.newFolderName.empty();
    settings.WriteInt(kSettingsSection, kKeyCreateNewFolder, effectiveFlag ? 1 : 0);
    settings.WriteText(kSettingsSection, kKeyNewFolderName, request.newFolderName);
    BatchSetup setup(manager, request, OutputFolder(request.sourceFolder, effectiveFlag, request.newFolderName),
                     effectiveFlag);

    const std::vector<std::string>& fileNames = request.fileNames;
    BatchFiles files(setup, fileNames, log, progress, outcome);
    OrderedWorkers pool(files, fileNames.size(), BatchWorkerCount(request.workers, fileNames.size()));
    files.SetWorkers(pool);
    size_t stoppedAt = 0;
    switch (pool.Run(stoppedAt)) {
    case OrderedWorkers::End::RanToEnd: break;
    case OrderedWorkers::End::Ended: outcome.ranToEnd = false; break;
    case OrderedWorkers::End::Stopped:
        log.AppendLog(StoppedText(fileNames.size() - stoppedAt, request.language));
        log.AppendLog(kLogLineEnd);
        outcome.ranToEnd = false;
        break;
    }
    return outcome.Succeeded();
}
