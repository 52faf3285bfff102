#include "core/GPSFileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include "platform/FileSystem.h"


std::string FileExtension(const std::string& path) {
    size_t nameStart = path.find_last_of('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return {};
    return path.substr(dot + 1);
}

bool ExtensionsMatch(const std::string& fileExtension, const std::string& formatExtension) {
    if (fileExtension.size() != formatExtension.size()) return false;
    for (size_t i = 0; i < fileExtension.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(fileExtension[i]);
        unsigned char y = static_cast<unsigned char>(formatExtension[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

CGPSFileManager::CGPSFileManager(std::vector<std::unique_ptr<CGPSFile>> prototypes, int32_t collectFormatIndex)
    : collectFormatIndex_(collectFormatIndex) {
    for (auto& prototype : prototypes) {
        if (prototype && GetFormatCount() < kMaxFormats) formats_.push_back(std::move(prototype));
    }
}

const CGPSFile* CGPSFileManager::GetFormat(int32_t index) const {
    if (index < 0 || index >= GetFormatCount()) return nullptr;
    return formats_[static_cast<size_t>(index)].get();
}

std::unique_ptr<CGPSFile> CGPSFileManager::OpenFile(const std::string& path, OpenReport* report,
                                                    platform::FileAccess access) const {
    OpenReport unused;
    OpenReport& result = report ? *report : unused;
    result = OpenReport{};
    // One read for every format asked; the image (and its lock) lasts for the probing.
    platform::FileImage image;
    result.read = image.Open(path, access);
    result.readFailure = image.Failure();
    if (result.read != platform::ReadResult::Ok) return nullptr;
    try {
        std::function<void(uint64_t)> passedBytes;
        if (access == platform::FileAccess::Map) {
            passedBytes = [&image](uint64_t offset) { image.GiveBackBefore(offset); };
        }
        return ParseFile(image.Bytes(), FileExtension(path), result, passedBytes);
    } catch (const std::bad_alloc&) {
        result.read = platform::ReadResult::OutOfMemory;
        result.readFailure = platform::ReadFailure{ENOMEM};
        return nullptr;
    }
}

std::unique_ptr<CGPSFile> CGPSFileManager::ParseFile(std::span<const uint8_t> bytes, const std::string& extension,
                                                     OpenReport& report,
                                                     const std::function<void(uint64_t)>& passedBytes) const {
    report.format = nullptr;
    report.parse = ParseReport{};
    // The prototype the extension names first, then the rest in registry order. The
    // first to recognise the bytes decides, whether it reads them or refuses them.
    const CGPSFile* named = nullptr;
    if (!extension.empty()) {
        for (const auto& format : formats_) {
            if (ExtensionsMatch(extension, format->GetExtension())) {
                named = format.get();
                break;
            }
        }
    }
    std::vector<const CGPSFile*> order;
    if (named) order.push_back(named);
    for (const auto& format : formats_) {
        if (format.get() != named) order.push_back(format.get());
    }
    // What goes out: the report of the format that took the bytes, else the named
    // format's, which may say more than "unknown" (a .gpx file that is not XML).
    ParseReport kept;
    std::unique_ptr<CGPSFile> file;
    for (const CGPSFile* format : order) {
        ParseReport parse;
        parse.passedBytes = passedBytes;
        file = format->ParseBytes(bytes, parse);
        if (file) file->SetTextCodePage(*codePage_);
        if (file || parse.recognised) {
            report.format = format;
            kept = std::move(parse);
            // A format that takes the bytes and still returns nothing must say why.
            if (!file && !kept.refusal) kept.refusal.kind = ProblemKind::BadValue;
            break;
        }
        if (format == named) kept = std::move(parse);
    }
    kept.passedBytes = nullptr;  // it refers to the caller's bytes, which do not outlive the call
    report.parse = std::move(kept);
    return file;
}

std::unique_ptr<CGPSFile> CGPSFileManager::CreateNew(int32_t index) const {
    const CGPSFile* prototype = GetFormat(index);
    if (!prototype) return nullptr;
    std::unique_ptr<CGPSFile> file = prototype->CreateNew();
    if (file) file->SetTextCodePage(*codePage_);
    return file;
}

std::unique_ptr<CGPSFile> CGPSFileManager::BuildTargetFromModel(const gps::Data& data, int32_t targetIndex,
                                                                ConvertOutcome& outcome) const {
    return BuildTargetWith(targetIndex, outcome, [&](CGPSFile& target) { return target.FromModel(data); });
}

std::unique_ptr<CGPSFile> CGPSFileManager::BuildTargetWith(int32_t targetIndex, ConvertOutcome& outcome,
                                                           const std::function<bool(CGPSFile&)>& build) const {
    outcome.step = ConvertStep::NoRoute;
    if (!GetFormat(targetIndex)) return nullptr;
    outcome.step = ConvertStep::Import;
    std::unique_ptr<CGPSFile> target;
    try {
        target = CreateNew(targetIndex);
        if (!target || !build(*target)) return nullptr;
        outcome.losses = target->Losses();
    } catch (const std::bad_alloc&) {
        outcome.outOfMemory = true;
        return nullptr;
    }
    outcome.wayPointsWritten = target->GetWayPointCount();
    return target;
}

std::unique_ptr<CGPSFile> CGPSFileManager::BuildTarget(const CGPSFile& source, int32_t targetIndex,
                                                       ConvertOutcome& outcome) const {
    outcome.step = ConvertStep::NoRoute;
    const CGPSFile* prototype = GetFormat(targetIndex);
    if (!prototype || !prototype->CanBuildFrom(source)) return nullptr;
    outcome.step = ConvertStep::Import;
    // The model lives only while the target is built from it.
    std::optional<gps::Data> data = ReadModel(source);
    if (!data) {
        outcome.outOfMemory = true;
        return nullptr;
    }
    return BuildTargetFromModel(*data, targetIndex, outcome);
}

std::unique_ptr<CGPSFile> CGPSFileManager::BuildTarget(std::unique_ptr<CGPSFile>&& source, int32_t targetIndex,
                                                       ConvertOutcome& outcome) const {
    std::unique_ptr<CGPSFile> file = std::move(source);
    outcome.step = ConvertStep::NoRoute;
    const CGPSFile* prototype = GetFormat(targetIndex);
    if (!file || !prototype || !prototype->CanBuildFrom(*file)) return nullptr;
    outcome.step = ConvertStep::Import;
    std::optional<gps::Data> data = TakeModel(*file);
    file.reset();
    if (!data) {
        outcome.outOfMemory = true;
        return nullptr;
    }
    return BuildTargetWith(targetIndex, outcome,
                           [&](CGPSFile& target) { return target.BuildFromModel(std::move(*data)); });
}

namespace {

// The name a stream's temporary file is begun under, in the temporary folder: it
// picks the folder and the extension, and is never given to the file, so that a
// file already there of that name does not matter.
constexpr char kStreamFileName[] = "wayfold-stream.";
// A stream is sent this much at a time, the pages behind given back as it goes.
constexpr size_t kSendBlock = size_t(1) << 20;

}  // namespace

bool CGPSFileManager::WriteTarget(const CGPSFile& target, int32_t targetIndex, const ConvertDestination& destination,
                                  PendingOutput& output, ConvertOutcome& outcome, IWriteObserver* observer) const {
    outcome.step = ConvertStep::Save;
    output.format_ = GetFormat(targetIndex);
    output.stream_ = destination.stream;
    std::string path = destination.path;
    platform::ReplacePolicy policy = destination.policy;
    if (destination.stream) {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error) {
            outcome.saveError = {platform::SaveStep::CreateTemporary, error.value()};
            return false;
        }
        path = (folder / (kStreamFileName + target.GetExtension())).string();
        // The file is never published, so nothing there is ever replaced.
        policy = platform::ReplacePolicy::Replace;
    }
    outcome.saveError = target.WriteUnpublished(path, policy, output.file_, observer);
    return outcome.saveError.step == platform::SaveStep::None;
}

bool CGPSFileManager::WriteConverted(const CGPSFile& source, int32_t targetIndex, const ConvertDestination& destination,
                                     PendingOutput& output, ConvertOutcome& outcome, IWriteObserver* observer) const {
    outcome = ConvertOutcome{};
    std::unique_ptr<CGPSFile> target = BuildTarget(source, targetIndex, outcome);
    return target && WriteTarget(*target, targetIndex, destination, output, outcome, observer);
}

bool CGPSFileManager::WriteConverted(std::unique_ptr<CGPSFile>&& source, int32_t targetIndex,
                                     const ConvertDestination& destination, PendingOutput& output,
                                     ConvertOutcome& outcome, IWriteObserver* observer) const {
    outcome = ConvertOutcome{};
    std::unique_ptr<CGPSFile> target = BuildTarget(std::move(source), targetIndex, outcome);
    return target && WriteTarget(*target, targetIndex, destination, output, outcome, observer);
}

bool CGPSFileManager::WriteConvertedModel(const gps::Data& data, int32_t targetIndex,
                                          const ConvertDestination& destination, PendingOutput& output,
                                          ConvertOutcome& outcome, IWriteObserver* observer) const {
    outcome = ConvertOutcome{};
    std::unique_ptr<CGPSFile> target = BuildTargetFromModel(data, targetIndex, outcome);
    return target && WriteTarget(*target, targetIndex, destination, output, outcome, observer);
}

bool CGPSFileManager::CheckWritten(const PendingOutput& output, ConvertOutcome& outcome) const {
    outcome.readBack = OpenReport{};
    outcome.wayPointsReadBack = -1;
    // The bytes of the temporary file itself: what another program does with the
    // output's name or with locks on it cannot fail a good file or pass a bad one.
    platform::FileImage image;
    outcome.readBack.read = image.Map(output.Descriptor());
    outcome.readBack.readFailure = image.Failure();
    bool read = outcome.readBack.read == platform::ReadResult::Ok;
    if (read) {
        try {
            // Asked of the format it was written as first, whatever the output's name
            // says; another format that takes the bytes does not pass them. A large
            // output is read once, front to back: its pages leave memory behind the
            // reader, so that it is never resident whole.
            std::string extension = output.format_ ? output.format_->GetExtension() : std::string();
            std::unique_ptr<CGPSFile> written =
                ParseFile(image.Bytes(), extension, outcome.readBack,
                          [&image](uint64_t offset) { image.GiveBackBefore(offset); });
            if (written && outcome.readBack.format == output.format_) {
                outcome.wayPointsReadBack = written->GetWayPointCount();
            }
        } catch (const std::bad_alloc&) {
            outcome.readBack.parse.refusal.kind = ProblemKind::OutOfMemory;
        }
    }
    if (outcome.readBack.read == platform::ReadResult::OutOfMemory ||
        outcome.readBack.parse.refusal.kind == ProblemKind::OutOfMemory) {
        outcome.outOfMemory = true;
    }
    if (!read || outcome.wayPointsReadBack != outcome.wayPointsWritten) {
        outcome.step = ConvertStep::Check;
        return false;
    }
    return true;
}

bool CGPSFileManager::WriteBuilt(const CGPSFile& target, int32_t targetIndex, const ConvertDestination& destination,
                                 PendingOutput& output, ConvertOutcome& outcome, IWriteObserver* observer) const {
    return WriteTarget(target, targetIndex, destination, output, outcome, observer);
}

bool CGPSFileManager::CheckFollowed(const PendingOutput& output, FollowingReadBack& follower,
                                    ConvertOutcome& outcome) const {
    FollowingReadBack::Result read = follower.Finish();
    if (read.file && &follower.Format() == output.format_) {
        // What a map of the file would refuse (an empty file, one too large) is left to
        // CheckWritten, as is a file the writer's count and the reader's disagree on.
        struct stat info {};
        bool whole = ::fstat(output.Descriptor(), &info) == 0 && info.st_size > 0 &&
                     static_cast<uint64_t>(info.st_size) == read.bytesRead && read.bytesRead < platform::kMaxFileSize;
        if (whole && read.file->GetWayPointCount() == outcome.wayPointsWritten) {
            outcome.readBack = OpenReport{};
            outcome.readBack.format = output.format_;
            outcome.readBack.parse = std::move(read.report);
            outcome.wayPointsReadBack = read.file->GetWayPointCount();
            return true;
        }
    }
    read.file.reset();
    return CheckWritten(output, outcome);
}

bool CGPSFileManager::SendWritten(PendingOutput& output, ConvertOutcome& outcome) const {
    outcome.step = ConvertStep::Send;
    platform::FileImage image;
    platform::ReadResult read = image.Map(output.Descriptor());
    if (read != platform::ReadResult::Ok) {
        outcome.outOfMemory = read == platform::ReadResult::OutOfMemory;
        int error = image.Failure().error;
        outcome.saveError = {platform::SaveStep::Write, error != 0 ? error : (outcome.outOfMemory ? ENOMEM : EIO)};
        output.Abandon();
        return false;
    }
    std::span<const uint8_t> bytes = image.Bytes();
    for (size_t sent = 0; sent < bytes.size();) {
        size_t block = std::min(kSendBlock, bytes.size() - sent);
        if (int error = output.stream_->Send(bytes.subspan(sent, block)); error != 0) {
            outcome.saveError = {platform::SaveStep::Write, error};
            output.Abandon();
            return false;
        }
        sent += block;
        image.GiveBackBefore(sent);
    }
    output.Abandon();
    outcome.step = ConvertStep::Done;
    return true;
}

bool CGPSFileManager::PublishWritten(PendingOutput& output, ConvertOutcome& outcome) const {
    if (output.stream_) return SendWritten(output, outcome);
    outcome.step = ConvertStep::Save;
    if (!output.file_.Publish()) {
        outcome.saveError = output.file_.Error();
        return false;
    }
    outcome.step = ConvertStep::Done;
    return true;
}

int CGPSFileManager::ConvertModel(const gps::Data& data, int32_t targetIndex, const std::string& outputPath,
                                  ConvertOutcome* outcome) const {
    ConvertOutcome unused;
    ConvertOutcome& result = outcome ? *outcome : unused;
    PendingOutput output;
    return WriteConvertedModel(data, targetIndex, outputPath, output, result) && PublishWritten(output, result) ? 1 : 0;
}

std::vector<int32_t> CGPSFileManager::Targets(const CGPSFile& source) const {
    std::vector<int32_t> targets;
    for (int32_t j = 0; j < GetFormatCount(); ++j) {
        if (formats_[static_cast<size_t>(j)]->formatId != source.formatId && CanConvert(source, j)) {
            targets.push_back(j);
        }
    }
    return targets;
}

bool CGPSFileManager::CanConvert(const CGPSFile& source, int32_t targetIndex) const {
    const CGPSFile* prototype = GetFormat(targetIndex);
    return prototype && prototype->CanBuildFrom(source);
}

int CGPSFileManager::Convert(const CGPSFile& source, int32_t targetIndex, const std::string& outputPath,
                             ConvertOutcome* outcome) const {
    ConvertOutcome unused;
    ConvertOutcome& result = outcome ? *outcome : unused;
    PendingOutput output;
    return WriteConverted(source, targetIndex, outputPath, output, result) && PublishWritten(output, result) ? 1 : 0;
}

int CGPSFileManager::Import(const CGPSFile& source, CGPSFile& target, std::vector<ConversionLoss>* losses) const {
    std::optional<gps::Data> data = ReadModel(source);
    try {
        if (!data || !target.FromModel(*data)) return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (losses) {
        for (const ConversionLoss& loss : target.Losses()) AddLoss(*losses, loss.kind, loss.count, loss.subject);
    }
    return 1;
}

std::unique_ptr<CGPSFile> CGPSFileManager::CreateCollectTarget() const { return CreateNew(collectFormatIndex_); }

const CGPSFile* CGPSFileManager::CollectFormat() const { return GetFormat(collectFormatIndex_); }
