// The device clock: follows the host clock unless a test or the emulator sets it.
#pragma once

#include <cstdint>

namespace handset::clock {

// The last time the clock shows, 9999-12-31T23:59:59.9999999Z: every time it stamps
// can be written with a four-digit year, and read back.
inline constexpr uint64_t kLatest = 2650467743999999999ull;
// The latest time the clock may be set to, 9999-01-01T00:00:00Z: a year before it stops.
inline constexpr uint64_t kLatestSettable = 2650152384000000000ull;

// 100-nanosecond ticks since 1601-01-01 UTC, at most kLatest.
uint64_t Now();

// Fixes the clock at `ticks` (at most kLatest); it then advances with the host clock
// from there.
void Set(uint64_t ticks);

// Back to the host clock.
void UseHostClock();

// Parses "YYYY-MM-DDTHH:MM:SS[.fff]Z" (UTC, the Z required); false when malformed.
bool ParseIso8601(const char* text, uint64_t* ticks);

} // namespace handset::clock
