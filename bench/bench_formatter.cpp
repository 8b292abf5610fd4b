// The formatter against the host's swprintf on the program's own formats, measured side
// by side in rounds that alternate, so that both see the same machine.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <vector>

#include "wcrt.h"

namespace {

// Times two functions that make the same six formatting calls, one with char16_t strings and one
// with wchar_t. Main first requires equal summed lengths from both, then collects one
// nanoseconds-per-call figure per side and round, and prints both medians and their ratio, where
// below 1 means the program's formatter is faster.
constexpr int kRounds = 21;
constexpr int kIterations = 20000;

// Every format the program uses, with typical arguments; each call here formats all of them.
int FormatOurs(int i) {
    WCHAR buf[512];
    int sum = 0;
    sum += swprintf(buf, 512, u"%d/%d", i % 480, 480);
    sum += swprintf(buf, 512, u"Sent: %d/%d/%d %d:%d:%d", 4, 5, 2004, 9, i % 60, 3);
    sum += swprintf(buf, 512, u"To: %s <%s>", u"Ann Lee", u"+15550100");
    sum += swprintf(buf, 512, u"%s%s", u"\\Program Files\\Vantorel\\", u"maillist.dat");
    sum += swprintf(buf, 512, u"%s%.2f KB\n", u"Messages : ", 990.0 + i % 7);
    sum += swprintf(buf, 512, u"List name: \"%s\" is corrupted!!!", u"Work");
    return sum;
}

// Must mirror FormatOurs call for call, or the ratio compares different work. Strings take %ls
// here because the standard wide swprintf reads a plain %s argument as narrow char text.
int FormatHost(int i) {
    wchar_t buf[512];
    int sum = 0;
    sum += std::swprintf(buf, 512, L"%d/%d", i % 480, 480);
    sum += std::swprintf(buf, 512, L"Sent: %d/%d/%d %d:%d:%d", 4, 5, 2004, 9, i % 60, 3);
    sum += std::swprintf(buf, 512, L"To: %ls <%ls>", L"Ann Lee", L"+15550100");
    sum += std::swprintf(buf, 512, L"%ls%ls", L"\\Program Files\\Vantorel\\", L"maillist.dat");
    sum += std::swprintf(buf, 512, L"%ls%.2f KB\n", L"Messages : ", 990.0 + i % 7);
    sum += std::swprintf(buf, 512, L"List name: \"%ls\" is corrupted!!!", L"Work");
    return sum;
}
// Divides the elapsed time, so it must equal the number of swprintf calls in each function above:
// 20000 iterations make 120000 calls.
constexpr int kCallsPerIteration = 6;

// The volatile store keeps the summed lengths in use, so the optimizer cannot discard them as
// dead.
volatile int sink;

template <typename Format> double NanosecondsPerCall(Format format) {
    auto start = std::chrono::steady_clock::now();
    int sum = 0;
    for (int i = 0; i < kIterations; ++i) {
        sum += format(i);
    }
    auto elapsed = std::chrono::steady_clock::now() - start;
    sink = sum;
    return std::chrono::duration<double, std::nano>(elapsed).count() /
           (static_cast<double>(kIterations) * kCallsPerIteration);
}

// Takes a copy, so sorting leaves the caller's order alone. The input must not be empty; 21 rounds
// give index 10, the true middle.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main() {
    // Compares only total lengths, not text: for i = 1 that is 5 + 20 + 23 + 36 + 21 + 33 = 138.
    if (FormatOurs(1) != FormatHost(1)) {
        std::fprintf(stderr, "the two formatters disagree on the lengths\n");
        return 1;
    }
    std::vector<double> ours;
    std::vector<double> host;
    for (int round = 0; round < kRounds; ++round) {
        ours.push_back(NanosecondsPerCall(FormatOurs));
        host.push_back(NanosecondsPerCall(FormatHost));
    }
    double oursMedian = Median(ours);
    double hostMedian = Median(host);
    std::printf("swprintf_ns_per_call=%.1f\n", oursMedian);
    std::printf("host_swprintf_ns_per_call=%.1f\n", hostMedian);
    std::printf("swprintf_vs_host_ratio=%.3f\n", oursMedian / hostMedian);
    return 0;
}
