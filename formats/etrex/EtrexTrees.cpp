// The inspection trees of EVO and WTR objects: every field, the uninterpreted ones
// as dumps under "???".
#include "core/SymbolTables.h"
#include "core/TextFields.h"
#include "core/TreeLines.h"
#include "formats/etrex/EVOFile.h"
#include "formats/etrex/WTRFile.h"

namespace {

constexpr char kUnknownLabel[] = "???";

TreeItem AddDump(ITreeView& tree, TreeItem parent, const uint8_t* bytes, size_t count) {
    return AddDumpLine(tree, parent, kUnknownLabel, bytes, count);
}

TreeItem AddText(ITreeView& tree, TreeItem parent, const char* label, const char* field, size_t fieldSize) {
    return AddRawTextLine(tree, parent, label, FieldText(field, fieldSize).c_str());
}

TreeItem AddEtrexIcon(ITreeView& tree, TreeItem parent, uint16_t icon) {
    return AddIconLine(tree, parent, icon, kEtrexSymbols);
}

TreeItem AddWayPointTitle(ITreeView& tree, TreeItem parent, const char* name, size_t nameSize, float height) {
    std::string text = FieldText(name, nameSize);
    if (IsUnknownHeight(height)) {
        return AddFormattedLine(tree, parent, kShortLineBuffer, "WayPoint (%s, ???m)", text.c_str());
    }
    return AddFormattedLine(tree, parent, kShortLineBuffer, "WayPoint (%s, %dm)", text.c_str(), WholeMetres(height));
}

TreeItem AddListTitle(ITreeView& tree, TreeItem parent, const char* format, const char* name, size_t nameSize,
                      size_t count) {
    return AddFormattedLine(tree, parent, kShortLineBuffer, format, FieldText(name, nameSize).c_str(),
                            static_cast<int>(count));
}

TreeItem AddPointTitle(ITreeView& tree, TreeItem parent, size_t number) {
    return AddFormattedLine(tree, parent, kShortLineBuffer, "Point %d", static_cast<int>(number));
}

TreeItem AddNamedPointTitle(ITreeView& tree, TreeItem parent, size_t number, const char* name, size_t nameSize) {
    return AddFormattedLine(tree, parent, kShortLineBuffer, "Point %d (%s)", static_cast<int>(number),
                            FieldText(name, nameSize).c_str());
}

// The six newline texts that EVO waypoints and route points both end with.
template <typename Record>
void AddEVOTexts(ITreeView& tree, TreeItem item, const Record& r) {
    AddText(tree, item, "Name", r.Name, sizeof r.Name);
    AddText(tree, item, "Description", r.Description, sizeof r.Description);
    for (const auto* text : {&r.Text1, &r.Text2, &r.Text3, &r.Text4}) {
        AddText(tree, item, "???string", *text, sizeof *text);
    }
}

void AddEVOWayPoint(ITreeView& tree, TreeItem parent, const EVOWayPointRecord& w) {
    TreeItem item = AddWayPointTitle(tree, parent, w.Name, sizeof w.Name, w.Height);
    AddDump(tree, item, w.Head4, sizeof w.Head4);
    AddEtrexIcon(tree, item, w.Icon);
    AddDump(tree, item, w.Block18, sizeof w.Block18);
    AddCoordinateLine(tree, item, "Latitude", w.Latitude);
    AddCoordinateLine(tree, item, "Longitude", w.Longitude);
    AddFloatLine(tree, item, w.Height, "Height");
    AddFloatLine(tree, item, w.Depth, "Depth");
    AddFloatLine(tree, item, w.ExtraFloat, "???float");
    AddDump(tree, item, w.Block8, sizeof w.Block8);
    AddEVOTexts(tree, item, w);
}

void AddEVOTrack(ITreeView& tree, TreeItem parent, const EVOTrackRecord& track) {
    TreeItem item = AddListTitle(tree, parent, "Track (%s, %d points)", track.Name, sizeof track.Name,
                                 track.Points.size());
    AddDump(tree, item, track.Head2, sizeof track.Head2);
    AddText(tree, item, "Name", track.Name, sizeof track.Name);
    AddNumberLine(tree, item, "Points", static_cast<uint32_t>(track.Points.size()));
    for (size_t i = 0; i < track.Points.size(); ++i) {
        const EVOTrackPoint& p = track.Points[i];
        TreeItem point = AddPointTitle(tree, item, i + 1);
        AddCoordinateLine(tree, point, "Latitude", p.Latitude);
        AddCoordinateLine(tree, point, "Longitude", p.Longitude);
        AddTimeLine(tree, point, "Time", p.Time, kFormatIdEVO);
        AddFloatLine(tree, point, p.Height, "Height");
        AddFloatLine(tree, point, p.Depth, "Depth");
        AddNumberLine(tree, point, "NewSegment", p.NewSegment);
    }
}

void AddEVORoute(ITreeView& tree, TreeItem parent, const EVORouteRecord& route) {
    TreeItem item = AddListTitle(tree, parent, "Route (%s, %d points)", route.Name, sizeof route.Name,
                                 route.Points.size());
    AddDump(tree, item, route.Head21, sizeof route.Head21);
    AddText(tree, item, "Name", route.Name, sizeof route.Name);
    AddNumberLine(tree, item, "Total Points", static_cast<uint32_t>(route.Points.size()));
    for (size_t i = 0; i < route.Points.size(); ++i) {
        const EVORoutePoint& p = route.Points[i];
        TreeItem point = AddNamedPointTitle(tree, item, i + 1, p.Name, sizeof p.Name);
        AddDump(tree, point, p.Head4, sizeof p.Head4);
        AddEtrexIcon(tree, point, p.Icon);
        AddDump(tree, point, p.Block18, sizeof p.Block18);
        AddCoordinateLine(tree, point, "Latitude", p.Latitude);
        AddCoordinateLine(tree, point, "Longitude", p.Longitude);
        AddFloatLine(tree, point, p.Height, "Height");
        AddFloatLine(tree, point, p.Depth, "Depth");
        AddDump(tree, point, p.Block12, sizeof p.Block12);
        AddEVOTexts(tree, point, p);
        AddDump(tree, point, p.Link20, sizeof p.Link20);
    }
}

void AddWTRWayPoint(ITreeView& tree, TreeItem parent, const WTRWayPointRecord& w) {
    TreeItem item = AddWayPointTitle(tree, parent, w.Name, sizeof w.Name, w.Height);
    AddText(tree, item, "Name", w.Name, sizeof w.Name);
    AddCoordinateLine(tree, item, "Latitude", w.Latitude);
    AddCoordinateLine(tree, item, "Longitude", w.Longitude);
    AddFloatLine(tree, item, w.Height, "Height");
    AddDump(tree, item, w.Block8, sizeof w.Block8);
    AddEtrexIcon(tree, item, w.Icon);
    AddDump(tree, item, w.Block22, sizeof w.Block22);
}

void AddWTRTrack(ITreeView& tree, TreeItem parent, const WTRTrackRecord& track, const uint8_t* trackPrefix) {
    TreeItem item = AddListTitle(tree, parent, "Track (%s, %d points)", track.Name, sizeof track.Name,
                                 track.Points.size());
    AddPrefixLine(tree, item, trackPrefix);
    AddNumberLine(tree, item, "ShowOnGPS", track.ShowOnGPS);
    AddDump(tree, item, &track.Flag2, 1);
    AddText(tree, item, "Name", track.Name, sizeof track.Name);
    AddNumberLine(tree, item, "Total Points", static_cast<uint32_t>(track.Points.size()));
    for (size_t i = 0; i < track.Points.size(); ++i) {
        const WTRTrackPoint& p = track.Points[i];
        TreeItem point = AddPointTitle(tree, item, i + 1);
        AddCoordinateLine(tree, point, "Latitude", p.Latitude);
        AddCoordinateLine(tree, point, "Longitude", p.Longitude);
        AddTimeLine(tree, point, "Time", p.Time, kFormatIdWTR);
        AddFloatLine(tree, point, p.Height, "Height");
        AddFloatLine(tree, point, p.Depth, "Depth");
        AddNumberLine(tree, point, "NewSegment", p.NewSegment);
    }
}

void AddWTRRoute(ITreeView& tree, TreeItem parent, const WTRRouteRecord& route, const uint8_t* routePrefix) {
    TreeItem item = AddListTitle(tree, parent, "Route (%s, %d points)", route.Name, sizeof route.Name,
                                 route.Points.size());
    AddPrefixLine(tree, item, routePrefix);
    AddText(tree, item, "Name", route.Name, sizeof route.Name);
    AddNumberLine(tree, item, "Total Points", static_cast<uint32_t>(route.Points.size()));
    for (size_t i = 0; i < route.Points.size(); ++i) {
        const WTRRoutePoint& p = route.Points[i];
        TreeItem point = AddNamedPointTitle(tree, item, i + 1, p.Name, sizeof p.Name);
        AddDump(tree, point, p.Head4, sizeof p.Head4);
        AddEtrexIcon(tree, point, p.Icon);
        AddDump(tree, point, p.Block18, sizeof p.Block18);
        AddCoordinateLine(tree, point, "Latitude", p.Latitude);
        AddCoordinateLine(tree, point, "Longitude", p.Longitude);
        AddFloatLine(tree, point, p.Height, "Height");
        AddDump(tree, point, p.Block12, sizeof p.Block12);
        AddText(tree, point, "Name", p.Name, sizeof p.Name);
    }
}

}  // namespace

