// The inspection-tree nodes MPS and GDB share: part nodes, the titles of waypoint
// and track chunks, and the lines of the waypoint block both formats have.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Controls.h"
#include "core/TreeLines.h"

// Inserts a part node ("Waypoint part") with its count line ("Total Waypoints").
TreeItem AddPartNode(ITreeView& tree, TreeItem parent, const char* partTitle, const char* countLabel,
                     uint32_t count);

// The part node, the node of every chunk, then expands the part.
template <typename Chunk>
TreeItem AddPartToTree(ITreeView& tree, TreeItem parent, const char* partTitle, const char* countLabel,
                       const std::vector<std::unique_ptr<Chunk>>& chunks) {
    TreeItem node = AddPartNode(tree, parent, partTitle, countLabel, static_cast<uint32_t>(chunks.size()));
    for (const auto& chunk : chunks) chunk->AddToTree(tree, node);
    tree.Expand(node);
    return node;
}

// Title nodes of waypoint and track chunks; name is the CP950 text to show. A
// waypoint of unknown height shows "???m".
TreeItem AddWayPointChunkTitle(ITreeView& tree, TreeItem parent, uint32_t size, uint8_t id, const char* name,
                               double height);
TreeItem AddTrackChunkTitle(ITreeView& tree, TreeItem parent, uint32_t size, uint8_t id, const char* name,
                            uint32_t points);
// The waypoint's Opaque4 dumped as the four bytes it is in the file.
void AddOpaque4Line(ITreeView& tree, TreeItem node, uint32_t opaque4);
// The upper half of the symbol code dumped as its two bytes.
void AddIconHighLine(ITreeView& tree, TreeItem node, uint16_t iconHigh);

// The symbol code and the place (see ReadSymbolAndPlace); utf8 says how the texts
// are held.
template <typename WayPoint>
void AddSymbolAndPlaceLines(ITreeView& tree, TreeItem node, const WayPoint& w, bool utf8) {
    AddIconLine(tree, node, w.Icon);
    AddIconHighLine(tree, node, w.IconHigh);
    AddTextLine(tree, node, "City", w.City.c_str(), utf8);
    AddTextLine(tree, node, "State", w.State.c_str(), utf8);
    AddTextLine(tree, node, "Facility", w.Facility.c_str(), utf8);
    AddDumpLine(tree, node, "???", &w.Opaque1, 1);
}
