// Composing the screen from the window system's state.
#include "handset/screen.h"

#include <algorithm>

#include "screen_painting.h"
#include "system_view.h"

namespace handset::screen {
namespace {

// Copies `source` to `at` on the screen, row by row, clipped to both.
void Blit(gdi::Surface& screen, const gdi::Surface& source, const RECT& at) {
    const long width = std::min<long>(source.width, static_cast<long>(at.right) - at.left);
    const long height = std::min<long>(source.height, static_cast<long>(at.bottom) - at.top);
    const long firstX = std::max<long>(0, -static_cast<long>(at.left));
    const long endX = std::min<long>(width, static_cast<long>(screen.width) - at.left);
    const long firstY = std::max<long>(0, -static_cast<long>(at.top));
    const long endY = std::min<long>(height, static_cast<long>(screen.height) - at.top);
    for (long y = firstY; y < endY; ++y) {
        const uint32_t* from = source.pixels.data() + static_cast<size_t>(y) * source.width;
        uint32_t* to = screen.pixels.data() + static_cast<size_t>(at.top + y) * screen.width + at.left;
        std::copy(from + firstX, from + std::max(firstX, endX), to + firstX);
    }
}

} // namespace

gdi::Surface Compose() {
    gdi::Surface screen;
    screen.Resize(kWidth, kHeight, 0xFFFFFF);
    user::view::WithLock([&] {
        user::view::Scene scene = user::view::CurrentScene();
        HDC dc = gdi::CreateSurfaceDC(&screen, POINT{0, 0}, RECT{0, 0, kWidth, kHeight}, nullptr);
        DrawCaptionBar(dc, scene.caption);
        DrawSoftKeyBarBackground(dc);
        for (const auto& top : scene.backToFront) {
            Blit(screen, *top.surface, top.rect);
        }
        user::view::RunPainters(user::Layer::SoftKeys, dc, scene.foreground);
        user::view::RunPainters(user::Layer::Menu, dc, scene.foreground);
        for (const auto& box : scene.boxes) {
            DrawMessageBox(dc, box.caption, box.text, box.type);
        }
        gdi::DeleteSurfaceDC(dc);
    });
    return screen;
}

uint64_t Generation() {
    return user::view::ScreenGeneration();
}

bool Screenshot(const std::filesystem::path& png, int scale) {
    return gdi::WritePng(Compose(), png.string(), scale);
}

} // namespace handset::screen
