// Device contexts on surfaces, and their colour and mode state.
#include "gdi_state.h"

namespace handset::gdi {

// The surface is kept as a bare pointer, so it must outlive the DC. The caller must not already
// hold the lock from LockDrawing, since a std::mutex cannot be taken twice by one thread.
HDC CreateSurfaceDC(Surface* surface, POINT origin, RECT clip, HWND owner) {
    std::lock_guard lock(GdiMutex());
    auto dc = std::make_unique<DeviceContext>();
    dc->surface = surface;
    dc->origin = origin;
    dc->clip = clip;
    dc->owner = owner;
    dc->fontHandle = StockObject(SYSTEM_FONT);
    dc->brushHandle = StockObject(WHITE_BRUSH);
    dc->penHandle = StockObject(BLACK_PEN);
    // Each handle is stored with the object it resolves to; code changing one must change the
    // other.
    dc->font = FindObject(dc->fontHandle)->font;
    dc->brush = FindObject(dc->brushHandle)->brush;
    dc->pen = FindObject(dc->penHandle)->pen;
    return AddDC(std::move(dc));
}

// The damage is copied out before RemoveDC, while the context can still be read. An unknown handle
// gives an empty rectangle.
RECT DeleteSurfaceDC(HDC dc) {
    std::lock_guard lock(GdiMutex());
    RECT damage{};
    if (const DeviceContext* context = FindDC(dc))
        damage = context->damage;
    RemoveDC(dc);
    return damage;
}

// The returned lock must stay alive for the whole drawing operation; discarding it unlocks at
// once.
std::unique_lock<std::mutex> LockDrawing() {
    return std::unique_lock(GdiMutex());
}

} // namespace handset::gdi

using namespace handset::gdi;

namespace {

// The handset's screen, whatever surface a DC draws on.
constexpr int kScreenWidth = 176;
constexpr int kScreenHeight = 220;
constexpr int kDotsPerInch = 96;

} // namespace

COLORREF WINAPI SetTextColor(HDC hdc, COLORREF color) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF previous = dc->textColor;
    // The top byte is dropped, so 0x02FF8040 is stored as 0xFF8040 and a stored colour can never
    // equal CLR_INVALID.
    dc->textColor = color & 0xFFFFFF;
    return previous;
}

COLORREF WINAPI GetTextColor(HDC hdc) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    return dc ? dc->textColor : CLR_INVALID;
}

COLORREF WINAPI SetBkColor(HDC hdc, COLORREF color) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return CLR_INVALID;
    COLORREF previous = dc->bkColor;
    dc->bkColor = color & 0xFFFFFF;
    return previous;
}

COLORREF WINAPI GetBkColor(HDC hdc) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    return dc ? dc->bkColor : CLR_INVALID;
}

int WINAPI SetBkMode(HDC hdc, int mode) {
    // Zero signals failure and is neither of the two modes, so it cannot be mistaken for a
    // previous mode.
    if (mode != TRANSPARENT && mode != OPAQUE)
        return 0;
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

int WINAPI GetBkMode(HDC hdc) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    return dc ? dc->bkMode : 0;
}

int WINAPI GetDeviceCaps(HDC hdc, int index) {
    std::lock_guard lock(GdiMutex());
    // The answers are constants, yet an unknown DC still gets 0.
    if (!FindDC(hdc))
        return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY: return kDotsPerInch;
    case HORZRES: return kScreenWidth;
    case VERTRES: return kScreenHeight;
    // Counts the colour bits, although a pixel occupies a 32-bit word.
    case BITSPIXEL: return 24;
    case PLANES: return 1;
    default: return 0;
    }
}
