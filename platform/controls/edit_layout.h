// Breaks an edit field's text into the lines it shows: at line breaks ("\r\n", or a
// lone "\r" or "\n") and, when a wrap width is given, after the last space that fits
// (or inside a word that is wider than the line).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace handset::controls {

struct EditLine {
    size_t start = 0;
    size_t end = 0;  // the line's text ends here (before a line break)
    size_t next = 0; // the next line starts here
};

class EditLayout {
  public:
    // Fills `extents` with the width of text[0..i] after each character i.
    using Measure = std::function<void(std::u16string_view text, std::vector<int>* extents)>;

    // wrapWidth <= 0 keeps every paragraph on one line.
    void Build(const std::u16string& text, int wrapWidth, const Measure& measure);

    const std::vector<EditLine>& Lines() const { return lines_; }
    int LineCount() const { return static_cast<int>(lines_.size()); }
    // The line that shows a caret at `position` (a caret where a wrapped line breaks
    // belongs to the line below).
    int LineOf(size_t position) const;
    // The caret's x within its line.
    int XOf(size_t position) const;
    // The x of `position` measured from the start of `line` (which must hold it).
    int XInLine(int line, size_t position) const;
    // The caret position on `line` nearest to `x`.
    size_t PositionAt(int line, int x) const;

  private:
    std::vector<EditLine> lines_;
    std::vector<int> x_; // x_[p]: the width from the start of p's paragraph up to p
};

} // namespace handset::controls
