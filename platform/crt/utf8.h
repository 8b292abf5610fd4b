// UTF-8 coding of the runtime's 16-bit text, with U+FFFD for whatever has no valid form.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace handset::crt {

inline constexpr char32_t kReplacement = 0xFFFD;

inline bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Writes the UTF-8 bytes of a scalar value (not a surrogate, at most U+10FFFF) to `out`,
// which has room for 4; returns how many.
inline int EncodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

// Reads one scalar value from UTF-16 units at `s[*i]` (with `*i < n`) and advances `*i`.
// An unpaired surrogate reads as U+FFFD.
inline char32_t NextFromUtf16(const char16_t* s, size_t n, size_t* i) {
    char32_t u = s[(*i)++];
    if (IsHighSurrogate(u) && *i < n && IsLowSurrogate(s[*i])) {
        return 0x10000 + ((u - 0xD800) << 10) + (s[(*i)++] - 0xDC00);
    }
    return IsHighSurrogate(u) || IsLowSurrogate(u) ? kReplacement : u;
}

// Decodes the sequence that starts with `lead`, pulling its continuation bytes from
// `source` (Next() gives a byte or a negative value at the end; PutBack(byte) returns
// one byte). An ill-formed sequence reads as one U+FFFD per maximal subpart, the way
// Unicode recommends: the byte that breaks a sequence is put back and starts the next.
template <typename Source> char32_t DecodeUtf8(int lead, Source& source) {
    if (lead < 0x80) {
        return static_cast<char32_t>(lead);
    }
    int remaining;
    char32_t cp;
    int low = 0x80;
    int high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        remaining = 1;
        cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        remaining = 2;
        cp = lead & 0x0F;
        if (lead == 0xE0) {
            low = 0xA0; // overlong below U+0800
        } else if (lead == 0xED) {
            high = 0x9F; // surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        remaining = 3;
        cp = lead & 0x07;
        if (lead == 0xF0) {
            low = 0x90; // overlong below U+10000
        } else if (lead == 0xF4) {
            high = 0x8F; // above U+10FFFF
        }
    } else {
        return kReplacement;
    }
    for (; remaining > 0; --remaining) {
        int byte = source.Next();
        if (byte < low || byte > high) {
            if (byte >= 0) {
                source.PutBack(byte);
            }
            return kReplacement;
        }
        cp = (cp << 6) | static_cast<char32_t>(byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return cp;
}

// Appends a scalar value to UTF-16 text, as a surrogate pair above the BMP.
inline void AppendUtf16(char32_t cp, std::u16string& out) {
    if (cp >= 0x10000) {
        out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Whole-text conversions on top of the above.
std::string Utf8FromUtf16(std::u16string_view text);
std::u16string Utf16FromUtf8(std::string_view text);

} // namespace handset::crt
