// Fault injection: tests and the emulator make a named platform call fail.
//
// A rule names a call ("CreateThread", "MAPILogonEx", "IMAPITable::QueryRows" ...),
// optionally narrowed by a qualifier after '@' that the call site supplies
// ("LocalAlloc@2216" for a heap block of that size, "_wfopen@w" for that mode).
// It fires on the Nth matching call (1-based) or on every matching call (N = 0),
// and the failing call returns the rule's result where the call returns one (an
// HRESULT, a status). Calls that fail with a null handle or FALSE instead set the
// result as their last error. A result of 0 means the call's usual failure.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace handset::faults {

struct Rule {
    std::string name;   // call name, with an optional "@qualifier"
    unsigned nth = 0;   // 0: every matching call; otherwise only the Nth
    int64_t result = 0; // what the failing call returns (its usual failure when 0)
};

// Adds a rule. Several rules may name the same call.
void Add(const Rule& rule);

// Parses "NAME[:N[:RESULT]]" (RESULT decimal or 0x hex, optionally negative) and adds
// it; false on a malformed text. "::" belongs to the name ("IMAPITable::QueryRows:2").
bool AddFromText(std::string_view text);
// The same text parsed without adding it; absent when malformed.
std::optional<Rule> ParseRule(std::string_view text);

// The names of the calls that can be made to fail (without qualifiers), sorted.
const std::vector<std::string_view>& KnownNames();
// `name` (optionally "NAME@QUALIFIER") names one of them.
bool IsKnownName(std::string_view name);

// Removes every rule and resets every call count.
void Clear();

namespace detail {
// Set for good by the first Add or Clear: from then on calls are counted and matched.
extern std::atomic<bool> watching;
std::optional<int64_t> CheckWatched(std::string_view name, std::string_view qualifier);
int32_t WatchedHResult(std::string_view name, std::string_view qualifier, int32_t fallback);
} // namespace detail

// Whether the registry is in use. A process that never adds a rule nor clears the
// registry (the program on its own) counts nothing and matches nothing, so a check
// costs one load and one branch.
inline bool Watching() {
    return detail::watching.load(std::memory_order_relaxed);
}

// Called by a platform call on entry. Counts the call under `name` and under
// "name@qualifier" (when a qualifier is given) and answers the result of the rule
// that fires, if one does.
inline std::optional<int64_t> Check(std::string_view name, std::string_view qualifier = {}) {
    if (!Watching()) {
        return std::nullopt;
    }
    return detail::CheckWatched(name, qualifier);
}

// The same for a qualifier that costs something to make: `qualifier()` gives it, and
// runs only while the registry is in use.
template <typename MakeQualifier>
std::optional<int64_t> CheckQualified(std::string_view name, MakeQualifier qualifier) {
    if (!Watching()) {
        return std::nullopt;
    }
    return detail::CheckWatched(name, qualifier());
}

// For calls that answer an HRESULT: 0 when no rule fires; otherwise the rule's result
// taken as a 32-bit value ("0x8004010F" keeps its bit pattern) when that is a failure,
// else `fallback`, the call's usual failure.
inline int32_t CheckHResult(std::string_view name, std::string_view qualifier, int32_t fallback) {
    return Watching() ? detail::WatchedHResult(name, qualifier, fallback) : 0;
}

// A point where a test may stop the process as a power cut or `kill -9` would: when a
// rule for `name` (with the qualifier) fires, the process is killed there.
void KillPoint(std::string_view name, std::string_view qualifier);

// How often a call was checked since the last Clear (tests use it to see that a path ran;
// they clear the registry first, which starts the counting).
unsigned CallCount(std::string_view nameWithQualifier);

} // namespace handset::faults
