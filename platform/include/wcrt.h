// The handset's C runtime for 16-bit wide text: formatting, strings and text files.
//
// The functions keep their C names and overload the host's wchar_t ones for WCHAR, so
// both can be in scope; a u"" literal or a WCHAR buffer picks these. FILE is the host's:
// fclose, feof and ferror work on what _wfopen returns.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#include "win/types.h"

// Formatting. Stores at most `count` units including the terminating zero and always
// terminates (when count > 0); a surrogate pair cut by the end is dropped whole. Returns
// the number of units stored before the terminator, or -1 when the text did not fit (buf
// then holds what fitted) or count is 0. The destination may also be a %s argument.
//
// Conversions: %d %i %u %x %X %c %s %f and %%, with the flags - + space # 0, a width and
// a precision (either may be *), and the size prefixes hh h l ll. As on the handset, %s
// and %c take WCHAR text, %hs and %hc narrow (UTF-8) text, and l means 32 bits, the
// size of LONG and DWORD. Any other conversion (%n among them) is copied as it stands
// and takes no argument.
int swprintf(WCHAR* buf, size_t count, const WCHAR* format, ...);
int vswprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args);

// Strings, with the C library's semantics on 16-bit units (wcsncpy pads with zeros and
// does not terminate a source of n units or more; wcsncat always terminates).
size_t wcslen(const WCHAR* s);
// The length of `s`, or `n` when its first `n` units hold no end.
size_t wcsnlen(const WCHAR* s, size_t n);
WCHAR* wcscpy(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n);
WCHAR* wcscat(WCHAR* dst, const WCHAR* src);
WCHAR* wcsncat(WCHAR* dst, const WCHAR* src, size_t n);
int wcscmp(const WCHAR* a, const WCHAR* b);
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n);
// Compares ignoring the case of the ASCII letters.
int _wcsicmp(const WCHAR* a, const WCHAR* b);

// How many units of `text` (zero-terminated) to keep when it is cut to at most `most`:
// the cut falls between user-perceived characters (grapheme clusters), never inside a
// surrogate pair, a combining sequence or an emoji sequence; the whole text when it is
// no longer than `most`. Reads at most a few units beyond `most`.
size_t CharacterCut(const WCHAR* text, size_t most);
// The same for the first `length` units of `text`, which need not be terminated.
size_t CharacterCut(const WCHAR* text, size_t length, size_t most);

const WCHAR* wcschr(const WCHAR* s, WCHAR c);
const WCHAR* wcsrchr(const WCHAR* s, WCHAR c);
const WCHAR* wcsstr(const WCHAR* haystack, const WCHAR* needle);
inline WCHAR* wcschr(WCHAR* s, WCHAR c) {
    return const_cast<WCHAR*>(wcschr(const_cast<const WCHAR*>(s), c));
}
inline WCHAR* wcsrchr(WCHAR* s, WCHAR c) {
    return const_cast<WCHAR*>(wcsrchr(const_cast<const WCHAR*>(s), c));
}
inline WCHAR* wcsstr(WCHAR* haystack, const WCHAR* needle) {
    return const_cast<WCHAR*>(wcsstr(const_cast<const WCHAR*>(haystack), needle));
}

// Splits `s` into tokens separated by the characters of `delimiters`; later calls pass
// null to go on with the same text. Leading delimiters are skipped, and the delimiter
// that ends a token is overwritten with a zero. The position is kept per thread.
WCHAR* wcstok(WCHAR* s, const WCHAR* delimiters);

// Text files of the device's file system, as UTF-8 with "\n" line ends on disk.
// Modes "r", "w", "a", each optionally with "+", "t" (text, the default) or "b"
// (binary); "w" may add "x": the file is made anew and the call fails when the name
// is taken, even by a link. A file made is for the device's user alone. Null when the
// file cannot be opened or the path leaves the device (a link pointing outside it).
FILE* _wfopen(const WCHAR* path, const WCHAR* mode);

// Reads at most n-1 units, stopping after a newline, which is kept; in text mode a CR
// right before a newline is taken as part of it and dropped. Null when nothing was read
// before the end of the file, and on a read error even after some characters: ferror
// then tells the error from the end. Each ill-formed byte sequence reads as one U+FFFD
// per maximal invalid subpart; a zero byte reads as U+0000 and the line goes on. A
// character above the BMP is left for the next call rather than split, unless the
// buffer has room for one unit only.
WCHAR* fgetws(WCHAR* buf, int n, FILE* stream);

// Writes the text as UTF-8; an unpaired surrogate is written as U+FFFD. In text mode a
// CR right before a newline is written twice, so that it reads back. Returns 0, or EOF
// on a write error.
int fputws(const WCHAR* s, FILE* stream);
