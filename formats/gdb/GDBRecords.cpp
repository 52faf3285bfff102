// The GDB waypoint and track records: each parse beside its build, fields in file
// order. A value whose flag is 0 is absent from the file and 0 in memory.
#include "formats/gdb/GDBFile.h"

#include "formats/mapsource/MapSourceText.h"

namespace {

// BaseCamp follows a waypoint's time with more fields (in its files a count, then
// texts: phone numbers, country, postal code); left empty they are a zero count and
// two empty texts. Every waypoint we write ends with these six zero bytes.
constexpr size_t kFieldsAfterTime = 6;
// Smallest track point: coordinates and the four flags, without the values they
// announce.
constexpr uint32_t kMinTrackPointSize = 4 + 4 + 1 + 1 + 1 + 1;

// A flag byte, then its value only when the flag is set (absent values are 0).
RecordReader& FlaggedF64(RecordReader& fields, uint8_t& flag, double& value) {
    value = 0;
    fields.U8(flag);
    return flag ? fields.F64(value) : fields;
}

RecordReader& FlaggedU32(RecordReader& fields, uint8_t& flag, uint32_t& value) {
    value = 0;
    fields.U8(flag);
    return flag ? fields.U32(value) : fields;
}

bool ReadFlaggedF64(ByteReader& in, uint8_t& flag, double& value) {
    value = 0;
    return in.ReadU8(flag) && (!flag || in.ReadF64(value));
}

bool ReadFlaggedU32(ByteReader& in, uint8_t& flag, uint32_t& value) {
    value = 0;
    return in.ReadU8(flag) && (!flag || in.ReadU32(value));
}

void WriteFlaggedF64(ByteSink& out, uint8_t flag, double value) {
    out.u8(flag);
    if (flag) out.f64(value);
}

void WriteFlaggedU32(ByteSink& out, uint8_t flag, uint32_t value) {
    out.u8(flag);
    if (flag) out.u32(value);
}

// Points are read straight from the reader rather than field by field: a large
// track has a million of them.
bool ReadTrackPoint(ByteReader& in, CGDBTrackPoint& p) {
    return in.ReadI32(p.Latitude) && in.ReadI32(p.Longitude) && ReadFlaggedF64(in, p.HeightDefined, p.Height) &&
           ReadFlaggedU32(in, p.TimeDefined, p.Time) && ReadFlaggedF64(in, p.DepthDefined, p.Depth) &&
           ReadFlaggedF64(in, p.TempatureDefined, p.Tempature);
}

void WriteTrackPoint(ByteSink& out, const CGDBTrackPoint& p) {
    out.i32(p.Latitude).i32(p.Longitude);
    WriteFlaggedF64(out, p.HeightDefined, p.Height);
    WriteFlaggedU32(out, p.TimeDefined, p.Time);
    WriteFlaggedF64(out, p.DepthDefined, p.Depth);
    WriteFlaggedF64(out, p.TempatureDefined, p.Tempature);
}

}  // namespace

// ---- 'W' ---------------------------------------------------------------------------

bool CGDBChunkWayPoint::Parse(const RawChunk& raw, uint16_t version, ParseReport& report) {
    isUtf8 = version > kLastCodePageVersion ? 1 : 0;
    RecordReader fields(raw.body);
    fields.Text(Name).U32(Opaque4).Text(OpaqueText1).Bytes(Opaque22).I32(Latitude).I32(Longitude);
    FlaggedF64(fields, HeightDefined, Height).Text(Description);
    FlaggedF64(fields, WarningDefined, Warning).U32(Display).U32(Color);
    FlaggedF64(ReadSymbolAndPlace(fields, *this), DepthDefined, Depth);
    fields.Text(Address).Bytes(Opaque5).Text(Instruction);
    HasURL = 0;
    URLs.clear();
    if (isUtf8) {
        fields.U32(HasURL);
        // Each text takes at least its zero byte, so a count the body cannot hold
        // fails within the bytes that remain.
        for (uint32_t i = 0; fields.Ok() && i < HasURL; ++i) fields.Text(URLs.emplace_back());
    } else {
        fields.Text(URLs.emplace_back());
    }
    FlaggedU32(FlaggedF64(fields.U16(Category), TempatureDefined, Tempature), TimeDefined, Time);
    if (!fields.Ok()) return fields.Refuse(report, RecordKind::WayPoint, raw.offset);
    // What follows the time stays in the body and is written back as it was read.
    KeepBody(raw);
    return true;
}

int CGDBChunkWayPoint::Build() {
    ByteSink out;
    WriteCString(out, Name.c_str());
    out.u32(Opaque4);
    WriteCString(out, OpaqueText1.c_str());
    out.raw(Opaque22.data(), Opaque22.size());
    out.i32(Latitude).i32(Longitude);
    WriteFlaggedF64(out, HeightDefined, Height);
    WriteCString(out, Description.c_str());
    WriteFlaggedF64(out, WarningDefined, Warning);
    out.u32(Display).u32(Color);
    WriteSymbolAndPlace(out, *this);
    WriteFlaggedF64(out, DepthDefined, Depth);
    WriteCString(out, Address.c_str());
    out.raw(Opaque5.data(), Opaque5.size());
    WriteCString(out, Instruction.c_str());
    HasURL = static_cast<uint32_t>(URLs.size());
    out.u32(HasURL);
    for (const std::string& url : URLs) WriteCString(out, url.c_str());
    out.u16(Category);
    WriteFlaggedF64(out, TempatureDefined, Tempature);
    WriteFlaggedU32(out, TimeDefined, Time);
    out.zeros(kFieldsAfterTime);
    isUtf8 = 1;
    SetBody(kChunkIdWayPoint, out.Take());
    return 1;
}

