#include <gtest/gtest.h>

#include "core/DateTime.h"
#include "core/FormatIds.h"

#include <vector>

// Global, so that the test macros find it for the global record type.
std::ostream& operator<<(std::ostream& out, const DateTimeRecord& r) {
    return out << r.year << "-" << r.month << "-" << r.day << " " << r.hour << ":" << r.minute << ":" << r.second;
}

namespace {

struct Shown {
    int year, month, day, hour, minute, second;
};

bool operator==(const DateTimeRecord& r, const Shown& s) {
    return r.year == s.year && r.month == s.month && r.day == s.day && r.hour == s.hour && r.minute == s.minute &&
           r.second == s.second && r.dayOfWeek == 0 && r.milliseconds == 0;
}

TEST(SecondsToDateTime, UsesEachFormatsEpoch) {
    struct Case {
        const char* name;
        uint32_t seconds;
        int32_t formatId;
        bool addEightHours;
        Shown shown;
    } cases[] = {
        {"evo_zero_in_utc8", 0, kFormatIdEVO, true, {1990, 1, 1, 8, 0, 0}},
        {"evo_epoch_day_shown_as_first_of_1990", 0, kFormatIdEVO, false, {1990, 1, 1, 0, 0, 0}},
        {"evo_one_day", 86400, kFormatIdEVO, false, {1990, 1, 1, 0, 0, 0}},
        {"evo_two_days", 172800, kFormatIdEVO, false, {1990, 1, 2, 0, 0, 0}},
        {"evo_one_day_in_utc8", 86400, kFormatIdEVO, true, {1990, 1, 1, 8, 0, 0}},
        {"wtr_like_evo", 86400, kFormatIdWTR, true, {1990, 1, 1, 8, 0, 0}},
        {"mps_zero", 0, kFormatIdMPS, true, {1970, 1, 1, 8, 0, 0}},
        {"gdb_2000_leap_day", 951782400, kFormatIdGDB, false, {2000, 2, 29, 0, 0, 0}},
        {"mps_evening_rolls_to_next_day", 57600, kFormatIdMPS, true, {1970, 1, 2, 0, 0, 0}},
        {"gdb_last_day_of_2000", 978220800, kFormatIdGDB, false, {2000, 12, 31, 0, 0, 0}},
        // GPS TrackMaker counts from the same day as the eTrex, 1989-12-31.
        {"gtm_epoch_day_shown_as_first_of_1990", 0, kFormatIdGTM, false, {1990, 1, 1, 0, 0, 0}},
        {"gtm_one_day", 86400, kFormatIdGTM, false, {1990, 1, 1, 0, 0, 0}},
        {"gtm_two_days", 172800, kFormatIdGTM, false, {1990, 1, 2, 0, 0, 0}},
        // The first waypoint of a file GPS TrackMaker wrote: 2009-12-18 17:32:41 UTC.
        {"gtm_time_written_by_gps_trackmaker", 630091961, kFormatIdGTM, false, {2009, 12, 18, 17, 32, 41}},
        {"other_id_counts_from_1990", 0, kFormatIdGPX, false, {1990, 1, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        DateTimeRecord record{};
        EXPECT_EQ(SecondsToDateTime(c.seconds, record, c.formatId, c.addEightHours), 1);
        EXPECT_TRUE(record == c.shown) << c.name << ": " << record;
    }
}

TEST(SecondsToDateTime, LeavesTheDateEmptyFrom2100On) {
    // 4102444800 is 2100-01-01 00:00:00 UTC.
    DateTimeRecord record{};
    SecondsToDateTime(4102444800u + 3723, record, kFormatIdMPS, false);
    EXPECT_TRUE(record == (Shown{0, 0, 0, 1, 2, 3})) << record;
    SecondsToDateTime(4102444799u, record, kFormatIdMPS, false);
    EXPECT_TRUE(record == (Shown{2099, 12, 31, 23, 59, 59})) << record;
}

TEST(DateTimeToSeconds, ReadsTheRecordAsUtc8) {
    struct Case {
        const char* name;
        Shown shown;
        int32_t formatId;
        uint32_t seconds;
    } cases[] = {
        {"evo_first_day_eight_oclock", {1990, 1, 1, 8, 0, 0}, kFormatIdEVO, 86400},
        {"other_id_first_day", {1990, 1, 1, 8, 0, 0}, kFormatIdGPX, 0},
        {"mps_zero", {1970, 1, 1, 8, 0, 0}, kFormatIdMPS, 0},
        {"mps_before_epoch_wraps", {1970, 1, 1, 0, 0, 0}, kFormatIdMPS, 4294938496u},
        {"gdb_leap_day", {2000, 2, 29, 8, 0, 0}, kFormatIdGDB, 951782400},
        {"gtm_first_day", {1990, 1, 1, 8, 0, 0}, kFormatIdGTM, 86400},
        {"gtm_time_written_by_gps_trackmaker", {2009, 12, 19, 1, 32, 41}, kFormatIdGTM, 630091961},
    };
    for (const Case& c : cases) {
        DateTimeRecord record{};
        record.year = static_cast<uint16_t>(c.shown.year);
        record.month = static_cast<uint16_t>(c.shown.month);
        record.day = static_cast<uint16_t>(c.shown.day);
        record.hour = static_cast<uint16_t>(c.shown.hour);
        record.minute = static_cast<uint16_t>(c.shown.minute);
        record.second = static_cast<uint16_t>(c.shown.second);
        uint32_t seconds = 1;
        EXPECT_EQ(DateTimeToSeconds(record, seconds, c.formatId), 1);
        EXPECT_EQ(seconds, c.seconds) << c.name;
    }
}

TEST(DateTimeConversion, ChangingFormatsShiftsOnlyTheEpoch) {
    struct Case {
        int32_t from, to;
        int64_t shift;  // seconds added going from -> to
    } cases[] = {
        {kFormatIdMPS, kFormatIdEVO, -631065600},
        {kFormatIdEVO, kFormatIdMPS, 631065600},
        {kFormatIdMPS, kFormatIdGTM, -631065600},
    };
    for (const Case& c : cases) {
        for (uint32_t seconds : {700000000u, 951782400u, 1234567890u, 1700000000u}) {
            DateTimeRecord record{};
            SecondsToDateTime(seconds, record, c.from, true);
            uint32_t converted = 0;
            DateTimeToSeconds(record, converted, c.to);
            EXPECT_EQ(static_cast<int64_t>(converted), static_cast<int64_t>(seconds) + c.shift)
                << c.from << "->" << c.to << " at " << seconds;
        }
    }
}

}  // namespace

namespace {

// The shortcut ChangeEpoch takes between 1990 and 2100 must agree with the calendar
// round trip everywhere, for every pair of formats, including around its edges.
TEST(ChangeEpoch, AgreesWithTheCalendarForEveryPairOfFormats) {
    const int32_t ids[] = {101, 102, 103, 104, 105, 106};
    std::vector<uint32_t> samples;
    for (uint64_t s = 0; s <= 0xFFFFFFFFull; s += 7919 * 3607) samples.push_back(static_cast<uint32_t>(s));
    for (uint32_t edge : {0u, 86399u, 86400u, 172800u, 631065600u, 631152000u, 631123200u, 631036800u, 631036799u,
                          631123199u, 4102416000u, 4102415999u, 3471264000u, 3471292800u, 0xFFFFFFFFu}) {
        for (int delta = -2; delta <= 2; ++delta) samples.push_back(edge + static_cast<uint32_t>(delta));
    }
    for (int32_t from : ids) {
        for (int32_t to : ids) {
            for (uint32_t seconds : samples) {
                DateTimeRecord record;
                SecondsToDateTime(seconds, record, from, true);
                uint32_t expected = 0;
                DateTimeToSeconds(record, expected, to);
                ASSERT_EQ(ChangeEpoch(seconds, from, to), expected) << seconds << " from " << from << " to " << to;
            }
        }
    }
}

TEST(ChangeEpoch, MovesBetweenTheFormatsEpochs) {
    EXPECT_EQ(ChangeEpoch(1246689000, 103, 102), 1246689000u - 631065600u);
    EXPECT_EQ(ChangeEpoch(1246689000u - 631065600u, 102, 103), 1246689000u);
    EXPECT_EQ(ChangeEpoch(1246689000, 103, 105), 1246689000u - 631065600u);
}

}  // namespace
