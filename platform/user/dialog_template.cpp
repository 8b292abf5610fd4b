/*
 * Turns the header of an in-memory dialog template into a DialogTemplate without reading past the
 * given size. ParseDialogTemplate tells the two layouts apart by their first four bytes, then
 * pulls the fields one after another through Reader, whose position moves with each read. The
 * fields have variable length, so the order of reads is the format itself: skipping or swapping
 * one misplaces everything after it. One failed read makes the whole result absent. Items are
 * counted but not parsed.
 */
#include "dialog_template.h"

#include <cstring>

namespace handset::user {
namespace {

class Reader {
  public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool Word(WORD* value) { return Bytes(value, sizeof(WORD)); }
    bool Dword(DWORD* value) { return Bytes(value, sizeof(DWORD)); }
    bool Short(short* value) { return Bytes(value, sizeof(short)); }
    bool Byte(BYTE* value) { return Bytes(value, 1); }

    // A 0x0000 (none), 0xFFFF + ordinal, or zero-terminated string field.
    bool Field(std::u16string* text) {
        WORD first;
        if (!Word(&first)) {
            return false;
        }
        if (first == 0) {
            return true;
        }
        if (first == 0xFFFF) {
            WORD ordinal;
            // The ordinal is consumed to keep the position right, but its value is dropped.
            return Word(&ordinal);
        }
        return String(first, text);
    }

    // Unlike Field, gives 0xFFFF no special meaning. An empty string leaves text untouched.
    bool String(std::u16string* text) {
        WORD first;
        return Word(&first) && (first == 0 || String(first, text));
    }

  private:
    // The first character has already been read by the caller. A null text still walks to the
    // terminator, which is how unwanted fields are skipped.
    bool String(WORD first, std::u16string* text) {
        if (text) {
            text->push_back(static_cast<char16_t>(first));
        }
        for (;;) {
            WORD c;
            if (!Word(&c)) {
                return false;
            }
            if (c == 0) {
                return true;
            }
            if (text) {
                text->push_back(static_cast<char16_t>(c));
            }
        }
    }

    bool Bytes(void* out, size_t count) {
        // pos_ never exceeds size_, so the subtraction cannot wrap. The copy goes through memcpy
        // because the data need not be aligned for the type being read.
        if (size_ - pos_ < count) {
            return false;
        }
        std::memcpy(out, data_ + pos_, count);
        pos_ += count;
        return true;
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

} // namespace

std::optional<DialogTemplate> ParseDialogTemplate(const void* data, size_t size) {
    if (!data) {
        return std::nullopt;
    }
    Reader in(static_cast<const uint8_t*>(data), size);
    DialogTemplate t;
    WORD version;
    WORD signature;
    if (!in.Word(&version) || !in.Word(&signature)) {
        return std::nullopt;
    }
    const bool extended = version == 1 && signature == 0xFFFF;
    if (extended) {
        DWORD helpId;
        if (!in.Dword(&helpId) || !in.Dword(&t.exStyle) || !in.Dword(&t.style)) {
            return std::nullopt;
        }
    } else {
        in = Reader(static_cast<const uint8_t*>(data), size);
        // The plain layout has no version or signature: the four bytes just read belong to the
        // style, so reading restarts at the beginning. Here style comes before exStyle, the
        // reverse of the extended order.
        if (!in.Dword(&t.style) || !in.Dword(&t.exStyle)) {
            return std::nullopt;
        }
    }
    if (!in.Word(&t.items) || !in.Short(&t.x) || !in.Short(&t.y) || !in.Short(&t.cx) ||
        !in.Short(&t.cy)) {
        return std::nullopt;
    }
    // Menu and window class are passed over; only the title is kept.
    if (!in.Field(nullptr) || !in.Field(nullptr) || !in.String(&t.title)) {
        return std::nullopt;
    }
    if (t.style & DS_SETFONT) {
        WORD points;
        if (!in.Word(&points)) {
            return std::nullopt;
        }
        t.pointSize = points;
        // Only the extended layout has these fields. They are read just to reach the face name
        // behind them.
        if (extended) {
            WORD weight;
            BYTE italic;
            BYTE charset;
            if (!in.Word(&weight) || !in.Byte(&italic) || !in.Byte(&charset)) {
                return std::nullopt;
            }
        }
        if (!in.String(&t.face)) {
            return std::nullopt;
        }
    }
    return t;
}

} // namespace handset::user