// ---- 'T' ---------------------------------------------------------------------------

bool CGDBChunkTrack::Parse(const RawChunk& raw, uint16_t version, ParseReport& report) {
    isUtf8 = version > kLastCodePageVersion ? 1 : 0;
    RecordReader fields(raw.body);
    uint32_t count = 0;
    fields.Text(Name).U8(ShowOnGPS).U32(Color).U32(count);
    if (!fields.Ok()) return fields.Refuse(report, RecordKind::Track, raw.offset);
    ByteReader& in = fields.Reader();
    // Every point takes at least 12 bytes: a count the body cannot hold is refused
    // before anything is allocated for it.
    if (count > in.Remaining() / kMinTrackPointSize) {
        return report.Refuse(ProblemKind::CountPastEnd, RecordKind::TrackPoint, raw.offset, count);
    }
    points.clear();
    points.resize(count);
    for (CGDBTrackPoint& point : points) {
        uint64_t pointOffset = in.Offset();
        if (!ReadTrackPoint(in, point)) return report.Refuse(ProblemKind::Truncated, RecordKind::TrackPoint, pointOffset);
    }
    HasURL = 0;
    URL.reset();
    if (isUtf8) {
        fields.U32(HasURL);
        if (fields.Ok() && HasURL == 0) {
            KeepBody(raw);
            return true;
        }
    }
    std::string url;
    fields.Text(url);
    if (!fields.Ok()) return fields.Refuse(report, RecordKind::Track, raw.offset);
    URL = std::move(url);
    KeepBody(raw);
    return true;
}

int CGDBChunkTrack::Build() {
    ByteSink out;
    // A point takes at most 4+4 + 3 flagged values of 9 bytes + a flagged time of 5.
    out.Reserve(Name.size() + 16 + points.size() * 40);
    WriteCString(out, Name.c_str());
    out.u8(ShowOnGPS).u32(Color).u32(static_cast<uint32_t>(points.size()));
    for (const CGDBTrackPoint& point : points) WriteTrackPoint(out, point);
    out.u32(HasURL);
    if (HasURL) WriteCString(out, URL ? URL->c_str() : nullptr);
    isUtf8 = 1;
    SetBody(kChunkIdTrack, out.Take());
    return 1;
}

// ---- in the file -------------------------------------------------------------------

bool GdbFormat::ParseWayPoint(const RawChunk& raw, uint16_t version, CGDBChunkWayPoint& chunk, ParseReport& report) {
    return chunk.Parse(raw, version, report);
}

bool GdbFormat::ParseTrack(const RawChunk& raw, uint16_t version, CGDBChunkTrack& chunk, ParseReport& report) {
    return chunk.Parse(raw, version, report);
}

void GdbFormat::WriteWayPoint(ByteSink& out, const CGDBChunkWayPoint& chunk, const platform::CodePage& page) {
    if (chunk.isUtf8) {
        WriteChunk(out, chunk);
        return;
    }
    auto utf8 = [&page](const std::string& text) { return MapSourceTextToUtf8(text, false, page); };
    CGDBChunkWayPoint c;
    static_cast<MapSourceWayPointFields&>(c) = chunk;
    c.Name = utf8(chunk.Name);
    c.OpaqueText1 = utf8(chunk.OpaqueText1);
    c.Description = utf8(chunk.Description);
    CopyPlaceTexts(chunk, c, utf8);
    c.Address = utf8(chunk.Address);
    c.Opaque5 = chunk.Opaque5;
    c.Instruction = utf8(chunk.Instruction);
    for (const std::string& url : chunk.URLs) {
        if (!url.empty()) c.URLs.push_back(utf8(url));
    }
    c.Category = chunk.Category;
    c.TempatureDefined = chunk.TempatureDefined;
    c.Tempature = chunk.Tempature;
    c.TimeDefined = chunk.TimeDefined;
    c.Time = chunk.Time;
    c.Build();
    WriteChunk(out, c);
}

void GdbFormat::WriteTrack(ByteSink& out, const CGDBChunkTrack& chunk, const platform::CodePage& page) {
    if (chunk.isUtf8) {
        WriteChunk(out, chunk);
        return;
    }
    CGDBChunkTrack c;
    c.Name = MapSourceTextToUtf8(chunk.Name, false, page);
    c.ShowOnGPS = chunk.ShowOnGPS;
    c.Color = chunk.Color;
    c.points = chunk.points;
    if (chunk.URL && !chunk.URL->empty()) {
        c.HasURL = 1;
        c.URL = MapSourceTextToUtf8(*chunk.URL, false, page);
    }
    c.Build();
    WriteChunk(out, c);
}
