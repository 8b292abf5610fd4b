// Cutting text between user-perceived characters, with ICU's grapheme cluster breaks.
#include <algorithm>
#include <memory>

#include "icu_library.h"
#include "wcrt.h"

namespace {

using handset::crt::Icu;

struct CloseIterator {
    void operator()(UBreakIterator* it) const { Icu().ubrk_close(it); }
};

// One iterator per thread: the loader thread cuts names while the screens cut texts.
UBreakIterator* Clusters() {
    thread_local std::unique_ptr<UBreakIterator, CloseIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* it = Icu().ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        return std::unique_ptr<UBreakIterator, CloseIterator>(U_SUCCESS(status) ? it : nullptr);
    }();
    return iterator.get();
}

bool IsBelowMarks(WCHAR unit) {
    return unit < 0x300;
}
bool IsHigh(WCHAR unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLow(WCHAR unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace

// Whether `most` is a boundary depends on what comes before it and on the character
// that follows; a few units beyond are read, never the whole text.
constexpr size_t kBeyond = 8;

size_t CharacterCut(const WCHAR* text, size_t most) {
    size_t length = 0;
    while (length < most + kBeyond && text[length] != 0)
        ++length;
    return CharacterCut(text, length, most);
}

size_t CharacterCut(const WCHAR* text, size_t length, size_t most) {
    length = std::min(length, most + kBeyond);
    if (length <= most)
        return length;
    if (most == 0)
        return 0;
    // Below U+0300 no character joins the one before it (marks, joiners, regional
    // indicators all lie above), so only CR LF stays together; names and texts are mostly
    // such, and cutting them needs no iterator.
    if (IsBelowMarks(text[most - 1]) && IsBelowMarks(text[most]))
        return text[most - 1] == u'\r' && text[most] == u'\n' ? most - 1 : most;
    UBreakIterator* it = Clusters();
    UErrorCode status = U_ZERO_ERROR;
    if (it)
        Icu().ubrk_setText(it, reinterpret_cast<const UChar*>(text), static_cast<int32_t>(length),
                           &status);
    // The iterator takes an offset inside a surrogate pair as the pair's start.
    size_t at = most;
    if (at > 0 && IsHigh(text[at - 1]) && IsLow(text[at]))
        --at;
    if (!it || U_FAILURE(status))
        return at;
    if (Icu().ubrk_isBoundary(it, static_cast<int32_t>(at)))
        return at;
    const int32_t cut = Icu().ubrk_preceding(it, static_cast<int32_t>(at));
    return cut == UBRK_DONE ? 0 : static_cast<size_t>(cut);
}
