// Seconds counts of the file formats and calendar dates shown to the user.
// Each format counts from its own epoch (chosen by format id); dates are always the
// local time of UTC+8, whatever the computer's time zone.
#pragma once

#include <cstdint>

struct DateTimeRecord {
    uint16_t year;
    uint16_t month;      // 1 to 12
    uint16_t dayOfWeek;  // always 0
    uint16_t day;        // 1 to 31
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;  // always 0
};

// From 2100 on, year, month and day stay 0 and only the time of day is filled. Returns 1.
int SecondsToDateTime(uint32_t seconds, DateTimeRecord& record, int32_t formatId, bool addEightHours);
// Reads the record as UTC+8; the result wraps modulo 2^32. Returns 1.
int DateTimeToSeconds(const DateTimeRecord& record, uint32_t& seconds, int32_t formatId);

// The same moment counted from another format's epoch, by way of the calendar date,
// as every conversion between formats changes a time.
uint32_t ChangeEpoch(uint32_t seconds, int32_t fromFormatId, int32_t toFormatId);
