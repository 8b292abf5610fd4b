// Days <-> dates by the 400-year era method: eras of 146097 days starting on March 1st,
// so the leap day falls at the end of each year of the era.
#include "civil_time.h"

#include <limits>

namespace handset::kernel {
namespace {

constexpr int64_t kDaysPerEra = 146'097;
// Days from 0000-03-01 to 1601-01-01.
constexpr int64_t kDaysTo1601 = 584'694;

// Rounds down where C++ division rounds toward zero, so the remainder stays non-negative: year -1
// gives era -1 and year of era 399.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

unsigned DaysInMonth(int64_t year, unsigned month) {
    static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int64_t DaysFromCivil(const CivilDate& date) {
    // January and February belong to the year before. 1601-01-01 thus becomes year 1600, era 4,
    // day of era 306, and 4 * 146097 + 306 - 584694 = 0.
    int64_t year = date.month <= 2 ? date.year - 1 : date.year;
    int64_t era = FloorDiv(year, 400);
    int64_t yearOfEra = year - era * 400;
    int64_t monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
    // With m counted from March, (153 * m + 2) / 5 is the number of days before that month: 31 for
    // April, 61 for May.
    int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * kDaysPerEra + dayOfEra - kDaysTo1601;
}

CivilDate CivilFromDays(int64_t days) {
    int64_t z = days + kDaysTo1601;
    int64_t era = FloorDiv(z, kDaysPerEra);
    int64_t dayOfEra = z - era * kDaysPerEra;
    // Takes out the leap days before dividing by 365. Otherwise day 1460, the leap day that closes
    // year 3, would come out as year 4.
    int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
    CivilDate date;
    date.day = static_cast<unsigned>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
    date.month =
        static_cast<unsigned>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
    date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

// The remainder is negative for earlier dates: day -2 gives -1, which becomes 6, a Saturday.
unsigned DayOfWeek(int64_t daysSince1601) {
    // 1601-01-01 was a Monday.
    int64_t weekday = (daysSince1601 + 1) % 7;
    return static_cast<unsigned>(weekday < 0 ? weekday + 7 : weekday);
}

bool TicksFromCivil(const CivilTime& time, uint64_t* ticks) {
    const CivilDate& date = time.date;
    // The lower year bound keeps the day count non-negative for the unsigned cast below. On
    // failure *ticks is left untouched.
    if (date.year < 1601 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(date.year, date.month) || time.hour > 23 || time.minute > 59 ||
        time.second > 59 || time.subsecondTicks >= kTicksPerSecond) {
        return false;
    }
    uint64_t days = static_cast<uint64_t>(DaysFromCivil(date));
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    if (days > kMax / kTicksPerDay) {
        return false;
    }
    uint64_t withinDay =
        (time.hour * 3600ull + time.minute * 60ull + time.second) * kTicksPerSecond +
        time.subsecondTicks;
    // Day 21350398 passes the check above but fits only in part, so the room left is compared by
    // subtraction; the sum itself could wrap.
    if (days * kTicksPerDay > kMax - withinDay) {
        return false;
    }
    *ticks = days * kTicksPerDay + withinDay;
    return true;
}

CivilTime CivilFromTicks(uint64_t ticks) {
    CivilTime time;
    time.date = CivilFromDays(static_cast<int64_t>(ticks / kTicksPerDay));
    uint64_t seconds = ticks % kTicksPerDay / kTicksPerSecond;
    time.hour = static_cast<unsigned>(seconds / 3600);
    time.minute = static_cast<unsigned>(seconds / 60 % 60);
    time.second = static_cast<unsigned>(seconds % 60);
    // A day is a whole number of seconds, so the days need not be removed first.
    time.subsecondTicks = ticks % kTicksPerSecond;
    return time;
}

} // namespace handset::kernel
