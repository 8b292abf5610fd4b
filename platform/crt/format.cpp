// swprintf and vswprintf on 16-bit text.
#include <algorithm>
#include <charconv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "handset/utf8.h"
#include "wcrt.h"

namespace {

using handset::utf8::IsHighSurrogate;

// The formatted text, collected apart from the destination so that the destination can
// also be one of the %s arguments. Stores at most `limit` units and counts the rest, so a
// huge width costs no memory.
class Output {
  public:
    // The capacity starts at 256 units or the limit, whichever is less, so the quick test in Room
    // can never let text past the limit.
    explicit Output(size_t limit) : capacity_(std::min(kInline, limit)), limit_(limit) {}
    // While the text is short, data_ points into the object itself; a member-wise copy would point
    // into the source's buffer.
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    void Put(WCHAR c) {
        if (Room(1) > 0) {
            data_[stored_++] = c;
        }
        ++total_;
    }

    // The total grows by the full count even when less is stored: filling 1000000 units under a
    // limit of 9 stores 9 and counts them all. A total above the stored count is how vswprintf
    // recognises truncation.
    void Fill(WCHAR c, size_t n) {
        size_t room = Room(n);
        std::fill_n(data_ + stored_, room, c);
        stored_ += room;
        total_ += n;
    }

    void Write(const WCHAR* s, size_t n) {
        size_t room = Room(n);
        std::memcpy(data_ + stored_, s, room * sizeof(WCHAR));
        stored_ += room;
        total_ += n;
    }

    void WriteAscii(const char* s, size_t n) {
        size_t room = Room(n);
        for (size_t i = 0; i < room; ++i) {
            // Going through unsigned char keeps a byte above 127 from being sign-extended where
            // char is signed.
            data_[stored_ + i] = static_cast<unsigned char>(s[i]);
        }
        stored_ += room;
        total_ += n;
    }

    const WCHAR* data() const { return data_; }
    size_t stored() const { return stored_; }
    size_t total() const { return total_; }

  private:
    // How many of `n` more units can be stored (all, unless the limit cuts them).
    size_t Room(size_t n) { return n <= capacity_ - stored_ ? n : Grow(n); }

    // Reached when a request does not fit the present capacity; answers how much of it the limit
    // allows, possibly 0. With a limit of 1000, 250 units stored and 100 more wanted, the capacity
    // goes from 256 to 512 and the answer is 100.
    [[gnu::noinline]] size_t Grow(size_t n) {
        size_t wanted = std::min(n, limit_ - stored_);
        if (stored_ + wanted > capacity_) {
            size_t capacity = std::min(limit_, std::max(capacity_ * 2, stored_ + wanted));
            // The inline text moves to the heap once; later growth relies on resize to keep the
            // contents. data_ is set again each time because resize can move the buffer.
            if (data_ == inline_) {
                heap_.assign(inline_, stored_);
            }
            heap_.resize(capacity);
            data_ = heap_.data();
            capacity_ = capacity;
        }
        return wanted;
    }

    static constexpr size_t kInline = 256;
    WCHAR inline_[kInline];
    std::u16string heap_;
    WCHAR* data_ = inline_;
    size_t capacity_; // never above the limit
    size_t limit_;
    size_t stored_ = 0;
    size_t total_ = 0;
};

enum class Size { Default, Char, Short, Long, LongLong };

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    size_t width = 0;
    int precision = -1; // none
    Size size = Size::Default;
};

// Reads a decimal number, saturating rather than overflowing.
int ParseNumber(const WCHAR*& p) {
    long long value = 0;
    while (*p >= u'0' && *p <= u'9') {
        // Clamping at each digit keeps the product well inside long long, so 99999999999 gives
        // INT_MAX. Without any digit the result is 0, which makes "%.f" mean precision 0.
        value = std::min<long long>(value * 10 + (*p++ - u'0'), INT_MAX);
    }
    return static_cast<int>(value);
}

