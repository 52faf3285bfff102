#include "formats/kml/KMZArchive.h"

#include <zip.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ByteReader.h"
#include "core/ByteSink.h"

namespace kmz {
namespace {

constexpr char kDocumentEntry[] = "doc.kml";
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;  // "PK\3\4"
constexpr size_t kBlockSize = size_t(64) << 10;
// The end of the central directory: its signature, and where its fields lie.
constexpr uint32_t kEndSignature = 0x06054b50;         // "PK\5\6"
constexpr size_t kEndSize = 22;
constexpr size_t kEndEntryCountOffset = 10;            // entries in the whole directory (16 bits)
constexpr size_t kLongestComment = 0xFFFF;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;  // "PK\6\7", just before the end
constexpr size_t kZip64LocatorSize = 20;
constexpr uint32_t kZip64EndSignature = 0x06064b50;      // "PK\6\6"
constexpr size_t kZip64EndEntryCountOffset = 32;         // entries in the whole directory (64 bits)
constexpr uint16_t kCountInZip64 = 0xFFFF;

// The entry count the archive's end record declares (the zip64 record's where the
// short one defers to it); none when no end record is found, for libzip to judge.
std::optional<uint64_t> DeclaredEntryCount(std::span<const uint8_t> bytes) {
    if (bytes.size() < kEndSize) return std::nullopt;
    size_t lowest = bytes.size() - kEndSize > kLongestComment ? bytes.size() - kEndSize - kLongestComment : 0;
    for (size_t at = bytes.size() - kEndSize + 1; at-- > lowest;) {
        ByteReader end(bytes.subspan(at));
        uint32_t signature = 0;
        uint16_t count = 0;
        if (!end.ReadU32(signature) || signature != kEndSignature) continue;
        if (!end.Skip(kEndEntryCountOffset - 4) || !end.ReadU16(count)) return std::nullopt;
        if (count != kCountInZip64 || at < kZip64LocatorSize) return count;
        ByteReader locator(bytes.subspan(at - kZip64LocatorSize));
        uint32_t low = 0, high = 0;
        if (!locator.ReadU32(signature) || signature != kZip64LocatorSignature || !locator.Skip(4) ||
            !locator.ReadU32(low) || !locator.ReadU32(high)) {
            return count;
        }
        uint64_t offset = (uint64_t{high} << 32) | low;
        if (offset >= bytes.size()) return count;
        ByteReader zip64(bytes.subspan(static_cast<size_t>(offset)));
        if (!zip64.ReadU32(signature) || signature != kZip64EndSignature ||
            !zip64.Skip(kZip64EndEntryCountOffset - 4) || !zip64.ReadU32(low) || !zip64.ReadU32(high)) {
            return count;
        }
        return (uint64_t{high} << 32) | low;
    }
    return std::nullopt;
}

bool EndsWithKml(std::string_view name) {
    if (name.size() < 4) return false;
    std::string_view end = name.substr(name.size() - 4);
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return end[0] == '.' && lower(end[1]) == 'k' && lower(end[2]) == 'm' && lower(end[3]) == 'l';
}

// Whether the archive starts as a zip archive does.
bool StartsAsZip(std::span<const uint8_t> bytes) {
    ByteReader reader(bytes);
    uint32_t signature = 0;
    return reader.ReadU32(signature) && signature == kLocalHeaderSignature;
}

// Whether the first entry's local header names a KML file: an archive that cannot be
// opened is still taken as a damaged KMZ then.
bool FirstEntryIsKml(std::span<const uint8_t> bytes) {
    ByteReader reader(bytes);
    uint32_t signature = 0;
    uint16_t nameLength = 0;
    std::span<const uint8_t> name;
    if (!reader.ReadU32(signature) || signature != kLocalHeaderSignature || !reader.Skip(22) ||
        !reader.ReadU16(nameLength) || !reader.Skip(2) || !reader.ReadView(nameLength, name)) {
        return false;
    }
    return EndsWithKml(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()));
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct SourceFreer {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

// doc.kml, else the first entry whose name ends in .kml; -1 for none.
zip_int64_t FindDocument(zip_t* archive) {
    zip_int64_t index = zip_name_locate(archive, kDocumentEntry, 0);
    if (index >= 0) return index;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        if (name && EndsWithKml(name)) return i;
    }
    return -1;
}

// Whether an entry of this compressed size may inflate to size bytes.
bool WithinLimits(uint64_t size, uint64_t compressedSize) {
    if (size > kLargestDocument) return false;
    return size <= kFreeInflation || size / kMostInflation <= compressedSize;
}

// The inflated bytes of the KML entry, a block at a time, stopped at the limits.
class EntrySource : public xml::ByteSource {
public:
    EntrySource(zip_file_t* file, uint64_t claimedSize, uint64_t compressedSize)
        : file_(file), claimedSize_(claimedSize), compressedSize_(compressedSize), block_(kBlockSize) {}

