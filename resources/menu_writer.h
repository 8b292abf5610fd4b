// Writes a menu resource at compile time, so that each menu in the source reads like
// the menu it is: a run of 16-bit words, item flags and commands with their texts inline.
#pragma once

#include <windows.h>

#include <cstddef>

template <size_t Capacity> struct MenuWriter {
    WORD words[Capacity] = {};
    size_t count = 0;

    // The version and header-size words that open every menu resource.
    constexpr MenuWriter() {
        Word(0);
        Word(0);
    }

    // A nested popup: its own items follow, the last of them flagged MF_END.
    constexpr MenuWriter& Popup(const char16_t* text, WORD flags = 0) {
        Word(MF_POPUP | flags);
        Text(text);
        return *this;
    }

    constexpr MenuWriter& Item(WORD command, const char16_t* text, WORD flags = 0) {
        Word(flags);
        Word(command);
        Text(text);
        return *this;
    }

    constexpr MenuWriter& Separator() { return Item(0, u"", MF_SEPARATOR); }

    constexpr DWORD Bytes() const { return static_cast<DWORD>(count * sizeof(WORD)); }

  private:
    constexpr void Word(WORD value) { words[count++] = value; }

    constexpr void Text(const char16_t* text) {
        while (*text != 0) {
            Word(*text++);
        }
        Word(0);
    }
};
