#include "core/Conversion.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include <sys/stat.h>

#include "core/TextCodePage.h"
#include "platform/FileImage.h"
#include "platform/FileSystem.h"
#include "platform/TemporaryFiles.h"

namespace {

// The name a stream's temporary file is begun under, in the temporary folder: it
// picks the folder and the extension, and is never given to the file.
constexpr char kStreamFileName[] = "wayfold-stream.";
// A stream is sent this much at a time, the pages behind given back as it goes.
constexpr size_t kSendBlock = size_t(1) << 20;

// The folder of a path, ending with '/': "./" for a bare name.
std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

Conversion::Conversion(const CGPSFileManager& manager, ConversionRequest request)
    : manager_(manager), request_(std::move(request)) {}

Conversion::~Conversion() { Abandon(); }

void Conversion::Abandon() {
    follower_.reset();
    file_.Abandon();
    target_.reset();
}

bool Conversion::Fail(ConvertStep step) {
    outcome_.step = step;
    stage_ = Stage::Failed;
    Abandon();
    return false;
}

bool Conversion::WouldWorsen() const {
    const ConvertDestination& destination = request_.destination;
    return sourceReadInPart_ && !request_.acceptPartial && !destination.stream &&
           destination.policy == platform::ReplacePolicy::Replace &&
           platform::KindOfName(destination.path) == platform::FileKind::Regular;
}

bool Conversion::Refused() { return Fail(ConvertStep::Worsens); }

bool Conversion::Build(const CGPSFile& source, bool sourceReadInPart) {
    if (stage_ != Stage::New) return false;
    sourceReadInPart_ = sourceReadInPart;
    if (WouldWorsen()) return Refused();
    const CGPSFile* prototype = manager_.GetFormat(request_.targetIndex);
    if (!prototype || !prototype->CanBuildFrom(source)) return Fail(ConvertStep::NoRoute);
    sourcePage_ = CodePageOfTexts(source);
    std::optional<gps::Data> data = ReadModel(source);
    if (!data) {
        outcome_.outOfMemory = true;
        return Fail(ConvertStep::Import);
    }
    return BuildFromModel(std::move(*data), sourceReadInPart) && AddSourceLosses(source.Losses());
}

bool Conversion::Build(std::unique_ptr<CGPSFile>&& source, bool sourceReadInPart) {
    std::unique_ptr<CGPSFile> file = std::move(source);
    if (stage_ != Stage::New) return false;
    sourceReadInPart_ = sourceReadInPart;
    if (WouldWorsen()) return Refused();
    const CGPSFile* prototype = manager_.GetFormat(request_.targetIndex);
    if (!file || !prototype || !prototype->CanBuildFrom(*file)) return Fail(ConvertStep::NoRoute);
    sourcePage_ = CodePageOfTexts(*file);
    std::optional<gps::Data> data = TakeModel(*file);
    std::vector<ConversionLoss> sourceLosses = file->Losses();
    file.reset();
    if (!data) {
        outcome_.outOfMemory = true;
        return Fail(ConvertStep::Import);
    }
    return BuildFromModel(std::move(*data), sourceReadInPart) && AddSourceLosses(sourceLosses);
}

// What a source noted on itself while it was read (what its format holds that the
// model has no place for: a KML area, a placemark without coordinates) is lost in
// every conversion from it, beside what the target notes.
bool Conversion::AddSourceLosses(const std::vector<ConversionLoss>& losses) {
    for (const ConversionLoss& loss : losses) AddLoss(outcome_.losses, loss.kind, loss.count, loss.subject);
    return true;
}

bool Conversion::BuildFromModel(gps::Data&& data, bool sourceReadInPart) {
    if (stage_ != Stage::New) return false;
    sourceReadInPart_ = sourceReadInPart;
    if (WouldWorsen()) return Refused();
    try {
        outcome_.transforms = gps::transforms::Apply(request_.transforms, data);
    } catch (const std::bad_alloc&) {
        outcome_.outOfMemory = true;
        return Fail(ConvertStep::Import);
    }
    target_ = manager_.BuildTargetFromModel(std::move(data), request_.targetIndex, request_.writeOptions, outcome_,
                                            sourcePage_);
    if (!target_) return Fail(outcome_.step);
    stage_ = Stage::Built;
    return true;
}

bool Conversion::Adopt(std::unique_ptr<CGPSFile> target, bool sourceReadInPart) {
    if (stage_ != Stage::New) return false;
    sourceReadInPart_ = sourceReadInPart;
    if (WouldWorsen()) return Refused();
    const CGPSFile* prototype = manager_.GetFormat(request_.targetIndex);
    if (!target || !prototype || target->formatId != prototype->formatId) return Fail(ConvertStep::NoRoute);
    try {
        outcome_.losses = target->Losses();
        outcome_.written = target->CountContents();
    } catch (const std::bad_alloc&) {
        outcome_.outOfMemory = true;
        return Fail(ConvertStep::Import);
    }
    outcome_.wayPointsWritten = target->GetWayPointCount();
    target_ = std::move(target);
    stage_ = Stage::Built;
    return true;
}

bool Conversion::Write() {
    if (stage_ != Stage::Built) return false;
    outcome_.step = ConvertStep::Save;
    const CGPSFile* format = manager_.GetFormat(request_.targetIndex);
    const ConvertDestination& destination = request_.destination;
    if (destination.stream) {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error) {
            outcome_.saveError = {platform::SaveStep::CreateTemporary, error.value()};
            return Fail(ConvertStep::Save);
        }
        if (!file_.BeginNeverNamed((folder / (kStreamFileName + format->GetExtension())).string())) {
            outcome_.saveError = file_.Error();
            return Fail(ConvertStep::Save);
        }
    } else {
        // A save killed before it named its file left it hidden in the folder; the
        // next conversion into that folder takes it away.
        if (request_.clearStaleTemporaries) platform::RemoveStaleTemporaryFiles(FolderOf(destination.path));
        if (!file_.Begin(destination.path, destination.policy)) {
            outcome_.saveError = file_.Error();
            return Fail(ConvertStep::Save);
        }
    }
    // The read-back starts with the first block written and follows the writer on a
    // thread of its own, reading the temporary file through its descriptor.
    try {
        follower_ = std::make_unique<FollowingReadBack>(*format);
    } catch (const std::bad_alloc&) {
        follower_.reset();
    }
    IWriteObserver* observer = follower_ && follower_->Following() ? follower_.get() : nullptr;
    outcome_.saveError = target_->WriteInto(file_, observer);
    // What the target held goes now: the check has the room.
    target_.reset();
    if (outcome_.saveError.step != platform::SaveStep::None) return Fail(ConvertStep::Save);
    stage_ = Stage::Written;
    return true;
}

