// A picture of a file's map without a window: `wayfold --export-map FILE OUT.png
// [--size WxH]` for scripts, and the PNG a person saves from the map. The picture
// holds the background tiles (waiting a while for those not yet kept) and their
// attribution, as the map on screen shows them.
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

class ISettingsStore;

struct ExportMapRequest {
    QString file;
    QString output;
    QSize size{1200, 800};
};

// The request in the raw arguments (after the program's name), if they ask for one;
// error says what is wrong with them.
struct ExportMapCommand {
    bool asked = false;
    ExportMapRequest request;
    QString error;
};
ExportMapCommand ParseExportMap(const QStringList& arguments);

// Reads the file, draws its map fitted to the size with the tiles the settings name,
// and saves the PNG. Returns the exit status: 0, or 1 with a message on standard error.
int ExportMap(const ExportMapRequest& request, ISettingsStore& settings);
