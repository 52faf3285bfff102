// How an EVO object takes its contents from a WTR or an MPS object.
#include <cstring>
#include <new>

#include "core/DateTime.h"
#include "core/SymbolTables.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/EtrexFields.h"
#include "formats/etrex/WTRFile.h"
#include "formats/mps/MPSFile.h"

namespace {

// A labelled name is cut as MapSource cuts it, which is also what the EVO field holds.
static_assert(kLabelledNameMax == kEVONameLength);

// The symbol the eTrex shows for a plain waypoint; stands in for MapSource symbols
// that have no eTrex counterpart.
constexpr uint16_t kEtrexPlainWaypoint = 18;

float FloatFromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint16_t EtrexSymbolFromMapSource(uint16_t mapSourceIcon) {
    const SymbolRow* row = FindSymbol(kMapSourceSymbols, kMapSourceCodeColumn, mapSourceIcon);
    if (!row) return mapSourceIcon;
    uint16_t etrex = row->columns[kMapSourceEtrexColumn];
    if (etrex == 0 && mapSourceIcon != 0) return kEtrexPlainWaypoint;
    return etrex;
}

// MapSource counts seconds from 1970, the eTrex from 1989-12-31; going through the
// calendar keeps the conversion identical to the one the inspection trees display.
uint32_t EtrexTimeFromMapSource(uint32_t seconds) {
    DateTimeRecord record;
    SecondsToDateTime(seconds, record, kFormatIdMPS, true);
    uint32_t converted = 0;
    DateTimeToSeconds(record, converted, kFormatIdEVO);
    return converted;
}

EVOWayPointRecord WayPointFromWTR(const WTRWayPointRecord& from, std::string_view name) {
    EVOWayPointRecord w = NewImportedEVOWayPoint();
    w.Icon = from.Icon;
    w.Latitude = from.Latitude;
    w.Longitude = from.Longitude;
    w.Height = from.Height;
    w.Depth = 0.0f;
    etrex::SetTextField(w.Name, sizeof w.Name, name);
    return w;
}

EVOWayPointRecord WayPointFromMPS(const CMPSChunkWayPoint& from, std::string_view name) {
    EVOWayPointRecord w = NewImportedEVOWayPoint();
    w.Icon = EtrexSymbolFromMapSource(from.Icon);
    w.Latitude = from.Latitude;
    w.Longitude = from.Longitude;
    // The MapSource flags are not consulted: an unset height already holds a marker.
    w.Height = static_cast<float>(from.Height);
    w.Depth = static_cast<float>(from.Depth);
    etrex::SetTextField(w.Name, sizeof w.Name, name);
    etrex::SetTextField(w.Description, sizeof w.Description, from.Description);
    return w;
}

void TrackFromWTR(const WTRTrackRecord& from, EVOTrackRecord& track) {
    etrex::SetTextField(track.Name, sizeof track.Name, FieldText(from.Name, sizeof from.Name));
    track.Points.reserve(from.Points.size());
    for (const WTRTrackPoint& p : from.Points) {
        track.Points.push_back(EVOTrackPoint{p.Latitude, p.Longitude, p.Time, p.Height, p.Depth, p.NewSegment});
    }
}

void TrackFromMPS(const CMPSChunkTrack& from, EVOTrackRecord& track) {
    etrex::SetTextField(track.Name, sizeof track.Name, from.Name);
    uint32_t count = from.PointCount();
    track.Points.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        CMPSTrackPoint p = from.Point(i);
        EVOTrackPoint point{};
        point.Latitude = p.Latitude;
        point.Longitude = p.Longitude;
        point.Time = EtrexTimeFromMapSource(p.Time);
        point.Height = static_cast<float>(p.Height);
        point.Depth = FloatFromBits(kUnknownHeightBits);
        // MapSource tracks carry no segments: the whole track is one.
        point.NewSegment = i == 0 ? 1 : 0;
        track.Points.push_back(point);
    }
}

}  // namespace