bool Conversion::Check() {
    if (stage_ != Stage::Written) return false;
    outcome_.step = ConvertStep::Check;
    bool passed = follower_ && follower_->Following() ? CheckFollowed() : CheckWhole();
    follower_.reset();
    if (!passed) return Fail(ConvertStep::Check);
    stage_ = Stage::Checked;
    return true;
}

bool Conversion::CheckFollowed() {
    FollowingReadBack::Result read = follower_->Finish();
    const CGPSFile* format = manager_.GetFormat(request_.targetIndex);
    if (read.file && &follower_->Format() == format) {
        // What a map of the file would refuse (an empty file, one too large) is left to
        // the whole read, as is a file the writer's count and the reader's disagree on.
        struct stat info {};
        bool whole = ::fstat(file_.Descriptor(), &info) == 0 && info.st_size > 0 &&
                     static_cast<uint64_t>(info.st_size) == read.bytesRead && read.bytesRead < platform::kMaxFileSize;
        if (whole) {
            outcome_.readBack = OpenReport{};
            outcome_.readBack.format = format;
            outcome_.readBack.parse = std::move(read.report);
            try {
                outcome_.readBackCounts = read.file->CountContents();
            } catch (const std::bad_alloc&) {
                outcome_.outOfMemory = true;
                return false;
            }
            outcome_.wayPointsReadBack = read.file->GetWayPointCount();
            outcome_.checkedWhileWritten = true;
            return Decide();
        }
    }
    read.file.reset();
    return CheckWhole();
}

