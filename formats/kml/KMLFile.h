// Google Earth KML files, and KMZ: the same KML zipped. Both read and write through
// the model of GPS data (core/GpsData.h) and share one reader (KMLReader.h), one
// writer (KMLWriter.h) and one mapping to and from the model (KMLModel.h).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/GPSFile.h"
#include "formats/kml/KMLDocument.h"

class CKMLFile : public CGPSFile {
public:
    CKMLFile();
    ~CKMLFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    TreeItem FillTree(ITreeView& tree) const override;
    int32_t GetWayPointCount() const override;
    int32_t GetTrackCount() const override;
    int32_t GetTrackPointCount() const override;
    int32_t GetRouteCount() const override;
    bool Serialize(ByteSink& out) const override;

    gps::Data ToModel() const override;
    [[nodiscard]] bool FromModel(const gps::Data& data) override;
    FormatAbilities Abilities() const override;

    CKMLDocument document;

protected:
    explicit CKMLFile(int32_t formatId);
    // Notes on this object, as losses, what the document read holds that the model
    // has no place for (polygons' areas) and the placemarks without a place: a
    // conversion from this file names them with its target's. (A file's own data
    // goes through the model, as FileFacts::extensionDataPoints.)
    void NoteReadLosses();
    // The title of the inspection tree's top item.
    virtual const char* TreeTitle() const;
    // Lines the tree shows under its top item before the document.
    virtual void FillTreeHead(ITreeView& tree, TreeItem file) const;
};

class CKMZFile : public CKMLFile {
public:
    CKMZFile();
    ~CKMZFile() override;

    std::unique_ptr<CGPSFile> CreateNew() const override;
    std::string GetExtension() const override;
    std::string GetDescription() const override;
    // The archive's doc.kml, else its first .kml entry, read as KML.
    std::unique_ptr<CGPSFile> Parse(std::span<const uint8_t> bytes, ParseReport& report) const override;
    // The KML as doc.kml, deflated, alone in a zip archive.
    bool Serialize(ByteSink& out) const override;

    // The entry the document was read from.
    std::string entryName;

protected:
    const char* TreeTitle() const override;
    void FillTreeHead(ITreeView& tree, TreeItem file) const override;
};
