// Text for the emulator's window, drawn with the handset's own fonts: the one-line key
// legend under a bare screen, and the labels of the drawn keys.
#pragma once

#include <string_view>

#include "handset/surface.h"
#include "handset_skin.h"

namespace vantorel {

// The legend for a window `scale` times the screen: 176 * scale by kLegendHeight * scale
// pixels, the text as large as fits.
handset::gdi::Surface KeyLegend(int scale);

// A key's label as a coverage mask, `width` x `height` pixels: each pixel's blue byte is
// how much of it the text covers (0 to 255). The label is centred, with `letters` under
// it in a smaller size when there are any.
handset::gdi::Surface KeyLabel(std::u16string_view label, std::u16string_view letters, int width,
                               int height, int scale);

} // namespace vantorel
