// Pixel surfaces and the device contexts that draw into them.
//
// The window system keeps one surface per top-level window (its backing store)
// and composes them into the screen; a window's device context is a view of its
// top-level window's surface with an origin and a clip rectangle.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace handset::gdi {

// 0x00RRGGBB per pixel, rows top to bottom.
struct Surface {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    void Resize(int w, int h, uint32_t fill = 0xFFFFFF);
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// COLORREF (0x00BBGGRR) <-> surface pixel (0x00RRGGBB).
inline uint32_t PixelFromColor(COLORREF c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// A DC whose logical (0, 0) lies at `origin` on `surface`, clipped to `clip`
// (surface pixels). Texts drawn through it are recorded under `owner` (may be null).
HDC CreateSurfaceDC(Surface* surface, POINT origin, RECT clip, HWND owner);
// Deletes the DC; answers the bounds of every pixel it drew (surface pixels), empty
// when it drew none.
RECT DeleteSurfaceDC(HDC dc);

// What FillRect with a solid brush of `color` does, without making the brush.
bool FillColor(HDC dc, const RECT& rect, COLORREF color);
// Fills `rect` with a vertical blend, `top` in its first row towards `bottom`, one colour
// a row, in one call.
bool FillVerticalGradient(HDC dc, const RECT& rect, COLORREF top, COLORREF bottom);

// Every drawing call holds this lock while it works. Hold it to read, resize or free a
// surface that another thread may be drawing into (composing the screen, screenshots).
// Drawing calls never call out while they hold it, so taking it last is always safe;
// call no drawing function (nor the functions below) while holding it.
std::unique_lock<std::mutex> LockDrawing();

// What DrawTextW (and ExtTextOutW / TextOutW) drew, per window, for the UI dump. A fill
// over the whole of a text's box forgets that text: it has been painted over.
struct DrawnText {
    std::u16string text;
    RECT rect;  // in the window's client coordinates
    COLORREF color;
    COLORREF bkcolor;
    int bkmode;  // TRANSPARENT or OPAQUE
    std::string face;
    int height;
    int weight;
    std::vector<std::string> files;  // the font files its characters were drawn with
};
void ClearDrawnTexts(HWND owner);
// At the start of a paint of `area` (client coordinates): the texts it may paint again.
void ForgetDrawnTexts(HWND owner, const RECT& area);
std::vector<DrawnText> DrawnTexts(HWND owner);
void ForgetWindow(HWND owner);  // when the window is destroyed

bool WritePng(const Surface& surface, const std::string& path, int scale = 1);
bool ReadPng(const std::string& path, Surface* surface);

}  // namespace handset::gdi
