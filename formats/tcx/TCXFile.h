// Garmin Training Center XML (TCX) files: activities recorded by watches, bike
// computers and training programs, and courses to follow. Read and written through
// the model of GPS data (core/GpsData.h) with one reader (TCXReader.h), one writer
// (TCXWriter.h) and one mapping to and from the model (TCXModel.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/GPSFile.h"
#include "formats/tcx/TCXDocument.h"

class CTCXFile : public CGPSFile {
public:
    CTCXFile();
    ~CTCXFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    bool Serialize(ByteSink& out) const override;

    gps::Data ToModel() const override;
    [[nodiscard]] bool FromModel(const gps::Data& data) override;
    bool CanBuildFrom(const CGPSFile& source) const override;
    FormatAbilities Abilities() const override;

    tcx::CTCXDocument document;
};