// Writes one conversion padded to its width: spaces, the sign or prefix, zeros, the
// `bodyLength` units that `emit` writes, and the spaces of a left-aligned one.
template <typename Emit>
void Pad(Output& out, const Spec& spec, const char* prefix, size_t prefixLength, size_t zeros,
         size_t bodyLength, bool zeroPadding, Emit emit) {
    // For "%+06d" of 42 the sign and the digits take 3 units, leaving 3 of padding. As zeros these
    // go after the sign, giving "+00042"; without the 0 flag they would be spaces before it.
    size_t length = prefixLength + zeros + bodyLength;
    size_t padding = spec.width > length ? spec.width - length : 0;
    if (padding > 0 && !spec.left && !zeroPadding) {
        out.Fill(u' ', padding);
    }
    if (prefixLength > 0) {
        out.WriteAscii(prefix, prefixLength);
    }
    zeros += !spec.left && zeroPadding ? padding : 0;
    if (zeros > 0) {
        out.Fill(u'0', zeros);
    }
    emit();
    if (padding > 0 && spec.left) {
        out.Fill(u' ', padding);
    }
}

void FormatInteger(Output& out, const Spec& spec, WCHAR conversion, unsigned long long magnitude,
                   bool negative) {
    bool isSigned = conversion == u'd' || conversion == u'i';
    bool hex = conversion == u'x' || conversion == u'X';
    const char* digitSet = conversion == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";

    // The digits are written from the end of the array backwards, since the lowest comes out
    // first. The longest value, 2^64 - 1 in decimal, takes 20 of the 24 places.
    char digits[24];
    size_t count = 0;
    bool zeroValue = magnitude == 0;
    bool noDigits = zeroValue && spec.precision == 0; // "%.0d" of 0 is empty
    if (!noDigits && hex) {
        do {
            digits[sizeof digits - ++count] = digitSet[magnitude & 15];
            magnitude >>= 4;
        } while (magnitude != 0);
    } else if (!noDigits) {
        do {
            digits[sizeof digits - ++count] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
    }

    char prefix[2] = {};
    size_t prefixLength = 0;
    if (isSigned && negative) {
        prefix[prefixLength++] = '-';
    } else if (isSigned && spec.plus) {
        prefix[prefixLength++] = '+';
    } else if (isSigned && spec.space) {
        prefix[prefixLength++] = ' ';
    } else if (hex && spec.alternate && !zeroValue) {
        prefix[prefixLength++] = '0';
        prefix[prefixLength++] = conversion == u'X' ? 'X' : 'x';
    }

    size_t precision = spec.precision < 0 ? 0 : static_cast<size_t>(spec.precision);
    // Precision is a minimum number of digits and does not count the sign: "%.5d" of -42 gives
    // "-00042".
    size_t zeros = precision > count ? precision - count : 0;
    // A given precision switches the 0 flag off, so "%08.3d" of 5 is five spaces and "005".
    Pad(out, spec, prefix, prefixLength, zeros, count, spec.zero && spec.precision < 0,
        [&] { out.WriteAscii(digits + sizeof digits - count, count); });
}

void FormatFixed(Output& out, const Spec& spec, double value) {
    // A double has at most 1074 significant fractional digits; beyond them come zeros.
    constexpr int kExactDigits = 1074;
    int precision = spec.precision < 0 ? 6 : spec.precision;
    int exact = std::min(precision, kExactDigits);
    // For "%.1100f" to_chars writes 1074 digits and the remaining 26 zeros are filled in
    // afterwards, so the buffer need not grow with the precision.
    size_t extraZeros = static_cast<size_t>(precision - exact);

    // The largest double has 309 digits before the point; with the point and 1074 decimals that
    // makes 1384 of the 1386 places, so to_chars does not run out of room.
    char text[DBL_MAX_10_EXP + 2 + kExactDigits + 2];
    size_t length;
    bool finite = std::isfinite(value);
    if (finite) {
        // The sign is left to the prefix, where zero padding can follow it. It is read with
        // signbit below, so negative zero prints as "-0.000000".
        auto result = std::to_chars(text, text + sizeof text, std::fabs(value),
                                    std::chars_format::fixed, exact);
        length = static_cast<size_t>(result.ptr - text);
    } else {
        std::memcpy(text, std::isnan(value) ? "nan" : "inf", 3);
        length = 3;
        extraZeros = 0;
    }
    // The alternate form keeps the point when no decimals follow: "%#.0f" of 3 gives "3.".
    bool point = finite && spec.alternate && precision == 0;

    char prefix[1] = {};
    size_t prefixLength = 0;
    if (std::signbit(value)) {
        prefix[prefixLength++] = '-';
    } else if (spec.plus) {
        prefix[prefixLength++] = '+';
    } else if (spec.space) {
        prefix[prefixLength++] = ' ';
    }

    Pad(out, spec, prefix, prefixLength, 0, length + extraZeros + (point ? 1 : 0),
        spec.zero && finite, [&] {
            out.WriteAscii(text, length);
            out.Fill(u'0', extraZeros);
            if (point) {
                out.Put(u'.');
            }
        });
}

void FormatText(Output& out, const Spec& spec, const WCHAR* text) {
    if (text == nullptr) {
        text = u"(null)";
    }
    size_t length = 0;
    size_t most = spec.precision < 0 ? SIZE_MAX : static_cast<size_t>(spec.precision);
    // The count is tested before the unit is read, so text limited by a precision needs no
    // terminator within that length.
    while (length < most && text[length] != 0) {
        ++length;
    }
    Pad(out, spec, "", 0, 0, length, false, [&] { out.Write(text, length); });
}

// Arguments narrower than int arrive promoted, so they are read as int and then cut to their size.
// Long shares the default case and is read as an int. The list comes by pointer so that the caller
// sees it advance.
long long SignedArgument(Size size, va_list* args) {
    switch (size) {
    case Size::Char: return static_cast<signed char>(va_arg(*args, int));
    case Size::Short: return static_cast<short>(va_arg(*args, int));
    case Size::LongLong: return va_arg(*args, long long);
    default: return va_arg(*args, int);
    }
}

unsigned long long UnsignedArgument(Size size, va_list* args) {
    switch (size) {
    case Size::Char: return static_cast<unsigned char>(va_arg(*args, unsigned));
    case Size::Short: return static_cast<unsigned short>(va_arg(*args, unsigned));
    case Size::LongLong: return va_arg(*args, unsigned long long);
    default: return va_arg(*args, unsigned);
    }
}

// Formats one conversion that starts after its '%'; answers false for a conversion it
// does not know, which then takes no argument.
bool FormatConversion(Output& out, const WCHAR*& p, va_list* args) {
    Spec spec;
    // The continue statements belong to the loop and move on to the next flag; any other character
    // leaves the switch and reaches the break. Leading zeros are thus used up as flags before the
    // width is read.
    for (;; ++p) {
        switch (*p) {
        case u'-': spec.left = true; continue;
        case u'+': spec.plus = true; continue;
        case u' ': spec.space = true; continue;
        case u'#': spec.alternate = true; continue;
        case u'0': spec.zero = true; continue;
        }
        break;
    }
    if (*p == u'*') {
        ++p;
        // Held as long long so that negating INT_MIN cannot overflow. A negative argument means
        // left-aligned: -8 acts as the flag '-' with width 8.
        long long width = va_arg(*args, int);
        if (width < 0) {
            spec.left = true;
            width = -width;
        }
        spec.width = static_cast<size_t>(width);
    } else {
        spec.width = static_cast<size_t>(ParseNumber(p));
    }
    if (*p == u'.') {
        ++p;
        if (*p == u'*') {
            ++p;
            int precision = va_arg(*args, int);
            // A negative precision argument counts as none given, unlike 0, which would suppress
            // the digits of a zero.
            spec.precision = precision < 0 ? -1 : precision;
        } else {
            spec.precision = ParseNumber(p);
        }
    }
    if (*p == u'h') {
        ++p;
        spec.size = Size::Short;
        if (*p == u'h') {
            ++p;
            spec.size = Size::Char;
        }
    } else if (*p == u'l') {
        ++p;
        spec.size = Size::Long;
        if (*p == u'l') {
            ++p;
            spec.size = Size::LongLong;
        }
    }

    WCHAR conversion = *p;
    switch (conversion) {
    case u'd':
    case u'i': {
        long long value = SignedArgument(spec.size, args);
        // Subtracting in unsigned arithmetic gives the right magnitude even for LLONG_MIN, whose
        // negation does not fit long long.
        unsigned long long magnitude =
            value < 0 ? 0ULL - static_cast<unsigned long long>(value) : value;
        FormatInteger(out, spec, conversion, magnitude, value < 0);
        break;
    }
    case u'u':
    case u'x':
    case u'X':
        FormatInteger(out, spec, conversion, UnsignedArgument(spec.size, args), false);
        break;
    case u'f': FormatFixed(out, spec, va_arg(*args, double)); break;
    case u'c': {
        int value = va_arg(*args, int);
        WCHAR unit = spec.size == Size::Short ? static_cast<unsigned char>(value)
                                              : static_cast<WCHAR>(value);
        Pad(out, spec, "", 0, 0, 1, false, [&] { out.Put(unit); });
        break;
    }
    case u's':
        if (spec.size == Size::Short) {
            const char* narrow = va_arg(*args, const char*);
            // The h form takes UTF-8 and is converted before measuring, so its precision counts
            // UTF-16 units rather than bytes.
            std::u16string wide =
                handset::utf8::Utf16FromUtf8(narrow != nullptr ? narrow : "(null)");
            FormatText(out, spec, wide.c_str());
        } else {
            FormatText(out, spec, va_arg(*args, const WCHAR*));
        }
        break;
    case u'%': out.Put(u'%'); break;
    default: return false;
    }
    ++p;
    return true;
}

void Format(Output& out, const WCHAR* format, va_list* args) {
    const WCHAR* p = format;
    while (*p != 0) {
        const WCHAR* literal = p;
        while (*p != 0 && *p != u'%') {
            ++p;
        }
        out.Write(literal, static_cast<size_t>(p - literal));
        if (*p == 0) {
            break;
        }
        // Remembers the '%' so that an unknown conversion can be copied from there, flags and
        // width included: "%5q" comes out unchanged.
        const WCHAR* start = p++;
        if (!FormatConversion(out, p, args)) {
            // Copied as it stands; its last character (if any) is taken as text too.
            if (*p != 0) {
                ++p;
            }
            out.Write(start, static_cast<size_t>(p - start));
        }
    }
}

} // namespace

