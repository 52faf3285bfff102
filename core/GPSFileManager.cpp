/*
 * Finds the format that can read a file, and builds an object of one format from the model of GPS
 * data read from another. Opening goes from the file's image to the probing, which asks the
 * registered prototypes in turn and returns what the one that recognised the bytes made of them.
 * Building goes through one shared routine that makes an empty target, lets a callback fill it,
 * and then copies losses and counts into the outcome. Both paths rely on the registry order set at
 * construction and on the code page settings, which decide the page an object gets.
 */
#include "core/GPSFileManager.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#include "core/TextCodePage.h"
#include "platform/FileSystem.h"


// The dot must lie after the last slash, so one in a folder name does not count: "my.maps/track"
// gives empty, "a/b.tar.gz" gives "gz". A name ending in a dot gives empty too, and ".gpx" gives
// "gpx".
std::string FileExtension(const std::string& path) {
    size_t nameStart = path.find_last_of('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return {};
    return path.substr(dot + 1);
}

// Folds only A to Z by hand, so the result does not depend on the locale, and bytes above 127 must
// match exactly.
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
    // Null prototypes are skipped and those past the limit dropped, so a registry index can differ
    // from the position in the argument: of A, null, B, the last gets index 1. The collect index
    // counts in the registry so formed, and GetFormat checks its range at each use.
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
    // Stands in when the caller wants no report, so that the steps below write through one
    // reference. The reset clears what an earlier call left in a report used again.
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
            // Only a mapped image gets this callback, which passes on the offset before which the
            // reader is done. It holds image by reference, so it must not outlive this call.
            passedBytes = [&image](uint64_t offset) { image.GiveBackBefore(offset); };
        }
        return ParseFile(image.Bytes(), FileExtension(path), result, passedBytes);
    } catch (const std::bad_alloc&) {
        // The bytes were read, but memory ran out while they were parsed. Overwriting the read
        // result keeps the null return from looking like a file that no format knows.
        result.read = platform::ReadResult::OutOfMemory;
        result.readFailure = platform::ReadFailure{ENOMEM};
        return nullptr;
    }
}

