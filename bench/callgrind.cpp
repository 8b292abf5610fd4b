#include "callgrind.h"

#include <valgrind/callgrind.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace bench {

long long TotalInstructions(const std::string& profile) {
    std::ifstream in(profile);
    std::string line;
    long long summary = -1;
    while (std::getline(in, line)) {
        // A totals: line wins as soon as it is met; the summary: value is the fallback for a
        // profile without one. For "totals: 1234" the text from offset 7 is " 1234", and atoll
        // skips the blank.
        if (line.rfind("totals:", 0) == 0) {
            return std::atoll(line.c_str() + 7);
        }
        if (line.rfind("summary:", 0) == 0) {
            summary = std::atoll(line.c_str() + 8);
        }
    }
    return summary;
}

std::vector<long long> CountProgramUnderCallgrind(const char* name, const std::string& program,
                                                  const std::vector<std::string>& options,
                                                  const std::vector<std::string>& args, int dumps,
                                                  int expected, const std::string& output) {
    const std::string dirTemplate = std::string("/tmp/") + name + ".XXXXXX";
    std::vector<char> dir(dirTemplate.begin(), dirTemplate.end());
    dir.push_back(0);
    if (mkdtemp(dir.data()) == nullptr) {
        std::fprintf(stderr, "%s: no directory for the callgrind output\n", name);
        return {};
    }
    const std::string out = std::string(dir.data()) + "/callgrind.out";
    std::vector<std::string> words = {"valgrind", "--tool=callgrind"};
    // The harness's waits for the handset to be idle poll on a timeout, so how often
    // they look depends on the machine's speed: they are not counted. (A count that
    // collects only what it toggles itself has them off anyway.)
    if (std::find(options.begin(), options.end(), "--collect-atstart=no") == options.end()) {
        words.push_back("--toggle-collect=handset::user::view::WaitIdle*");
        words.push_back("--collect-atstart=yes"); // which a toggled function turns off
    }
    words.insert(words.end(), options.begin(), options.end());
    words.push_back("--callgrind-out-file=" + out);
    words.push_back("-q");
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    std::vector<long long> totals;
    std::fflush(stdout); // or the child writes what this process printed once more
    pid_t child = fork();
    if (child == 0) {
        if (!output.empty() && std::freopen(output.c_str(), "w", stdout) == nullptr) {
            _exit(127);
        }
        // One heap for every thread: whether the C library gives a thread a heap of its
        // own depends on when two threads first met at the shared one.
        setenv("GLIBC_TUNABLES", "glibc.malloc.arena_max=1", 1);
        execvp("valgrind", argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) < 0 || !WIFEXITED(status) ||
        WEXITSTATUS(status) != expected) {
        std::fprintf(stderr, "%s: the run under callgrind failed\n", name);
    } else {
        // Dumps go to out.1, out.2, ...; the profile at exit to out itself.
        for (int k = 1; k <= (dumps > 0 ? dumps : 1); ++k) {
            long long total = TotalInstructions(dumps > 0 ? out + "." + std::to_string(k) : out);
            if (total < 0) {
                std::fprintf(stderr, "%s: no totals in the callgrind output\n", name);
                totals.clear();
                break;
            }
            totals.push_back(total);
        }
    }
    // VT_BENCH_PROFILES=DIR keeps the profiles there, for callgrind_annotate.
    std::error_code ignored;
    if (const char* keep = std::getenv("VT_BENCH_PROFILES")) {
        std::filesystem::create_directories(keep, ignored);
        for (const auto& file : std::filesystem::directory_iterator(dir.data(), ignored)) {
            std::filesystem::copy_file(
                file.path(),
                std::filesystem::path(keep) /
                    (std::string(name) + "." + file.path().filename().string()),
                std::filesystem::copy_options::overwrite_existing, ignored);
        }
    }
    std::filesystem::remove_all(dir.data(), ignored);
    return totals;
}

std::vector<long long> CountUnderCallgrind(const char* name,
                                           const std::vector<std::string>& options,
                                           const std::vector<std::string>& args, int dumps) {
    char self[4096];
    // readlink adds no terminator, so one byte is held back for the zero written below.
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        std::fprintf(stderr, "%s: cannot find its own executable\n", name);
        return {};
    }
    self[length] = 0;
    return CountProgramUnderCallgrind(name, self, options, args, dumps);
}

bool PrintCount(const char* figure, const std::vector<long long>& totals) {
    if (totals.empty() || totals[0] <= 0) {
        return false;
    }
    std::printf("%s=%lld\n", figure, totals[0]);
    return true;
}

int CountedMain(const char* name, const char* figure, int (*counted)()) {
    if (RUNNING_ON_VALGRIND) {
        return counted();
    }
    return PrintCount(figure, CountUnderCallgrind(name, {"--instr-atstart=no"})) ? 0 : 1;
}

} // namespace bench
