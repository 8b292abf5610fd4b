/*
 * Holds UTF-16 text with a selection kept as two offsets, anchor_ and caret_, which are equal when
 * nothing is selected. Replace, Type and EraseBack change the text and then collapse both offsets
 * to one place inside the new text. Offsets from callers pass through Clamp before they are
 * stored, and CharacterCut supplies the character boundaries for cutting and stepping.
 */
#include "edit_text.h"

#include <wcrt.h>

#include <algorithm>
#include <limits>

namespace handset::controls {

void EditText::SetLimit(size_t limit) {
    limit_ = limit == 0 ? std::numeric_limits<size_t>::max() : limit;
}

void EditText::Replace(std::u16string_view text) {
    // A cut keeps whole characters, "\r\n" among them.
    text_.assign(text.substr(0, CharacterCut(text.data(), text.size(), limit_)));
    anchor_ = caret_ = 0;
}

bool EditText::Type(std::u16string_view text) {
    size_t start = SelectionStart();
    size_t end = SelectionEnd();
    size_t kept = text_.size() - (end - start);
    // Selected text makes room: with limit 10, length 10 and 3 selected, 3 units still fit. The
    // first test also keeps the unsigned subtraction from wrapping.
    if (text.size() > limit_ || kept > limit_ - text.size()) {
        return false;
    }
    text_.replace(start, end - start, text);
    anchor_ = caret_ = start + text.size();
    return true;
}

bool EditText::EraseBack() {
    size_t start = SelectionStart();
    size_t end = SelectionEnd();
    if (start == end) {
        if (start == 0) {
            return false;
        }
        start = PositionBefore(start);
    }
    text_.erase(start, end - start);
    anchor_ = caret_ = start;
    return true;
}

size_t EditText::Clamp(long position) const {
    if (position < 0 || static_cast<size_t>(position) > text_.size()) {
        return text_.size();
    }
    size_t p = static_cast<size_t>(position);
    // In "ab\r\nc" position 3 lies inside the line break and becomes 2.
    if (p > 0 && p < text_.size() && text_[p - 1] == u'\r' && text_[p] == u'\n') {
        --p;
    }
    return p;
}

void EditText::Select(long start, long end) {
    if (start == -1) {
        anchor_ = caret_;
        return;
    }
    // A start beyond end is kept as given, which leaves the caret at the left end of the
    // selection.
    anchor_ = Clamp(start);
    caret_ = Clamp(end);
}

void EditText::MoveCaret(size_t position) {
    anchor_ = caret_ = Clamp(static_cast<long>(position));
}

// The caret steps over whole user-perceived characters ("\r\n", a surrogate pair, a
// letter with its accents, an emoji sequence), in the text's logical order.
size_t EditText::PositionBefore(size_t position) const {
    if (position == 0) {
        return 0;
    }
    return CharacterCut(text_.data(), text_.size(), std::min(position, text_.size()) - 1);
}

size_t EditText::PositionAfter(size_t position) const {
    if (position >= text_.size()) {
        return text_.size();
    }
    size_t next = position + 1;
    // Moves on until a position is its own cut, that is, a character boundary; the end of the text
    // stops the search.
    while (next < text_.size() && CharacterCut(text_.data(), text_.size(), next) != next) {
        ++next;
    }
    return next;
}

size_t EditText::CharacterEnd(size_t position) const {
    position = std::min(position, text_.size());
    return CharacterCut(text_.data(), text_.size(), position) == position ? position
                                                                          : PositionAfter(position);
}

} // namespace handset::controls
