// The device clock: follows the host clock unless a test or the emulator sets it.
#pragma once

#include <cstdint>

namespace handset::clock {

// 100-nanosecond ticks since 1601-01-01 UTC.
uint64_t Now();

// Fixes the clock at `ticks`; it then advances with the host clock from there.
void Set(uint64_t ticks);

// Back to the host clock.
void UseHostClock();

// Parses "YYYY-MM-DDTHH:MM:SS[.fff]Z" (UTC, the Z required); false when malformed.
bool ParseIso8601(const char* text, uint64_t* ticks);

}  // namespace handset::clock