TreeItem CEVOFile::FillTree(ITreeView& tree) const {
    TreeItem root = tree.InsertItem(kTreeRoot, "EVO file");

    TreeItem headerPart = tree.InsertItem(root, "Header part");
    AddDump(tree, headerPart, header.Head32, sizeof header.Head32);
    AddNumberLine(tree, headerPart, "Waypoints", header.Waypoints);
    AddNumberLine(tree, headerPart, "Tracks", header.Tracks);
    AddNumberLine(tree, headerPart, "Routes", header.Routes);
    AddDump(tree, headerPart, header.Tail4, sizeof header.Tail4);
    tree.Expand(headerPart);

    TreeItem wayPointPart = tree.InsertItem(root, "Waypoint part");
    AddNumberLine(tree, wayPointPart, "Total Waypoints", static_cast<uint32_t>(wayPoints.records.size()));
    for (const EVOWayPointRecord& w : wayPoints.records) AddEVOWayPoint(tree, wayPointPart, w);
    tree.Expand(wayPointPart);

    TreeItem trackPart = tree.InsertItem(root, "Track part");
    AddNumberLine(tree, trackPart, "Total Tracks", static_cast<uint32_t>(tracks.records.size()));
    for (const EVOTrackRecord& track : tracks.records) AddEVOTrack(tree, trackPart, track);
    tree.Expand(trackPart);

    TreeItem routePart = tree.InsertItem(root, "Route part");
    for (const EVORouteRecord& route : routes.records) AddEVORoute(tree, routePart, route);
    tree.Expand(routePart);

    tree.Expand(root);
    return root;
}

TreeItem CWTRFile::FillTree(ITreeView& tree) const {
    TreeItem root = tree.InsertItem(kTreeRoot, "WTR file");

    TreeItem wayPointPart = tree.InsertItem(root, "Waypoint part");
    AddPrefixLine(tree, wayPointPart, wayPoints.Prefix);
    AddNumberLine(tree, wayPointPart, "Total Waypoints", static_cast<uint32_t>(wayPoints.records.size()));
    for (const WTRWayPointRecord& w : wayPoints.records) AddWTRWayPoint(tree, wayPointPart, w);
    tree.Expand(wayPointPart);

    TreeItem trackPart = tree.InsertItem(root, "Track part");
    AddPrefixLine(tree, trackPart, tracks.Prefix);
    for (const WTRTrackRecord& track : tracks.records) AddWTRTrack(tree, trackPart, track, tracks.TrackPrefix);
    tree.Expand(trackPart);

    TreeItem routePart = tree.InsertItem(root, "Route part");
    AddPrefixLine(tree, routePart, routes.Prefix);
    for (const WTRRouteRecord& route : routes.records) AddWTRRoute(tree, routePart, route, routes.RoutePrefix);
    tree.Expand(routePart);

    tree.Expand(root);
    return root;
}
