// Letters from the digit keys as on a keypad: repeated presses of one key cycle through
// its letters and then its digit; a pause or another key keeps the letter shown.
#pragma once

#include <windows.h>

#include <string_view>

namespace handset::controls {

class MultiTap {
  public:
    // A pause this long after a press keeps its letter.
    static constexpr DWORD kPauseMs = 1000;

    // What key `digit` ('0'-'9', '*') cycles through: its letters, then the digit itself
    // (0 gives a space, 1 punctuation, * a plus and then itself). Empty for any other
    // character.
    static std::u16string_view Cycle(char16_t digit);

    struct Tap {
        char16_t character;
        bool replacesPrevious; // it takes the place of the character the last press gave
    };
    // A press of `digit` at `time` (milliseconds, as GetTickCount). Call only for keys
    // that have a cycle.
    Tap Press(char16_t digit, DWORD time);

    // The character shown is kept: the next press starts a new one.
    void Commit() { key_ = 0; }
    bool Pending() const { return key_ != 0; }

  private:
    char16_t key_ = 0;
    size_t index_ = 0;
    DWORD last_ = 0;
};

} // namespace handset::controls
