#include "support/FakeFormat.h"

#include <algorithm>
#include <mutex>
#include <sstream>

#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "core/ByteSink.h"

FakeFormat::FakeFormat(int32_t id, std::string extension, std::vector<int32_t> refuses,
                       std::vector<std::string>* calls)
    : CGPSFile(id), extension_(std::move(extension)), refuses_(std::move(refuses)), calls_(calls) {}

void FakeFormat::Record(const std::string& line) const {
    // A batch reads and writes on several threads at once.
    static std::mutex recording;
    std::lock_guard<std::mutex> guard(recording);
    if (calls_) calls_->push_back(line);
}

namespace {

class WholeFileFeed : public IIncrementalParse {
public:
    explicit WholeFileFeed(const FakeFormat& format) : format_(format) {}
    bool Feed(std::span<const uint8_t> bytes) override {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
        return true;
    }
    std::unique_ptr<CGPSFile> Finish(ParseReport& report) override { return format_.Parse(bytes_, report); }

private:
    const FakeFormat& format_;
    std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<IIncrementalParse> FakeFormat::BeginParse() const {
    if (readsOnlyWhole) return nullptr;
    return std::make_unique<WholeFileFeed>(*this);
}

std::unique_ptr<CGPSFile> FakeFormat::CreateNew() const {
    // New objects inherit the prototype's failure switches, so that a test can make
    // the objects the registry creates fail.
    auto file = std::make_unique<FakeFormat>(formatId, extension_, refuses_, calls_);
    file->failSave = failSave;
    file->failImport = failImport;
    file->loseWayPointOnSave = loseWayPointOnSave;
    file->routesLostOnImport = routesLostOnImport;
    return file;
}

std::string FakeFileText(int32_t id, const std::vector<std::string>& names) {
    std::string text = "FAKE " + std::to_string(id) + "\n";
    for (const std::string& name : names) text += name + "\n";
    return text;
}

std::unique_ptr<CGPSFile> FakeFormat::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    Record("Load " + extension_);
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    if (!std::getline(in, line) || line != "FAKE " + std::to_string(formatId)) return nullptr;
    report.recognised = true;
    auto file = std::make_unique<FakeFormat>(formatId, extension_, refuses_, calls_);
    for (uint64_t offset = static_cast<uint64_t>(in.tellg()); std::getline(in, line);
         offset += line.size() + 1) {
        if (line == "BROKEN") {
            report.Refuse(ProblemKind::BadValue, RecordKind::WayPoint, offset);
            return nullptr;
        }
        if (line == "REST") {
            report.LeaveOut(ProblemKind::UnknownRecord, RecordKind::Record, offset, bytes.size(), 'R');
            break;
        }
        file->names.push_back(line);
    }
    return file;
}

gps::Data FakeFormat::ToModel() const {
    gps::Data data;
    for (size_t i = 0; i < names.size(); ++i) {
        gps::Waypoint& waypoint = data.waypoints.emplace_back();
        waypoint.name = names[i];
        waypoint.height = static_cast<double>(i);
    }
    return data;
}

bool FakeFormat::FromModel(const gps::Data& data) {
    Record("Import " + extension_);
    if (failImport) return false;
    names.clear();
    for (const gps::Waypoint& waypoint : data.waypoints) names.push_back(waypoint.name);
    NoteLoss(LossKind::Routes, routesLostOnImport);
    return true;
}

bool FakeFormat::CanBuildFrom(const CGPSFile& source) const {
    return std::find(refuses_.begin(), refuses_.end(), source.formatId) == refuses_.end();
}

bool FakeFormat::Serialize(ByteSink& out) const {
    Record("Save " + extension_);
    if (failSave) return false;
    std::vector<std::string> kept = names;
    if (loseWayPointOnSave && !kept.empty()) kept.pop_back();
    out.raw(FakeFileText(formatId, kept));
    return !out.Failed();
}

std::vector<std::unique_ptr<CGPSFile>> FakeRegistryPrototypes(std::vector<std::string>* calls) {
    std::vector<std::unique_ptr<CGPSFile>> prototypes;
    const std::pair<int32_t, const char*> formats[] = {{kFormatIdMPS, "mps"}, {kFormatIdGDB, "gdb"},
                                                       {kFormatIdGPX, "gpx"}, {kFormatIdEVO, "evo"},
                                                       {kFormatIdWTR, "wtr"}, {kFormatIdGTM, "gtm"}};
    for (const auto& [id, extension] : formats) {
        prototypes.push_back(std::make_unique<FakeFormat>(id, extension, std::vector<int32_t>{}, calls));
    }
    return prototypes;
}