bool Conversion::CheckWhole() {
    outcome_.readBack = OpenReport{};
    outcome_.wayPointsReadBack = -1;
    const CGPSFile* format = manager_.GetFormat(request_.targetIndex);
    // The bytes of the temporary file itself: what another program does with the
    // output's name or with locks on it cannot fail a good file or pass a bad one.
    platform::FileImage image;
    outcome_.readBack.read = image.Map(file_.Descriptor());
    outcome_.readBack.readFailure = image.Failure();
    if (outcome_.readBack.read == platform::ReadResult::Ok) {
        try {
            // Asked of the format it was written as first, whatever the output's name
            // says; another format that takes the bytes does not pass them. A large
            // output is read once, front to back: its pages leave memory behind the
            // reader, so that it is never resident whole.
            std::unique_ptr<CGPSFile> written =
                manager_.ParseFile(image.Bytes(), format->GetExtension(), outcome_.readBack,
                                   [&image](uint64_t offset) { image.GiveBackBefore(offset); });
            if (written && outcome_.readBack.format == format) {
                outcome_.readBackCounts = written->CountContents();
                outcome_.wayPointsReadBack = written->GetWayPointCount();
            }
        } catch (const std::bad_alloc&) {
            outcome_.wayPointsReadBack = -1;
            outcome_.readBack.parse.refusal.kind = ProblemKind::OutOfMemory;
        }
    }
    if (outcome_.readBack.read == platform::ReadResult::OutOfMemory ||
        outcome_.readBack.parse.refusal.kind == ProblemKind::OutOfMemory) {
        outcome_.outOfMemory = true;
    }
    if (outcome_.readBack.read != platform::ReadResult::Ok) return false;
    return Decide();
}

// The read-back passes only when its reader read every byte without a fault and
// found every count the target was built with.
bool Conversion::Decide() {
    if (outcome_.wayPointsReadBack < 0) return false;
    if (outcome_.ReadBackDamaged()) return false;
    if (outcome_.wayPointsReadBack != outcome_.wayPointsWritten) return false;
    return !FirstDifference(outcome_.written, outcome_.readBackCounts);
}

bool Conversion::Publish() {
    if (stage_ != Stage::Checked) return false;
    if (request_.destination.stream) return Send();
    // An existing file may have appeared since the conversion began.
    if (WouldWorsen()) return Refused();
    outcome_.step = ConvertStep::Save;
    if (!file_.Publish()) {
        outcome_.saveError = file_.Error();
        return Fail(ConvertStep::Save);
    }
    outcome_.step = ConvertStep::Done;
    stage_ = Stage::Done;
    return true;
}

bool Conversion::Send() {
    outcome_.step = ConvertStep::Send;
    platform::FileImage image;
    platform::ReadResult read = image.Map(file_.Descriptor());
    if (read != platform::ReadResult::Ok) {
        outcome_.outOfMemory = read == platform::ReadResult::OutOfMemory;
        int error = image.Failure().error;
        outcome_.saveError = {platform::SaveStep::Write, error != 0 ? error : (outcome_.outOfMemory ? ENOMEM : EIO)};
        return Fail(ConvertStep::Send);
    }
    std::span<const uint8_t> bytes = image.Bytes();
    for (size_t sent = 0; sent < bytes.size();) {
        size_t block = std::min(kSendBlock, bytes.size() - sent);
        if (int error = request_.destination.stream->Send(bytes.subspan(sent, block)); error != 0) {
            outcome_.saveError = {platform::SaveStep::Write, error};
            return Fail(ConvertStep::Send);
        }
        sent += block;
        image.GiveBackBefore(sent);
    }
    Abandon();
    outcome_.step = ConvertStep::Done;
    stage_ = Stage::Done;
    return true;
}

bool Conversion::Run(std::unique_ptr<CGPSFile>&& source, bool sourceReadInPart) {
    return Build(std::move(source), sourceReadInPart) && Write() && Check() && Publish();
}

// The registry's one-call conversions, kept here so that the registry need not know
// the conversion that builds on it.
int CGPSFileManager::Convert(const CGPSFile& source, int32_t targetIndex, const std::string& outputPath,
                             ConvertOutcome* outcome) const {
    ConversionRequest request;
    request.targetIndex = targetIndex;
    request.destination = ConvertDestination(outputPath);
    Conversion conversion(*this, std::move(request));
    bool done = conversion.Build(source, false) && conversion.Write() && conversion.Check() && conversion.Publish();
    if (outcome) *outcome = conversion.Outcome();
    return done ? 1 : 0;
}

int CGPSFileManager::ConvertModel(const gps::Data& data, int32_t targetIndex, const std::string& outputPath,
                                  ConvertOutcome* outcome) const {
    ConversionRequest request;
    request.targetIndex = targetIndex;
    request.destination = ConvertDestination(outputPath);
    Conversion conversion(*this, std::move(request));
    bool done = false;
    try {
        gps::Data copy = data;
        done = conversion.BuildFromModel(std::move(copy), false) && conversion.Write() && conversion.Check() &&
               conversion.Publish();
    } catch (const std::bad_alloc&) {
        done = false;
    }
    if (outcome) *outcome = conversion.Outcome();
    return done ? 1 : 0;
}
