#include "formats/kml/KMLFile.h"

#include <algorithm>
#include <limits>
#include <new>

#include "core/ByteSink.h"
#include "core/FieldEncoding.h"
#include "core/FormatIds.h"
#include "core/Units.h"
#include "formats/kml/KMLModel.h"
#include "formats/kml/KMLReader.h"
#include "formats/kml/KMLWriter.h"
#include "formats/kml/KMZArchive.h"

namespace {

int32_t ClampedCount(uint64_t count) {
    return static_cast<int32_t>(std::min<uint64_t>(count, std::numeric_limits<int32_t>::max()));
}

uint64_t PointCount(const KMLTrackItem& track) {
    uint64_t count = 0;
    for (const CKMLGeometry* segment : track.segments) count += segment->points.size();
    return count;
}

// The summaries' texts in the object's code page, cut to their fields.
void CopyField(char* field, size_t fieldSize, const std::string& utf8, const platform::CodePage& page) {
    EncodedText text = EncodeText(utf8, &page, fieldSize - 1);
    std::fill(field, field + fieldSize, '\0');
    std::copy(text.bytes.begin(), text.bytes.end(), field);
}

}  // namespace

void CKMLFile::NoteReadLosses() {
    NoteLoss(LossKind::Polygons, document.polygons);
    NoteLoss(LossKind::Positions, document.emptyPoints);
}

CKMLFile::CKMLFile() : CKMLFile(kFormatIdKML) {}
CKMLFile::CKMLFile(int32_t id) : CGPSFile(id) {}
CKMLFile::~CKMLFile() = default;

std::unique_ptr<CGPSFile> CKMLFile::CreateNew() const { return std::unique_ptr<CGPSFile>(new (std::nothrow) CKMLFile); }
std::string CKMLFile::GetExtension() const { return "kml"; }
std::string CKMLFile::GetDescription() const { return "Google Earth KML 檔"; }

std::unique_ptr<CGPSFile> CKMLFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    auto file = std::make_unique<CKMLFile>();
    xml::SpanSource source(bytes, report.passedBytes);
    kml::ReadDocument(source, bytes.size(), file->document, report);
    if (!report.recognised || report.refusal) return nullptr;
    file->NoteReadLosses();
    return file;
}

int32_t CKMLFile::GetWayPointCount() const { return ClampedCount(document.wayPoints.size()); }

int32_t CKMLFile::GetTrackCount() const { return ClampedCount(document.tracks.size()); }

int32_t CKMLFile::GetTrackPointCount() const {
    uint64_t total = 0;
    for (const KMLTrackItem& track : document.tracks) total += PointCount(track);
    return ClampedCount(total);
}

int32_t CKMLFile::GetRouteCount() const { return ClampedCount(document.routes.size()); }

bool CKMLFile::Serialize(ByteSink& out) const { return kml::WriteDocument(document, out); }

gps::Data CKMLFile::ToModel() const { return kml::DocumentToModel(document); }

bool CKMLFile::FromModel(const gps::Data& data) {
    kml::DocumentFromModel(data, document, *this);
    return true;
}


FormatAbilities CKMLFile::Abilities() const {
    DataKinds kinds{.waypoints = true, .routes = true, .tracks = true, .mapSets = false};
    return {kinds, kinds};
}

CKMZFile::CKMZFile() : CKMLFile(kFormatIdKMZ) {}
CKMZFile::~CKMZFile() = default;

std::unique_ptr<CGPSFile> CKMZFile::CreateNew() const { return std::unique_ptr<CGPSFile>(new (std::nothrow) CKMZFile); }
std::string CKMZFile::GetExtension() const { return "kmz"; }
std::string CKMZFile::GetDescription() const { return "Google Earth KMZ 檔"; }

std::unique_ptr<CGPSFile> CKMZFile::Parse(std::span<const uint8_t> bytes, ParseReport& report) const {
    auto file = std::make_unique<CKMZFile>();
    kmz::ReadArchive(bytes, report, [&](xml::ByteSource& source, const kmz::ArchiveEntry& entry) {
        file->entryName = entry.name;
        return kml::ReadDocument(source, entry.size, file->document, report);
    });
    if (!report.recognised || report.refusal) return nullptr;
    file->NoteReadLosses();
    return file;
}

bool CKMZFile::Serialize(ByteSink& out) const {
    ByteSink document;
    if (!kml::WriteDocument(this->document, document)) return false;
    return kmz::WriteArchive(document.Bytes(), out);
}
