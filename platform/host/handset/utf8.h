// UTF-8 (the host's text: files, sockets, the database) to and from UTF-16 (the
// handset's). Header-only, so that every service can use it without linking another.
//
// Two kinds of whole-text conversion: the lenient ones put U+FFFD for whatever has no
// valid form; the strict ones give nothing instead, for callers that must not guess
// (a host file name, a driver's input).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace handset::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;
// What the checked readers give for a sequence that has no valid form (not a scalar value).
inline constexpr char32_t kInvalid = 0x110000;

inline bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
inline bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The two halves of the surrogate pair of a scalar value above U+FFFF.
inline char16_t HighSurrogateOf(char32_t cp) {
    return static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
}
inline char16_t LowSurrogateOf(char32_t cp) {
    return static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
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
// An unpaired surrogate reads as kInvalid.
inline char32_t NextFromUtf16Checked(const char16_t* s, size_t n, size_t* i) {
    char32_t u = s[(*i)++];
    if (IsHighSurrogate(u) && *i < n && IsLowSurrogate(s[*i])) {
        return 0x10000 + ((u - 0xD800) << 10) + (s[(*i)++] - 0xDC00);
    }
    return IsHighSurrogate(u) || IsLowSurrogate(u) ? kInvalid : u;
}

// As above, with an unpaired surrogate read as U+FFFD.
inline char32_t NextFromUtf16(const char16_t* s, size_t n, size_t* i) {
    char32_t cp = NextFromUtf16Checked(s, n, i);
    return cp == kInvalid ? kReplacement : cp;
}

// Decodes the sequence that starts with `lead`, pulling its continuation bytes from
// `source` (Next() gives a byte or a negative value at the end; PutBack(byte) returns
// one byte). An ill-formed sequence reads as one kInvalid per maximal subpart, the way
// Unicode recommends: the byte that breaks a sequence is put back and starts the next.
// Overlong forms, surrogates and values above U+10FFFF are ill-formed.
template <typename Source> char32_t DecodeUtf8Checked(int lead, Source& source) {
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
        return kInvalid;
    }
    for (; remaining > 0; --remaining) {
        int byte = source.Next();
        if (byte < low || byte > high) {
            if (byte >= 0) {
                source.PutBack(byte);
            }
            return kInvalid;
        }
        cp = (cp << 6) | static_cast<char32_t>(byte & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return cp;
}

// As above, with each ill-formed subpart read as U+FFFD.
template <typename Source> char32_t DecodeUtf8(int lead, Source& source) {
    char32_t cp = DecodeUtf8Checked(lead, source);
    return cp == kInvalid ? kReplacement : cp;
}

// Appends a scalar value to UTF-16 text, as a surrogate pair above the BMP.
inline void AppendUtf16(char32_t cp, std::u16string& out) {
    if (cp >= 0x10000) {
        out.push_back(HighSurrogateOf(cp));
        out.push_back(LowSurrogateOf(cp));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

namespace detail {

struct ByteCursor {
    std::string_view text;
    size_t at = 0;
    int Next() { return at < text.size() ? static_cast<unsigned char>(text[at++]) : -1; }
    void PutBack(int) { --at; }
};

// The whole-text conversions; `strict` stops at the first invalid part.
inline bool ToUtf8(std::u16string_view text, bool strict, std::string& out) {
    out.reserve(text.size());
    char bytes[4];
    for (size_t i = 0; i < text.size();) {
        char32_t cp = NextFromUtf16Checked(text.data(), text.size(), &i);
        if (cp == kInvalid) {
            if (strict) {
                return false;
            }
            cp = kReplacement;
        }
        out.append(bytes, static_cast<size_t>(EncodeUtf8(cp, bytes)));
    }
    return true;
}

inline bool ToUtf16(std::string_view text, bool strict, std::u16string& out) {
    out.reserve(text.size());
    ByteCursor cursor{text};
    for (int lead = cursor.Next(); lead >= 0; lead = cursor.Next()) {
        char32_t cp = DecodeUtf8Checked(lead, cursor);
        if (cp == kInvalid) {
            if (strict) {
                return false;
            }
            cp = kReplacement;
        }
        AppendUtf16(cp, out);
    }
    return true;
}

} // namespace detail

// An unpaired surrogate becomes U+FFFD.
inline std::string Utf8FromUtf16(std::u16string_view text) {
    std::string out;
    detail::ToUtf8(text, false, out);
    return out;
}

// Each ill-formed subpart becomes U+FFFD.
inline std::u16string Utf16FromUtf8(std::string_view text) {
    std::u16string out;
    detail::ToUtf16(text, false, out);
    return out;
}

// Absent when the text holds an unpaired surrogate, which has no UTF-8 form.
inline std::optional<std::string> StrictUtf8FromUtf16(std::u16string_view text) {
    std::string out;
    if (!detail::ToUtf8(text, true, out)) {
        return std::nullopt;
    }
    return out;
}

// Absent when the text is not well-formed UTF-8.
inline std::optional<std::u16string> StrictUtf16FromUtf8(std::string_view text) {
    std::u16string out;
    if (!detail::ToUtf16(text, true, out)) {
        return std::nullopt;
    }
    return out;
}

// `text` for a line of output: control characters as \xNN (a name holding a line
// break stays on its line), ill-formed UTF-8 as U+FFFD.
inline std::string EscapeControls(std::string_view text) {
    std::u16string wide = Utf16FromUtf8(text);
    std::u16string out;
    for (char16_t unit : wide) {
        if (unit < 0x20 || unit == 0x7F) {
            const char* digits = "0123456789ABCDEF";
            out += u"\\x";
            out += static_cast<char16_t>(digits[unit >> 4]);
            out += static_cast<char16_t>(digits[unit & 0xF]);
        } else {
            out += unit;
        }
    }
    return Utf8FromUtf16(out);
}

// What an error line quotes of `text`: its first kExcerptCharacters characters, then
// "..." when there is more, escaped as EscapeControls does.
inline constexpr size_t kExcerptCharacters = 80;
inline std::string Excerpt(std::string_view text) {
    // Enough bytes for the characters kept, however wide, and a little to tell "more".
    std::u16string wide = Utf16FromUtf8(text.substr(0, 4 * kExcerptCharacters + 4));
    size_t keep = 0;
    for (size_t characters = 0; keep < wide.size() && characters < kExcerptCharacters;
         ++characters) {
        keep += IsHighSurrogate(wide[keep]) && keep + 1 < wide.size() ? 2 : 1;
    }
    const bool more = keep < wide.size() || text.size() > 4 * kExcerptCharacters + 4;
    return EscapeControls(Utf8FromUtf16(std::u16string_view(wide).substr(0, keep))) +
           (more ? "..." : "");
}

} // namespace handset::utf8
