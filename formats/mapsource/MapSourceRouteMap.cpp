#include "formats/mapsource/MapSourceRouteMap.h"

#include "core/RecordReader.h"

// ---- 'R' ---------------------------------------------------------------------------

bool CMPSChunkRoute::Parse(const RawChunk& raw, uint16_t version, ParseReport& report) {
    RecordReader fields(raw.body);
    fields.Text(Name).Bytes(Opaque62);
    if (!fields.Ok()) return fields.Refuse(report, RecordKind::Route, raw.offset);
    isUtf8 = version > kLastCodePageVersion;
    KeepBody(raw);
    return true;
}

// ---- 'L' ---------------------------------------------------------------------------

bool CMPSChunkMap::Parse(const RawChunk& raw, uint16_t version, ParseReport& report) {
    RecordReader fields(raw.body);
    fields.Bytes(OpaqueHead8).Text(Topo).Text(Name).Text(Region);
    // Some entries end with fewer than eight tail bytes; the missing ones read as 0,
    // but at least one must be there.
    ByteReader& in = fields.Reader();
    if (fields.Ok() && in.AtEnd()) fields.Fail(ProblemKind::Truncated);
    if (!fields.Ok()) return fields.Refuse(report, RecordKind::Map, raw.offset);
    OpaqueTail8.fill(0);
    size_t tail = in.Remaining() < OpaqueTail8.size() ? in.Remaining() : OpaqueTail8.size();
    in.ReadBytes(OpaqueTail8.data(), tail);
    isUtf8 = version > kLastCodePageVersion;
    KeepBody(raw);
    return true;
}

// ---- lists -------------------------------------------------------------------------

bool CMPSRoute::ReadRouteChunks(ByteReader& in, uint16_t version, ParseReport& report) {
    return ReadChunkList(in, kChunkIdRoute, chunks, report,
                         [version](const RawChunk& raw, CMPSChunkRoute& route, ParseReport& r) {
                             return route.Parse(raw, version, r);
                         });
}

bool CMPSMap::ReadMapChunks(ByteReader& in, uint16_t version, ParseReport& report) {
    return ReadChunkList(in, kChunkIdMap, chunks, report,
                         [version](const RawChunk& raw, CMPSChunkMap& map, ParseReport& r) {
                             return map.Parse(raw, version, r);
                         });
}
