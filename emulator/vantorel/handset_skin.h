// The handset drawn around the screen: the two soft keys, the direction pad with the
// action key in its centre, Back, and the twelve keys 0-9 * # with their letters. The
// layout is in screen pixels, so it scales with the window like the screen does.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace vantorel {

enum class KeyShape { Plain, Up, Down, Left, Right };

struct SkinKey {
    UINT vk;
    RECT rect;              // in skin units (screen pixels), within the whole handset
    std::u16string label;   // "F1", "Back", "4": what the key says
    std::u16string letters; // "ghi": under the digit; empty for the other keys
    KeyShape shape;
};

struct SkinLayout {
    int width = 0; // the whole handset, in skin units
    int height = 0;
    RECT screen{}; // where the 176 x 220 screen lies
    std::vector<SkinKey> keys;
};

// Below this scale the keys' labels cannot be read: the window shows the bare screen
// with a two-line key legend under it, kLegendHeight screen pixels high.
inline constexpr int kMinSkinScale = 2;
inline constexpr int kMaxScale = 8;
inline constexpr int kLegendHeight = 26;

SkinLayout HandsetLayout();

// The window's size at `scale`, in window pixels: the drawn handset, or from 1 below
// kMinSkinScale the bare screen with its legend.
SIZE WindowSize(const SkinLayout& layout, int scale);

// The largest scale from 1 to `maxScale` whose window fits `usable` (a display's usable
// size in window pixels) with `titleBar` pixels to spare for the window's frame; 1 when
// none does.
int FittingScale(const SkinLayout& layout, SIZE usable, int titleBar, int maxScale);

// The key under window pixel (x, y) of a window `scale` times the layout; absent off
// the keys.
std::optional<UINT> KeyAt(const SkinLayout& layout, int scale, int x, int y);

} // namespace vantorel
