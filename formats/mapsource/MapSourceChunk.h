// The MapSource chunk framing that MPS and GDB files share: the chunk base class
// with its one reader (ReadChunk) and one writer (CMapSourceWriter), the chunk-list
// loop, the two header chunks, the route and map chunks and their lists, and the
// small helpers both formats use to build names. GDB includes this file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteCursor.h"
#include "core/Controls.h"
#include "core/TreeLines.h"
#include "platform/FileSystem.h"

constexpr uint8_t kChunkIdHeader44 = 'D';
constexpr uint8_t kChunkIdHeader41 = 'A';
constexpr uint8_t kChunkIdWayPoint = 'W';
constexpr uint8_t kChunkIdRoute = 'R';
constexpr uint8_t kChunkIdTrack = 'T';
constexpr uint8_t kChunkIdMap = 'L';
constexpr uint8_t kChunkIdMapSet = 'V';

// u32 body length and the type letter.
constexpr uint32_t kChunkHeadSize = 5;
// Files whose 'D' version is above this keep their texts in UTF-8.
constexpr uint16_t kLastCodePageVersion = 108;
// Text written as HeaderText1 of every 'A' chunk we write.
inline constexpr char kHeaderText1Ours[] = "SQA";

// MapSource ends every file with a map-set record; other readers stop with an
// unexpected end of file without it, while ours ignore it as a chunk out of order.
inline constexpr uint8_t kMapSetChunk[] = {0x02, 0x00, 0x00, 0x00, kChunkIdMapSet, 0x00, 0x01};

// The 22 bytes every waypoint built by an import carries as Opaque22; MapSource
// writes them for waypoints the user made.
inline constexpr std::array<uint8_t, 22> kUserWaypointBlock = {
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};

// One length-prefixed, letter-typed record. body holds exactly size bytes (empty for
// a chunk never read or built). Texts of derived chunks are copied out of the body
// when parsed, so a chunk may be moved or its body replaced freely.
class CMPSChunk {
public:
    CMPSChunk() = default;
    CMPSChunk(const CMPSChunk&) = delete;
    CMPSChunk& operator=(const CMPSChunk&) = delete;
    virtual ~CMPSChunk();
    // "Chunk size=%d, ID=%d" with a dump of the first 64 body bytes.
    virtual TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;

    // Reads one chunk head and a copy of its body; 0 (cursor unmoved) when fewer than
    // five bytes remain, the size is 0, or the body runs past the end.
    int ReadChunk(const uint8_t*& cursor, uint32_t& remaining);
    bool HasBody() const { return !body.empty(); }

    uint32_t size = 0;
    uint8_t id = 0;
    std::vector<uint8_t> body;

protected:
    // Moves the body (and size, id) of a chunk that ReadChunk filled into this one.
    void TakeBody(CMPSChunk& source);
    // Installs a freshly encoded body.
    void SetBody(uint8_t chunkId, std::vector<uint8_t> bytes);
};

// The size and type of the chunk head at the cursor, without consuming it.
int PeekChunkHead(const uint8_t* cursor, uint32_t remaining, uint32_t& size, uint8_t& id);

// The loop every chunk list shares: chunks of the expected type are read, parsed
// and appended; a head of another type, a head of size 0 or a head running past the
// end ends the list successfully with the cursor at that head. A failed parse fails
// the list. parse(CMPSChunk& raw, Chunk& into) returns 1 on success.
template <typename Chunk, typename Parse>
int ReadChunkList(const uint8_t*& cursor, uint32_t& remaining, uint8_t expectedId,
                  std::vector<std::unique_ptr<Chunk>>& list, Parse parse) {
    list.clear();
    while (remaining >= kChunkHeadSize) {
        uint32_t size = 0;
        uint8_t id = 0;
        PeekChunkHead(cursor, remaining, size, id);
        if (size == 0 || size > remaining - kChunkHeadSize || id != expectedId) return 1;
        CMPSChunk raw;
        if (!raw.ReadChunk(cursor, remaining)) return 1;
        auto chunk = std::make_unique<Chunk>();
        if (!parse(raw, *chunk)) return 0;
        list.push_back(std::move(chunk));
    }
    return 1;
}

