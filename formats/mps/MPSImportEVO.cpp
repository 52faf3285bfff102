// The EVO-to-MPS conversions (waypoints and tracks of an eTrex Vista file).
#include <cstring>
#include <new>
#include <vector>

#include "core/DateTime.h"
#include "core/SymbolTables.h"
#include "core/TextFields.h"
#include "formats/etrex/EVOFile.h"
#include "formats/mps/MPSFile.h"

namespace {

// MapSource's plain waypoint symbol, used for eTrex symbols MapSource has no match for.
constexpr uint16_t kMapSourcePlainWaypoint = 18;

bool IsUnknownFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return IsUnknownHeightBits(bits);
}

uint16_t MapSourceSymbolFromEtrex(uint16_t etrexIcon) {
    const SymbolRow* row = FindSymbol(kEtrexSymbols, kEtrexCodeColumn, etrexIcon);
    if (!row) return etrexIcon;
    uint16_t mapSource = row->columns[kEtrexMapSourceColumn];
    if (mapSource == 0 && etrexIcon != 0) return kMapSourcePlainWaypoint;
    return mapSource;
}

// Through the calendar, as every epoch change of the program is made.
uint32_t MapSourceTimeFromEtrex(uint32_t seconds) {
    DateTimeRecord record;
    SecondsToDateTime(seconds, record, kFormatIdEVO, true);
    uint32_t converted = 0;
    DateTimeToSeconds(record, converted, kFormatIdMPS);
    return converted;
}

std::unique_ptr<CMPSChunkWayPoint> WayPointFromEVO(const EVOWayPointRecord& from, const char* label) {
    std::unique_ptr<CMPSChunkWayPoint> chunk = NewImportedWayPoint();
    if (!chunk) return nullptr;
    std::string name = FieldText(from.Name, sizeof from.Name);
    chunk->Name = label ? LabelledName(label, name) : name;
    chunk->Latitude = from.Latitude;
    chunk->Longitude = from.Longitude;
    chunk->HeightDefined = IsUnknownFloat(from.Height) ? 0 : 1;
    chunk->Height = static_cast<double>(from.Height);
    chunk->Description = FieldText(from.Description, sizeof from.Description);
    chunk->Icon = MapSourceSymbolFromEtrex(from.Icon);
    chunk->DepthDefined = IsUnknownFloat(from.Depth) ? 0 : 1;
    chunk->Depth = static_cast<double>(from.Depth);
    chunk->Display = 1;
    if (!chunk->Build()) return nullptr;
    return chunk;
}

std::unique_ptr<CMPSChunkTrack> TrackFromEVO(const EVOTrackRecord& from) {
    auto chunk = std::make_unique<CMPSChunkTrack>();
    chunk->Name = FieldText(from.Name, sizeof from.Name);
    chunk->ShowOnGPS = 1;
    chunk->Color = 0;
    std::vector<CMPSTrackPoint> points(from.Points.size());
    for (size_t i = 0; i < from.Points.size(); ++i) {
        const EVOTrackPoint& p = from.Points[i];
        CMPSTrackPoint& point = points[i];
        point.Latitude = p.Latitude;
        point.Longitude = p.Longitude;
        point.HeightDefined = IsUnknownFloat(p.Height) ? 0 : 1;
        point.Height = static_cast<double>(p.Height);
        point.TimeDefined = 1;
        point.Time = MapSourceTimeFromEtrex(p.Time);
    }
    if (!chunk->Build(points)) return nullptr;
    return chunk;
}

}  // namespace

int CMPSFile::ImportFromEVO(const CGPSFile& source) {
    const auto* evo = dynamic_cast<const CEVOFile*>(&source);
    if (!evo) return 0;
    try {
        ReserveWayPoints(evo->wayPoints.records.size());
        for (const EVOWayPointRecord& from : evo->wayPoints.records) {
            std::unique_ptr<CMPSChunkWayPoint> chunk = WayPointFromEVO(from, nullptr);
            if (!chunk) return 0;
            AppendWayPoint(std::move(chunk));
        }
        ReserveTracks(evo->tracks.records.size());
        for (const EVOTrackRecord& from : evo->tracks.records) {
            std::unique_ptr<CMPSChunkTrack> chunk = TrackFromEVO(from);
            if (!chunk) return 0;
            AppendTrack(std::move(chunk));
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int CMPSFile::ImportWayPointFromEVO(const CGPSFile& source, int32_t index, const char* label) {
    const auto* evo = dynamic_cast<const CEVOFile*>(&source);
    if (!evo || index < 0 || static_cast<size_t>(index) >= evo->wayPoints.records.size()) return 0;
    try {
        std::unique_ptr<CMPSChunkWayPoint> chunk =
            WayPointFromEVO(evo->wayPoints.records[static_cast<size_t>(index)], label);
        if (!chunk) return 0;
        AppendWayPoint(std::move(chunk));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}
