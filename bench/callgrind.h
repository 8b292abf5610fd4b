// Counting a benchmark's instructions: the benchmark runs itself (or another program)
// under valgrind's callgrind, which counts only the part the run marks (so the figure
// does not depend on the machine's load), and reads the totals back.
#pragma once

#include <string>
#include <vector>

namespace bench {

// Runs `program` under callgrind with `options` (such as "--instr-atstart=no") and the
// program arguments `args`. Gives the instruction total of the profile written at exit
// or, with dumps > 0, of each of the first `dumps` profiles dumped (by
// CALLGRIND_DUMP_STATS or --dump-after). Empty when the run fails (or exits with
// another status than `status`) or a total is missing; the reason goes to stderr after
// `name`. With `output`, the program's standard output goes to that file.
std::vector<long long> CountProgramUnderCallgrind(const char* name, const std::string& program,
                                                  const std::vector<std::string>& options,
                                                  const std::vector<std::string>& args = {},
                                                  int dumps = 0, int status = 0,
                                                  const std::string& output = {});

// The same for this executable.
std::vector<long long> CountUnderCallgrind(const char* name,
                                           const std::vector<std::string>& options,
                                           const std::vector<std::string>& args = {},
                                           int dumps = 0);

// The instruction total of one callgrind profile, or -1 when it has none.
long long TotalInstructions(const std::string& profile);

// Prints name=total for a count of one profile; false (nothing printed) without one.
bool PrintCount(const char* figure, const std::vector<long long>& totals);

// The main of a benchmark that counts one step: under callgrind it runs `counted`, which
// marks the step and answers its status; otherwise it runs itself under callgrind and
// prints `figure`. The exit status.
int CountedMain(const char* name, const char* figure, int (*counted)());

} // namespace bench
