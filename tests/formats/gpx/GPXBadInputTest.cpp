// Hostile and broken GPX documents: each is refused, or read, with the parser's and
// the reader's memory bounded, and nothing is ever fetched from the disk or the
// network. How long they take is measured by bench_gpx, not here.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "GPXTestSupport.h"
#include "core/MemoryControls.h"
#include "formats/gpx/GPXFile.h"
#include "formats/gpx/GPXReader.h"
#include "support/TestFiles.h"

namespace {

using gpxtest::ParseGpx;
using gpxtest::ParsedFile;

std::string Document(const std::string& body) { return "<?xml version=\"1.0\"?><gpx creator=\"x\">" + body + "</gpx>"; }

std::string Repeat(const std::string& piece, size_t count) {
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) text += piece;
    return text;
}

// Asks a loaded object for everything it hands out.
void UseObject(const CGPXFile& file) {
    file.GetWayPointCount();
    file.GetTrackCount();
    (void)ReadModel(file);
    file.GetTrackPointCount();
    file.GetRouteCount();
    MemoryTreeView tree;
    file.FillTree(tree);
}

TEST(GPXBadInput, MillionsOfTinyElementsAreReadOneByOne) {
    struct Case {
        const char* name;
        std::string body;
        int32_t wayPoints;
        int32_t points;
        uint32_t segments;  // of the first track
    };
    const Case cases[] = {
        {"unknown_elements", Repeat("<x/>", 2000000), 0, 0, 0},
        {"unknown_elements_with_text", Repeat("<x>1</x>", 1000000), 0, 0, 0},
        // Elements that hold nothing are none, and cost nothing.
        {"waypoints", Repeat("<wpt/>", 300000), 0, 0, 0},
        {"waypoints_with_a_place", Repeat("<wpt lat=\"1\" lon=\"2\"/>", 300000), 300000, 0, 0},
        {"track_points", "<trk><trkseg>" + Repeat("<trkpt lat=\"1\" lon=\"2\"/>", 1000000) + "</trkseg></trk>", 0,
         1000000, 1},
        {"segments", "<trk>" + Repeat("<trkseg><trkpt lat=\"1\" lon=\"2\"/></trkseg>", 300000) + "</trk>", 0, 300000,
         300000},
        {"tracks", Repeat("<trk/>", 300000), 0, 0, 0},
        {"route_points", "<rte>" + Repeat("<rtept/>", 300000) + "</rte>", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParsedFile parsed = ParseGpx(Document(c.body));
        ASSERT_TRUE(parsed.file);
        EXPECT_EQ(parsed.file->GetWayPointCount(), c.wayPoints);
        EXPECT_EQ(parsed.file->GetTrackPointCount(), c.points);
        if (parsed.file->GetTrackCount() > 0) {
            EXPECT_EQ(parsed.file->tracks.records[0]->SegmentCount(), c.segments);
        }
    }
}

TEST(GPXBadInput, DeepNestingStopsAtTheDepthLimit) {
    const std::string head = Document("");
    const std::string deep = Repeat("<e>", 100000) + Repeat("</e>", 100000);
    ParsedFile parsed = ParseGpx(head.substr(0, head.size() - 6) + deep + "</gpx>");
    EXPECT_FALSE(parsed.file);
    EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::BadValue);
    // Stopped within the start tag of the element one too deep (gpx is the first
    // level, so it is the limit's e).
    const size_t tooDeep = head.size() - 6 + 3 * (gpx::kDeepestElement - 1);
    EXPECT_GE(parsed.report.refusal.offset, tooDeep);
    EXPECT_LT(parsed.report.refusal.offset, tooDeep + 3);

    // Within the limit, a value deep inside a waypoint's extensions is still found.
    const size_t levels = gpx::kDeepestElement - 4;  // below gpx, wpt, extensions and the value
    ParsedFile nested = ParseGpx(Document("<wpt lat=\"1\" lon=\"2\"><extensions>" +
                                          Repeat("<WaypointExtension>", levels) +
                                          "<DisplayMode>SymbolOnly</DisplayMode>" +
                                          Repeat("</WaypointExtension>", levels) +
                                          "</extensions></wpt>"));
    ASSERT_TRUE(nested.file);
    EXPECT_EQ(nested.file->wayPoints.records.at(0)->DisplayMode, "SymbolOnly");
}

