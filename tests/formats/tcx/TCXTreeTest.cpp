// The inspection tree: activities, laps, tracks and courses as the file has them,
// trackpoints without a position included, each level made only when it is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TCXTestSupport.h"
#include "core/MemoryControls.h"
#include "support/TreeText.h"

namespace {

using tcxtest::Document;
using tcxtest::ParseTcx;
using tcxtest::Trackpoint;

TEST(TCXTree, ShowsActivitiesLapsAndCoursesWithWhatTheyHold) {
    // The second trackpoint has no position: the model would drop it, but the tree has to show it.
    // The Chinese characters check that names and notes come through as UTF-8.
    std::string text = Document(
        "<Activities><Activity Sport=\"Rowing\"><Id>2020-01-01T00:00:00Z</Id>"
        "<Lap StartTime=\"2020-01-01T00:00:00Z\"><TotalTimeSeconds>61.5</TotalTimeSeconds><DistanceMeters>250"
        "</DistanceMeters><Calories>12</Calories><AverageHeartRateBpm><Value>130</Value></AverageHeartRateBpm>"
        "<Intensity>Active</Intensity><TriggerMethod>Manual</TriggerMethod><Track>" +
        Trackpoint(0, "<Position><LatitudeDegrees>22.5</LatitudeDegrees><LongitudeDegrees>114.25</LongitudeDegrees>"
                      "</Position><HeartRateBpm><Value>104</Value></HeartRateBpm><Cadence>22</Cadence>"
                      "<Extensions><ns3:TPX><ns3:Speed>3.5</ns3:Speed><ns3:Watts>180</ns3:Watts></ns3:TPX></Extensions>") +
        Trackpoint(1, "<DistanceMeters>4</DistanceMeters>") +
        "</Track></Lap><Notes>Row 山</Notes></Activity></Activities>"
        "<Courses><Course><Name>Loop</Name><Track>" +
        Trackpoint(0, "<Position><LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees></Position>"
                      "<AltitudeMeters>5</AltitudeMeters>") +
        "</Track><CoursePoint><Name>山頂</Name><Time>2020-01-01T00:00:00Z</Time><Position><LatitudeDegrees>1"
        "</LatitudeDegrees><LongitudeDegrees>2</LongitudeDegrees></Position><PointType>Food</PointType></CoursePoint>"
        "</Course></Courses>");
    auto parsed = ParseTcx(text);
    ASSERT_TRUE(parsed.file);
    // Each level is indented by two more spaces. Trackpoints = 3 adds the activity's two and the
    // course's one. Notes are listed before the laps although the text has them after, and numbers
    // take a fixed form, so a speed of 3.5 shows as 3.50m/s.
    const std::vector<std::string> expected = {
        "TCX file",
        "  Activities = 1, Courses = 1, Trackpoints = 3",
        "  Without a position = 1 trackpoints",
        "  Activity (Rowing, 2020-01-01T00:00:00Z, 1 laps, 2 points)",
        "    Sport = Rowing",
        "    Id = 2020-01-01T00:00:00Z",
        "    Notes = Row 山",
        "    Lap 1 (2020-01-01T00:00:00Z, 1 tracks, 2 points)",
        "      StartTime = 2020-01-01T00:00:00Z",
        "      TotalTimeSeconds = 61.5",
        "      DistanceMeters = 250",
        "      Calories = 12",
        "      AverageHeartRateBpm = 130",
        "      Intensity = Active",
        "      TriggerMethod = Manual",
        "      Track (2 points, 1 without a position)",
        "        Point 1 = 2020-01-01T00:00:00Z, 22.500000, 114.250000, hr 104, cad 22, speed 3.50m/s, watts 180",
        "        Point 2 = 2020-01-01T00:00:01Z, no position, dist 4.0m",
        "  Course (Loop, 1 points, 1 course points)",
        "    Name = Loop",
        "    Track (1 points)",
        "      Point 1 = 2020-01-01T00:00:00Z, 1.000000, 2.000000, alt 5.0m",
        "    CoursePoint 山頂 = 2020-01-01T00:00:00Z, 1.000000, 2.000000, Food",
    };
    // Both lists are joined first, so the number and order of the lines are compared along with
    // their words.
    EXPECT_EQ(Joined(TreeLinesUtf8(*parsed.file)), Joined(expected));
}

// A view that makes no children until asked, as the desktop program's does.
class LazyTreeView : public MemoryTreeView {
public:
    // Adds the item itself but only stores the callback that would make its children. They appear
    // when a test calls that callback, which stands for a user opening the item.
    TreeItem InsertLazyItem(TreeItem parent, const std::string& text, FillChildren fill) override {
        TreeItem item = InsertItem(parent, text);
        pending.push_back({item, std::move(fill)});
        return item;
    }
    // Items not opened yet, each with its callback, in the order they were added; the back is the
    // newest.
    std::vector<std::pair<TreeItem, FillChildren>> pending;
};

TEST(TCXTree, ALongTrackOpensAGroupAtATime) {
    std::string points;
    // The remainder keeps the minutes below 60, as Trackpoint needs. With 2500 points it changes
    // nothing yet; from 3600 points on the times would start over.
    for (int i = 0; i < 2500; ++i) {
        points += Trackpoint(i % 3600, "<Position><LatitudeDegrees>1</LatitudeDegrees><LongitudeDegrees>2"
                                       "</LongitudeDegrees></Position>");
    }
    auto parsed = ParseTcx(Document("<Activities><Activity Sport=\"Biking\"><Id>2020-01-01T00:00:00Z</Id>"
                                    "<Lap StartTime=\"2020-01-01T00:00:00Z\"><Track>" + points +
                                    "</Track></Lap></Activity></Activities>"));
    ASSERT_TRUE(parsed.file);
    LazyTreeView tree;
    parsed.file->FillTree(tree);
    EXPECT_EQ(tree.Size(), 3u);  // the file, its counts and the closed activity
    // Every round opens the newest closed item, which is the child the round before has just
    // added: activity, then lap, then track.
    for (const char* opened : {"Activity (Biking, 2020-01-01T00:00:00Z, 1 laps, 2500 points)",
                               "Lap 1 (2020-01-01T00:00:00Z, 1 tracks, 2500 points)", "Track (2500 points)"}) {
        ASSERT_FALSE(tree.pending.empty());
        // The entry is moved out and removed before its callback runs. Running it in place would
        // be wrong, as the callback adds to pending and can make the vector reallocate under the
        // function being run.
        auto [item, fill] = std::move(tree.pending.back());
        tree.pending.pop_back();
        EXPECT_EQ(tree.At(item).text, opened);
        fill(tree, item);
    }
    // Opening the track adds groups instead of 2500 points, and nothing else is still waiting.
    ASSERT_EQ(tree.pending.size(), 3u);
    EXPECT_EQ(tree.At(tree.pending.back().first).text, "Points 2001-2500");
    size_t before = tree.Size();
    // The emptied entry stays in pending this time, since the list is not read again.
    auto [item, fill] = std::move(tree.pending.back());
    fill(tree, item);
    // The group holds points 2001 to 2500, so 500 items are added, one for each point.
    EXPECT_EQ(tree.Size(), before + 500);
}

}  // namespace
