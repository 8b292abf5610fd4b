// Composing the screen from the window system's state.
#include "handset/screen.h"

#include <algorithm>

#include "screen_painting.h"
#include "system_view.h"

namespace handset::screen {
namespace {

void Blit(gdi::Surface& screen, const gdi::Surface& source, const RECT& at) {
    const int width = std::min<int>(source.width, at.right - at.left);
    const int height = std::min<int>(source.height, at.bottom - at.top);
    for (int y = 0; y < height; ++y) {
        const int sy = at.top + y;
        if (sy < 0 || sy >= screen.height) {
            continue;
        }
        for (int x = 0; x < width; ++x) {
            const int sx = at.left + x;
            if (sx >= 0 && sx < screen.width) {
                screen.pixels[static_cast<size_t>(sy) * screen.width + sx] = source.At(x, y);
            }
        }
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
