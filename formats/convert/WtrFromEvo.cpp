// Filling a WTR object (eTrex Legend) from an EVO object (eTrex Vista): both hold
// eTrex symbol codes and times, so values pass unchanged; WTR keeps fewer texts.
#include "core/TextFields.h"
#include "formats/convert/Conversions.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/EtrexFields.h"
#include "formats/etrex/WTRFile.h"

int WtrFromEvo(CWTRFile& target, const CEVOFile& source) {
    etrex::MakePrefix(target.wayPoints.Prefix, etrex::kWayPointPartId);
    target.wayPoints.records.clear();
    target.wayPoints.records.reserve(source.wayPoints.records.size());
    for (const EVOWayPointRecord& from : source.wayPoints.records) {
        WTRWayPointRecord w{};
        w.Icon = from.Icon;
        w.Latitude = from.Latitude;
        w.Longitude = from.Longitude;
        w.Height = from.Height;
        etrex::SetTextField(w.Name, sizeof w.Name, FieldText(from.Name, sizeof from.Name));
        target.wayPoints.records.push_back(w);
    }

    etrex::MakePrefix(target.tracks.Prefix, etrex::kTrackPartId);
    etrex::MakePrefix(target.tracks.TrackPrefix, etrex::kRecordHeaderId);
    target.tracks.records.clear();
    target.tracks.records.reserve(source.tracks.records.size());
    for (const EVOTrackRecord& from : source.tracks.records) {
        target.tracks.records.emplace_back();
        WTRTrackRecord& track = target.tracks.records.back();
        track.ShowOnGPS = 1;
        track.Flag2 = 0xFF;
        etrex::SetTextField(track.Name, sizeof track.Name, FieldText(from.Name, sizeof from.Name));
        track.Points.reserve(from.Points.size());
        for (const EVOTrackPoint& p : from.Points) {
            // The WTR segment flag is one byte; only the low byte of the EVO value fits.
            track.Points.push_back(WTRTrackPoint{p.Latitude, p.Longitude, p.Time, p.Height, p.Depth,
                                                 static_cast<uint8_t>(p.NewSegment & 0xFF)});
        }
    }
    // The WTR writer writes no routes.
    target.NoteLoss(LossKind::Routes, source.routes.records.size());
    return 1;
}
