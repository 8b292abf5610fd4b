// The string functions on 16-bit text.
#include <cstdint>
#include <cstring>

#include "wcrt.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whole aligned blocks are read past a text's end (never past its page), which the
// sanitizers would report as reads outside the object: they get the plain loop.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define WCRT_PLAIN_SCAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define WCRT_PLAIN_SCAN 1
#endif
#endif

namespace {

bool IsOneOf(WCHAR c, const WCHAR* set) {
    for (; *set != 0; ++set) {
        if (*set == c) {
            return true;
        }
    }
    return false;
}

// Only A to Z change, 'A' (65) becoming 'a' (97); _wcsicmp compares any other letter by its exact
// unit.
WCHAR FoldAscii(WCHAR c) {
    return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c;
}

} // namespace

size_t wcslen(const WCHAR* s) {
    const WCHAR* end = s;
    while (*end != 0) {
        ++end;
    }
    return static_cast<size_t>(end - s);
}

size_t wcsnlen(const WCHAR* s, size_t n) {
#if defined(__SSE2__) && !defined(WCRT_PLAIN_SCAN)
    // Eight units a turn from the aligned block holding the start: a message's text is a
    // hundred or more, and an aligned block never crosses into a page the text is not on.
    const auto start = reinterpret_cast<uintptr_t>(s);
    if (n >= 8 && start % sizeof(WCHAR) == 0) {
        const __m128i zero = _mm_setzero_si128();
        uintptr_t block = start & ~uintptr_t{15};
        const uintptr_t end = start + n * sizeof(WCHAR);
        auto zeros = [&zero](uintptr_t at) {
            __m128i units = _mm_load_si128(reinterpret_cast<const __m128i*>(at));
            return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(units, zero)));
        };
        unsigned found = zeros(block) & (~0u << (start - block)); // none before the start
        while (found == 0) {
            block += 16;
            if (block >= end) {
                return n;
            }
            found = zeros(block);
        }
        const size_t length = (block + static_cast<unsigned>(__builtin_ctz(found)) - start) / 2;
        return length < n ? length : n;
    }
#endif
    size_t length = 0;
    while (length < n && s[length] != 0) {
        ++length;
    }
    return length;
}

WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
    WCHAR* out = dst;
    while ((*out++ = *src++) != 0) {
    }
    return dst;
}

WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n) {
    // The program copies into fixed fields, most of which the padding fills.
    size_t length = 0;
    // The bound is tested first, so no unit past the first n of src is read. With n = 3, "abcd"
    // leaves "abc" and no terminator.
    while (length < n && src[length] != 0) {
        ++length;
    }
    std::memmove(dst, src, length * sizeof(WCHAR));
    std::memset(dst + length, 0, (n - length) * sizeof(WCHAR));
    return dst;
}

WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
    wcscpy(dst + wcslen(dst), src);
    return dst;
}

WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t n) {
    WCHAR* out = dst + wcslen(dst);
    // Unlike wcsncpy this always terminates, so dst may need room for n + 1 units from its old
    // terminator on.
    for (size_t i = 0; i < n && src[i] != 0; ++i) {
        *out++ = src[i];
    }
    *out = 0;
    return dst;
}

int wcscmp(const WCHAR* a, const WCHAR* b) {
    return wcsncmp(a, b, SIZE_MAX);
}

int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] || a[i] == 0) {
            // Both units are 16 bits wide, so the difference cannot overflow an int. The order is
            // by unit, which puts surrogate pairs before U+E000.
            return static_cast<int>(a[i]) - static_cast<int>(b[i]);
        }
    }
    return 0;
}

int _wcsicmp(const WCHAR* a, const WCHAR* b) {
    for (;; ++a, ++b) {
        WCHAR x = FoldAscii(*a);
        WCHAR y = FoldAscii(*b);
        if (x != y || x == 0) {
            return static_cast<int>(x) - static_cast<int>(y);
        }
    }
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
    for (;; ++s) {
        // Tested before the end check, so a search for 0 finds the terminator.
        if (*s == c) {
            return s;
        }
        if (*s == 0) {
            return nullptr;
        }
    }
}

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
    const WCHAR* found = nullptr;
    for (;; ++s) {
        if (*s == c) {
            found = s;
        }
        if (*s == 0) {
            return found;
        }
    }
}

const WCHAR* wcsstr(const WCHAR* haystack, const WCHAR* needle) {
    size_t length = wcslen(needle);
    for (; *haystack != 0; ++haystack) {
        // The comparison stops at the haystack's terminator, so a needle longer than the rest
        // reads nothing beyond it.
        if (wcsncmp(haystack, needle, length) == 0) {
            return haystack;
        }
    }
    // An empty needle matches at once in the loop; only an empty haystack brings it here.
    return length == 0 ? haystack : nullptr;
}

WCHAR* wcstok(WCHAR* s, const WCHAR* delimiters) {
    // Null once a text is used up, so that no pointer into a finished buffer is kept.
    thread_local WCHAR* next = nullptr;
    if (s == nullptr) {
        s = next;
    }
    if (s == nullptr) {
        return nullptr;
    }
    // Skips whole runs of delimiters: "a,,b" split at "," gives "a" and "b", with no empty token
    // between.
    while (*s != 0 && IsOneOf(*s, delimiters)) {
        ++s;
    }
    if (*s == 0) {
        next = nullptr;
        return nullptr;
    }
    WCHAR* end = s;
    while (*end != 0 && !IsOneOf(*end, delimiters)) {
        ++end;
    }
    if (*end != 0) {
        *end = 0;
        // The delimiter is overwritten, so the text must be writable and outlive the calls that
        // continue it.
        next = end + 1;
    } else {
        next = nullptr;
    }
    return s;
}
