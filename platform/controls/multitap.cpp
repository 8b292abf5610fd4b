#include "multitap.h"

namespace handset::controls {

std::u16string_view MultiTap::Cycle(char16_t digit) {
    static constexpr std::u16string_view kCycles[] = {
        u" 0",   u".,?!'-@:1", u"abc2",  u"def3", u"ghi4",
        u"jkl5", u"mno6",      u"pqrs7", u"tuv8", u"wxyz9",
    };
    if (digit == u'*') {
        return u"+*"; // "+" first: an international number in a text
    }
    if (digit < u'0' || digit > u'9') {
        return {};
    }
    return kCycles[digit - u'0'];
}

MultiTap::Tap MultiTap::Press(char16_t digit, DWORD time) {
    const std::u16string_view cycle = Cycle(digit);
    // The unsigned difference stays right when the tick count wraps to zero; a gap of exactly 1000
    // ms starts a new character.
    const bool again = Pending() && key_ == digit && time - last_ < kPauseMs;
    index_ = again ? (index_ + 1) % cycle.size() : 0;
    key_ = digit;
    last_ = time;
    return {cycle[index_], again};
}

} // namespace handset::controls
