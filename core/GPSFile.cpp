#include "core/GPSFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/ByteSink.h"
#include "platform/FileImage.h"
#include "platform/FileSystem.h"

namespace {

// Hands a sink's blocks to the temporary file of an atomic save, and to whoever
// watches the bytes go out.
class AtomicFileOutput : public ByteOutput {
public:
    AtomicFileOutput(platform::AtomicFileWriter& file, IWriteObserver* observer) : file_(file), observer_(observer) {}
    bool Write(const uint8_t* data, size_t size) override {
        if (!file_.Write(data, size)) return false;
        if (observer_) observer_->OnWritten({data, size});
        return true;
    }

private:
    platform::AtomicFileWriter& file_;
    IWriteObserver* observer_;
};

}  // namespace

bool IsUnknownHeightBits(uint32_t floatBits) {
    return floatBits == kUnknownHeightBits || floatBits == kUnknownHeightBitsAlt;
}

bool IsUnknownHeight(double height) {
    float narrowed = static_cast<float>(height);
    uint32_t bits = 0;
    std::memcpy(&bits, &narrowed, sizeof bits);
    return IsUnknownHeightBits(bits);
}

CGPSFile::~CGPSFile() = default;

std::unique_ptr<CGPSFile> CGPSFile::CreateNew() const { return nullptr; }
std::string CGPSFile::GetExtension() const { return {}; }
std::string CGPSFile::GetDescription() const { return {}; }

TreeItem CGPSFile::FillTree(ITreeView&) const { return 0; }
int32_t CGPSFile::GetWayPointCount() const { return 0; }

int32_t CGPSFile::GetTrackCount() const { return 0; }
int32_t CGPSFile::GetTrackPointCount() const { return 0; }
int32_t CGPSFile::GetRouteCount() const { return 0; }
int32_t CGPSFile::GetMapCount() const { return 0; }

gps::Data CGPSFile::ToModel() const { return {}; }
bool CGPSFile::FromModel(const gps::Data&) { return false; }
bool CGPSFile::CanBuildFrom(const CGPSFile&) const { return true; }
DataCounts CGPSFile::CountContents() const { return CountModel(ToModel()); }

DataCounts CountModel(const gps::Data& data) {
    DataCounts counts;
    counts.waypoints = static_cast<int64_t>(data.waypoints.size());
    counts.routes = static_cast<int64_t>(data.routes.size());
    for (const gps::Route& route : data.routes) {
        counts.routePoints += static_cast<int64_t>(route.points.size());
        if (route.opaque) ++counts.opaqueRoutes;
    }
    counts.tracks = static_cast<int64_t>(data.tracks.size());
    for (const gps::Track& track : data.tracks) {
        counts.segments += static_cast<int64_t>(track.segments.size());
        for (const gps::TrackSegment& segment : track.segments) {
            counts.trackPoints += static_cast<int64_t>(segment.points.size());
        }
    }
    return counts;
}
FormatAbilities CGPSFile::Abilities() const { return {}; }

std::string CGPSFile::ShownCodePageName() const {
    // "cp1252" is shown as Windows names it, "CP1252"; "Shift_JIS" as it stands.
    std::string name = TextCodePage().name;
    if (name.rfind("cp", 0) == 0) name.replace(0, 2, "CP");
    return name;
}

std::optional<gps::Data> ReadModel(const CGPSFile& file) {
    try {
        return file.ToModel();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::optional<gps::Data> TakeModel(CGPSFile& file) {
    try {
        return file.TakeModel();
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

std::unique_ptr<CGPSFile> CGPSFile::Parse(std::span<const uint8_t>, ParseReport&) const { return nullptr; }
bool CGPSFile::Serialize(ByteSink&) const { return false; }
std::unique_ptr<IIncrementalParse> CGPSFile::BeginParse() const { return nullptr; }

std::unique_ptr<CGPSFile> CGPSFile::ParseBytes(std::span<const uint8_t> bytes, ParseReport& report) const {
    try {
        return Parse(bytes, report);
    } catch (const std::bad_alloc&) {
        report.Refuse(ProblemKind::OutOfMemory, RecordKind::File, 0);
        return nullptr;
    }
}

platform::SaveError CGPSFile::WriteUnpublished(const std::string& path, platform::ReplacePolicy policy,
                                               platform::AtomicFileWriter& file, IWriteObserver* observer) const {
    if (!file.Begin(path, policy)) return file.Error();
    return WriteInto(file, observer);
}

platform::SaveError CGPSFile::WriteInto(platform::AtomicFileWriter& file, IWriteObserver* observer) const {
    if (file.Descriptor() < 0) return file.Error();
    if (observer) observer->OnBegun(file.Descriptor());
    bool serialized = false;
    int error = 0;
    try {
        AtomicFileOutput output(file, observer);
        ByteSink out(output);
        serialized = Serialize(out) && out.Finish();
    } catch (const std::bad_alloc&) {
        error = ENOMEM;
    }
    if (!serialized) {
        platform::SaveError failed = file.Error();
        file.Abandon();
        if (failed.step == platform::SaveStep::None) failed = {platform::SaveStep::Write, error};
        return failed;
    }
    if (!file.Flush()) return file.Error();
    return {};
}

platform::SaveError CGPSFile::SaveFile(const std::string& path, platform::ReplacePolicy policy) const {
    platform::AtomicFileWriter file;
    if (platform::SaveError error = WriteUnpublished(path, policy, file); error.step != platform::SaveStep::None) {
        return error;
    }
    if (!file.Publish()) return file.Error();
    return {};
}
