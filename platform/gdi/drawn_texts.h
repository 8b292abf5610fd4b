// The texts each window's last paint drew, for the UI dump.
#pragma once

#include <memory>

#include "handset/surface.h"

namespace handset::gdi {

class GlyphSource;

// Both expect the drawing lock to be held; a null owner records nothing. The files a
// text was drawn with are named from `source` when the records are read.
void RecordDrawnText(HWND owner, DrawnText record, std::shared_ptr<GlyphSource> source);
// A fill over the whole of a text's box painted it away.
void ForgetCoveredTexts(HWND owner, const RECT& box);

} // namespace handset::gdi
