// KMZ: the KML of a zip archive, read within limits that refuse archives built to
// inflate without end, and written as doc.kml.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KMLTestSupport.h"
#include "formats/kml/KMZArchive.h"
#include "support/Bytes.h"
#include "support/DamageTests.h"

namespace {

using kmltest::Document;
using kmltest::ParseKmz;
using kmltest::ParsedKml;
using kmltest::Zip;

const std::string kPlacemark =
    "<Placemark><name>W</name><Point><coordinates>121.5,25.5,12</coordinates></Point></Placemark>";

TEST(KMZ, ReadsDocKmlElseTheFirstKmlEntry) {
    struct Case {
        const char* name;
        std::vector<kmltest::ZipEntry> entries;
        const char* entry;
        bool deflate;
    };
    const std::string one = Document("<name>one</name>" + kPlacemark);
    const std::string two = Document("<name>two</name>" + kPlacemark);
    const Case cases[] = {
        {"doc_kml_not_first", {{"files/a.kml", one}, {"doc.kml", two}}, "doc.kml", true},
        {"first_kml", {{"images/x.png", "PNG"}, {"Trip.KML", one}, {"b.kml", two}}, "Trip.KML", true},
        {"stored", {{"doc.kml", two}}, "doc.kml", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedKml parsed = ParseKmz(Zip(c.entries, c.deflate));
        ASSERT_TRUE(parsed.file) << DescribeRefusal(parsed.report, Language::English);
        EXPECT_EQ(static_cast<const CKMZFile&>(*parsed.file).entryName, c.entry);
        gps::Data data = parsed.Model();
        EXPECT_EQ(data.facts.name, c.entry == std::string("Trip.KML") ? "one" : "two");
        ASSERT_EQ(data.waypoints.size(), 1u);
        EXPECT_EQ(data.waypoints[0].height, 12.0);
    }
}

TEST(KMZ, AnArchiveWithoutKmlIsNotKmzAndSaysWhy) {
    ParsedKml parsed = ParseKmz(Zip({{"readme.txt", "hello"}, {"doc.kmlx", "x"}}));
    EXPECT_FALSE(parsed.file);
    EXPECT_FALSE(parsed.report.recognised);
    EXPECT_TRUE(parsed.report.refusal);
    // Nor is a KML document a KMZ.
    ParsedKml plain = ParseKmz(std::vector<uint8_t>(kPlacemark.begin(), kPlacemark.end()));
    EXPECT_FALSE(plain.file);
    EXPECT_FALSE(plain.report.recognised);
}

TEST(KMZ, AnEntryClaimingFourGigabytesIsRefusedBeforeItIsInflated) {
    std::vector<uint8_t> archive = kmltest::WithClaimedSize(Zip({{"doc.kml", Document(kPlacemark)}}), 0xFFFFFFF0u);
    ParsedKml parsed = ParseKmz(archive);
    EXPECT_FALSE(parsed.file);
    EXPECT_TRUE(parsed.report.recognised);
    EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::BadValue);
    EXPECT_EQ(parsed.report.refusal.value, 0xFFFFFFF0u);
}

TEST(KMZ, ZipBombsAreRefused) {
    // 20 MB of white space after the document deflate to about 20 kB: a thousand to one.
    std::string bomb = Document(kPlacemark) + std::string(20 << 20, ' ');
    std::vector<uint8_t> honest = Zip({{"doc.kml", bomb}});
    ASSERT_LT(honest.size(), (20u << 20) / kmz::kMostInflation);
    ParsedKml claimed = ParseKmz(honest);
    EXPECT_FALSE(claimed.file);
    EXPECT_TRUE(claimed.report.recognised);
    EXPECT_EQ(claimed.report.refusal.kind, ProblemKind::BadValue);
    EXPECT_EQ(claimed.report.refusal.value, bomb.size());
    // The same entry claiming a size that passes is stopped as soon as it inflates
    // past its claim.
    ParsedKml lying = ParseKmz(kmltest::WithClaimedSize(honest, 1000));
    EXPECT_FALSE(lying.file);
    EXPECT_TRUE(lying.report.recognised);
    EXPECT_EQ(lying.report.refusal.kind, ProblemKind::BadValue);
    EXPECT_LE(lying.report.refusal.value, 1000u + (64u << 10));
    // A large entry that deflates as KML does is read.
    std::string track = "<Placemark><LineString><coordinates>";
    for (int i = 0; i < 100000; ++i) track += std::to_string(121 + i * 1e-5) + "," + std::to_string(25 - i * 1e-5) + " ";
    track += "</coordinates></LineString></Placemark>";
    ParsedKml large = ParseKmz(Zip({{"doc.kml", Document(track)}}));
    ASSERT_TRUE(large.file) << DescribeRefusal(large.report, Language::English);
    EXPECT_EQ(large.file->GetTrackPointCount(), 100000);
}

TEST(KMZ, ADamagedEntryIsRefused) {
    std::vector<uint8_t> archive = Zip({{"doc.kml", Document(kPlacemark + kPlacemark)}}, false);
    // A byte of the stored document changed: its checksum no longer matches.
    std::string text = kmltest::Text(archive);
    archive.at(text.find("121.5")) = '3';
    ParsedKml parsed = ParseKmz(archive);
    EXPECT_FALSE(parsed.file);
    EXPECT_TRUE(parsed.report.recognised);
    EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::BadValue);
}

