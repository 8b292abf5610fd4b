// The text of an edit field with its selection and its limit. No drawing, no messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace handset::controls {

class EditText {
  public:
    static constexpr size_t kDefaultLimit = 32767;

    const std::u16string& Text() const { return text_; }
    size_t Length() const { return text_.size(); }
    size_t Limit() const { return limit_; }
    // 0 lifts the limit. Text already beyond a lowered limit stays.
    void SetLimit(size_t limit);

    // Replaces the whole text, keeping at most `Limit()` characters; caret at the start.
    void Replace(std::u16string_view text);
    // Types `text` over the selection. Refused (false) when it does not fit whole.
    bool Type(std::u16string_view text);
    // Erases the selection, or the character before the caret (a line break as a
    // whole); false when there was nothing to erase.
    bool EraseBack();

    // The selection, start <= end; the caret is at the end that moved last.
    size_t SelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
    size_t SelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
    size_t Caret() const { return caret_; }
    // As EM_SETSEL: start -1 drops the selection (the caret stays), end -1 is the end
    // of the text, positions are kept inside the text and off the middle of a line break.
    void Select(long start, long end);
    // Puts the caret at `position`, dropping the selection.
    void MoveCaret(size_t position);
    // The caret position one character to the left or right (a line break is one step).
    size_t PositionBefore(size_t position) const;
    size_t PositionAfter(size_t position) const;
    // `position`, or the end of the character it lies inside.
    size_t CharacterEnd(size_t position) const;

  private:
    size_t Clamp(long position) const;

    std::u16string text_;
    size_t limit_ = kDefaultLimit;
    size_t anchor_ = 0;
    size_t caret_ = 0;
};

} // namespace handset::controls
