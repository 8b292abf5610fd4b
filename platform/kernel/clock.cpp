// The device clock. While set, it runs on from the set value with the host's
// monotonic clock, so that host clock steps do not disturb a test or a script.
#include "handset/clock.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "civil_time.h"

namespace handset::clock {
namespace {

// The lock guards the other fields. setTicks and setAt belong together and count only while fixed
// is true.
struct ClockState {
    std::mutex lock;
    bool fixed = false;
    uint64_t setTicks = 0;
    std::chrono::steady_clock::time_point setAt;
};

ClockState& State() {
    // Never destroyed: detached threads may read the clock while the process exits.
    static ClockState* state = new ClockState;
    return *state;
}

uint64_t HostTicks() {
    auto sinceUnix = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    // Dividing nanoseconds by 100 gives ticks, and the offset moves the origin from 1970 to 1601.
    // A host time before 1601 would come out negative and is returned as 0.
    int64_t ticks = sinceUnix.count() / 100 +
                    static_cast<int64_t>(kernel::kUnixEpochSeconds * kernel::kTicksPerSecond);
    return ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
}

// Reads exactly `width` decimal digits.
bool ReadDigits(const char*& p, int width, unsigned* value) {
    // A terminator is not a digit, so short text ends the loop before anything past it is read. On
    // failure neither p nor value has changed.
    unsigned result = 0;
    for (int i = 0; i < width; ++i) {
        if (p[i] < '0' || p[i] > '9') {
            return false;
        }
        result = result * 10 + static_cast<unsigned>(p[i] - '0');
    }
    p += width;
    *value = result;
    return true;
}

bool Expect(const char*& p, char c) {
    if (*p != c) {
        return false;
    }
    ++p;
    return true;
}

} // namespace

uint64_t Now() {
    ClockState& state = State();
    std::lock_guard guard(state.lock);
    if (!state.fixed) {
        return std::min(HostTicks(), kLatest);
    }
    // Time since Set is added in whole ticks: 1,500 ns adds 15. The sum is capped again because
    // the clock runs on after Set has capped its start.
    auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - state.setAt);
    return std::min(state.setTicks + static_cast<uint64_t>(elapsed.count() / 100), kLatest);
}

void Set(uint64_t ticks) {
    ClockState& state = State();
    std::lock_guard guard(state.lock);
    state.fixed = true;
    state.setTicks = std::min(ticks, kLatest);
    state.setAt = std::chrono::steady_clock::now();
}

void UseHostClock() {
    ClockState& state = State();
    std::lock_guard guard(state.lock);
    state.fixed = false;
}

bool ParseIso8601(const char* text, uint64_t* ticks) {
    if (text == nullptr) {
        return false;
    }
    const char* p = text;
    unsigned year, month, day;
    kernel::CivilTime time{};
    // The || chain stops at the first mismatch, so each step starts where the last successful one
    // left p.
    if (!ReadDigits(p, 4, &year) || !Expect(p, '-') || !ReadDigits(p, 2, &month) ||
        !Expect(p, '-') || !ReadDigits(p, 2, &day) || !Expect(p, 'T') ||
        !ReadDigits(p, 2, &time.hour) || !Expect(p, ':') || !ReadDigits(p, 2, &time.minute) ||
        !Expect(p, ':') || !ReadDigits(p, 2, &time.second)) {
        return false;
    }
    time.date = {year, month, day};
    if (*p == '.') {
        ++p;
        // Up to seven digits: the clock's resolution is 100 ns.
        uint64_t scale = kernel::kTicksPerSecond;
        int digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 7) {
            // For ".25", scale drops to 1,000,000 and adds 2,000,000, then to 100,000 and adds
            // 500,000, giving 2,500,000 ticks.
            scale /= 10;
            time.subsecondTicks += static_cast<uint64_t>(*p - '0') * scale;
            ++p;
            ++digits;
        }
        if (digits == 0) {
            return false;
        }
    }
    // An eighth fraction digit is still unread here, so it fails this test.
    if (*p != 'Z' || p[1] != '\0') {
        return false;
    }
    // Only the digits' layout has been checked so far; a month of 13 is refused here.
    return kernel::TicksFromCivil(time, ticks);
}

} // namespace handset::clock
