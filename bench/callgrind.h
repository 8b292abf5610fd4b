// Counting a benchmark's instructions: the benchmark runs itself again under valgrind's
// callgrind, which counts only the part the run marks (so the figure does not depend on
// the machine's load), and reads the totals back.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Runs this executable again under callgrind with `options` (such as
// "--instr-atstart=no") and the program arguments `args`. Gives the instruction total of
// the profile written at exit or, with dumps > 0, of each of the first `dumps` profiles
// dumped with CALLGRIND_DUMP_STATS. Empty when the run fails or a total is missing; the
// reason goes to stderr after `name`.
std::vector<long long> CountUnderCallgrind(const char* name,
                                           const std::vector<std::string>& options,
                                           const std::vector<std::string>& args = {},
                                           int dumps = 0);

// The instruction total of one callgrind profile, or -1 when it has none.
long long TotalInstructions(const std::string& profile);

} // namespace bench
