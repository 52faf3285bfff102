// The inspection tree of a GTM file: one part per section, every field of every record.
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

#include "core/FormatIds.h"
#include "core/TextFields.h"
#include "core/TreeLines.h"
#include "formats/gtm/GTMFile.h"
#include "formats/gtm/GTMTables.h"

namespace {

const char* Text(const GTMText& text) { return text ? text->c_str() : "(null)"; }

// Signed fields shown as unsigned numbers keep their sign bits: -1 shows as 4294967295.
uint32_t SignWidened(int16_t value) { return static_cast<uint32_t>(static_cast<int32_t>(value)); }

class Lines {
public:
    Lines(ITreeView& tree, TreeItem parent) : tree_(tree), parent_(parent) {}

    void U(const char* label, uint32_t value) { AddNumberLine(tree_, parent_, label, value); }
    void X8(const char* label, uint32_t value) {
        AddFormattedLine(tree_, parent_, kShortLineBuffer, "%s = 0x%08X", label, value);
    }
    void X4(const char* label, uint16_t value) {
        AddFormattedLine(tree_, parent_, kShortLineBuffer, "%s = 0x%04X", label, value);
    }
    void D(const char* label, int32_t value) {
        AddFormattedLine(tree_, parent_, kShortLineBuffer, "%s = %d", label, value);
    }
    void F(const char* label, double value) {
        AddFormattedLine(tree_, parent_, kShortLineBuffer, "%s = %f", label, value);
    }
    void S(const char* label, const char* text) { AddRawTextLine(tree_, parent_, label, text); }
    void S(const char* label, const GTMText& text) { S(label, Text(text)); }
    void Date(uint32_t seconds) { AddTimeLine(tree_, parent_, "Date", seconds, kFormatIdGTM); }
    void Icon(uint16_t index) {
        AddFormattedLine(tree_, parent_, kIconLineBuffer, "%s = %s (0x%04X)", "Icon", GTMIconName(index).c_str(),
                         index);
    }

private:
    ITreeView& tree_;
    TreeItem parent_;
};

void AddHeader(ITreeView& tree, TreeItem file, const CGTMHeader& h) {
    TreeItem part = tree.InsertItem(file, "Header part");
    Lines l(tree, part);
    l.U("Version", SignWidened(static_cast<int16_t>(h.Version)));
    l.S("ID", FieldText(h.ID, kGTMIdSize).c_str());
    l.U("DrawThickLine", h.DrawThickLine);
    l.U("vwt", h.vwt);
    l.U("GridFontSize", h.GridFontSize);
    l.U("wptnum", h.wptnum);
    l.U("usernum", h.usernum);
    l.U("IconColor", h.IconColor);
    l.U("Datum", h.Datum);
    l.X8("GridColor", h.GridColor);
    l.X8("BackgroundColor", h.BackgroundColor);
    l.U("WaypointStyles", h.WaypointStyles);
    l.X8("TextColor", h.TextColor);
    l.U("Waypoints", h.Waypoints);
    l.U("TrackPoints", h.TrackPoints);
    l.U("RoutePoints", h.RoutePoints);
    l.F("MaxLongitude", h.MaxLongitude);
    l.F("MinLongitude", h.MinLongitude);
    l.F("MaxLatitude", h.MaxLatitude);
    l.F("MinLatitude", h.MinLatitude);
    l.U("MapImages", h.MapImages);
    l.U("Tracks", h.Tracks);
    l.F("Layers", h.Layers);
    l.F("iconnum", h.iconnum);
    l.U("RectCoord", h.RectCoord);
    l.U("TrueGridMode", h.TrueGridMode);
    l.U("wptsublin", h.wptsublin);
    l.U("wpttachado", h.wpttachado);
    l.U("usernegrit", h.usernegrit);
    l.U("useritalic", h.useritalic);
    l.U("usersublin", h.usersublin);
    l.U("usertachado", h.usertachado);
    l.U("HasMap", h.HasMap);
    l.U("reserval", h.reserval);
    l.S("GridFont", h.GridFont);
    l.S("WayPointFont", h.WayPointFont);
    l.S("UserFont", h.UserFont);
    l.S("NewDatum", h.NewDatum);
}

// "13 (Taiwan 67 Grid)", or "-1 (???)" for an index beyond the table.
std::string IndexAndName(int16_t index, const char* name) {
    char text[kShortLineBuffer];
    std::snprintf(text, sizeof text, "%d (%s)", index, name ? name : "???");
    return text;
}

void AddGridDatum(ITreeView& tree, TreeItem file, const CGTMGridDatum& g) {
    TreeItem part = tree.InsertItem(file, "Grid/Datum part");
    Lines l(tree, part);
    l.S("Grid", IndexAndName(g.Grid, GTMGridName(static_cast<uint16_t>(g.Grid))).c_str());
    l.F("origin", g.origin);
    l.F("falseeast", g.falseeast);
    l.F("scale1", g.scale1);
    l.F("falsenorthing", g.falsenorthing);
    l.S("Datum", IndexAndName(g.Datum, GTMDatumName(static_cast<uint16_t>(g.Datum))).c_str());
    l.F("axis", g.axis);
    l.F("flatenig", g.flatenig);
    l.D("dx", g.dx);
    l.D("dy", g.dy);
    l.D("dz", g.dz);
}

void AddImages(ITreeView& tree, TreeItem file, const CGTMImage& images) {
    TreeItem part = tree.InsertItem(file, "Map Image part");
    Lines(tree, part).U("Total Map Images", static_cast<uint32_t>(images.records.size()));
    for (const CGTMImage::Record& rec : images.records) {
        TreeItem item = AddFormattedLine(tree, part, kShortLineBuffer, "Image (%s)", Text(rec.MapName));
        Lines l(tree, item);
        l.S("MapName", rec.MapName);
        l.S("Comment", rec.Comment);
        l.F("gposx", rec.gposx);
        l.F("gposy", rec.gposy);
        l.F("gwidth", rec.gwidth);
        l.F("gheight", rec.gheight);
        l.U("ImageSize", rec.ImageSize);
        l.F("metax", rec.metax);
        l.F("metay", rec.metay);
        l.U("metamapa", rec.metamapa);
        l.U("tnum", rec.tnum);
    }
    tree.Expand(part);
}

void AddWayPoints(ITreeView& tree, TreeItem file, const CGTMWayPoint& waypoints) {
    TreeItem part = tree.InsertItem(file, "Waypoint part");
    Lines(tree, part).U("Total Waypoints", static_cast<uint32_t>(waypoints.records.size()));
    for (const CGTMWayPoint::Record& rec : waypoints.records) {
        std::string name = GTMTrimmedName(rec.Name);
        TreeItem item = AddFormattedLine(tree, part, kShortLineBuffer, "WayPoint (%s, %dm)", name.c_str(),
                                         WholeMetres(rec.Height));
        Lines l(tree, item);
        l.F("Latitude", rec.Latitude);
        l.F("Longitude", rec.Longitude);
        l.S("Name", name.c_str());
        l.S("Comment", rec.Comment);
        l.Icon(rec.Icon);
        l.U("Display", rec.Display);
        l.Date(rec.Date);
        l.U("RotateX10", SignWidened(rec.RotateX10));
        l.F("Height", rec.Height);
        l.U("wlayer", SignWidened(rec.wlayer));
    }
    tree.Expand(part);
}

void AddWayPointStyles(ITreeView& tree, TreeItem file, const CGTMWayPointStyle& styles) {
    TreeItem part = tree.InsertItem(file, "WayPoint Style part");
    Lines(tree, part).U("Total Styles", static_cast<uint32_t>(styles.records.size()));
    for (const CGTMWayPointStyle::Record& rec : styles.records) {
        TreeItem item = AddFormattedLine(tree, part, kShortLineBuffer, "Style (%s)", Text(rec.FaceName));
        Lines l(tree, item);
        l.D("Height", rec.Height);
        l.S("FaceName", rec.FaceName);
        l.U("Display", rec.Display);
        l.X8("Color", rec.Color);
        l.U("Weight", rec.Weight);
        l.F("scale1", rec.scale1);
        AddDumpLine(tree, item, "border", &rec.border, 1);
        l.X4("background", rec.background);
        l.X8("BackgroundColor", rec.BackgroundColor);
        l.U("italic", rec.italic);
        l.U("underline", rec.underline);
        l.U("strikeout", rec.strikeout);
        l.U("alignment", rec.alignment);
    }
}

void AddTrackLog(ITreeView& tree, TreeItem file, const CGTMTrackLog& log) {
    TreeItem part = tree.InsertItem(file, "TrackLog part");
    Lines totals(tree, part);
    totals.U("Total TrackLogs", log.PointCount());
    totals.U("Total Tracks", static_cast<uint32_t>(log.trackCount));
    for (uint32_t i = 0; i < log.PointCount(); ++i) {
        CGTMTrackLog::Point point = log.At(i);
        TreeItem item = AddFormattedLine(tree, part, kShortLineBuffer, "Point %d", static_cast<int>(i + 1));
        Lines l(tree, item);
        l.F("Latitude", point.Latitude);
        l.F("Longitude", point.Longitude);
        l.Date(point.Date);
        l.U("NewSegment", point.NewSegment);
        l.F("Height", point.Height);
    }
    tree.Expand(part);
}

void AddTrackStyles(ITreeView& tree, TreeItem file, const CGTMTrackStyle& styles) {
    TreeItem part = tree.InsertItem(file, "Track Style part");
    Lines(tree, part).U("Total Styles", static_cast<uint32_t>(styles.records.size()));
    for (const CGTMTrackStyle::Record& rec : styles.records) {
        TreeItem item = AddFormattedLine(tree, part, kShortLineBuffer, "Style (%s)", Text(rec.Name));
        Lines l(tree, item);
        l.S("Name", rec.Name);
        l.U("Type", rec.Type);
        l.X8("Color", rec.Color);
        l.F("tscale", rec.tscale);
        l.U("tlabel", rec.tlabel);
        l.U("tlayer", SignWidened(rec.tlayer));
    }
    tree.Expand(part);
}

void AddRoutes(ITreeView& tree, TreeItem file, const CGTMRoute& routes) {
    TreeItem part = tree.InsertItem(file, "Route part");
    Lines(tree, part).U("Total Route Points", static_cast<uint32_t>(routes.records.size()));
    for (const CGTMRoute::Record& rec : routes.records) {
        std::string name = GTMTrimmedName(rec.Name);
        TreeItem item = AddFormattedLine(tree, part, kShortLineBuffer, "Route Point (%s, %dm)", name.c_str(),
                                         WholeMetres(rec.Height));
        Lines l(tree, item);
        l.F("Latitude", rec.Latitude);
        l.F("Longitude", rec.Longitude);
        l.S("Name", name.c_str());
        l.S("Comment", rec.Comment);
        l.S("RouteName", rec.RouteName);
        l.Icon(rec.Icon);
        l.U("Display", rec.Display);
        l.U("NewRoute", rec.NewRoute);
        l.Date(rec.Date);
        l.U("RotateX10", SignWidened(rec.RotateX10));
        l.F("Height", rec.Height);
        l.U("wlayer", SignWidened(rec.wlayer));
    }
    tree.Expand(part);
}

}  // namespace

TreeItem CGTMFile::FillTree(ITreeView& tree) const {
    TreeItem file = tree.InsertItem(kTreeRoot, "GTM file");
    AddHeader(tree, file, header);
    AddGridDatum(tree, file, gridDatum);
    AddImages(tree, file, images);
    AddWayPoints(tree, file, waypoints);
    AddWayPointStyles(tree, file, wayPointStyles);
    AddTrackLog(tree, file, trackLog);
    AddTrackStyles(tree, file, trackStyles);
    AddRoutes(tree, file, routes);
    tree.Expand(file);
    return file;
}
