#include "core/DateTime.h"

#include "core/FormatIds.h"

namespace {

constexpr uint32_t kSecondsPerDay = 86400;
constexpr uint16_t kFirstYearNotShown = 2100;
constexpr uint32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

bool IsLeapYear(uint32_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
uint32_t YearLength(uint32_t year) { return IsLeapYear(year) ? 366 : 365; }
uint32_t MonthLength(uint32_t year, uint32_t monthIndex) {
    return monthIndex == 1 && IsLeapYear(year) ? 29 : kMonthDays[monthIndex];
}

// The eTrex formats and GPS TrackMaker count from 1989-12-31 00:00:00 UTC.
bool CountsFromLastDayOf1989(int32_t formatId) {
    return formatId == kFormatIdWTR || formatId == kFormatIdEVO || formatId == kFormatIdGTM;
}
bool IsMapSource(int32_t formatId) { return formatId == kFormatIdMPS || formatId == kFormatIdGDB; }

}  // namespace

int SecondsToDateTime(uint32_t seconds, DateTimeRecord& record, int32_t formatId, bool addEightHours) {
    record = DateTimeRecord{};
    record.second = static_cast<uint16_t>(seconds % 60);
    record.minute = static_cast<uint16_t>((seconds / 60) % 60);
    uint32_t hour = (seconds / 3600) % 24;
    uint32_t days = seconds / kSecondsPerDay;
    if (addEightHours) {
        hour += 8;
        if (hour >= 24) {
            hour -= 24;
            ++days;
        }
    }
    record.hour = static_cast<uint16_t>(hour);

    // The eTrex and GTM epoch lies one day before 1990-01-01; that first day is
    // shown as 1990-01-01 rather than as a day of 1989.
    uint32_t year = 1990;
    if (CountsFromLastDayOf1989(formatId)) {
        if (days >= 1) days -= 1;
    } else if (IsMapSource(formatId)) {
        year = 1970;
    }

    while (days >= YearLength(year)) {
        days -= YearLength(year);
        ++year;
        if (year == kFirstYearNotShown) return 1;
    }
    record.year = static_cast<uint16_t>(year);
    uint32_t month = 0;
    while (month < 11 && days >= MonthLength(year, month)) {
        days -= MonthLength(year, month);
        ++month;
    }
    record.month = static_cast<uint16_t>(month + 1);
    record.day = static_cast<uint16_t>(days + 1);
    return 1;
}

int DateTimeToSeconds(const DateTimeRecord& record, uint32_t& seconds, int32_t formatId) {
    uint32_t startYear = IsMapSource(formatId) ? 1970 : 1990;
    uint32_t days = 0;
    for (uint32_t year = startYear; year < record.year; ++year) days += YearLength(year);
    // A year before the epoch adds nothing and its February counts 28 days.
    bool leap = record.year >= startYear && IsLeapYear(record.year);
    for (uint32_t month = 1; month < record.month && month <= 12; ++month) {
        days += month == 2 && leap ? 29 : kMonthDays[month - 1];
    }
    days += record.day;
    if (!CountsFromLastDayOf1989(formatId)) days -= 1;

    uint32_t hour;
    if (record.hour < 8) {
        days -= 1;
        hour = record.hour + 16u;
    } else {
        hour = record.hour - 8u;
    }
    seconds = ((days * 24 + hour) * 60 + record.minute) * 60 + record.second;
    return 1;
}

namespace {

// Where each format's count starts, in seconds from 1970-01-01 00:00 UTC.
int64_t EpochInUnixSeconds(int32_t formatId) {
    switch (formatId) {
    case kFormatIdMPS:
    case kFormatIdGDB: return 0;
    case kFormatIdWTR:
    case kFormatIdEVO:
    case kFormatIdGTM: return 631065600;  // 1989-12-31
    default: return 631152000;            // 1990-01-01
    }
}

}  // namespace

uint32_t ChangeEpoch(uint32_t seconds, int32_t fromFormatId, int32_t toFormatId) {
    // From 1990 to 2100 (dates of UTC+8) the calendar round trip is a plain shift of
    // the epoch; it is taken directly, since a track may hold millions of points.
    // Outside, the calendar's own rules (early dates collapse, late ones wrap) apply.
    constexpr int64_t kFirstDirect = 631152000 - 8 * 3600;
    constexpr int64_t kEndDirect = 4102444800 - 8 * 3600;
    int64_t moment = EpochInUnixSeconds(fromFormatId) + seconds;
    if (moment >= kFirstDirect && moment < kEndDirect) {
        return static_cast<uint32_t>(moment - EpochInUnixSeconds(toFormatId));
    }
    DateTimeRecord record;
    SecondsToDateTime(seconds, record, fromFormatId, true);
    uint32_t converted = 0;
    DateTimeToSeconds(record, converted, toFormatId);
    return converted;
}
