#include "support/FakeFormat.h"

#include <algorithm>
#include <sstream>

#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "core/ByteSink.h"

FakeFormat::FakeFormat(int32_t id, std::string extension, std::vector<int32_t> accepts,
                       std::vector<std::string>* calls)
    : CGPSFile(id), extension_(std::move(extension)), accepts_(std::move(accepts)), calls_(calls) {}

void FakeFormat::Record(const std::string& line) const {
    if (calls_) calls_->push_back(line);
}

std::unique_ptr<CGPSFile> FakeFormat::CreateNew() const {
    // New objects inherit the prototype's failure switches, so that a test can make
    // the objects the registry creates fail.
    auto file = std::make_unique<FakeFormat>(formatId, extension_, accepts_, calls_);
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
    auto file = std::make_unique<FakeFormat>(formatId, extension_, accepts_, calls_);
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

int FakeFormat::GetWayPoints(GPSWayPointInfo* records) const {
    if (!records) return 0;
    for (size_t i = 0; i < names.size(); ++i) {
        CopyCp950Field(records[i].name, sizeof records[i].name, names[i]);
        records[i].height = static_cast<double>(i);
    }
    return 1;
}

int FakeFormat::ImportFrom(const CGPSFile& source) {
    const auto& fake = static_cast<const FakeFormat&>(source);
    Record("Import " + extension_ + " <- " + fake.extension_);
    if (failImport) return 0;
    names = fake.names;
    NoteLoss(LossKind::Routes, routesLostOnImport);
    return 1;
}

int FakeFormat::CanImportFrom(const CGPSFile& source) const {
    return std::find(accepts_.begin(), accepts_.end(), source.formatId) != accepts_.end();
}

bool FakeFormat::Serialize(ByteSink& out) const {
    Record("Save " + extension_);
    if (failSave) return false;
    std::vector<std::string> kept = names;
    if (loseWayPointOnSave && !kept.empty()) kept.pop_back();
    out.raw(FakeFileText(formatId, kept));
    return !out.Failed();
}

int FakeFormat::ImportWayPoints(const CGPSFile& source, int32_t index, const char* label) {
    const auto& fake = static_cast<const FakeFormat&>(source);
    Record("ImportWayPoint " + extension_ + " <- " + fake.extension_ + " " + std::to_string(index) + " " +
           (label ? label : "(null)"));
    if (failImport || index < 0 || static_cast<size_t>(index) >= fake.names.size()) return 0;
    names.push_back(label ? std::string(label) + "-" + fake.names[static_cast<size_t>(index)]
                          : fake.names[static_cast<size_t>(index)]);
    return 1;
}

std::vector<std::unique_ptr<CGPSFile>> FakeRegistryPrototypes(std::vector<std::string>* calls) {
    std::vector<std::unique_ptr<CGPSFile>> prototypes;
    prototypes.push_back(std::make_unique<FakeFormat>(kFormatIdMPS, "mps",
                                                      std::vector<int32_t>{kFormatIdEVO, kFormatIdGDB}, calls));
    prototypes.push_back(std::make_unique<FakeFormat>(kFormatIdGDB, "gdb", std::vector<int32_t>{kFormatIdMPS}, calls));
    prototypes.push_back(std::make_unique<FakeFormat>(kFormatIdGPX, "gpx", std::vector<int32_t>{kFormatIdGDB}, calls));
    prototypes.push_back(std::make_unique<FakeFormat>(kFormatIdEVO, "evo",
                                                      std::vector<int32_t>{kFormatIdWTR, kFormatIdMPS}, calls));
    prototypes.push_back(std::make_unique<FakeFormat>(kFormatIdWTR, "wtr", std::vector<int32_t>{kFormatIdEVO}, calls));
    prototypes.push_back(std::make_unique<FakeFormat>(kFormatIdGTM, "gtm", std::vector<int32_t>{kFormatIdMPS}, calls));
    return prototypes;
}
