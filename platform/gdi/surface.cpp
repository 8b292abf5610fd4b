#include <algorithm>

#include "handset/surface.h"

namespace handset::gdi {

// Keeps what the old and the new size share; the rest is `fill`.
void Surface::Resize(int w, int h, uint32_t fill) {
    w = std::max(0, w);
    h = std::max(0, h);
    std::vector<uint32_t> resized(static_cast<size_t>(w) * h, fill);
    const int keepWidth = std::min(w, width);
    const int keepHeight = std::min(h, height);
    for (int y = 0; y < keepHeight; ++y) {
        auto from = pixels.begin() + static_cast<ptrdiff_t>(y) * width;
        std::copy(from, from + keepWidth, resized.begin() + static_cast<ptrdiff_t>(y) * w);
    }
    pixels = std::move(resized);
    width = w;
    height = h;
}

} // namespace handset::gdi