// 'D': the file version, which decides the encoding of texts (see kLastCodePageVersion).
class CMPSChunkHeader44 : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    int Parse(CMPSChunk& chunk);
    void Build(uint16_t version);

    uint16_t Version = 0;
};

// 'A': a second version and three texts. Texts are absent on a new object.
class CMPSChunkHeader41 : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    int Parse(CMPSChunk& chunk);
    // Writes version (504 when 0 is given), "SQA" and the kept HeaderText2 and 3.
    void Build(uint16_t version);

    uint16_t Version = 0;
    std::optional<std::string> HeaderText1;
    std::optional<std::string> HeaderText2;
    std::optional<std::string> HeaderText3;
};

// 'R': a route; only its name is decoded.
class CMPSChunkRoute : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    int Parse(CMPSChunk& chunk, uint16_t version);

    std::string Name;
    std::array<uint8_t, 62> Opaque62{};
    bool isUtf8 = false;
};

// 'L': one map product entry.
class CMPSChunkMap : public CMPSChunk {
public:
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const override;
    int Parse(CMPSChunk& chunk, uint16_t version);

    std::array<uint8_t, 8> OpaqueHead8{};
    std::string Topo;
    std::string Name;
    std::string Region;
    // Up to 8 bytes from the file, filled up with zeros.
    std::array<uint8_t, 8> OpaqueTail8{};
    bool isUtf8 = false;
};

// An owning list of chunks of one kind, in file order.
template <typename Chunk>
class CMPSChunkList {
public:
    virtual ~CMPSChunkList() = default;
    int32_t Count() const { return static_cast<int32_t>(chunks.size()); }
    const Chunk& At(size_t index) const { return *chunks[index]; }
    Chunk& At(size_t index) { return *chunks[index]; }

    std::vector<std::unique_ptr<Chunk>> chunks;
};

class CMPSRoute : public CMPSChunkList<CMPSChunkRoute> {
public:
    int ReadRouteChunks(const uint8_t*& cursor, uint32_t& remaining, uint16_t version);
    // "Route part" with its count line and chunks.
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;
};

class CMPSMap : public CMPSChunkList<CMPSChunkMap> {
public:
    int ReadMapChunks(const uint8_t*& cursor, uint32_t& remaining, uint16_t version);
    TreeItem AddToTree(ITreeView& tree, TreeItem parent) const;
};

// Inserts a part node ("Waypoint part") with its count line ("Total Waypoints"),
// the node of every chunk, and expands it.
template <typename Chunk>
TreeItem AddPartToTree(ITreeView& tree, TreeItem parent, const char* partTitle, const char* countLabel,
                       const std::vector<std::unique_ptr<Chunk>>& chunks);
TreeItem AddPartNode(ITreeView& tree, TreeItem parent, const char* partTitle, const char* countLabel,
                     uint32_t count);

template <typename Chunk>
TreeItem AddPartToTree(ITreeView& tree, TreeItem parent, const char* partTitle, const char* countLabel,
                       const std::vector<std::unique_ptr<Chunk>>& chunks) {
    TreeItem node = AddPartNode(tree, parent, partTitle, countLabel, static_cast<uint32_t>(chunks.size()));
    for (const auto& chunk : chunks) chunk->AddToTree(tree, node);
    tree.Expand(node);
    return node;
}

// The values MPS and GDB waypoints have in common, copied from either kind to either
// kind; texts and what only one format holds are left to the caller. The copy is
// marked as a waypoint the user made (Opaque22).
template <typename From, typename To>
void CopyWayPointValues(const From& source, To& chunk) {
    chunk.Latitude = source.Latitude;
    chunk.Longitude = source.Longitude;
    chunk.HeightDefined = source.HeightDefined;
    chunk.Height = source.Height;
    chunk.WarningDefined = source.WarningDefined;
    chunk.Warning = source.Warning;
    chunk.Display = source.Display;
    chunk.Color = source.Color;
    chunk.Icon = source.Icon;
    chunk.IconHigh = source.IconHigh;
    chunk.DepthDefined = source.DepthDefined;
    chunk.Depth = source.Depth;
    chunk.Opaque22 = kUserWaypointBlock;
}

