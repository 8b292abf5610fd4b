// The texts each window's last paint drew, for the UI dump.
#pragma once

#include <memory>

#include "handset/surface.h"

namespace handset::gdi {

class GlyphSource;
struct DeviceContext;

// Both expect the drawing lock to be held; a DC without an owner records nothing. The
// files a text was drawn with are named from `source` when the records are read. A text
// wholly outside the DC's clip did not reach the screen and is not recorded.
void RecordDrawnText(const DeviceContext& dc, DrawnText record,
                     std::shared_ptr<GlyphSource> source);
// A fill over the whole of a text's box, as far as the DC's clip lets it, painted it away.
void ForgetCoveredTexts(const DeviceContext& dc, const RECT& box);

} // namespace handset::gdi
