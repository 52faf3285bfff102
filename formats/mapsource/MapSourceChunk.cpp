#include "formats/mapsource/MapSourceChunk.h"

#include <cstring>

#include "core/TextFields.h"
#include "core/TreeLines.h"

namespace {

constexpr uint16_t kHeader41DefaultVersion = 504;
constexpr size_t kChunkDumpBytes = 64;
constexpr size_t kMinHeaderBody = 2;
// Small writes gather here; one write call per this many bytes keeps Save cheap.
constexpr size_t kWriteBufferSize = 1 << 18;

std::optional<std::string> ReadOptionalText(const uint8_t*& cursor, uint32_t& remaining, bool& ok) {
    const char* text = nullptr;
    if (!ReadCString(cursor, remaining, text)) {
        ok = false;
        return std::nullopt;
    }
    return std::string(text);
}

}  // namespace

// ---- CMPSChunk: framing ----------------------------------------------------------

CMPSChunk::~CMPSChunk() = default;

int CMPSChunk::ReadChunk(const uint8_t*& cursor, uint32_t& remaining) {
    const uint8_t* c = cursor;
    uint32_t r = remaining;
    uint32_t bodySize = 0;
    uint8_t chunkId = 0;
    if (!ReadU32(c, r, bodySize) || !ReadU8(c, r, chunkId)) return 0;
    if (bodySize == 0) return 0;
    const uint8_t* start = c;
    if (!SkipBytes(c, r, bodySize)) return 0;
    body.assign(start, start + bodySize);
    size = bodySize;
    id = chunkId;
    cursor = c;
    remaining = r;
    return 1;
}

void CMPSChunk::TakeBody(CMPSChunk& source) {
    size = source.size;
    id = source.id;
    body = std::move(source.body);
    source.body.clear();
    source.size = 0;
}

void CMPSChunk::SetBody(uint8_t chunkId, std::vector<uint8_t> bytes) {
    id = chunkId;
    size = static_cast<uint32_t>(bytes.size());
    body = std::move(bytes);
}

TreeItem CMPSChunk::AddToTree(ITreeView& tree, TreeItem parent) const {
    TreeItem node = AddFormattedLine(tree, parent, kShortLineBuffer, "Chunk size=%d, ID=%d", static_cast<int>(size), id);
    size_t shown = body.size() < kChunkDumpBytes ? body.size() : kChunkDumpBytes;
    AddDumpLine(tree, node, "Bytes", body.data(), shown);
    return node;
}

int PeekChunkHead(const uint8_t* cursor, uint32_t remaining, uint32_t& size, uint8_t& id) {
    return ReadU32(cursor, remaining, size) && ReadU8(cursor, remaining, id) ? 1 : 0;
}

// ---- 'D' header chunk --------------------------------------------------------------

int CMPSChunkHeader44::Parse(CMPSChunk& chunk) {
    if (chunk.id != kChunkIdHeader44 || chunk.size < kMinHeaderBody) return 0;
    const uint8_t* c = chunk.body.data();
    uint32_t r = static_cast<uint32_t>(chunk.body.size());
    if (!ReadU16(c, r, Version)) return 0;
    TakeBody(chunk);
    return 1;
}

void CMPSChunkHeader44::Build(uint16_t version) {
    ByteWriter out;
    out.u16(version);
    Version = version;
    SetBody(kChunkIdHeader44, out.take());
}

// ---- 'A' header chunk --------------------------------------------------------------

int CMPSChunkHeader41::Parse(CMPSChunk& chunk) {
    if (chunk.id != kChunkIdHeader41 || chunk.size < kMinHeaderBody) return 0;
    const uint8_t* c = chunk.body.data();
    uint32_t r = static_cast<uint32_t>(chunk.body.size());
    bool ok = true;
    uint16_t version = 0;
    if (!ReadU16(c, r, version)) return 0;
    auto text1 = ReadOptionalText(c, r, ok);
    auto text2 = ok ? ReadOptionalText(c, r, ok) : std::nullopt;
    auto text3 = ok ? ReadOptionalText(c, r, ok) : std::nullopt;
    if (!ok) return 0;
    Version = version;
    HeaderText1 = std::move(text1);
    HeaderText2 = std::move(text2);
    HeaderText3 = std::move(text3);
    TakeBody(chunk);
    return 1;
}

