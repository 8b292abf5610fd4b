// Calendar arithmetic on the proleptic Gregorian calendar, in exact integers.
#pragma once

#include <cstdint>

namespace handset::kernel {

constexpr uint64_t kTicksPerMillisecond = 10'000;
constexpr uint64_t kTicksPerSecond = 10'000'000;
constexpr uint64_t kTicksPerDay = 86'400 * kTicksPerSecond;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr uint64_t kUnixEpochSeconds = 11'644'473'600;

struct CivilDate {
    int64_t year;
    unsigned month; // 1..12
    unsigned day;   // 1..31
};

bool IsLeapYear(int64_t year);
unsigned DaysInMonth(int64_t year, unsigned month);

// Days since 1601-01-01 (a Monday), negative before it.
int64_t DaysFromCivil(const CivilDate& date);
CivilDate CivilFromDays(int64_t days);

// 0 = Sunday .. 6 = Saturday.
unsigned DayOfWeek(int64_t daysSince1601);

// A complete broken-down time, as ISO 8601 text and SYSTEMTIME describe it.
struct CivilTime {
    CivilDate date;
    unsigned hour, minute, second;
    uint64_t subsecondTicks; // 0..9'999'999
};

// False when a field is out of range or the time lies before 1601 or beyond 64-bit ticks.
bool TicksFromCivil(const CivilTime& time, uint64_t* ticks);
CivilTime CivilFromTicks(uint64_t ticks);

} // namespace handset::kernel