// A start tag longer than the reader takes is refused as soon as the parser has
// waited that long for its end: the value is never copied whole, nor are the
// attributes compared with each other.
TEST(GPXBadInput, OverlongStartTagsAreRefusedBeforeTheyAreParsed) {
    struct Case {
        const char* name;
        std::string tag;
    };
    const Case cases[] = {
        {"huge_attribute_value", "<wpt lat=\"" + std::string(50 << 20, '9') + "\" lon=\"1\">"},
        {"huge_unterminated_attribute", "<wpt lat=\"" + std::string(1 << 20, '1')},
        {"many_attributes", "<wpt" + [] {
             std::string attributes;
             for (int i = 0; i < 200000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
             return attributes;
         }() + ">"},
        {"many_namespaces", "<wpt" + [] {
             std::string attributes;
             for (int i = 0; i < 100000; ++i) attributes += " xmlns:p" + std::to_string(i) + "=\"urn:" + std::to_string(i) + "\"";
             return attributes;
         }() + ">"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string head = Document("<wpt lat=\"1\" lon=\"2\"/>");
        head.resize(head.size() - 6);  // </gpx>
        std::string text = head + c.tag + "</wpt></gpx>";
        ParsedFile parsed = ParseGpx(text);
        EXPECT_FALSE(parsed.file);
        EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::BadValue);
        EXPECT_EQ(parsed.report.refusal.offset, head.size());
    }
    // Before the root is known the bytes are simply not taken as GPX.
    ParsedFile root = ParseGpx("<gpx creator=\"" + std::string(1 << 20, 'c') + "\"/>");
    EXPECT_FALSE(root.file);
    EXPECT_FALSE(root.report.recognised);
    // A long value within the limit is read, and kept to its limit.
    ParsedFile within = ParseGpx("<gpx creator=\"" + std::string(gpx::kLongestStartTag / 2, 'c') + "\"/>");
    ASSERT_TRUE(within.file);
    EXPECT_EQ(within.file->header.Creator, std::string(kGPXOtherTextLimit, 'c'));
}

// Texts people write are kept whole, however long; a value of a million digits is
// no number (its point is left out), and the symbol is cut to its bound as it is read.
TEST(GPXBadInput, HugeTextsAreKeptWholeAndHugeValuesAreNone) {
    std::string huge(20 << 20, 'n');
    ParsedFile parsed = ParseGpx(Document(
        "<wpt lat=\"1\" lon=\"2\"><name>" + huge + "</name><desc><![CDATA[" + std::string(5 << 20, 'd') +
        "]]></desc><sym>" + huge + "</sym></wpt><wpt lat=\"1\" lon=\"2\"><ele>" + std::string(1 << 20, '1') +
        "</ele></wpt><trk><trkseg><trkpt lat=\"1\" lon=\"2\"><time>" + huge + "</time></trkpt></trkseg></trk>"));
    ASSERT_TRUE(parsed.file);
    ASSERT_EQ(parsed.file->wayPoints.records.size(), 1u);
    const CGPXTagWayPoint& w = *parsed.file->wayPoints.records.at(0);
    EXPECT_EQ(w.Name, huge);
    EXPECT_EQ(w.Description, std::string(5 << 20, 'd'));
    EXPECT_EQ(w.Symbol, std::string(kGPXOtherTextLimit, 'n'));
    EXPECT_TRUE(parsed.file->tracks.records.empty());
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::BadValue);
    EXPECT_EQ(parsed.report.leftOut.value, 2u);
}

