// Composing the screen from the window system's state.
//
// The screen is kept composed between calls. The window system tells what changed since:
// when only windows painted, only the rectangles they painted are composed again; any
// other change (a window moved, shown or hidden, the caption, the soft keys, a menu or a
// message box) composes the whole screen.
#include "handset/screen.h"

#include <algorithm>

#include "screen_painting.h"
#include "system_view.h"

namespace handset::screen {
namespace {

constexpr RECT kScreen{0, 0, kWidth, kHeight};
constexpr RECT kCaptionBar{0, 0, kWidth, kCaptionHeight};
constexpr RECT kSoftKeyBar{0, kSoftKeyTop, kWidth, kHeight};

bool Overlap(const RECT& a, const RECT& b) {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// Copies what of `source`, placed at `at` on the screen, lies within `area`.
void Blit(gdi::Surface& screen, const gdi::Surface& source, const RECT& at, const RECT& area) {
    const long left = std::max<long>({at.left, area.left, 0});
    const long right = std::min<long>(
        {static_cast<long>(at.left) + source.width, at.right, area.right, screen.width});
    const long top = std::max<long>({at.top, area.top, 0});
    const long bottom = std::min<long>(
        {static_cast<long>(at.top) + source.height, at.bottom, area.bottom, screen.height});
    if (right <= left) {
        return;
    }
    for (long y = top; y < bottom; ++y) {
        const uint32_t* from = source.pixels.data() +
                               static_cast<size_t>(y - at.top) * source.width + (left - at.left);
        std::copy(from, from + (right - left),
                  screen.pixels.data() + static_cast<size_t>(y) * screen.width + left);
    }
}

// Composes `area` of `screen`: the bars, the windows back to front, then the painters'
// layers and the message boxes. These last run only where `area` meets `*overlay`, the
// bounds of what they drew when the whole screen was composed; composing `kScreen`
// measures those bounds anew.
void ComposeArea(gdi::Surface& screen, const user::view::Scene& scene, const RECT& area,
                 RECT* overlay) {
    // Under the frontmost window that covers all of the area, nothing shows there.
    const auto& windows = scene.backToFront;
    auto covers = [&](const user::view::TopLevel& top) {
        return top.rect.left <= area.left && top.rect.top <= area.top &&
               std::min<long>(top.rect.right, top.rect.left + top.surface->width) >= area.right &&
               std::min<long>(top.rect.bottom, top.rect.top + top.surface->height) >= area.bottom;
    };
    const auto front = std::find_if(windows.rbegin(), windows.rend(), covers);
    if (front == windows.rend()) {
        HDC dc = gdi::CreateSurfaceDC(&screen, POINT{0, 0}, area, nullptr);
        gdi::FillColor(dc, area, RGB(255, 255, 255));
        if (Overlap(area, kCaptionBar)) {
            DrawCaptionBar(dc, scene.caption);
        }
        if (Overlap(area, kSoftKeyBar)) {
            DrawSoftKeyBarBackground(dc);
        }
        gdi::DeleteSurfaceDC(dc);
    }
    for (auto top = front == windows.rend() ? windows.begin() : std::prev(front.base());
         top != windows.end(); ++top) {
        Blit(screen, *top->surface, top->rect, area);
    }
    const bool everything =
        area.left <= 0 && area.top <= 0 && area.right >= kWidth && area.bottom >= kHeight;
    if (!everything && !Overlap(area, *overlay)) {
        return;
    }
    HDC dc = gdi::CreateSurfaceDC(&screen, POINT{0, 0}, area, nullptr);
    user::view::RunPainters(user::Layer::SoftKeys, dc, scene.foreground);
    user::view::RunPainters(user::Layer::Menu, dc, scene.foreground);
    for (const auto& box : scene.boxes) {
        DrawMessageBox(dc, box.caption, box.text, box.type);
    }
    const RECT drawn = gdi::DeleteSurfaceDC(dc);
    if (everything) {
        *overlay = drawn;
    }
}

// Everything the screen is composed from but the windows' pixels: when any of it differs
// from the kept frame's, the whole screen is composed again.
struct Layout {
    HWND foreground = nullptr;
    std::u16string caption;
    std::vector<std::pair<HWND, RECT>> windows;
    std::vector<const gdi::Surface*> surfaces;
    std::vector<user::view::Box> boxes;

    bool operator==(const Layout& other) const {
        auto sameBox = [](const user::view::Box& a, const user::view::Box& b) {
            return a.caption == b.caption && a.text == b.text && a.type == b.type;
        };
        auto sameWindow = [](const std::pair<HWND, RECT>& a, const std::pair<HWND, RECT>& b) {
            return a.first == b.first && EqualRect(&a.second, &b.second);
        };
        return foreground == other.foreground && caption == other.caption &&
               std::equal(windows.begin(), windows.end(), other.windows.begin(),
                          other.windows.end(), sameWindow) &&
               surfaces == other.surfaces &&
               std::equal(boxes.begin(), boxes.end(), other.boxes.begin(), other.boxes.end(),
                          sameBox);
    }
};

Layout LayoutOf(const user::view::Scene& scene) {
    Layout layout{scene.foreground, scene.caption, {}, {}, scene.boxes};
    for (const auto& top : scene.backToFront) {
        layout.windows.emplace_back(top.hwnd, top.rect);
        layout.surfaces.push_back(top.surface);
    }
    return layout;
}

// The screen as last composed; used with the window system locked.
struct Frame {
    gdi::Surface screen;
    Layout layout;
    RECT overlay{};
};

Frame& Kept() {
    static Frame* frame = new Frame; // composing may go on while the process exits
    return *frame;
}

void ComposeAll(gdi::Surface& screen, const user::view::Scene& scene, RECT* overlay) {
    if (screen.width != kWidth || screen.height != kHeight) {
        screen.Resize(kWidth, kHeight);
    }
    ComposeArea(screen, scene, kScreen, overlay);
}

// A copy of `from`, made in blocks of 8 KB: glibc moves one copy of the whole screen with
// `rep movsb`, which callgrind counts a byte at a time, and blocks of this size through
// its vector loop; the machine takes about as long either way.
gdi::Surface Copy(const gdi::Surface& from) {
    constexpr size_t kBlock = 2048;
    gdi::Surface to;
    to.width = from.width;
    to.height = from.height;
    to.pixels.reserve(from.pixels.size());
    for (auto at = from.pixels.begin(); at != from.pixels.end();) {
        const auto end = at + static_cast<ptrdiff_t>(
                                  std::min<size_t>(kBlock, from.pixels.end() - at));
        to.pixels.insert(to.pixels.end(), at, end);
        at = end;
    }
    return to;
}

} // namespace

gdi::Surface Compose() {
    gdi::Surface screen;
    user::view::WithLock([&] {
        const user::view::Scene scene = user::view::CurrentScene();
        const user::view::ScreenDamage damage = user::view::TakeScreenDamage();
        Frame& frame = Kept();
        Layout layout = LayoutOf(scene);
        if (damage.all || frame.screen.width == 0 || !(layout == frame.layout)) {
            ComposeAll(frame.screen, scene, &frame.overlay);
            frame.layout = std::move(layout);
        } else {
            for (const RECT& area : damage.rects) {
                ComposeArea(frame.screen, scene, area, &frame.overlay);
            }
        }
        screen = Copy(frame.screen);
    });
    return screen;
}

gdi::Surface ComposeEverything() {
    gdi::Surface screen;
    user::view::WithLock([&] {
        RECT overlay{};
        ComposeAll(screen, user::view::CurrentScene(), &overlay);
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
