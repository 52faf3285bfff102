// A small text format for testing the registry and the batch without any real
// format: "FAKE <id>" on the first line, then one waypoint name per line. A line
// "BROKEN" after the header makes Load fail with the header recognised; a line "REST"
// ends the reading there, as a partial read that leaves the rest out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/GPSFile.h"

class FakeFormat : public CGPSFile {
public:
    // refuses: the format ids this format cannot be built from (CanBuildFrom);
    // every other format converts to it through the model. calls, when given,
    // collects "Load <ext>", "Import <ext>", "Save <ext>" lines in call order.
    FakeFormat(int32_t id, std::string extension, std::vector<int32_t> refuses,
               std::vector<std::string>* calls = nullptr);

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override { return extension_; }
    std::string GetDescription() const override { return "Fake " + extension_ + " 檔"; }
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    // Keeps the bytes as they come and parses them at the end (null with readsOnlyWhole).
    std::unique_ptr<IIncrementalParse> BeginParse() const override;
    int32_t GetWayPointCount() const override { return static_cast<int32_t>(names.size()); }
    gps::Data ToModel() const override;
    bool FromModel(const gps::Data& data) override;
    bool Serialize(ByteSink& out) const override;
    bool CanBuildFrom(const CGPSFile& source) const override;

    std::vector<std::string> names;
    // Failure switches; CreateNew passes them on.
    bool failSave = false;
    bool failImport = false;
    // Drops the last waypoint when saving, to make the read-back check fail.
    bool loseWayPointOnSave = false;
    // Routes an import notes as left out.
    uint64_t routesLostOnImport = 0;
    // The format has no incremental reader: a written file is read back once flushed.
    bool readsOnlyWhole = false;

private:
    void Record(const std::string& line) const;

    std::string extension_;
    std::vector<int32_t> refuses_;
    std::vector<std::string>* calls_;
};

// Bytes of a fake file.
std::string FakeFileText(int32_t id, const std::vector<std::string>& names);

// Prototypes in the real registry's order, with fake ids equal to the real ones: MPS,
// GDB, GPX, EVO, WTR, GTM. Each converts to every other.
std::vector<std::unique_ptr<CGPSFile>> FakeRegistryPrototypes(std::vector<std::string>* calls = nullptr);
