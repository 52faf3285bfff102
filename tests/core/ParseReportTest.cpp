#include <gtest/gtest.h>

#include "core/ParseReport.h"

namespace {

TEST(ParseReport, DescribesEachProblemInBothLanguages) {
    struct Case {
        ReadProblem problem;
        const char* english;
        const char* chinese;
    } cases[] = {
        {{ProblemKind::Truncated, RecordKind::WayPoint, 1234}, "the waypoint at byte 1234 is cut short",
         "第 1234 位元組的航點不完整"},
        {{ProblemKind::CountPastEnd, RecordKind::TrackPoint, 40, 99999}, "the track point count at byte 40 (99999) is more than the file holds",
         "第 40 位元組的航跡點數目 (99999) 超過檔案所容納"},
        {{ProblemKind::UnknownRecord, RecordKind::Record, 77, 'Z'}, "a record of unknown type 0x5A at byte 77",
         "第 77 位元組是不明類型 (0x5A) 的記錄"},
        {{ProblemKind::TextWithoutEnd, RecordKind::Creator, 26}, "a text of the creator text at byte 26 has no end",
         "第 26 位元組的建立程式名稱中有文字沒有結尾"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DescribeProblem(c.problem, Language::English), c.english);
        EXPECT_EQ(DescribeProblem(c.problem, Language::TraditionalChinese), c.chinese);
    }
}

TEST(ParseReport, RefusalsAndPartialReadsReadAsSentences) {
    ParseReport report;
    EXPECT_FALSE(report.Refuse(ProblemKind::Truncated, RecordKind::Track, 500));
    EXPECT_EQ(DescribeRefusal(report, Language::English), "damaged file: the track at byte 500 is cut short");

    ParseReport partial;
    partial.LeaveOut(ProblemKind::Truncated, RecordKind::WayPoint, 1000, 1120);
    EXPECT_TRUE(partial.ReadInPart());
    EXPECT_EQ(partial.ignoredBytes, 120u);
    EXPECT_EQ(DescribeLeftOut(partial, Language::English),
              "read only in part: the waypoint at byte 1000 is cut short; the 120 bytes from there on were not read");
    EXPECT_EQ(DescribeLeftOut(partial, Language::TraditionalChinese),
              "只讀取了一部分: 第 1000 位元組的航點不完整, 其後 120 位元組未讀取");
}

}  // namespace
