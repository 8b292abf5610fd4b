/*
 * Turns a text into lines and answers questions between caret positions and x coordinates. Build
 * must run first: it fills the line list and a table of running widths, and the other methods only
 * read these two. After Build there is at least one line, even for empty text, and the lookups
 * count on that. Positions are indexes into the text that was given to Build, so each change of
 * text, font or width needs a new Build.
 */
#include "edit_layout.h"

#include <algorithm>
#include <cstdlib>

namespace handset::controls {

namespace {

bool IsBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

size_t SkipBreak(const std::u16string& text, size_t i) {
    if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
        return i + 2;
    }
    return i + 1;
}

} // namespace

void EditLayout::Build(const std::u16string& text, int wrapWidth, const Measure& measure) {
    lines_.clear();
    x_.assign(text.size() + 1, 0);
    std::vector<int> extents;
    size_t start = 0;
    while (true) {
        size_t end = start;
        while (end < text.size() && !IsBreak(text[end])) {
            ++end;
        }
        std::u16string_view paragraph(text.data() + start, end - start);
        extents.clear();
        if (!paragraph.empty()) {
            measure(paragraph, &extents);
            // If the measuring gave fewer widths than characters, the last width is repeated, so
            // the loop below stays in range.
            extents.resize(paragraph.size(), extents.empty() ? 0 : extents.back());
        }
        for (size_t i = 0; i < paragraph.size(); ++i) {
            x_[start + i + 1] = extents[i];
        }
        // Wrap the paragraph into lines of at most wrapWidth.
        size_t lineStart = start;
        while (wrapWidth > 0 && lineStart < end) {
            size_t fit = lineStart;
            while (fit < end && x_[fit + 1] - x_[lineStart] <= wrapWidth) {
                ++fit;
            }
            if (fit == end) {
                break;
            }
            size_t breakAt = fit;
            // Looks back for the last space that fits. With characters 10 wide and a width of 50,
            // "abc defgh" has fit 5 and breaks at 4, after the space.
            for (size_t i = fit; i > lineStart; --i) {
                if (text[i - 1] == u' ') {
                    breakAt = i;
                    break;
                }
            }
            if (breakAt == lineStart) {
                breakAt = lineStart + 1; // not even one character fits: show it anyway
            }
            lines_.push_back({lineStart, breakAt, breakAt});
            lineStart = breakAt;
        }
        if (end >= text.size()) {
            // Text that ends in a break gets an empty last line here, where the caret can stand.
            lines_.push_back({lineStart, end, end});
            break;
        }
        size_t next = SkipBreak(text, end);
        lines_.push_back({lineStart, end, next});
        // Widths start again at 0 after a break, while x_[end] keeps the paragraph's full width.
        for (size_t i = end + 1; i <= next; ++i) {
            x_[i] = 0;
        }
        start = next;
    }
}

int EditLayout::LineOf(size_t position) const {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (position < lines_[i].next) {
            return static_cast<int>(i);
        }
    }
    return LineCount() - 1;
}

int EditLayout::XOf(size_t position) const {
    const EditLine& line = lines_[static_cast<size_t>(LineOf(position))];
    size_t p = std::min(position, line.end);
    return x_[p] - x_[line.start];
}

int EditLayout::XInLine(int line, size_t position) const {
    const EditLine& l = lines_[static_cast<size_t>(line)];
    return x_[std::clamp(position, l.start, l.end)] - x_[l.start];
}

size_t EditLayout::PositionAt(int line, int x) const {
    const EditLine& l = lines_[static_cast<size_t>(std::clamp(line, 0, LineCount() - 1))];
    size_t best = l.start;
    int bestDistance = std::abs(x);
    // A wrapped line's last position belongs to the line below, so stop before it.
    bool wrapped = l.end == l.next && l.next + 1 < x_.size();
    size_t last = wrapped ? l.end - 1 : l.end;
    for (size_t p = l.start + 1; p <= last; ++p) {
        int distance = std::abs(x_[p] - x_[l.start] - x);
        if (distance < bestDistance) {
            best = p;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace handset::controls
