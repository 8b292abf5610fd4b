// Splitting a DrawTextW text into the lines it draws.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "glyph_source.h"

namespace handset::gdi {

struct TextLine {
    std::u16string text; // as drawn: mnemonic prefixes resolved, ellipsis added
    long width = 0;
    int mnemonic = -1; // index in `text` of the character to underline, or -1
};

// The width of a run in `face`.
long RunWidth(GlyphSource& face, std::u16string_view run);

// Lines of `text` under `format` (DT_SINGLELINE, DT_NOPREFIX, DT_HIDEPREFIX,
// DT_WORDBREAK, DT_EDITCONTROL, DT_END_ELLIPSIS) for a box `boxWidth` pixels wide.
// Without DT_SINGLELINE the text breaks at "\r\n", "\n" and "\r".
std::vector<TextLine> LayOutText(std::u16string_view text, UINT format, long boxWidth,
                                 GlyphSource& face);

} // namespace handset::gdi