int vswprintf(WCHAR* buf, size_t count, const WCHAR* format, va_list args) {
    // With no room even for the terminator nothing is written; count - 1 below would also wrap
    // around.
    if (count == 0) {
        return -1;
    }
    Output out(count - 1);
    va_list copy;
    // A va_list parameter may have decayed to a pointer, so its address is not reliably a
    // va_list*; the address of a local copy is.
    va_copy(copy, args);
    Format(out, format, &copy);
    va_end(copy);

    size_t stored = out.stored();
    bool truncated = out.total() > stored;
    // A cut between the halves of a surrogate pair would leave a lone high half at the end, so
    // that unit is dropped too.
    if (truncated && stored > 0 && IsHighSurrogate(out.data()[stored - 1])) {
        --stored;
    }
    std::copy_n(out.data(), stored, buf);
    buf[stored] = 0;
    // A truncated result answers -1 although the buffer holds the terminated beginning: 12345 with
    // a count of 4 leaves "123".
    return truncated || out.total() > INT_MAX ? -1 : static_cast<int>(out.total());
}

int swprintf(WCHAR* buf, size_t count, const WCHAR* format, ...) {
    va_list args;
    va_start(args, format);
    int result = vswprintf(buf, count, format, args);
    va_end(args);
    return result;
}