// An archive whose directory declares millions of entries is refused for that, before
// libzip makes a record of each (which took 784 MB for two million).
TEST(KMZ, AnArchiveOfTooManyEntriesIsRefusedAndSaysSo) {
    struct Case {
        const char* name;
        uint64_t entries;
        bool refused;
    };
    const Case cases[] = {{"two_million", 2000000, true}, {"one_past_the_bound", kmz::kMostEntries + 1, true},
                          {"at_the_bound", kmz::kMostEntries, false}};
    for (const Case& c : cases) {
        std::vector<uint8_t> archive = Zip({{"doc.kml", Document(kPlacemark)}});
        // A zip64 end record that declares the count, its locator, and the short end
        // record that defers to it, after what libzip wrote.
        uint64_t zip64End = archive.size();
        auto u64 = [](Bytes& bytes, uint64_t value) -> Bytes& {
            return bytes.u32(static_cast<uint32_t>(value)).u32(static_cast<uint32_t>(value >> 32));
        };
        Bytes tail;
        u64(tail.u32(0x06064b50), 44).u16(45).u16(45).u32(0).u32(0);
        u64(u64(tail, c.entries), c.entries);
        u64(u64(tail, 0), 0);
        u64(tail.u32(0x07064b50).u32(0), zip64End).u32(1);
        tail.u32(0x06054b50).u16(0).u16(0).u16(0xFFFF).u16(0xFFFF).u32(0xFFFFFFFF).u32(0xFFFFFFFF).u16(0);
        archive.insert(archive.end(), tail.data().begin(), tail.data().end());
        ParsedKml parsed = ParseKmz(archive);
        EXPECT_FALSE(parsed.file) << c.name;
        if (!c.refused) {
            EXPECT_NE(parsed.report.refusal.kind, ProblemKind::TooManyEntries) << c.name;
            continue;
        }
        EXPECT_TRUE(parsed.report.recognised) << c.name;
        EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::TooManyEntries) << c.name;
        EXPECT_EQ(parsed.report.refusal.value, c.entries) << c.name;
        EXPECT_EQ(DescribeRefusal(parsed.report, Language::English),
                  "damaged file: the archive holds " + std::to_string(c.entries) +
                      " entries, more than a file of this format holds")
            << c.name;
    }
}

TEST(KMZ, ACutArchiveIsRefusedAsCutShort) {
    std::vector<uint8_t> archive = Zip({{"doc.kml", Document(kPlacemark)}});
    archive.resize(archive.size() - 10);
    ParsedKml parsed = ParseKmz(archive);
    EXPECT_FALSE(parsed.file);
    EXPECT_TRUE(parsed.report.recognised);
    EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::Truncated);
    EXPECT_EQ(parsed.report.refusal.offset, archive.size());
}

TEST(KMZ, SurvivesEveryCutAndChangedByte) {
    std::string body = "<name>Sample</name>" + kPlacemark +
                       "<Placemark><name>T</name><gx:Track><when>2014-01-01T00:00:00Z</when>"
                       "<gx:coord>1 2 3</gx:coord></gx:Track></Placemark>";
    for (bool deflate : {true, false}) {
        DamageReport report = ExerciseDamagedCopies(CKMZFile(), Zip({{"doc.kml", Document(body)}}, deflate));
        EXPECT_GT(report.flipsLoaded, 0u);
    }
}

}  // namespace