void CMPSChunkHeader41::Build(uint16_t version) {
    // The body grows with the kept texts rather than being held to a fixed size.
    Version = version ? version : kHeader41DefaultVersion;
    ByteWriter out;
    out.u16(Version);
    WriteCString(out, kHeaderText1Ours);
    WriteCString(out, HeaderText2 ? HeaderText2->c_str() : nullptr);
    WriteCString(out, HeaderText3 ? HeaderText3->c_str() : nullptr);
    HeaderText1 = std::string(kHeaderText1Ours);
    SetBody(kChunkIdHeader41, out.take());
}

// ---- 'R' route chunk ---------------------------------------------------------------

int CMPSChunkRoute::Parse(CMPSChunk& chunk, uint16_t version) {
    if (chunk.id != kChunkIdRoute) return 0;
    const uint8_t* c = chunk.body.data();
    uint32_t r = static_cast<uint32_t>(chunk.body.size());
    const char* name = nullptr;
    if (!ReadCString(c, r, name)) return 0;
    if (!ReadBytes(c, r, Opaque62.data(), static_cast<uint32_t>(Opaque62.size()))) return 0;
    Name = name;
    isUtf8 = version > kLastCodePageVersion;
    TakeBody(chunk);
    return 1;
}

// ---- 'L' map chunk -----------------------------------------------------------------

int CMPSChunkMap::Parse(CMPSChunk& chunk, uint16_t version) {
    if (chunk.id != kChunkIdMap) return 0;
    const uint8_t* c = chunk.body.data();
    uint32_t r = static_cast<uint32_t>(chunk.body.size());
    const char* topo = nullptr;
    const char* name = nullptr;
    const char* region = nullptr;
    if (!ReadBytes(c, r, OpaqueHead8.data(), static_cast<uint32_t>(OpaqueHead8.size()))) return 0;
    if (!ReadCString(c, r, topo) || !ReadCString(c, r, name) || !ReadCString(c, r, region)) return 0;
    // Some entries end with fewer than eight tail bytes; the missing ones read as 0.
    if (r == 0) return 0;
    OpaqueTail8.fill(0);
    uint32_t tail = r < OpaqueTail8.size() ? r : static_cast<uint32_t>(OpaqueTail8.size());
    if (!ReadBytes(c, r, OpaqueTail8.data(), tail)) return 0;
    Topo = topo;
    Name = name;
    Region = region;
    isUtf8 = version > kLastCodePageVersion;
    TakeBody(chunk);
    return 1;
}

// ---- route and map lists -----------------------------------------------------------

int CMPSRoute::ReadRouteChunks(const uint8_t*& cursor, uint32_t& remaining, uint16_t version) {
    return ReadChunkList(cursor, remaining, kChunkIdRoute, chunks,
                         [version](CMPSChunk& raw, CMPSChunkRoute& route) { return route.Parse(raw, version); });
}

int CMPSMap::ReadMapChunks(const uint8_t*& cursor, uint32_t& remaining, uint16_t version) {
    return ReadChunkList(cursor, remaining, kChunkIdMap, chunks,
                         [version](CMPSChunk& raw, CMPSChunkMap& map) { return map.Parse(raw, version); });
}

// ---- writing -----------------------------------------------------------------------

CMapSourceWriter::~CMapSourceWriter() {
    if (open_) Finish();
}

bool CMapSourceWriter::Open(const std::string& path) {
    path_ = path;
    failed_ = false;
    open_ = file_.Open(path);
    if (open_) buffer_.reserve(kWriteBufferSize);
    return open_;
}

void CMapSourceWriter::Flush() {
    if (buffer_.empty()) return;
    if (!failed_ && !file_.Write(buffer_.data(), buffer_.size())) failed_ = true;
    buffer_.clear();
}

void CMapSourceWriter::Write(const void* data, size_t size) {
    if (!open_ || failed_ || size == 0) {
        if (!open_) failed_ = true;
        return;
    }
    if (buffer_.size() + size > kWriteBufferSize) Flush();
    if (size >= kWriteBufferSize) {
        if (!failed_ && !file_.Write(data, size)) failed_ = true;
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    buffer_.insert(buffer_.end(), bytes, bytes + size);
}

void CMapSourceWriter::WriteChunk(const CMPSChunk& chunk) {
    if (!chunk.HasBody()) return;
    ByteWriter head;
    head.u32(static_cast<uint32_t>(chunk.body.size())).u8(chunk.id);
    Write(head.bytes());
    Write(chunk.body);
}

int CMapSourceWriter::Finish() {
    if (!open_) return 0;
    Flush();
    bool closed = file_.Close();
    open_ = false;
    if (failed_ || !closed) {
        failed_ = true;
        platform::DeleteFile(path_);
        return 0;
    }
    return 1;
}

