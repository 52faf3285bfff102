// The zip archive around a KMZ file's KML, through libzip: reading the KML entry as
// a stream of inflated blocks, and writing a KML document as an archive's doc.kml.
//
// An archive is taken as KMZ when it holds a KML entry: doc.kml, else its first entry
// whose name ends in .kml (as Google Earth takes it). The entry is inflated as the
// XML parser asks for it, so that it never sits whole in memory, and within limits
// that refuse an archive built to inflate without end (a zip bomb): an entry that
// claims more than kLargestDocument bytes, or more than kMostInflation times its
// compressed size, is refused before a byte is inflated, and one that inflates past
// what it claims, or past either limit, is refused as soon as it does.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "core/ParseReport.h"
#include "formats/xml/SafeSaxParser.h"

class ByteSink;
class CKMLDocument;

namespace kmz {

// The largest KML document read from an archive: eight times the largest track log
// of a million points with their times that Google Earth writes.
inline constexpr uint64_t kLargestDocument = uint64_t(512) << 20;
// How many times its compressed size an entry may inflate to. KML text deflates to
// between a third and a tenth; deflate itself reaches a thousand times for text of
// one repeated character.
inline constexpr uint64_t kMostInflation = 100;
// The most entries an archive may have: a KMZ is its KML with the images it shows,
// and a directory of more costs memory before a byte of it is read.
inline constexpr uint64_t kMostEntries = 65535;
// Below this size an entry may inflate at any rate: a small file costs nothing.
inline constexpr uint64_t kFreeInflation = uint64_t(1) << 20;

// The KML entry of an archive, as the archive describes it.
struct ArchiveEntry {
    std::string name;
    uint64_t size = 0;  // inflated, as the archive claims it
};

// Reads a KML entry whose bytes source gives, saying what came of it through the
// report; returns how the XML ended.
using ReadEntry = std::function<xml::ParseEnding(xml::ByteSource& source, const ArchiveEntry& entry)>;

// Opens the archive in bytes and reads its KML entry with read. Sets
// report.recognised for an archive with a KML entry (or, when the archive cannot be
// opened, whose first entry is named as one). Refuses, with the reason, an archive
// that cannot be read or whose entry breaks the limits or does not inflate; an
// archive without a KML entry is not taken, and the refusal says why.
void ReadArchive(std::span<const uint8_t> bytes, ParseReport& report, const ReadEntry& read);

// Writes document as doc.kml, deflated, alone in an archive. False when the archive
// could not be made or the sink failed.
[[nodiscard]] bool WriteArchive(std::span<const uint8_t> document, ByteSink& out);

}  // namespace kmz
