// The one-line key legend under the screen in the emulator's window.
#pragma once

#include "handset/surface.h"

namespace vantorel {

inline constexpr int kLegendHeight = 14; // in screen pixels, below the 220 of the screen

// The legend for a window `scale` times the screen: 176 * scale by kLegendHeight * scale
// pixels, the text as large as fits.
handset::gdi::Surface KeyLegend(int scale);

} // namespace vantorel
