// The message list measures a preview one prefix at a time: every n = 12..255 of a
// 255-character body, each from the text's start. This counts the instructions that
// takes (callgrind, so the figure does not depend on the machine's load), for a Latin
// body and for one that mixes Latin, CJK and emoji (drawn from fallback faces).
//
// Run normally, the program runs itself again under callgrind and prints
// prefix_measure_instructions=N and prefix_measure_mixed_instructions=N; under valgrind
// it does the measuring.
#include <valgrind/callgrind.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "callgrind.h"
#include "handset/surface.h"

namespace {

std::u16string Body(const std::u16string& sentence) {
    std::u16string body;
    while (body.size() < 255)
        body += sentence;
    body.resize(255);
    return body;
}

// Every prefix of 12 units and more; a prefix that splits a surrogate pair is measured
// as the program measures it.
void MeasurePrefixes(HDC dc, const std::u16string& body) {
    SIZE size{};
    GetTextExtentExPointW(dc, body.c_str(), 255, 0, nullptr, nullptr, &size); // warm-up
    volatile long total = 0; // keeps the results in use
    CALLGRIND_START_INSTRUMENTATION;
    for (int n = 12; n <= 255; ++n) {
        GetTextExtentExPointW(dc, body.c_str(), n, 0, nullptr, nullptr, &size);
        total = total + size.cx;
    }
    CALLGRIND_STOP_INSTRUMENTATION;
    CALLGRIND_DUMP_STATS;
}

int Measure() {
    handset::gdi::Surface surface;
    surface.Resize(176, 36);
    HDC dc = handset::gdi::CreateSurfaceDC(&surface, POINT{0, 0}, RECT{0, 0, 176, 36}, nullptr);
    LOGFONTW lf{};
    lf.lfHeight = 17;
    lf.lfWeight = FW_NORMAL;
    std::char_traits<char16_t>::copy(lf.lfFaceName, u"Nina", 5);
    HFONT font = CreateFontIndirectW(&lf);
    if (!dc || !font)
        return 1;
    SelectObject(dc, font);
    MeasurePrefixes(dc, Body(u"Meet me at the station at half past six, bring both tickets and "
                             u"an umbrella! "));
    MeasurePrefixes(dc, Body(u"Meet me \u5728\u8f66\u7ad9 at six \U0001F686, \u5207\u7b26 "
                             u"\u3068\u5098 \U0001F302\U0001F600 \uc548\ub155! "));
    return 0;
}

int RunUnderCallgrind() {
    std::vector<long long> totals =
        bench::CountUnderCallgrind("bench_prefix_measure", {"--instr-atstart=no"}, {}, 2);
    if (totals.size() != 2)
        return 1;
    std::printf("prefix_measure_instructions=%lld\n", totals[0]);
    std::printf("prefix_measure_mixed_instructions=%lld\n", totals[1]);
    return 0;
}

} // namespace

int main() {
    return RUNNING_ON_VALGRIND ? Measure() : RunUnderCallgrind();
}
