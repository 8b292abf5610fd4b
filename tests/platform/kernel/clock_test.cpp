/*
 * Checks a device clock that counts 100 ns ticks from the start of 1601, and the ISO 8601 parser
 * that yields such ticks. The parsing tests compare fixed texts with fixed counts, while the
 * running tests compare Now() with the host's time or with a value just given to Set. The clock's
 * mode outlasts a single call, so both tests that set it end with UseHostClock.
 */
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "handset/clock.h"

namespace {

constexpr uint64_t kSecond = 10'000'000;

uint64_t HostNow() {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
    // 11,644,473,600 seconds lie between 1601 and 1970, so the Unix epoch comes out as tick
    // 116,444,736,000,000,000.
    return static_cast<uint64_t>(ns / 100) + 11'644'473'600ull * kSecond;
}

TEST(KernelClock, ParsesIso8601Utc) {
    struct Case {
        const char* text;
        uint64_t ticks;
    };
    // A fraction counts by its place, not as a whole number: ".5" adds 5,000,000 ticks and ".123"
    // adds 1,230,000.
    const Case cases[] = {
        {"1601-01-01T00:00:00Z", 0},
        {"2004-04-05T09:07:03Z", 127'256'296'230'000'000ull},
        {"2004-04-05T09:07:03.123Z", 127'256'296'231'230'000ull},
        {"2004-04-05T09:07:03.5Z", 127'256'296'235'000'000ull},
        {"2004-04-05T09:07:03.1234567Z", 127'256'296'231'234'567ull},
        {"2000-02-29T23:59:59.999Z", 125'963'423'999'990'000ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at 1 so that the first case, whose answer is 0, shows that the parser wrote its
        // result.
        uint64_t ticks = 1;
        ASSERT_TRUE(handset::clock::ParseIso8601(c.text, &ticks));
        EXPECT_EQ(ticks, c.ticks);
    }
}

TEST(KernelClock, RejectsMalformedTimes) {
    const char* const cases[] = {
        "",
        "2004-04-05",                    // no time
        "2004-04-05 09:07:03Z",          // space for T
        "2004-4-05T09:07:03Z",           // short month
        "2004-04-05T09:07Z",             // no seconds
        "2004-04-05T09:07:03.Z",         // empty fraction
        "2004-04-05T09:07:03.12345678Z", // beyond 100 ns
        "2004-04-05T09:07:03+01:00",     // offsets: the device has no time zone
        "2004-04-05T09:07:03ZZ",
        "2004-04-05T09:07:03",  // no Z: every time is UTC and says so
        "2001-02-29T00:00:00Z", // no leap day
        "2004-13-01T00:00:00Z",
        "2004-04-31T00:00:00Z",
        "2004-04-05T24:00:00Z",
        "2004-04-05T09:60:00Z",
        "2004-04-05T09:07:60Z",
        "1600-12-31T23:59:59Z", // before the epoch
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        uint64_t ticks = 42;
        EXPECT_FALSE(handset::clock::ParseIso8601(text, &ticks));
    }
    uint64_t ticks = 0;
    EXPECT_FALSE(handset::clock::ParseIso8601(nullptr, &ticks));
}

TEST(KernelClock, FollowsTheHostClockUntilSet) {
    // Two host readings bracket the device's, so no tolerance is needed; this holds only while no
    // set value is in force.
    uint64_t before = HostNow();
    uint64_t now = handset::clock::Now();
    uint64_t after = HostNow();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
}

TEST(KernelClock, RunsOnFromTheSetValueThenReturnsToTheHost) {
    const uint64_t set = 127'256'296'230'000'000ull;
    handset::clock::Set(set);
    uint64_t first = handset::clock::Now();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    uint64_t second = handset::clock::Now();
    EXPECT_GE(first, set);
    EXPECT_LT(first, set + 5 * kSecond);
    // 30 * 10,000,000 / 1000 is 300,000 ticks, the 30 ms slept; the lower bound is exact because
    // the sleep may only run longer.
    EXPECT_GE(second - first, 30 * kSecond / 1000);

    handset::clock::UseHostClock();
    uint64_t host = HostNow();
    uint64_t now = handset::clock::Now();
    // The ticks are unsigned, so the smaller is taken from the larger; a plain difference could
    // wrap to a huge number.
    EXPECT_LE(host > now ? host - now : now - host, 5 * kSecond);
}

TEST(KernelClock, StopsAtTheLastTimeAFourDigitYearCanWrite) {
    uint64_t last = 0, settable = 0;
    ASSERT_TRUE(handset::clock::ParseIso8601("9999-12-31T23:59:59.9999999Z", &last));
    ASSERT_TRUE(handset::clock::ParseIso8601("9999-01-01T00:00:00Z", &settable));
    EXPECT_EQ(handset::clock::kLatest, last);
    EXPECT_EQ(handset::clock::kLatestSettable, settable);

    // One tick short of the end, a sleep of 2 ms would carry the clock some 20,000 ticks past it
    // if it did not stop.
    handset::clock::Set(last - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(handset::clock::Now(), last) << "it does not run on into the year 10000";
    handset::clock::Set(last + kSecond);
    EXPECT_EQ(handset::clock::Now(), last);
    handset::clock::UseHostClock();
}

} // namespace
