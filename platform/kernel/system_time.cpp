// System time and the FILETIME <-> SYSTEMTIME conversions, in UTC and exact integers.
#include <windows.h>

#include <chrono>

#include "civil_time.h"
#include "handset/clock.h"

namespace {

using namespace handset::kernel;

// FILETIME values at or beyond 2^63 are refused, as on the handset.
constexpr uint64_t kMaxFileTime = 0x7FFF'FFFF'FFFF'FFFFull;
constexpr int64_t kMaxYear = 30827;

void FillSystemTime(uint64_t ticks, SYSTEMTIME* out) {
    CivilTime time = CivilFromTicks(ticks);
    out->wYear = static_cast<WORD>(time.date.year);
    out->wMonth = static_cast<WORD>(time.date.month);
    out->wDayOfWeek = static_cast<WORD>(DayOfWeek(static_cast<int64_t>(ticks / kTicksPerDay)));
    out->wDay = static_cast<WORD>(time.date.day);
    out->wHour = static_cast<WORD>(time.hour);
    out->wMinute = static_cast<WORD>(time.minute);
    out->wSecond = static_cast<WORD>(time.second);
    out->wMilliseconds = static_cast<WORD>(time.subsecondTicks / kTicksPerMillisecond);
}

} // namespace

DWORD WINAPI GetTickCount(void) {
    auto uptime = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Wraps after 49.7 days, as the handset's counter does.
    return static_cast<DWORD>(uptime.count());
}

void WINAPI GetSystemTime(LPSYSTEMTIME systemTime) {
    FillSystemTime(handset::clock::Now(), systemTime);
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
    uint64_t ticks =
        (static_cast<uint64_t>(fileTime->dwHighDateTime) << 32) | fileTime->dwLowDateTime;
    if (ticks > kMaxFileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FillSystemTime(ticks, systemTime);
    return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime) {
    // The day of the week is not checked: it follows from the date.
    CivilTime time{};
    time.date = {systemTime->wYear, systemTime->wMonth, systemTime->wDay};
    time.hour = systemTime->wHour;
    time.minute = systemTime->wMinute;
    time.second = systemTime->wSecond;
    time.subsecondTicks = uint64_t{systemTime->wMilliseconds} * kTicksPerMillisecond;
    uint64_t ticks = 0;
    if (systemTime->wYear > kMaxYear || systemTime->wMilliseconds > 999 ||
        !TicksFromCivil(time, &ticks)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    fileTime->dwLowDateTime = static_cast<DWORD>(ticks);
    fileTime->dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return TRUE;
}