EVOWayPointRecord NewImportedEVOWayPoint() {
    EVOWayPointRecord w{};
    const uint8_t head4[4] = {0x00, 0xFF, 0x00, 0x60};
    std::memcpy(w.Head4, head4, sizeof head4);
    std::memset(w.Block18 + 6, 0xFF, 12);
    w.ExtraFloat = FloatFromBits(kUnknownHeightBits);
    const uint8_t block8[8] = {0x20, 0x20, 0x20, 0x20, 0x00, 0x00, 0x00, 0x00};
    std::memcpy(w.Block8, block8, sizeof block8);
    return w;
}

int CEVOFile::CanImportFrom(const CGPSFile& source) const {
    return source.formatId == kFormatIdWTR || source.formatId == kFormatIdMPS ? 1 : 0;
}

int CEVOFile::ImportFrom(const CGPSFile& source) {
    try {
        if (const auto* wtr = dynamic_cast<const CWTRFile*>(&source); wtr && source.formatId == kFormatIdWTR) {
            header.Waypoints = static_cast<uint32_t>(wtr->GetWayPointCount());
            header.Tracks = static_cast<uint32_t>(wtr->GetTrackCount());
            wayPoints.records.clear();
            wayPoints.records.reserve(wtr->wayPoints.records.size());
            for (const WTRWayPointRecord& from : wtr->wayPoints.records) {
                wayPoints.records.push_back(WayPointFromWTR(from, FieldText(from.Name, sizeof from.Name)));
            }
            tracks.records.clear();
            tracks.records.reserve(wtr->tracks.records.size());
            for (const WTRTrackRecord& from : wtr->tracks.records) {
                tracks.records.emplace_back();
                TrackFromWTR(from, tracks.records.back());
            }
            return 1;
        }
        if (const auto* mps = dynamic_cast<const CMPSFile*>(&source); mps && source.formatId == kFormatIdMPS) {
            const CMPSWayPoint& mpsWayPoints = mps->WayPointList();
            const CMPSTrack& mpsTracks = mps->TrackList();
            header.Waypoints = static_cast<uint32_t>(mpsWayPoints.Count());
            header.Tracks = static_cast<uint32_t>(mpsTracks.Count());
            wayPoints.records.clear();
            wayPoints.records.reserve(mpsWayPoints.chunks.size());
            for (const auto& from : mpsWayPoints.chunks) {
                wayPoints.records.push_back(WayPointFromMPS(*from, from->Name));
            }
            tracks.records.clear();
            tracks.records.reserve(mpsTracks.chunks.size());
            for (const auto& from : mpsTracks.chunks) {
                tracks.records.emplace_back();
                TrackFromMPS(*from, tracks.records.back());
            }
            return 1;
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 0;
}

int CEVOFile::ImportWayPoints(const CGPSFile& source, int32_t index, const char* label) {
    if (index < 0) return 0;
    size_t at = static_cast<size_t>(index);
    try {
        EVOWayPointRecord record;
        if (const auto* wtr = dynamic_cast<const CWTRFile*>(&source); wtr && source.formatId == kFormatIdWTR) {
            if (at >= wtr->wayPoints.records.size()) return 0;
            const WTRWayPointRecord& from = wtr->wayPoints.records[at];
            record = WayPointFromWTR(from, LabelledName(label, FieldText(from.Name, sizeof from.Name)));
        } else if (const auto* mps = dynamic_cast<const CMPSFile*>(&source); mps && source.formatId == kFormatIdMPS) {
            if (at >= mps->WayPointList().chunks.size()) return 0;
            const CMPSChunkWayPoint& from = mps->WayPointList().At(at);
            record = WayPointFromMPS(from, LabelledName(label, from.Name));
        } else {
            return 0;
        }
        header.Waypoints = 1;
        header.Tracks = 0;
        wayPoints.records.assign(1, record);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}