// Each prototype is asked at most once, and the first to return an object or set its recognised
// flag ends the search. With formats A, gpx, C in the registry and the extension "GPX", the order
// is gpx, A, C; with an unknown extension it is A, gpx, C.
std::unique_ptr<CGPSFile> CGPSFileManager::ParseFile(std::span<const uint8_t> bytes, const std::string& extension,
                                                     OpenReport& report,
                                                     const std::function<void(uint64_t)>& passedBytes) const {
    report.format = nullptr;
    report.parse = ParseReport{};
    // The prototype the extension names first, then the rest in registry order. The
    // first to recognise the bytes decides, whether it reads them or refuses them.
    const CGPSFile* named = nullptr;
    if (!extension.empty()) {
        // Where two formats share an extension, the earlier in the registry is the named one; the
        // other is still asked in its turn.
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
        // A fresh report for each format keeps the notes of one that declined out of the report of
        // the next.
        ParseReport parse;
        parse.passedBytes = passedBytes;
        file = format->ParseBytes(bytes, parse);
        // A null page means that none was chosen, so the texts decide; the last argument is then
        // the fallback. With a page set by SetCodePage, both arguments name that page.
        if (file) AssignTextCodePage(*file, automaticCodePage_ ? nullptr : codePage_, *codePage_);
        if (file || parse.recognised) {
            report.format = format;
            kept = std::move(parse);
            // A format that takes the bytes and still returns nothing must say why.
            if (!file && !kept.refusal) kept.refusal.kind = ProblemKind::BadValue;
            break;
        }
        // Reached only when the named format did not recognise the bytes. Its report stands unless
        // a later format takes them and replaces it.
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
    // In automatic mode this is the fallback page, which the BuildTargetFromModel callbacks then
    // replace with one chosen from the texts.
    if (file) file->SetTextCodePage(*codePage_);
    return file;
}

namespace {

// A route kept only as the bytes of the format it was read from reaches no other
// format: it is taken out before the target is built, and counted.
bool HasForeignOpaqueRoute(const gps::Data& data, int32_t formatId) {
    for (const gps::Route& route : data.routes) {
        if (route.opaque && route.opaque->formatId != formatId) return true;
    }
    return false;
}

// The count is how much the list shrank. For target format 2 and three routes, one opaque of
// format 2, one opaque of format 3 and one without opaque bytes, only the second goes and the
// result is 1.
uint64_t RemoveForeignOpaqueRoutes(gps::Data& data, int32_t formatId) {
    size_t before = data.routes.size();
    std::erase_if(data.routes,
                  [&](const gps::Route& route) { return route.opaque && route.opaque->formatId != formatId; });
    return before - data.routes.size();
}

}  // namespace

std::unique_ptr<CGPSFile> CGPSFileManager::BuildTargetFromModel(const gps::Data& data, int32_t targetIndex,
                                                                ConvertOutcome& outcome) const {
    const CGPSFile* prototype = GetFormat(targetIndex);
    if (prototype && HasForeignOpaqueRoute(data, prototype->formatId)) {
        // The caller's model is const, so the routes are taken out of a copy. The copy is made
        // only when there is such a route; otherwise the target is built straight from the
        // caller's model.
        gps::Data copy = data;
        return BuildTargetFromModel(std::move(copy), targetIndex, WriteOptions{}, outcome, nullptr);
    }
    return BuildTargetWith(targetIndex, outcome, [&](CGPSFile& target) {
        if (automaticCodePage_) target.SetTextCodePage(WritingCodePage(data, nullptr, *codePage_));
        bool built = target.FromModel(data);
        // Extension data the source's reader did not know reaches no target.
        if (built) target.NoteLoss(LossKind::ExtensionData, data.facts.extensionDataPoints);
        return built;
    });
}

std::unique_ptr<CGPSFile> CGPSFileManager::BuildTargetFromModel(gps::Data&& data, int32_t targetIndex,
                                                                const WriteOptions& options,
                                                                ConvertOutcome& outcome,
                                                                const platform::CodePage* sourcePage) const {
    // Read now because the model is moved into the target below, after which its facts can no
    // longer be relied on.
    uint64_t extensionDataPoints = data.facts.extensionDataPoints;
    const CGPSFile* prototype = GetFormat(targetIndex);
    uint64_t opaqueRoutes = prototype ? RemoveForeignOpaqueRoutes(data, prototype->formatId) : 0;
    return BuildTargetWith(targetIndex, outcome, [&](CGPSFile& target) {
        target.SetWriteOptions(options);
        // An 8-bit target takes the code page its texts fit: the source's, else the
        // locale's, else the first that holds them all.
        if (automaticCodePage_) target.SetTextCodePage(WritingCodePage(data, sourcePage, *codePage_));
        bool built = target.BuildFromModel(std::move(data));
        // Extension data the source's reader did not know reaches no target.
        if (built) target.NoteLoss(LossKind::ExtensionData, extensionDataPoints);
        if (built) target.NoteLoss(LossKind::OpaqueRoutes, opaqueRoutes);
        return built;
    });
}

// The step is set before the work it names, so each early return leaves the right one behind. On
// success it stays at Import, and moving it on is left to the caller.
std::unique_ptr<CGPSFile> CGPSFileManager::BuildTargetWith(int32_t targetIndex, ConvertOutcome& outcome,
                                                           const std::function<bool(CGPSFile&)>& build) const {
    outcome.step = ConvertStep::NoRoute;
    if (!GetFormat(targetIndex)) return nullptr;
    outcome.step = ConvertStep::Import;
    std::unique_ptr<CGPSFile> target;
    try {
        target = CreateNew(targetIndex);
        if (!target || !build(*target)) return nullptr;
        // Losses are read after build has run, because the callbacks note some of their own once
        // the target is filled.
        outcome.losses = target->Losses();
        outcome.written = target->CountContents();
    } catch (const std::bad_alloc&) {
        outcome.outOfMemory = true;
        return nullptr;
    }
    outcome.wayPointsWritten = target->GetWayPointCount();
    return target;
}

// The order decides which kind is named: with 2 routes and 10 route points written but 1 and 5
// read back, the answer is Routes. Opaque routes are not compared here; ReadBackDamaged looks at
// them.
std::optional<CountedKind> FirstDifference(const DataCounts& written, const DataCounts& readBack) {
    for (CountedKind kind : {CountedKind::Waypoints, CountedKind::Routes, CountedKind::RoutePoints,
                             CountedKind::Tracks, CountedKind::Segments, CountedKind::TrackPoints}) {
        if (CountOf(written, kind) != CountOf(readBack, kind)) return kind;
    }
    return std::nullopt;
}

int64_t CountOf(const DataCounts& counts, CountedKind kind) {
    switch (kind) {
    case CountedKind::Waypoints: return counts.waypoints;
    case CountedKind::Routes: return counts.routes;
    case CountedKind::RoutePoints: return counts.routePoints;
    case CountedKind::Tracks: return counts.tracks;
    case CountedKind::Segments: return counts.segments;
    case CountedKind::TrackPoints: return counts.trackPoints;
    }
    // Reached only by a value without a case above. A kind added to the enum but not here would
    // count 0 on both sides, and FirstDifference would never report it.
    return 0;
}

std::vector<int32_t> CGPSFileManager::Targets(const CGPSFile& source) const {
    std::vector<int32_t> targets;
    for (int32_t j = 0; j < GetFormatCount(); ++j) {
        // Formats are compared by formatId, not by address, since source is an object of its own
        // and not the registered prototype.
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

// Returns 1 on success and 0 when the source gives no model, the target refuses it or memory runs
// out while it is filled. No code page is set here; the target's own stays in force.
int CGPSFileManager::Import(const CGPSFile& source, CGPSFile& target, std::vector<ConversionLoss>* losses) const {
    std::optional<gps::Data> data = ReadModel(source);
    try {
        if (!data || !target.FromModel(*data)) return 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (losses) {
        // The caller's list is not cleared first, so several imports can gather their losses in
        // one list.
        for (const ConversionLoss& loss : target.Losses()) AddLoss(*losses, loss.kind, loss.count, loss.subject);
    }
    return 1;
}

// Gives null when the collect index names no registered format, as CreateNew does for any such
// index.
std::unique_ptr<CGPSFile> CGPSFileManager::CreateCollectTarget() const { return CreateNew(collectFormatIndex_); }

const CGPSFile* CGPSFileManager::CollectFormat() const { return GetFormat(collectFormatIndex_); }