TEST(GPXBadInput, EntityExpansionIsNeverDone) {
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY lol \"lol\">\n";
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY lol" + std::to_string(level) + " \"" +
                  Repeat("&lol" + (level > 1 ? std::to_string(level - 1) : std::string()) + ";", 10) + "\">\n";
    }
    laughs += "]>\n<gpx><wpt lat=\"1\" lon=\"2\"><name>&lol9;</name></wpt></gpx>";
    std::string parameter = "<!DOCTYPE gpx [<!ENTITY % p \"<!ENTITY x 'y'>\"> %p;]><gpx><wpt><name>&x;</name></wpt></gpx>";
    std::string markup = "<!DOCTYPE gpx [<!ENTITY m \"<name>M</name>\">]><gpx><wpt>&m;</wpt></gpx>";
    // Even an entity of plain text: every XML format reads with one policy.
    std::string quadratic = "<!DOCTYPE gpx [<!ENTITY a \"" + std::string(50000, 'a') + "\">]><gpx><wpt><name>" +
                            Repeat("&a;", 50000) + "</name></wpt></gpx>";
    for (const std::string& text : {laughs, parameter, markup, quadratic}) {
        ParsedFile parsed = ParseGpx(text);
        EXPECT_FALSE(parsed.file);
        EXPECT_FALSE(parsed.report.recognised);
    }
}

// A reference to an entity the document does not declare breaks the XML: the
// refusal says so and where, as for any XML that is not well-formed.
TEST(GPXBadInput, UndeclaredEntitiesAreDamage) {
    ParsedFile undeclared = ParseGpx("<gpx><wpt lat=\"1\" lon=\"2\"><name>&nope;</name></wpt></gpx>");
    EXPECT_FALSE(undeclared.file);
    EXPECT_EQ(undeclared.report.refusal.kind, ProblemKind::NotWellFormed);
    EXPECT_GT(undeclared.report.refusal.offset, 0u);
}

TEST(GPXBadInput, NothingIsLoadedFromTheDisk) {
    TempDir dir;
    WriteTextFile(dir.File("secret.txt"), "SECRET-CONTENT");
    // A DTD that would give every waypoint a latitude and define an entity, were it loaded.
    WriteTextFile(dir.File("defaults.dtd"), "<!ATTLIST wpt lat CDATA \"45\"><!ENTITY x \"SECRET-CONTENT\">");
    const std::string secret = "file://" + dir.File("secret.txt");
    const std::string dtd = "file://" + dir.File("defaults.dtd");

    ParsedFile entity = ParseGpx("<!DOCTYPE gpx [<!ENTITY x SYSTEM \"" + secret +
                                 "\">]><gpx><wpt><name>&x;</name></wpt></gpx>");
    EXPECT_FALSE(entity.file);
    EXPECT_FALSE(entity.report.recognised);

    // Without the DTD's default latitude the waypoint has none, and is left out.
    ParsedFile external = ParseGpx("<!DOCTYPE gpx SYSTEM \"" + dtd +
                                   "\"><gpx><wpt lon=\"2\"><name>W</name></wpt><wpt lat=\"1\" lon=\"2\"/></gpx>");
    ASSERT_TRUE(external.file);
    ASSERT_EQ(external.file->wayPoints.records.size(), 1u);
    EXPECT_EQ(external.file->wayPoints.records.at(0)->Latitude, 1.0);

    // The entity the unloaded DTD would define stays undefined: with an external
    // subset named, XML takes that for no error, and the reference is left out.
    ParsedFile undefined =
        ParseGpx("<!DOCTYPE gpx SYSTEM \"" + dtd + "\"><gpx><wpt lat=\"0\" lon=\"0\"><name>A&x;B</name></wpt></gpx>");
    ASSERT_TRUE(undefined.file);
    EXPECT_EQ(undefined.file->wayPoints.records.at(0)->Name, "AB");

    ParsedFile include = ParseGpx(
        "<gpx xmlns:xi=\"http://www.w3.org/2001/XInclude\"><wpt lat=\"0\" lon=\"0\"><name>W</name><xi:include href=\"" + secret +
        "\" parse=\"text\"/></wpt></gpx>");
    ASSERT_TRUE(include.file);
    EXPECT_EQ(gpxtest::Summary(*include.file), "head\nwpt \"W\" 0,0\n");
}

