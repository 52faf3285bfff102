// Damaged and hostile TCX: each is refused with what is wrong and where, or read as far
// as it is whole, with a warning that says where the damage begins.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TCXTestSupport.h"
#include "support/DamageTests.h"

namespace {

using tcxtest::Document;
using tcxtest::Fixture;
using tcxtest::ParsedTcx;
using tcxtest::ParseTcx;
using tcxtest::Trackpoint;

// Calls differ only in the second passed to Trackpoint; position and heart rate are fixed, so
// points can be repeated or counted without other differences.
std::string PositionedPoint(int second) {
    return Trackpoint(second, "<Position><LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees>"
                              "</Position><HeartRateBpm><Value>100</Value></HeartRateBpm>");
}

// The wrapper's own tags balance, so malformed XML can only come from the points passed in. They
// all share one lap and one track, which is why the tests count them in tracks.at(0).
std::string Activity(const std::string& points) {
    return "<Activities><Activity Sport=\"Running\"><Id>2020-01-01T00:00:00Z</Id>"
           "<Lap StartTime=\"2020-01-01T00:00:00Z\"><Track>" + points + "</Track></Lap></Activity></Activities>";
}

TEST(TCXBadInput, DamageAfterTrackpointsIsReadUpToIt) {
    // The third point closes Time with the wrong tag, and an intact point follows it to show that
    // reading does not resume after the damage.
    std::string text = Document(Activity(PositionedPoint(0) + PositionedPoint(1) + "<Trackpoint><Time>x</Tim>" +
                                         PositionedPoint(3)));
    ParsedTcx parsed = ParseTcx(text);
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::NotWellFormed);
    size_t damage = text.find("</Tim>");
    EXPECT_GE(parsed.report.leftOut.offset, damage);
    // The parser may report the bad tag anywhere from its first byte to just past its end;
    // "</Tim>" is 6 bytes long.
    EXPECT_LE(parsed.report.leftOut.offset, damage + 6);
    EXPECT_EQ(parsed.report.ignoredBytes, text.size() - parsed.report.leftOut.offset);
    // Two, not three: the intact point after the damage falls within the ignored bytes.
    EXPECT_EQ(parsed.Model().tracks.at(0).PointCount(), 2u);
    EXPECT_NE(DescribeLeftOut(parsed.report, Language::English)
                  .find("the XML is not well-formed at byte " + std::to_string(parsed.report.leftOut.offset)),
              std::string::npos);
}

TEST(TCXBadInput, AFileCutShortIsReadUpToTheTrackpointItCuts) {
    std::string whole = Fixture("fr410-run.tcx");
    // The inner searches step past the first "<Lap" to find the second, so point is the first
    // trackpoint of lap two. The fixture must therefore have at least two laps.
    size_t point = whole.find("<Trackpoint>", whole.find("<Lap", whole.find("<Lap") + 1));
    // "<Trackpoint>" takes 12 of the 60 bytes, leaving 48 bytes of the point's content before the
    // cut.
    std::string cut = whole.substr(0, point + 60);
    ParsedTcx parsed = ParseTcx(cut);
    ASSERT_TRUE(parsed.file);
    EXPECT_TRUE(parsed.report.ReadInPart());
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::Truncated);
    EXPECT_EQ(parsed.report.leftOut.record, RecordKind::TrackPoint);
    // At its start tag.
    uint64_t offset = parsed.report.leftOut.offset;
    EXPECT_GE(offset, point);
    EXPECT_LE(offset, point + std::string("<Trackpoint>").size());
    EXPECT_EQ(DescribeLeftOut(parsed.report, Language::English),
              "read only in part: the track point at byte " + std::to_string(offset) + " is cut short; the " +
                  std::to_string(cut.size() - offset) + " bytes from there on were not read");
    // The first lap's points, all of them.
    EXPECT_EQ(parsed.Model().tracks.at(0).PointCount(), 7u);
}

