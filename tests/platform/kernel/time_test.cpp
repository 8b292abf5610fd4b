#include <windows.h>

#include <gtest/gtest.h>

#include "handset/clock.h"

namespace {

uint64_t Ticks(const FILETIME& ft) {
    return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime;
}

FILETIME FromTicks(uint64_t ticks) {
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

struct TimeCase {
    uint64_t ticks;
    SYSTEMTIME time; // year, month, day of week, day, hour, minute, second, ms
};

// Tick values computed apart from the code under test (a calendar library's date differences).
const TimeCase kTimeCases[] = {
    {0, {1601, 1, 1, 1, 0, 0, 0, 0}},                                // the epoch, a Monday
    {50'112'000'000'001ull, {1601, 2, 3, 28, 0, 0, 0, 0}},           // 100 ns stays below 1 ms
    {116'444'736'000'000'000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},       // Thursday
    {125'962'560'000'000'000ull, {2000, 2, 2, 29, 0, 0, 0, 0}},      // leap day of a 400-year
    {125'963'423'999'990'000ull, {2000, 2, 2, 29, 23, 59, 59, 999}}, // its last millisecond
    {127'256'296'230'000'000ull, {2004, 4, 1, 5, 9, 7, 3, 0}},       // Monday morning
    {127'256'296'231'234'567ull, {2004, 4, 1, 5, 9, 7, 3, 123}},     // milliseconds truncate
    {94'405'824'000'000'000ull, {1900, 3, 4, 1, 0, 0, 0, 0}},        // 1900 had no Feb 29
    {157'520'160'000'000'000ull, {2100, 3, 1, 1, 0, 0, 0, 0}},       // nor will 2100
    {0x7FFF'FFFF'FFFF'FFFFull, {30828, 9, 4, 14, 2, 48, 5, 477}},    // the largest FILETIME
};

TEST(KernelTime, FileTimeToSystemTimeGivesEveryField) {
    for (const TimeCase& c : kTimeCases) {
        SCOPED_TRACE(c.ticks);
        FILETIME ft = FromTicks(c.ticks);
        SYSTEMTIME st{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
        EXPECT_EQ(st.wYear, c.time.wYear);
        EXPECT_EQ(st.wMonth, c.time.wMonth);
        EXPECT_EQ(st.wDayOfWeek, c.time.wDayOfWeek);
        EXPECT_EQ(st.wDay, c.time.wDay);
        EXPECT_EQ(st.wHour, c.time.wHour);
        EXPECT_EQ(st.wMinute, c.time.wMinute);
        EXPECT_EQ(st.wSecond, c.time.wSecond);
        EXPECT_EQ(st.wMilliseconds, c.time.wMilliseconds);
    }
}

TEST(KernelTime, SystemTimeToFileTimeIsExactToTheMillisecond) {
    for (const TimeCase& c : kTimeCases) {
        if (c.time.wYear > 30827) {
            continue; // beyond the last year a SYSTEMTIME may name
        }
        SCOPED_TRACE(c.ticks);
        SYSTEMTIME st = c.time;
        st.wDayOfWeek = 6; // ignored on input
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(Ticks(ft), c.ticks - c.ticks % 10'000);
    }
}

int ReferenceMonthLength(const SYSTEMTIME& st) {
    static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
    return st.wMonth == 2 && leap ? 29 : kLength[st.wMonth - 1];
}

TEST(KernelTime, RoundTripsEveryDayAcrossCenturies) {
    // A step a little under one day reaches every date from 1601 to 2401 (two full
    // 400-year cycles) at a time of day that drifts through the whole day.
    constexpr uint64_t kDay = 864'000'000'000ull;
    constexpr uint64_t kStep = kDay - 36'610'010'000ull; // minus 1 h 1 min 1.001 s
    int lastDay = -1;
    SYSTEMTIME previous{};
    for (uint64_t ticks = 0; ticks < 800 * 366 * kDay; ticks += kStep) {
        FILETIME in = FromTicks(ticks), out{};
        SYSTEMTIME st{};
        ASSERT_TRUE(FileTimeToSystemTime(&in, &st));
        ASSERT_TRUE(SystemTimeToFileTime(&st, &out));
        ASSERT_EQ(Ticks(out), ticks - ticks % 10'000)
            << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        int day = static_cast<int>(ticks / kDay);
        ASSERT_EQ(st.wDayOfWeek, (day + 1) % 7);
        if (day == lastDay + 1 && lastDay >= 0) {
            // The next day is the next date: a month ends only on its last day.
            bool sameMonth = st.wYear == previous.wYear && st.wMonth == previous.wMonth &&
                             st.wDay == previous.wDay + 1;
            bool nextMonth =
                st.wDay == 1 && previous.wDay == ReferenceMonthLength(previous) &&
                ((st.wYear == previous.wYear && st.wMonth == previous.wMonth + 1) ||
                 (st.wYear == previous.wYear + 1 && st.wMonth == 1 && previous.wMonth == 12));
            ASSERT_TRUE(sameMonth || nextMonth) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        }
        lastDay = day;
        previous = st;
    }
    EXPECT_GT(lastDay, 800 * 365);
}

TEST(KernelTime, RefusesTimesThatDoNotExist) {
    const SYSTEMTIME invalid[] = {
        {2001, 2, 0, 29, 0, 0, 0, 0},   // no leap day
        {1900, 2, 0, 29, 0, 0, 0, 0},   // century without leap day
        {2004, 4, 0, 31, 0, 0, 0, 0},   // April has 30 days
        {2004, 13, 0, 1, 0, 0, 0, 0},   // month
        {2004, 0, 0, 1, 0, 0, 0, 0},    // month
        {2004, 1, 0, 0, 0, 0, 0, 0},    // day
        {2004, 1, 0, 1, 24, 0, 0, 0},   // hour
        {2004, 1, 0, 1, 0, 60, 0, 0},   // minute
        {2004, 1, 0, 1, 0, 0, 60, 0},   // second
        {2004, 1, 0, 1, 0, 0, 0, 1000}, // millisecond
        {1600, 12, 0, 31, 0, 0, 0, 0},  // before the epoch
        {30828, 1, 0, 1, 0, 0, 0, 0},   // beyond the last year
    };
    for (const SYSTEMTIME& st : invalid) {
        SCOPED_TRACE(testing::Message()
                     << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":"
                     << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds);
        FILETIME ft{0xAAAA, 0xBBBB};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
}

TEST(KernelTime, RefusesFileTimesFromTwoToTheSixtyThird) {
    FILETIME ft = FromTicks(0x8000'0000'0000'0000ull);
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(KernelTime, GetSystemTimeReadsTheDeviceClock) {
    handset::clock::Set(127'256'296'231'234'567ull); // 2004-04-05 09:07:03.123
    SYSTEMTIME st{};
    GetSystemTime(&st);
    EXPECT_EQ(st.wYear, 2004);
    EXPECT_EQ(st.wMonth, 4);
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(st.wDayOfWeek, 1);
    EXPECT_EQ(st.wHour, 9);
    EXPECT_EQ(st.wMinute, 7);
    // The clock runs on from the set value; a slow machine may cross a second.
    EXPECT_GE(st.wSecond * 1000 + st.wMilliseconds, 3123);
    EXPECT_LT(st.wSecond * 1000 + st.wMilliseconds, 8123);
}

TEST(KernelTime, TickCountAdvancesWithSleep) {
    DWORD before = GetTickCount();
    Sleep(50);
    DWORD elapsed = GetTickCount() - before;
    EXPECT_GE(elapsed, 50u);
    EXPECT_LT(elapsed, 5000u);
}

} // namespace