// A listener on the loopback address would see any attempt to fetch a DTD or an
// entity from it.
TEST(GPXBadInput, NothingIsFetchedFromTheNetwork) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";

    const std::string documents[] = {
        "<!DOCTYPE gpx SYSTEM \"" + url + "gpx.dtd\"><gpx><wpt><name>W</name></wpt></gpx>",
        "<!DOCTYPE gpx PUBLIC \"-//X//DTD GPX//EN\" \"" + url + "gpx.dtd\"><gpx/>",
        "<!DOCTYPE gpx [<!ENTITY x SYSTEM \"" + url + "x\">]><gpx><wpt><name>&x;</name></wpt></gpx>",
        "<!DOCTYPE gpx [<!ENTITY % p SYSTEM \"" + url + "p.dtd\"> %p;]><gpx/>",
        "<gpx xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:x " + url +
            "gpx.xsd\"/>",
    };
    for (const std::string& text : documents) {
        SCOPED_TRACE(text);
        ParsedFile parsed = ParseGpx(text);
        if (parsed.file) UseObject(*parsed.file);
        int connection = accept(listener, nullptr, nullptr);
        EXPECT_LT(connection, 0);
        EXPECT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
        if (connection >= 0) close(connection);
    }
    close(listener);
}

// Every byte of a sample document replaced by each character that matters to XML
// (markup, quotes, references, spaces): what loads is used whole, what does not is
// refused without a crash or an out-of-bounds access (under the sanitizers).
TEST(GPXBadInput, SurvivesEveryMarkupCharacterAtEveryPosition) {
    const std::string sample =
        "<?xml version=\"1.0\"?><gpx creator=\"c\"><metadata><time>t</time><bounds minlat=\"1\"/></metadata>"
        "<wpt lat=\"1\" lon=\"2\"><ele>3</ele><time>2009-07-04T06:30:00Z</time><name>N</name><extensions>"
        "<DisplayMode>M</DisplayMode></extensions></wpt><rte><name>R</name><rtept lat=\"1\"><name>P</name>"
        "</rtept></rte><trk><name>T</name><extensions><DisplayColor>C</DisplayColor></extensions><trkseg>"
        "<trkpt lat=\"1\" lon=\"2\"><ele>3</ele><time>2009-07-04T06:30:00Z</time></trkpt></trkseg><trkseg/>"
        "</trk></gpx>";
    size_t loaded = 0;
    for (size_t position = 0; position < sample.size(); ++position) {
        for (char replacement : {'<', '>', '/', '"', '\'', '&', '=', ' ', '!', '?', 'x'}) {
            std::string damaged = sample;
            damaged[position] = replacement;
            ParsedFile parsed = ParseGpx(damaged);
            if (!parsed.file) continue;
            UseObject(*parsed.file);
            ++loaded;
        }
    }
    EXPECT_GT(loaded, sample.size());
}

#if defined(__SANITIZE_ADDRESS__)
#define WAYFOLD_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WAYFOLD_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

// Running out of memory in the middle of a document is a refusal, not an exception
// through the parser. In a child process, whose address space is then limited; the
// address sanitizer reserves more address space than any such limit allows.
TEST(GPXBadInput, RunningOutOfMemoryIsARefusal) {
#ifdef WAYFOLD_UNDER_ADDRESS_SANITIZER
    GTEST_SKIP() << "address space limits do not work under the address sanitizer";
#else
    const std::string text = Document("<trk><trkseg>" + Repeat("<trkpt lat=\"1\" lon=\"2\"/>", 6000000) + "</trkseg></trk>");
    std::fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        FILE* statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1) _exit(3);
        std::fclose(statm);
        struct rlimit limit {};
        // Room for the parser, not for six million points.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (96 << 20);
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        ParseReport report;
        std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        std::unique_ptr<CGPSFile> file = CGPXFile().ParseBytes(bytes, report);
        if (file) _exit(1);
        _exit(report.refusal.kind == ProblemKind::OutOfMemory && !report.recognised ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of a signal";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the document loaded, 2: no out-of-memory refusal, 3: no limit";
#endif
}

}  // namespace
