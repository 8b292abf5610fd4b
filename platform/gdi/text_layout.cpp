/*
 * Turns a text into measured lines ready to draw, at least one even for an empty text. The text is
 * first split at line breaks, then each paragraph has its ampersands resolved before it is
 * wrapped, so widths and break positions refer to what is drawn. A mnemonic is found once per
 * paragraph and its index moved to the line that holds it. Ellipses come last, on finished lines.
 * The lines own their text and do not depend on the input afterwards.
 */
#include "text_layout.h"

namespace handset::gdi {
namespace {

// Owns its text because removing ampersands makes it differ from the source; the mnemonic indexes
// this text, not the source.
struct Paragraph {
    std::u16string text;
    int mnemonic = -1;
};

// The pieces are views into the caller's text. A break at the end leaves an empty last piece:
// "a\r\nb\n" gives "a", "b" and "".
std::vector<std::u16string_view> SplitAtLineBreaks(std::u16string_view text) {
    std::vector<std::u16string_view> paragraphs;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n')
            continue;
        paragraphs.push_back(text.substr(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    paragraphs.push_back(text.substr(start));
    return paragraphs;
}

// "&x" draws x underlined (the first such one), "&&" draws "&", a final "&" nothing.
Paragraph ResolvePrefixes(std::u16string_view text, UINT format) {
    Paragraph p;
    if (format & DT_NOPREFIX) {
        p.text = text;
        return p;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            p.text += text[i];
            continue;
        }
        // Stepping past the ampersand first makes the second one of "&&" an ordinary character.
        if (++i == text.size())
            break;
        // Taken before the character is appended, so the size is its index: "E&xit" becomes "Exit"
        // with mnemonic 1. DT_HIDEPREFIX still removes the ampersand but marks nothing.
        if (text[i] != u'&' && p.mnemonic < 0 && !(format & DT_HIDEPREFIX)) {
            p.mnemonic = static_cast<int>(p.text.size());
        }
        p.text += text[i];
    }
    return p;
}

// Cuts [begin, end) and measures the piece by itself. Mnemonic 5 in a line cut from 3 to 8 becomes
// 2; one outside the cut leaves the line at -1.
TextLine MakeLine(const Paragraph& p, size_t begin, size_t end, GlyphSource& face) {
    TextLine line;
    line.text = p.text.substr(begin, end - begin);
    line.width = RunWidth(face, line.text);
    if (p.mnemonic >= static_cast<int>(begin) && p.mnemonic < static_cast<int>(end)) {
        line.mnemonic = p.mnemonic - static_cast<int>(begin);
    }
    return line;
}

// Greedy breaking at spaces; the spaces at a break are dropped. A word wider than
// the box keeps a line of its own (and is clipped) unless DT_EDITCONTROL breaks it.
void BreakWords(const Paragraph& p, UINT format, long boxWidth, GlyphSource& face,
                std::vector<TextLine>* lines) {
    const std::u16string& s = p.text;
    const int n = static_cast<int>(s.size());
    std::vector<int> advances;
    std::vector<uint8_t> starts;
    face.Advances(s.data(), n, &advances, &starts);
    int start = 0;
    do {
        long width = 0;
        int i = start;
        while (i < n) {
            int advance = advances[static_cast<size_t>(i)];
            // The first unit is taken even when it is wider than the box, so every pass moves
            // forward.
            if (width + advance > boxWidth && i > start)
                break;
            width += advance;
            ++i;
        }
        // A line ends between characters, never inside one.
        while (i < n && i > start + 1 && !starts[static_cast<size_t>(i)])
            --i;
        if (i == n) {
            lines->push_back(MakeLine(p, start, n, face));
            return;
        }
        // The search starts at the first unit that did not fit, since a space there is a break
        // too. With units 10 wide and a box of 25, "ab cd" stops at index 2, the space, and gives
        // "ab" and "cd".
        int space = i;
        while (space > start && s[space] != u' ')
            --space;
        int end;
        int next;
        if (space > start) {
            end = space;
            next = space;
        } else if (format & DT_EDITCONTROL) {
            end = i;
            next = i;
        } else {
            end = i;
            while (end < n && s[end] != u' ')
                ++end;
            next = end;
        }
        while (end > start && s[end - 1] == u' ')
            --end;
        // Spaces that end the paragraph take next to n, which ends the loop without adding an
        // empty line.
        while (next < n && s[next] == u' ')
            ++next;
        lines->push_back(MakeLine(p, start, end, face));
        start = next;
    } while (start < n);
}

void AddEllipsis(TextLine* line, long boxWidth, GlyphSource& face) {
    if (line->width <= boxWidth)
        return;
    const std::u16string dots = u"...";
    // May be negative in a narrow box; then no character is kept and the dots stand alone, even if
    // they are too wide. With dots of 12, letters of 10 and a box of 100, room is 88 and eight
    // letters stay.
    long room = boxWidth - RunWidth(face, dots);
    const int n = static_cast<int>(line->text.size());
    std::vector<int> advances;
    std::vector<uint8_t> starts;
    face.Advances(line->text.data(), n, &advances, &starts);
    long width = 0;
    int keep = 0;
    while (keep < n) {
        int advance = advances[static_cast<size_t>(keep)];
        if (width + advance > room)
            break;
        width += advance;
        ++keep;
    }
    // Backs up to where a cluster starts, so the dots never follow half a character.
    while (keep > 0 && keep < n && !starts[static_cast<size_t>(keep)])
        --keep;
    line->text.resize(static_cast<size_t>(keep));
    line->text += dots;
    line->width = RunWidth(face, line->text);
    // The underlined character was cut away, and its index would now fall on the dots or past the
    // end.
    if (line->mnemonic >= keep)
        line->mnemonic = -1;
}

} // namespace

long RunWidth(GlyphSource& face, std::u16string_view run) {
    return face.Measure(run.data(), static_cast<int>(run.size()));
}

std::vector<TextLine> LayOutText(std::u16string_view text, UINT format, long boxWidth,
                                 GlyphSource& face) {
    std::vector<std::u16string_view> paragraphs;
    if (format & DT_SINGLELINE) {
        paragraphs.push_back(text);
    } else {
        paragraphs = SplitAtLineBreaks(text);
    }
    const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    std::vector<TextLine> lines;
    for (std::u16string_view raw : paragraphs) {
        Paragraph p = ResolvePrefixes(raw, format);
        // An empty paragraph skips wrapping and still yields a line, which keeps blank lines in
        // the height.
        if (wrap && !p.text.empty()) {
            BreakWords(p, format, boxWidth, face, &lines);
        } else {
            lines.push_back(MakeLine(p, 0, p.text.size(), face));
        }
    }
    if (format & DT_END_ELLIPSIS) {
        for (TextLine& line : lines)
            AddEllipsis(&line, boxWidth, face);
    }
    return lines;
}

} // namespace handset::gdi
