#include <gtest/gtest.h>

#include "app/logic/TransformSettings.h"
#include "app/logic/TransformTexts.h"
#include "support/TestFiles.h"

namespace {

using gps::transforms::Options;
using gps::transforms::Report;

TEST(TransformReportText, SaysWhatEachTransformDidInBothLanguages) {
    Report report;
    report.pointsBeforeSimplify = 5180;
    report.pointsAfterSimplify = 518;
    report.tracksSplit = 3;
    report.tracksAfterSplit = 7;
    EXPECT_EQ(TransformReportText(report, Language::English), "3 tracks split into 7; simplified: 5,180 \xE2\x86\x92 518 points");
    EXPECT_EQ(TransformReportText(report, Language::TraditionalChinese),
              "3 條航跡分割為 7 條; 簡化: 5,180 \xE2\x86\x92 518 點");
}

TEST(TransformReportText, SingularAndPluralAndNothing) {
    struct Case {
        Report report;
        const char* english;
        const char* chinese;
    };
    Report one;
    one.tracksSplit = 1;
    one.tracksAfterSplit = 2;
    one.pointsRemoved = 1;
    one.segmentsAdded = 1;
    one.waypointsRemoved = 1;
    Report many;
    many.waypointsRemoved = 1200;
    many.tracksRemoved = 2;
    many.timesShifted = 1;
    many.linesReversed = 2;
    many.routesMade = 1;
    many.tracksMade = 3;
    const Case cases[] = {
        {Report{}, "", ""},
        {one, "left out: 1 waypoint; removed: 1 point, 1 new segment; 1 track split into 2",
         "略去: 1 個航點; 移除: 1 點, 新增 1 段; 1 條航跡分割為 2 條"},
        {many,
         "left out: 1,200 waypoints, 2 tracks; times shifted: 1 time; reversed: 2 lines; tracks to routes: 1 route; "
         "routes to tracks: 3 tracks",
         "略去: 1,200 個航點, 2 條航跡; 時間位移: 1 個時間; 反轉: 2 條; 航跡轉航線: 1 條航線; 航線轉航跡: 3 條航跡"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TransformReportText(c.report, Language::English), c.english);
        EXPECT_EQ(TransformReportText(c.report, Language::TraditionalChinese), c.chinese);
    }
}

TEST(TransformsSummary, NamesWhatABatchWillDoInTheStagesOrder) {
    Options options;
    EXPECT_EQ(TransformsSummary(options, Language::English), "");
    options.simplifyCount = 500;
    options.split = gps::transforms::SplitRule::Day;
    EXPECT_EQ(TransformsSummary(options, Language::English), "Split tracks by day; simplify to 500 points");
    EXPECT_EQ(TransformsSummary(options, Language::TraditionalChinese), "依日期分割航跡; 簡化為最多 500 點");

    Options other;
    other.keepRoutes = false;
    other.timeShiftMilliseconds = -3'600'500;
    other.split = gps::transforms::SplitRule::Gap;
    other.splitGapMinutes = 1;
    other.privacy.resize(2);
    EXPECT_EQ(TransformsSummary(other, Language::English),
              "Only waypoints and tracks; remove 2 privacy circles; shift times by -01:00:00.500; "
              "split tracks at gaps over 1 minute");
}

TEST(TransformSettings, KeptAcrossStartsAndReadWithTheCliParser) {
    TempDir dir;
    const std::string path = dir.File("wayfold.INI");
    {
        IniSettingsStore store(path);
        TransformFields fields = LoadTransformFields(store);
        EXPECT_FALSE(fields.at("simplify").on);
        fields["simplify"] = {true, "500"};
        fields["simplify-error"] = {false, "12"};  // kept though off
        fields["privacy"] = {true, "25,121,300; 24.9,121.5,200"};
        fields["split-tracks"] = {true, "gap=30"};
        fields["reverse"] = {true, "ignored"};
        StoreTransformFields(fields, store);
    }
    IniSettingsStore store(path);
    const TransformFields fields = LoadTransformFields(store);
    EXPECT_EQ(fields.at("simplify-error").value, "12");
    EXPECT_FALSE(fields.at("simplify-error").on);
    Options options;
    std::string badField, error;
    ASSERT_TRUE(ReadTransformFields(fields, options, badField, error)) << error;
    EXPECT_EQ(options.simplifyCount, 500u);
    EXPECT_FALSE(options.simplifyMetres);
    EXPECT_EQ(options.privacy.size(), 2u);
    EXPECT_EQ(options.splitGapMinutes, 30);
    EXPECT_TRUE(options.reverse);
}

TEST(TransformSettings, ABadValueIsRefusedNamingItsField) {
    const struct {
        const char* field;
        const char* value;
    } cases[] = {{"simplify", "0"}, {"simplify", "many"}, {"crop", "1,2,3"}, {"privacy", "91,0,10"},
                 {"split-tracks", "week"}, {"time-shift", "0"}, {"only", ""}};
    for (const auto& c : cases) {
        TransformFields fields;
        fields["reverse"] = {true, ""};
        fields[c.field] = {true, c.value};
        Options options;
        std::string badField, error;
        EXPECT_FALSE(ReadTransformFields(fields, options, badField, error)) << c.field << "=" << c.value;
        EXPECT_EQ(badField, c.field);
        EXPECT_NE(error.find(std::string("--") + c.field), std::string::npos) << error;
        EXPECT_FALSE(options.reverse) << "a refused set changes nothing";
    }
}

}  // namespace
