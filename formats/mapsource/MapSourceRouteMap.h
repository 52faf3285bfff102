// The route and map chunks of MPS and GDB files, and their lists. Only what the
// summaries and trees show is decoded; imports never fill them.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "formats/mapsource/MapSourceChunk.h"

// 'R': a route; only its name is decoded.
class CMPSChunkRoute : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    bool Parse(const RawChunk& raw, uint16_t version, ParseReport& report);

    std::string Name;
    std::array<uint8_t, 62> Opaque62{};
    bool isUtf8 = false;
};

// 'L': one map product entry.
class CMPSChunkMap : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    bool Parse(const RawChunk& raw, uint16_t version, ParseReport& report);

    std::array<uint8_t, 8> OpaqueHead8{};
    std::string Topo;
    std::string Name;
    std::string Region;
    // Up to 8 bytes from the file, filled up with zeros.
    std::array<uint8_t, 8> OpaqueTail8{};
    bool isUtf8 = false;
};

class CMPSRoute : public CMPSChunkList<CMPSChunkRoute> {
public:
    bool ReadRouteChunks(ByteReader& in, uint16_t version, ParseReport& report);
    // "Route part" with its count line and chunks.
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;
};

class CMPSMap : public CMPSChunkList<CMPSChunkMap> {
public:
    bool ReadMapChunks(ByteReader& in, uint16_t version, ParseReport& report);
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;
};