    std::span<const uint8_t> Next() override {
        if (failed_) return {};
        zip_int64_t read = zip_fread(file_, block_.data(), block_.size());
        if (read < 0) {
            failed_ = true;
            return {};
        }
        position_ += static_cast<uint64_t>(read);
        if (position_ > claimedSize_ || !WithinLimits(position_, compressedSize_)) {
            failed_ = true;
            return {};
        }
        return std::span<const uint8_t>(block_.data(), static_cast<size_t>(read));
    }
    uint64_t Position() const override { return position_; }
    bool Failed() const override { return failed_; }

private:
    zip_file_t* file_;
    uint64_t claimedSize_;
    uint64_t compressedSize_;
    std::vector<uint8_t> block_;
    uint64_t position_ = 0;
    bool failed_ = false;
};

}  // namespace

void ReadArchive(std::span<const uint8_t> bytes, ParseReport& report, const ReadEntry& read) {
    if (!StartsAsZip(bytes)) return;
    // libzip holds a few hundred bytes for every entry the directory declares before
    // it looks at one: the count is bounded before the archive is opened.
    if (std::optional<uint64_t> entries = DeclaredEntryCount(bytes); entries && *entries > kMostEntries) {
        report.recognised = FirstEntryIsKml(bytes);
        report.Refuse(ProblemKind::TooManyEntries, RecordKind::File, 0, *entries);
        return;
    }
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFreer> buffer(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!buffer) {
        report.Refuse(ProblemKind::OutOfMemory, RecordKind::File, 0);
        return;
    }
    Archive archive(zip_open_from_source(buffer.get(), ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        report.recognised = FirstEntryIsKml(bytes);
        if (code == ZIP_ER_MEMORY) {
            report.Refuse(ProblemKind::OutOfMemory, RecordKind::File, 0);
        } else if (code == ZIP_ER_NOZIP) {
            // It starts as an archive and has no directory at its end: cut short.
            report.Refuse(ProblemKind::Truncated, RecordKind::File, bytes.size());
        } else {
            report.Refuse(ProblemKind::BadValue, RecordKind::File, 0);
        }
        return;
    }
    // The archive now owns the buffer source.
    (void)buffer.release();
    zip_error_fini(&error);

    zip_int64_t index = FindDocument(archive.get());
    if (index < 0) {
        // An archive without KML is some other archive; the refusal says why, for a
        // file named .kmz.
        report.Refuse(ProblemKind::BadValue, RecordKind::File, 0);
        return;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    auto entry = static_cast<zip_uint64_t>(index);
    report.recognised = true;
    if (zip_stat_index(archive.get(), entry, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE) ||
        !(stat.valid & ZIP_STAT_COMP_SIZE) || !(stat.valid & ZIP_STAT_NAME)) {
        report.Refuse(ProblemKind::BadValue, RecordKind::Record, 0);
        return;
    }
    if (!WithinLimits(stat.size, stat.comp_size)) {
        report.Refuse(ProblemKind::BadValue, RecordKind::Record, 0, stat.size);
        return;
    }
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), entry, 0));
    if (!file) {
        // Encrypted, or compressed by a method libzip does not inflate.
        report.Refuse(ProblemKind::BadValue, RecordKind::Record, 0);
        return;
    }
    EntrySource source(file.get(), stat.size, stat.comp_size);
    ArchiveEntry described{stat.name, stat.size};
    // The reader says whether the entry is KML; the archive is KMZ either way.
    report.recognised = false;
    xml::ParseEnding ending = read(source, described);
    bool isKml = report.recognised;
    report.recognised = true;
    if (report.refusal) return;
    if (ending.ending == xml::Ending::SourceFailed) {
        // It inflates past its limits, or does not inflate (its data damaged).
        report.Refuse(ProblemKind::BadValue, RecordKind::Record, 0, source.Position());
    } else if (!isKml) {
        report.Refuse(ProblemKind::NotWellFormed, RecordKind::File, 0);
    }
}

bool WriteArchive(std::span<const uint8_t> document, ByteSink& out) {
    zip_error_t error;
    zip_error_init(&error);
    std::unique_ptr<zip_source_t, SourceFreer> buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    zip_error_fini(&error);
    if (!buffer) return false;
    zip_error_init(&error);
    zip_t* raw = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!raw) return false;
    Archive archive(raw);
    // The archive takes the source over; keep it for reading the result back.
    zip_source_keep(buffer.get());
    zip_source_t* entry = zip_source_buffer(archive.get(), document.data(), document.size(), 0);
    if (!entry) return false;
    zip_int64_t index = zip_file_add(archive.get(), kDocumentEntry, entry, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(entry);
        return false;
    }
    if (zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0) {
        return false;
    }
    if (zip_close(archive.get()) != 0) return false;
    (void)archive.release();

    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(buffer.get(), &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return false;
    if (zip_source_open(buffer.get()) != 0) return false;
    std::vector<uint8_t> block(kBlockSize);
    uint64_t copied = 0;
    zip_int64_t read = 0;
    while ((read = zip_source_read(buffer.get(), block.data(), block.size())) > 0) {
        out.raw(block.data(), static_cast<size_t>(read));
        copied += static_cast<uint64_t>(read);
    }
    zip_source_close(buffer.get());
    return read == 0 && copied == stat.size && !out.Failed();
}

}  // namespace kmz