// The place texts of a waypoint, each turned by convert into the target's encoding.
template <typename From, typename To, typename Convert>
void CopyPlaceTexts(const From& source, To& chunk, Convert convert) {
    chunk.City = convert(source.City);
    chunk.State = convert(source.State);
    chunk.Facility = convert(source.Facility);
}

// The values MPS and GDB track points have in common.
template <typename From, typename To>
void CopyTrackPointValues(const From& from, To& to) {
    to.Latitude = from.Latitude;
    to.Longitude = from.Longitude;
    to.HeightDefined = from.HeightDefined;
    to.Height = from.Height;
    to.TimeDefined = from.TimeDefined;
    to.Time = from.Time;
}

// Title nodes of waypoint and track chunks, the same in MPS and GDB trees; name is
// the CP950 text to show. A waypoint of unknown height shows "???m".
TreeItem AddWayPointChunkTitle(ITreeView& tree, TreeItem parent, uint32_t size, uint8_t id, const char* name,
                               double height);
TreeItem AddTrackChunkTitle(ITreeView& tree, TreeItem parent, uint32_t size, uint8_t id, const char* name,
                            uint32_t points);
// The waypoint's Opaque4 dumped as the four bytes it is in the file.
void AddOpaque4Line(ITreeView& tree, TreeItem node, uint32_t opaque4);
// The upper half of the symbol code dumped as its two bytes.
void AddIconHighLine(ITreeView& tree, TreeItem node, uint16_t iconHigh);

// The symbol code and the place (see ReadSymbolAndPlace), the same lines in MPS and
// GDB trees; utf8 says how the texts are held.
template <typename WayPoint>
void AddSymbolAndPlaceLines(ITreeView& tree, TreeItem node, const WayPoint& w, bool utf8) {
    AddIconLine(tree, node, w.Icon);
    AddIconHighLine(tree, node, w.IconHigh);
    AddTextLine(tree, node, "City", w.City.c_str(), utf8);
    AddTextLine(tree, node, "State", w.State.c_str(), utf8);
    AddTextLine(tree, node, "Facility", w.Facility.c_str(), utf8);
    AddDumpLine(tree, node, "???", &w.Opaque1, 1);
}

// Writes a MapSource file front to back through a buffer. Every write is checked;
// Finish reports the outcome and deletes the partly written file when anything
// failed, so that a later batch never mistakes it for a finished result.
class CMapSourceWriter {
public:
    CMapSourceWriter() = default;
    CMapSourceWriter(const CMapSourceWriter&) = delete;
    CMapSourceWriter& operator=(const CMapSourceWriter&) = delete;
    ~CMapSourceWriter();

    // Creates the file (locked). False when it cannot be created; nothing to delete then.
    bool Open(const std::string& path);
    void Write(const void* data, size_t size);
    void Write(const std::vector<uint8_t>& bytes) { Write(bytes.data(), bytes.size()); }
    // The 5-byte head and the body; a chunk without body is skipped.
    void WriteChunk(const CMPSChunk& chunk);
    // Flushes and closes. 1 on success; on failure the file is deleted and 0 returned.
    int Finish();
    bool Failed() const { return failed_; }

private:
    void Flush();

    platform::ExclusiveFileWriter file_;
    std::string path_;
    std::vector<uint8_t> buffer_;
    bool open_ = false;
    bool failed_ = false;
};

template <typename Chunk>
void WriteChunks(CMapSourceWriter& writer, const std::vector<std::unique_ptr<Chunk>>& chunks) {
    for (const auto& chunk : chunks) writer.WriteChunk(*chunk);
}


