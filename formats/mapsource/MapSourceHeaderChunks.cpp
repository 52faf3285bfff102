#include "formats/mapsource/MapSourceHeaderChunks.h"

namespace {

constexpr uint16_t kHeader41DefaultVersion = 504;
constexpr uint32_t kMinHeaderBody = 2;

bool ReadOptionalText(ByteReader& in, std::optional<std::string>& text) {
    std::string read;
    if (!in.ReadCString(read)) return false;
    text = std::move(read);
    return true;
}

}  // namespace

// ---- 'D' ---------------------------------------------------------------------------

bool CMPSChunkHeader44::Parse(const RawChunk& raw) {
    if (raw.id != kChunkIdHeader44 || raw.size < kMinHeaderBody) return false;
    ByteReader in = raw.body;
    if (!in.ReadU16(Version)) return false;
    KeepBody(raw);
    return true;
}

std::vector<uint8_t> CMPSChunkHeader44::Encode(uint16_t version) {
    ByteSink out;
    out.u16(version);
    return out.Take();
}


// ---- 'A' ---------------------------------------------------------------------------

bool CMPSChunkHeader41::Parse(const RawChunk& raw) {
    if (raw.id != kChunkIdHeader41 || raw.size < kMinHeaderBody) return false;
    ByteReader in = raw.body;
    uint16_t version = 0;
    std::optional<std::string> text1, text2, text3;
    if (!in.ReadU16(version) || !ReadOptionalText(in, text1) || !ReadOptionalText(in, text2) ||
        !ReadOptionalText(in, text3)) {
        return false;
    }
    Version = version;
    HeaderText1 = std::move(text1);
    HeaderText2 = std::move(text2);
    HeaderText3 = std::move(text3);
    KeepBody(raw);
    return true;
}

std::vector<uint8_t> CMPSChunkHeader41::Encode(uint16_t version) const {
    // The body grows with the kept texts rather than being held to a fixed size.
    ByteSink out;
    out.u16(version ? version : kHeader41DefaultVersion);
    WriteCString(out, kHeaderText1Ours);
    WriteCString(out, HeaderText2 ? HeaderText2->c_str() : nullptr);
    WriteCString(out, HeaderText3 ? HeaderText3->c_str() : nullptr);
    return out.Take();
}