TEST(TCXBadInput, AFileCutBetweenTrackpointsKeepsEveryOneBefore) {
    std::string whole = Fixture("kinomap-virtualrow.tcx");
    // "</Trackpoint>" is 13 bytes, so the cut falls right after the last point closes, while the
    // elements around it are still open.
    std::string cut = whole.substr(0, whole.rfind("</Trackpoint>") + 13);
    ParsedTcx parsed = ParseTcx(cut);
    ASSERT_TRUE(parsed.file);
    EXPECT_EQ(parsed.report.leftOut.kind, ProblemKind::Truncated);
    // No point is open at the cut, so the file itself is the record cut short, unlike a cut inside
    // a trackpoint.
    EXPECT_EQ(parsed.report.leftOut.record, RecordKind::File);
    EXPECT_EQ(parsed.Model().tracks.at(0).PointCount(), 7u);
}

TEST(TCXBadInput, DamageBeforeAnyPointIsARefusal) {
    std::string text = Document("<Activities><Activity Sport=\"Running\"><Id>2020</Idx></Activity></Activities>");
    ParsedTcx parsed = ParseTcx(text);
    EXPECT_FALSE(parsed.file);
    // Refusing the content does not undo recognition: the format is still identified although no
    // file is returned.
    EXPECT_TRUE(parsed.report.recognised);
    EXPECT_EQ(parsed.report.refusal.kind, ProblemKind::NotWellFormed);
    EXPECT_GE(parsed.report.refusal.offset, text.find("</Idx>"));
}

TEST(TCXBadInput, DamageAfterTextBeforeTheDeclarationIsPlacedInTheFile) {
    std::string preamble = "exported\n";
    std::string text = preamble + Document(Activity(PositionedPoint(0) + "<Trackpoint></Tr>"));
    ParsedTcx parsed = ParseTcx(text);
    ASSERT_TRUE(parsed.file);
    size_t damage = text.find("</Tr>");
    // Offsets must count the 9-byte preamble. One measured from the declaration would be 9 too low
    // and fall short of damage, even if it pointed just past the 5-byte tag.
    EXPECT_GE(parsed.report.leftOut.offset, damage);
    EXPECT_LE(parsed.report.leftOut.offset, damage + 5);
}

TEST(TCXBadInput, EntitiesAndDeepNestingAreNotFollowed) {
    ParsedTcx entities = ParseTcx("<?xml version=\"1.0\"?><!DOCTYPE t [<!ENTITY a \"aaaa\">]>"
                                  "<TrainingCenterDatabase>&a;</TrainingCenterDatabase>");
    EXPECT_FALSE(entities.file);

    std::string deep = "<TrainingCenterDatabase>";
    // None of the 300 elements is closed, yet BadValue is expected below rather than Truncated:
    // the nesting must be refused before the missing end tags matter.
    for (int i = 0; i < 300; ++i) deep += "<Activities>";
    ParsedTcx nested = ParseTcx(deep);
    EXPECT_FALSE(nested.file);
    EXPECT_TRUE(nested.report.recognised);
    EXPECT_EQ(nested.report.refusal.kind, ProblemKind::BadValue);
}

TEST(TCXBadInput, EveryCutAndChangedByteIsReadOrRefused) {
    CTCXFile prototype;
    // The course adds a second track and a course point, so the damage also reaches elements an
    // activity lacks.
    std::string course = "<Courses><Course><Name>C</Name><Track>" + PositionedPoint(0) + PositionedPoint(5) +
                         "</Track><CoursePoint><Name>P</Name><Time>2020-01-01T00:00:00Z</Time><Position>"
                         "<LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees></Position>"
                         "<PointType>Food</PointType></CoursePoint></Course></Courses>";
    std::string text = Document(Activity(PositionedPoint(0) + PositionedPoint(1)) + course);
    DamageReport report = ExerciseDamagedCopies(prototype, std::vector<uint8_t>(text.begin(), text.end()));
    // Without these minimums the test would pass even if every damaged copy were refused.
    EXPECT_GT(report.truncationsLoaded, 0u);
    EXPECT_GT(report.flipsLoaded, 0u);

    std::string rowing = Fixture("kinomap-virtualrow.tcx");
    ExerciseDamagedCopies(prototype, std::vector<uint8_t>(rowing.begin(), rowing.end()), true, 7);
}

}  // namespace
