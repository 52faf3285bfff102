// Reading GPX documents: the forms other programs write them in, what is taken as GPX
// and what is refused (and why), the limits on texts, the summaries, and damaged
// copies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "GPXTestSupport.h"
#include "formats/gpx/GPXFile.h"
#include "support/DamageTests.h"
#include "support/TestFiles.h"
#include "support/FileCalls.h"

namespace {

using namespace std::string_literals;
using gpxtest::ParseGpx;
using gpxtest::Summary;

// The length of this text, with its line end, enters the byte offsets that the test of broken
// documents works out.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Has no closing tag, so that a test can also use it alone to build a document that stops early.
const std::string kGpxStart = "<gpx version=\"1.1\" creator=\"Tester\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n";
const std::string kGpxEnd = "</gpx>\n";

// Wraps a body in declaration, root and end tag. The result ends in a line end after the root,
// which the test of cut copies has to allow for.
std::string Document(const std::string& body) { return kDeclaration + kGpxStart + body + kGpxEnd; }

// UTF-16 little-endian with its byte order mark, of ASCII text.
std::string Utf16(const std::string& ascii) {
    // FF FE is the byte order mark of the little-endian form. A parser needs it to tell the byte
    // order before it can read the declaration.
    std::string wide = "\xFF\xFE";
    for (char c : ascii) {
        // The low byte comes first and a zero byte follows, so A becomes 41 00. This holds for
        // ASCII alone; a byte of a UTF-8 sequence would turn into some other character.
        wide.push_back(c);
        wide.push_back('\0');
    }
    return wide;
}

// Each fixture is a document in a form that some program writes (or that the schema
// allows), with everything the reader is to take from it.
TEST(GPXRead, TakesTheFormsOtherProgramsWrite) {
    struct Case {
        const char* name;
        // A std::string and not a pointer to characters, because the UTF-16 case has a zero byte
        // after each character and would end at the first one.
        std::string text;
        // The text that Summary is to give: the head, then waypoints, routes and tracks, whatever
        // their order in the document. A value that is absent is left out of its line, so ele=0
        // differs from no height at all.
        std::string expected;
    };
    // In a track line, segments lists the number of points of each segment that has some: 2+1
    // comes from three trkseg elements of which the middle one is empty. A track with a name but
    // no points stays, with nothing after the equals sign. One with neither name nor usable points
    // disappears, as the case of unreadable values shows. Elements are matched without their
    // namespace prefix, so an undeclared gpxx still gives a display mode. Times are brought to
    // UTC: 14:30:00.750+08:00 becomes 06:30:00.75Z, and a time without an offset is taken as UTC.
    const Case cases[] = {
        {"gpx_1_1",
         kDeclaration + kGpxStart +
             "<metadata><name>Trip</name><time>2009-07-04T06:30:00Z</time>"
             "<bounds minlat=\"21.9\" minlon=\"120.0\" maxlat=\"25.3\" maxlon=\"122.0\"/></metadata>\n"
             "<wpt lat=\"25.05\" lon=\"121.5\"><ele>123.4</ele><time>2009-07-04T06:30:00Z</time><name>Taipei 101</name>"
             "<cmt>comment</cmt><desc>tall</desc><sym>Summit</sym></wpt>\n"
             "<trk><name>Walk</name><trkseg>"
             "<trkpt lat=\"25.1\" lon=\"121.1\"><ele>10</ele><time>2009-07-04T06:30:00Z</time></trkpt>"
             "<trkpt lat=\"25.2\" lon=\"121.2\"><ele>11.5</ele><time>2009-07-04T06:31:00Z</time></trkpt>"
             "</trkseg></trk>\n" +
             kGpxEnd,
         "head creator=\"Tester\" time=\"2009-07-04T06:30:00Z\" bounds=21.9,120,25.3,122\n"
         "wpt \"Taipei 101\" 25.05,121.5 ele=123.4 time=2009-07-04T06:30:00Z cmt=\"comment\" desc=\"tall\" "
         "sym=\"Summit\"\n"
         "trk \"Walk\" segments=2\n"
         "  pt 25.1,121.1 ele=10 time=2009-07-04T06:30:00Z\n"
         "  pt 25.2,121.2 ele=11.5 time=2009-07-04T06:31:00Z\n"},
        {"gpx_1_0_time_and_bounds_under_the_root",
         "<?xml version=\"1.0\"?>\n"
         "<gpx version=\"1.0\" creator=\"Old Logger\" xmlns=\"http://www.topografix.com/GPX/1/0\">\n"
         "<time>2004-01-02T03:04:05Z</time><bounds minlat=\"1\" minlon=\"2\" maxlat=\"3\" maxlon=\"4\"/>\n"
         "<wpt lat=\"1.5\" lon=\"2.5\"><name>W</name><url>http://example.org/</url></wpt>\n"
         "<trk><name>T</name><number>1</number><trkseg>"
         "<trkpt lat=\"1\" lon=\"2\"><ele>3</ele><time>2004-01-02T03:04:05Z</time><course>90</course>"
         "<speed>1.5</speed></trkpt></trkseg></trk>\n</gpx>\n",
         "head creator=\"Old Logger\" time=\"2004-01-02T03:04:05Z\" bounds=1,2,3,4\n"
         "wpt \"W\" 1.5,2.5\n"
         "trk \"T\" segments=1\n"
         "  pt 1,2 ele=3 time=2004-01-02T03:04:05Z\n"},
        {"namespace_prefixes",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<g:gpx xmlns:g=\"http://www.topografix.com/GPX/1/1\" g:creator=\"Prefixed\">"
         "<g:wpt g:lat=\"1\" g:lon=\"2\"><g:name>W</g:name></g:wpt>"
         "<g:trk><g:name>T</g:name><g:trkseg><g:trkpt lat=\"3\" lon=\"4\"/></g:trkseg></g:trk></g:gpx>",
         "head creator=\"Prefixed\"\n"
         "wpt \"W\" 1,2\n"
         "trk \"T\" segments=1\n"
         "  pt 3,4\n"},
        {"root_in_another_namespace",
         "<gpx xmlns=\"urn:example:not-gpx\"><wpt lat=\"1\" lon=\"2\"><name>W</name></wpt></gpx>",
         "head\n"
         "wpt \"W\" 1,2\n"},
        {"single_quotes",
         "<?xml version='1.0' encoding='UTF-8'?>\n<gpx version='1.1' creator='Quoted'>"
         "<wpt lat='1.25' lon='-2.5'><name>W</name></wpt></gpx>",
         "head creator=\"Quoted\"\n"
         "wpt \"W\" 1.25,-2.5\n"},
        {"lower_case_encoding",
         "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?><gpx creator=\"x\"><wpt lat=\"1\" lon=\"2\">"
         "<name>\xE5\x8F\xB0</name></wpt></gpx>",
         "head creator=\"x\"\n"
         "wpt \"\xE5\x8F\xB0\" 1,2\n"},
        {"no_declaration_no_creator_no_namespace",
         "<gpx><wpt lat=\"1\" lon=\"2\"/></gpx>",
         "head\n"
         "wpt \"\" 1,2\n"},
        {"byte_order_mark", "\xEF\xBB\xBF" + Document("<wpt lat=\"1\" lon=\"2\"><name>W</name></wpt>"),
         "head creator=\"Tester\"\n"
         "wpt \"W\" 1,2\n"},
        {"utf16", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?><gpx><wpt lat=\"1\" lon=\"2\"><name>W</name></wpt></gpx>"),
         "head\n"
         "wpt \"W\" 1,2\n"},
        {"latin1",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><gpx><wpt lat=\"1\" lon=\"2\"><name>Caf\xE9</name></wpt></gpx>",
         "head\n"
         "wpt \"Caf\xC3\xA9\" 1,2\n"},
        {"cdata",
         Document("<wpt lat=\"1\" lon=\"2\"><name><![CDATA[A<B>&C]]></name><desc>x<![CDATA[]]>y</desc></wpt>"),
         "head creator=\"Tester\"\n"
         "wpt \"A<B>&C\" 1,2 desc=\"xy\"\n"},
        {"entities_and_character_references",
         Document("<wpt lat=\"1\" lon=\"2\"><name>A&amp;B</name>"
                  "<desc>&lt;&gt;&quot;&apos; &#x53F0;&#21271; &#x1F5FB;</desc></wpt>"),
         "head creator=\"Tester\"\n"
         "wpt \"A&B\" 1,2 desc=\"<>\"' \xE5\x8F\xB0\xE5\x8C\x97 \xF0\x9F\x97\xBB\"\n"},
        {"entities_in_attributes",
         "<gpx creator=\"A&amp;B &#x41; &#38;&#38; &amp;#38; &lt;&quot;\"><wpt lat=\"&#x31;.5\" lon=\"2\"/></gpx>",
         "head creator=\"A&B A && &#38; <\"\"\n"
         "wpt \"\" 1.5,2\n"},
        {"comments_and_processing_instructions",
         "<!-- a comment before --><?xml-stylesheet href=\"x.xsl\"?>\n<gpx><!-- inside -->"
         "<wpt lat=\"1\" lon=\"2\"><!-- c --><name>A<!-- split -->B<?pi x?>C</name></wpt></gpx><!-- after -->",
         "head\n"
         "wpt \"ABC\" 1,2\n"},
        {"unknown_extensions_skipped",
         Document("<wpt lat=\"1\" lon=\"2\"><extensions><x:name xmlns:x=\"urn:x\">wrong</x:name>"
                  "<ele>999</ele><osmand:color xmlns:osmand=\"urn:osmand\">#ff0000</osmand:color></extensions>"
                  "<name>right</name><link href=\"http://example.org/\"><text>link</text></link></wpt>\n"
                  "<trk><name>T</name><trkseg><trkpt lat=\"3\" lon=\"4\"><ele>5</ele><extensions>"
                  "<gpxtpx:TrackPointExtension xmlns:gpxtpx=\"urn:tpx\"><gpxtpx:hr>120</gpxtpx:hr>"
                  "<gpxtpx:time>bad</gpxtpx:time></gpxtpx:TrackPointExtension></extensions></trkpt></trkseg></trk>"),
         "head creator=\"Tester\"\n"
         "wpt \"right\" 1,2\n"
         "trk \"T\" segments=1\n"
         "  pt 3,4 ele=5\n"},
        {"garmin_extensions_as_wayfold_writes_them",
         Document("<wpt lat=\"1\" lon=\"2\"><name>W</name><sym>Park</sym><extensions>"
                  "<gpxx:WaypointExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">"
                  "<gpxx:DisplayMode>SymbolOnly</gpxx:DisplayMode></gpxx:WaypointExtension></extensions></wpt>"
                  "<trk><name>T</name><extensions><gpxx:TrackExtension "
                  "xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\">"
                  "<gpxx:DisplayColor>DarkRed</gpxx:DisplayColor></gpxx:TrackExtension></extensions>"
                  "<trkseg></trkseg></trk>"),
         "head creator=\"Tester\"\n"
         "wpt \"W\" 1,2 sym=\"Park\" mode=\"SymbolOnly\"\n"
         "trk \"T\" color=\"DarkRed\" segments=\n"},
        {"garmin_extensions_with_an_undeclared_prefix",
         Document("<wpt lat=\"1\" lon=\"2\"><name>W</name><extensions><gpxx:WaypointExtension>"
                  "<gpxx:DisplayMode>SymbolAndName</gpxx:DisplayMode></gpxx:WaypointExtension></extensions></wpt>"),
         "head creator=\"Tester\"\n"
         "wpt \"W\" 1,2 mode=\"SymbolAndName\"\n"},
        {"missing_ele_or_time",
         Document("<wpt lat=\"1\" lon=\"2\"><name>no ele</name></wpt>"
                  "<trk><name>T</name><trkseg>"
                  "<trkpt lat=\"1\" lon=\"2\"><time>2009-07-04T06:30:00Z</time></trkpt>"
                  "<trkpt lat=\"3\" lon=\"4\"><ele>-12.5</ele></trkpt>"
                  "<trkpt lat=\"5\" lon=\"6\"></trkpt>"
                  "</trkseg></trk>"),
         "head creator=\"Tester\"\n"
         "wpt \"no ele\" 1,2\n"
         "trk \"T\" segments=3\n"
         "  pt 1,2 time=2009-07-04T06:30:00Z\n"
         "  pt 3,4 ele=-12.5\n"
         "  pt 5,6\n"},
        // Damage is no value: each point with a height or time that does not read is
        // left out (counted in the report), and an empty time is none.
        {"points_whose_values_do_not_read_are_left_out",
         Document("<wpt lat=\"1\" lon=\"2\"><ele>high</ele><time>yesterday</time></wpt>"
                  "<trk><trkseg><trkpt lat=\"1\" lon=\"2\"><ele>nan</ele><time>2009-02-30T00:00:00Z</time></trkpt>"
                  "<trkpt lat=\"3\" lon=\"4\"><ele>1e999</ele><time></time></trkpt>"
                  "<trkpt lat=\"north\" lon=\"\"><ele></ele></trkpt></trkseg></trk>"),
         "head creator=\"Tester\"\n"},
        {"times_with_fractions_and_offsets",
         Document("<trk><trkseg>"
                  "<trkpt lat=\"1\" lon=\"2\"><time>2009-07-04T14:30:00.750+08:00</time></trkpt>"
                  "<trkpt lat=\"1\" lon=\"2\"><time> 2009-07-04T06:30:01 </time></trkpt>"
                  "</trkseg></trk>"),
         "head creator=\"Tester\"\n"
         "trk \"\" segments=2\n"
         "  pt 1,2 time=2009-07-04T06:30:00.75Z\n"
         "  pt 1,2 time=2009-07-04T06:30:01Z\n"},
        {"several_segments",
         Document("<trk><name>Three</name>"
                  "<trkseg><trkpt lat=\"1\" lon=\"1\"/><trkpt lat=\"2\" lon=\"2\"/></trkseg>"
                  "<trkseg/>"
                  "<trkseg><trkpt lat=\"3\" lon=\"3\"/></trkseg></trk>"
                  "<trk><name>None</name></trk>"),
         "head creator=\"Tester\"\n"
         "trk \"Three\" segments=2+1\n"
         "  pt 1,1\n"
         "  pt 2,2\n"
         "  pt 3,3\n"
         "trk \"None\" segments=\n"},
        {"routes",
         Document("<rte><name>Plan</name><rtept lat=\"1\" lon=\"2\"><ele>3</ele><name>Start</name>"
                  "<sym>Flag, Blue</sym></rtept><rtept lat=\"4\" lon=\"5\"><time>2009-07-04T06:30:00Z</time>"
                  "<name>End</name><desc>d</desc><cmt>c</cmt></rtept></rte><rte/>"),
         "head creator=\"Tester\"\n"
         "rte \"Plan\"\n"
         "  rtept \"Start\" 1,2 ele=3 sym=\"Flag, Blue\"\n"
         "  rtept \"End\" 4,5 time=2009-07-04T06:30:00Z cmt=\"c\" desc=\"d\"\n"},
        {"elements_in_any_order",
         Document("<trk><trkseg><trkpt lon=\"2\" lat=\"1\"><time>2009-07-04T06:30:00Z</time><ele>3</ele></trkpt>"
                  "</trkseg><name>late name</name></trk>"
                  "<wpt lon=\"6\" lat=\"5\"><sym>Park</sym><name>W</name><ele>7</ele></wpt>"
                  "<rte><rtept lat=\"8\" lon=\"9\"/><name>R</name></rte>"
                  "<metadata><time>2010-01-01T00:00:00Z</time></metadata>"),
         "head creator=\"Tester\" time=\"2010-01-01T00:00:00Z\"\n"
         "wpt \"W\" 5,6 ele=7 sym=\"Park\"\n"
         "rte \"R\"\n"
         "  rtept \"\" 8,9\n"
         "trk \"late name\" segments=1\n"
         "  pt 1,2 ele=3 time=2009-07-04T06:30:00Z\n"},
        {"names_of_points_and_links_do_not_name_the_track",
         Document("<trk><link href=\"x\"><text>link</text></link><trkseg><trkpt lat=\"1\" lon=\"2\"><name>P1</name>"
                  "</trkpt></trkseg><name>T</name><name>again</name></trk>"),
         "head creator=\"Tester\"\n"
         "trk \"T\" segments=1\n"
         "  pt 1,2\n"},
        {"records_nested_where_they_do_not_belong_are_skipped",
         Document("<metadata><wpt lat=\"1\" lon=\"1\"><name>in metadata</name></wpt></metadata>"
                  "<extensions><trk><name>in extensions</name></trk></extensions>"
                  "<wpt lat=\"2\" lon=\"2\"><wpt lat=\"3\" lon=\"3\"/><name>W</name></wpt>"),
         "head creator=\"Tester\"\n"
         "wpt \"W\" 2,2\n"},
        {"white_space_and_line_ends_as_wayfold_writes",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<gpx creator=\"Wayfold\">\r\n\r\n"
         "  <wpt lat=\"-33.000000\" lon=\"121.500000\">\r\n    <ele>0.000000</ele>\r\n"
         "    <name>A&amp;B</name>\r\n  </wpt>\r\n\r\n</gpx>\r\n",
         "head creator=\"Wayfold\"\n"
         "wpt \"A&B\" -33,121.5 ele=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpxtest::ParsedFile parsed = ParseGpx(c.text);
        if (c.expected.empty()) {
            EXPECT_FALSE(parsed.file);
            continue;
        }
        // On failure the reason for the refusal is printed, which says more than the missing file
        // would.
        ASSERT_TRUE(parsed.file) << DescribeRefusal(parsed.report, Language::English);
        // The whole summary is compared, so a record or value too many fails the test just as a
        // missing one does.
        EXPECT_EQ(Summary(*parsed.file), c.expected);
    }
}

TEST(GPXRead, FirstOfRepeatedElementsCounts) {
    // The rule covers repeats inside one element as well as values in a second metadata element.
    // The metadata stands after the records here, which is allowed and must still fill the head.
    gpxtest::ParsedFile parsed = ParseGpx(Document(
        "<wpt lat=\"1\" lon=\"2\"><name>first</name><name>second</name><ele>1</ele><ele>2</ele>"
        "<time>2009-07-04T06:30:00Z</time><time>2010-07-04T06:30:00Z</time></wpt>"
        "<trk><name>T1</name><name>T2</name><trkseg><trkpt lat=\"1\" lon=\"2\"><ele>5</ele><ele>6</ele></trkpt>"
        "</trkseg></trk>"
        "<metadata><time>2001-01-01T00:00:00Z</time><bounds minlat=\"1\" minlon=\"1\" maxlat=\"1\" maxlon=\"1\"/>"
        "</metadata><metadata><time>2002-01-01T00:00:00Z</time><bounds minlat=\"2\" minlon=\"2\" maxlat=\"2\" "
        "maxlon=\"2\"/></metadata>"));
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(Summary(*parsed.file),
              "head creator=\"Tester\" time=\"2001-01-01T00:00:00Z\" bounds=1,1,1,1\n"
              "wpt \"first\" 1,2 ele=1 time=2009-07-04T06:30:00Z\n"
              "trk \"T1\" segments=1\n"
              "  pt 1,2 ele=5\n");
}

TEST(GPXRead, MinimalDocumentLoadsEmpty) {
    // The shortest text that is a GPX document. It is complete, so an empty result must not be
    // mistaken for one that was refused or read in part.
    gpxtest::ParsedFile parsed = ParseGpx("<gpx/>");
    ASSERT_TRUE(parsed.file);
    EXPECT_TRUE(parsed.report.recognised);
    EXPECT_FALSE(parsed.report.refusal);
    // Empty and read in part are separate results: nothing was left out here because there was
    // nothing to leave out.
    EXPECT_FALSE(parsed.report.ReadInPart());
    // The id is given as a number, so a change of its value shows up here even if the rest of the
    // code follows the constant.
    EXPECT_EQ(parsed.file->formatId, 106);
    EXPECT_EQ(parsed.file->GetWayPointCount(), 0);
    EXPECT_EQ(parsed.file->GetTrackCount(), 0);
    EXPECT_EQ(parsed.file->GetTrackPointCount(), 0);
    EXPECT_EQ(parsed.file->GetRouteCount(), 0);
    EXPECT_EQ(parsed.file->GetMapCount(), 0);
}

// Bytes that are not a GPX document are not recognised and carry no reason, so that
// the other formats are asked and the batch says it does not know the file.
TEST(GPXRead, DoesNotRecogniseWhatIsNoGpxDocument) {
    struct Case {
        const char* name;
        std::string text;
    };
    // What these share is that the start tag of a gpx root is not read to its end. A root cut
    // short before its closing bracket counts as not recognised, and so does a gpx element inside
    // another root. The literals with zero bytes carry the s suffix, without which the text would
    // end at the first zero.
    const Case cases[] = {
        {"empty", ""},
        {"white_space", "  \n"},
        {"plain_text", "lat,lon\n25.0,121.5\n"},
        {"mapsource_bytes", "MsRcf\0\x02\0\0\0Dm\0"s},
        {"kml_root", kDeclaration + "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document/></kml>"},
        {"root_named_like_gpx", "<gpxx/>"},
        {"gpx_inside_another_root", "<doc><gpx/></doc>"},
        {"declaration_only", kDeclaration},
        {"root_tag_cut_short", kDeclaration + "<gpx creator=\"x\""},
        {"broken_before_the_root", "<?xml version=\"1.0\"?><!-- unterminated <gpx/>"},
        {"two_declarations", kDeclaration + kDeclaration + "<gpx/>"},
        {"unsupported_encoding", "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><gpx/>"},
        {"zero_byte_before_the_root", "\0"s + Document("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpxtest::ParsedFile parsed = ParseGpx(c.text);
        EXPECT_FALSE(parsed.file);
        // Being recognised and being refused are checked apart. A reason given here would claim
        // the file as GPX although it belongs to no GPX reader.
        EXPECT_FALSE(parsed.report.recognised);
        EXPECT_FALSE(parsed.report.refusal) << DescribeRefusal(parsed.report, Language::English);
    }
}

// A document whose root is gpx but that then breaks the rules of XML gives what came
// before, and the report says where the parser stopped, so that a person can be told
// what was not read.
TEST(GPXRead, ReadsGpxUpToWhereItIsNotWellFormedAndSaysWhere) {
    struct Case {
        const char* name;
        std::string text;
        std::string defect;  // the bytes at which the parser is to stop
    };
    // Stands before the defect in each case. Finding exactly one waypoint afterwards proves both
    // that earlier content is kept and that the unfinished one is not added.
    const std::string good = "<wpt lat=\"1\" lon=\"2\"><name>A</name></wpt>\n";
    // An empty defect marks a text that just ends too early. The others name the bytes that break
    // a rule, among them 0xA5, which cannot begin a character in UTF-8, and a second attribute of
    // the same name. Two cases are faulty after the closing root tag, when everything of use has
    // already been read.
    const Case cases[] = {
        {"mismatched_end_tag", Document(good + "<wpt lat=\"1\"><name>A</wpt>"), "</wpt>"},
        {"cut_short", kDeclaration + kGpxStart + good + "<trk><name>T</na", ""},
        {"no_end_tag", kDeclaration + kGpxStart + good, ""},
        {"ill_formed_utf8", Document(good + "<wpt><name>\xA5\x78</name></wpt>"), "\xA5\x78"},
        {"zero_byte", Document(good + "<wpt><name>A\0B</name></wpt>"s), "\0B"s},
        {"undeclared_entity", Document(good + "<wpt><name>A&nbsp;B</name></wpt>"), "&nbsp;"},
        {"bare_ampersand", Document(good + "<wpt><name>A & B</name></wpt>"), "& B"},
        {"attribute_without_quotes", Document(good + "<wpt lat=1 lon=\"2\"/>"), "lat=1"},
        {"repeated_attribute", Document(good + "<wpt lat=\"1\" lat=\"2\"/>"), "lat=\"2\""},
        {"garbage_after_the_root", Document(good) + "<gpx/>", "<gpx/>"},
        {"text_after_the_root", Document(good) + "trailing", "trailing"},
        {"character_reference_to_nothing", Document(good + "<wpt><name>&#0;</name></wpt>"), "&#0;"},
        {"control_character", Document(good + "<wpt><name>\x01</name></wpt>"), "\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gpxtest::ParsedFile parsed = ParseGpx(c.text);
        ASSERT_TRUE(parsed.file);
        // A waypoint that the defect interrupts, such as the one whose name element is closed by
        // the wrong tag, must not appear as a second record.
        EXPECT_EQ(parsed.file->wayPoints.records.size(), 1u);
        ASSERT_TRUE(parsed.report.ReadInPart());
        const ReadProblem& problem = parsed.report.leftOut;
        // The end of the text inside an open element is reported as Truncated, a broken rule as
        // NotWellFormed, so a person can tell a partial copy from a faulty document.
        EXPECT_EQ(problem.kind, c.defect.empty() ? ProblemKind::Truncated : ProblemKind::NotWellFormed);
        // The search starts behind the good waypoint, because that one also contains texts such as
        // the closing wpt tag and would be found first. For a cut text the expected place is its
        // end.
        size_t defect = c.defect.empty() ? c.text.size() : c.text.find(c.defect, kDeclaration.size() + kGpxStart.size() + good.size());
        // Catches a table entry whose defect does not occur in its text, which would otherwise
        // make the offset checks below meaningless.
        ASSERT_NE(defect, std::string::npos);
        // The parser stops at the defect or just after it, having read past the good
        // waypoint.
        EXPECT_GE(problem.offset + 2, defect);
        // The stop may lie from two bytes before the defect to two bytes after its end. For the
        // four bytes of a character reference to zero that is a window of eight bytes. The lower
        // limit adds to the offset instead of subtracting from the defect, so the unsigned numbers
        // cannot wrap.
        EXPECT_LE(problem.offset, defect + c.defect.size() + 2);
        if (!c.defect.empty()) {
            // The position must equal the length of the opening words, which means the phrase with
            // the byte number follows straight after a beginning of that length. Truncated texts
            // are described in other words and are not checked here.
            EXPECT_EQ(DescribeLeftOut(parsed.report, Language::English).find("not well-formed at byte "),
                      std::string("read only in part: the XML is ").size())
                << DescribeLeftOut(parsed.report, Language::English);
        }
    }
}

TEST(GPXRead, MissingOrEmptyFileIsNotRecognised) {
    TempDir dir;
    CGPXFile prototype;
    // LoadFile reports through this variable whether the format knew the file, apart from whether
    // it returned an object.
    int recognised = 0;
    // A file that cannot be opened gives the same answer as one of another format: no object, and
    // recognised at 0.
    EXPECT_FALSE(LoadFile(prototype, dir.File("missing.gpx"), recognised));
    EXPECT_EQ(recognised, 0);
    WriteTextFile(dir.File("empty.gpx"), "");
    EXPECT_FALSE(LoadFile(prototype, dir.File("empty.gpx"), recognised));
    EXPECT_EQ(recognised, 0);
    WriteTextFile(dir.File("good.gpx"), Document("<wpt lat=\"1\" lon=\"2\"/>"));
    // The prototype chooses the format, and the loaded data comes back in an object of its own, so
    // the same prototype serves for three loads.
    std::unique_ptr<CGPSFile> file = LoadFile(prototype, dir.File("good.gpx"), recognised);
    ASSERT_TRUE(file);
    // The variable stood at 0 after both failures, so the 1 comes from this call.
    EXPECT_EQ(recognised, 1);
    EXPECT_EQ(file->GetWayPointCount(), 1);
}

// Names, comments and descriptions keep 127 bytes, other texts 255, each cut at a
// character boundary while it is read.
// Texts people write are kept whole; the others are cut to their bound at a
// character boundary.
TEST(GPXRead, KeepsTextsWholeAndOthersWithinTheirLimits) {
    const std::string chinese = "\xE5\x8F\xB0";                              // 台, three bytes
    // 125 letters and a character of three bytes make 128 bytes. A limit of 127 would have to drop
    // the character, so finding it again shows that names and descriptions are not cut.
    const std::string cutInCharacter = std::string(125, 'a') + chinese;      // 128 bytes
    // The character takes the bytes 254 to 256 and so lies across the limit of 255. It has to go
    // as a whole, which leaves 253 bytes; cutting at 255 would leave two bytes that are no valid
    // UTF-8.
    const std::string longSymbol = std::string(253, 's') + chinese + "more";  // character across byte 255
    gpxtest::ParsedFile parsed = ParseGpx(
        kDeclaration + "<gpx creator=\"" + std::string(300, 'c') + "\">" + "<metadata><time>" +
        std::string(1000, 't') + "</time></metadata>" + "<wpt lat=\"1\" lon=\"2\"><name>" + std::string(127, 'n') + "</name><desc>" +
        cutInCharacter + "</desc><cmt>" + std::string(5000, 'c') + "</cmt><sym>" + longSymbol +
        "</sym><extensions><DisplayMode>" + std::string(300, 'm') + "</DisplayMode></extensions></wpt>" +
        "<rte><name>" + std::string(100, 'r') + chinese + chinese + "</name><rtept lat=\"1\" lon=\"2\"><name>" + cutInCharacter +
        "</name></rtept></rte>" + "<trk><name>" + cutInCharacter + "</name><extensions><DisplayColor>" +
        std::string(256, 'k') + "</DisplayColor></extensions></trk></gpx>");
    ASSERT_TRUE(parsed.file);
    const CGPXFile& file = *parsed.file;
    // 300 letters are cut to 255. With one byte per character the bound is reached exactly.
    EXPECT_EQ(file.header.Creator, std::string(255, 'c'));
    // The time of the document is kept as text and cut like other bounded texts, even if it is no
    // date. Times of points differ: there, a text that does not read makes the point drop out.
    EXPECT_EQ(file.header.Time, std::string(255, 't'));
    const CGPXTagWayPoint& w = *file.wayPoints.records.at(0);
    EXPECT_EQ(w.Name, std::string(127, 'n'));
    EXPECT_EQ(w.Description, cutInCharacter);
    // 5000 bytes pass through unchanged, far beyond the 255 that apply to symbols and modes.
    EXPECT_EQ(w.Comment, std::string(5000, 'c'));
    // Two bytes less than the limit, because the character that would cross it is left out
    // together with what follows.
    EXPECT_EQ(w.Symbol, std::string(253, 's'));
    EXPECT_EQ(w.DisplayMode, std::string(255, 'm'));
    // 100 letters and two characters of three bytes, 106 in all, so the name of a route keeps its
    // multi-byte ending.
    EXPECT_EQ(file.routes.records.at(0)->Name, std::string(100, 'r') + chinese + chinese);
    EXPECT_EQ(file.routes.records.at(0)->points.at(0).Name, cutInCharacter);
    EXPECT_EQ(file.tracks.records.at(0)->Name, cutInCharacter);
    // The input is 256 letters, one more than fits, so this checks the limit right at its edge.
    EXPECT_EQ(file.tracks.records.at(0)->DisplayColor, std::string(255, 'k'));
}

TEST(GPXRead, TrackPointCountsAddUpOverTracksAndSegments) {
    std::string body;
    // The zero in the middle produces a track whose first segment is empty, the case that the end
    // of this test looks at.
    for (int count : {3, 0, 5}) {
        body += "<trk><name>T</name><trkseg>";
        for (int i = 0; i < count; ++i) body += "<trkpt lat=\"1\" lon=\"1\"/>";
        // Each track gets a second segment of one point, which gives 4, 1 and 6 points and 11 in
        // total.
        body += "</trkseg><trkseg><trkpt lat=\"2\" lon=\"2\"/></trkseg></trk>\n";
    }
    gpxtest::ParsedFile parsed = ParseGpx(Document(body));
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(parsed.file->GetTrackCount(), 3);
    EXPECT_EQ(parsed.file->GetTrackPointCount(), 11);
    // The converted model must agree with the counts of the file object, so the points are counted
    // again for each track.
    gps::Data data = parsed.file->ToModel();
    ASSERT_EQ(data.tracks.size(), 3u);
    EXPECT_EQ(data.tracks[0].PointCount(), 4u);
    EXPECT_EQ(data.tracks[1].PointCount(), 1u);
    EXPECT_EQ(data.tracks[2].PointCount(), 6u);
    const CGPXTagTrack& second = *parsed.file->tracks.records[1];
    // A segment without points is none.
    EXPECT_EQ(second.SegmentCount(), 1u);
    // Index 0 is the second trkseg of the document. Segment numbers count the segments that hold
    // points and do not match the positions of the elements.
    EXPECT_EQ(second.Segment(0).size(), 1u);
}

TEST(GPXRead, WaypointsKeepWholeTextsAndAPositionOffTheGlobeIsNone) {
    const std::string chineseUtf8 = "\xE5\x8F\xB0\xE5\x8C\x97";  // 台北
    // The second waypoint has a latitude far out of range and a longitude that is not a number,
    // between two good ones. Dropping it must not disturb its neighbours.
    gpxtest::ParsedFile parsed = ParseGpx(Document(
        "<wpt lat=\"-33.000000\" lon=\"121.5\"><ele>12.5</ele><name>" + chineseUtf8 + "</name><desc>" +
        std::string(127, 'd') + "</desc></wpt>\n"
        "<wpt lat=\"1e300\" lon=\"nan\"><name>" + std::string(100, 'n') + "</name></wpt>\n"
        "<wpt lat=\"1\" lon=\"1\"><name>" + std::string(100, 'n') + "</name></wpt>\n"
        "<rte><rtept lat=\"1\" lon=\"1\"/></rte><rte/>"
        "<trk><name>" + std::string(40, 't') + "</name><trkseg><trkpt lat=\"1\" lon=\"1\"/></trkseg></trk>"));
    ASSERT_TRUE(parsed.file);
    // The document is well-formed, but a record was dropped, and that alone is enough for the
    // report to say it was read in part.
    EXPECT_TRUE(parsed.report.ReadInPart());
    EXPECT_EQ(parsed.file->GetRouteCount(), 1);  // <rte/> holds nothing
    gps::Data data = parsed.file->ToModel();
    // A position off the globe is no waypoint at all.
    ASSERT_EQ(data.waypoints.size(), 2u);
    EXPECT_EQ(data.waypoints[0].name, chineseUtf8);
    // Both coordinates are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(data.waypoints[0].latitude, -33.0);
    EXPECT_EQ(data.waypoints[0].longitude, 121.5);
    EXPECT_EQ(data.waypoints[0].height, 12.5);
    EXPECT_EQ(data.waypoints[0].description, std::string(127, 'd'));
    EXPECT_EQ(data.waypoints[1].name, std::string(100, 'n'));
    // A missing ele stays absent in the model and does not become the height 0, which would be a
    // real value at sea level.
    EXPECT_EQ(data.waypoints[1].height, std::nullopt);
    ASSERT_EQ(data.tracks.size(), 1u);
    EXPECT_EQ(data.tracks[0].name, std::string(40, 't'));
    EXPECT_EQ(data.tracks[0].PointCount(), 1u);
}

// Holds metadata, a waypoint, a route and a track with two segments, along with extensions, an
// entity and a character of three bytes. Damage at changing places therefore strikes during the
// reading of many kinds of content.
std::string SampleDocument() {
    return Document(
        "<metadata><time>2009-07-04T06:30:00Z</time><bounds minlat=\"1\" minlon=\"2\" maxlat=\"3\" maxlon=\"4\"/>"
        "</metadata>\n"
        "<wpt lat=\"25.05\" lon=\"121.5\"><ele>3.5</ele><name>\xE5\x8F\xB0&amp;</name><cmt>c</cmt><desc>d</desc>"
        "<sym>Park</sym><extensions><gpxx:WaypointExtension><gpxx:DisplayMode>SymbolOnly</gpxx:DisplayMode>"
        "</gpxx:WaypointExtension></extensions></wpt>\n"
        "<rte><name>R</name><rtept lat=\"1\" lon=\"2\"><name>P</name></rtept></rte>\n"
        "<trk><name>T</name><extensions><gpxx:TrackExtension><gpxx:DisplayColor>Red</gpxx:DisplayColor>"
        "</gpxx:TrackExtension></extensions><trkseg>"
        "<trkpt lat=\"1.5\" lon=\"2.5\"><ele>3</ele><time>2009-07-04T06:30:00Z</time></trkpt></trkseg>"
        "<trkseg><trkpt lat=\"4\" lon=\"5\"></trkpt></trkseg></trk>\n");
}

TEST(GPXRead, SurvivesDamagedCopies) {
    std::string text = SampleDocument();
    CGPXFile prototype;
    DamageReport report = ExerciseDamagedCopies(prototype, std::vector<uint8_t>(text.begin(), text.end()));
    // Some cut copies must still give a file. If none did, the checks on partly read copies below
    // would pass without testing anything.
    EXPECT_GT(report.truncationsLoaded, 0u);
    // Every cut copy that gives anything says it was read in part, but the copy
    // without the final line end, which is still a whole document.
    for (size_t length = 0; length + 1 < text.size(); ++length) {
        // The longest copy tried lacks the final line end and the bracket before it, so the root
        // is still open. The shortest is empty.
        gpxtest::ParsedFile parsed = ParseGpx(text.substr(0, length));
        // Copies cut before the root tag is complete give no file, and nothing is asked of them
        // here.
        if (parsed.file) EXPECT_TRUE(parsed.report.ReadInPart()) << length;
    }
    // Every change sets a byte of 0x80 or more where UTF-8 allows none (or clears
    // one that a character needs), which no well-formed document holds: what is
    // read of such a copy is read in part.
    for (size_t at = 0; at < text.size(); ++at) {
        // A fresh copy for each position, so that one byte is damaged at a time and the failure
        // message names its place.
        std::string changed = text;
        // Flipping the top bit turns the letter a, 0x61, into 0xE1, which announces two more bytes
        // that do not follow. In the character E5 8F B0 the first byte becomes 0x65, and 8F is
        // left without a beginning.
        changed[at] = static_cast<char>(changed[at] ^ 0x80);
        gpxtest::ParsedFile parsed = ParseGpx(changed);
        // Damage in the declaration or the root tag can prevent recognition, so a missing file is
        // accepted. What is not accepted is a file that claims to be complete.
        if (parsed.file) EXPECT_TRUE(parsed.report.ReadInPart()) << at;
    }
}

}  // namespace
