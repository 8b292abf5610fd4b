// Brushes, pens, stock objects and their selection into device contexts.
#include <algorithm>
#include <cstring>

#include "gdi_state.h"

using namespace handset::gdi;

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    std::lock_guard lock(GdiMutex());
    Object object;
    object.kind = ObjectKind::Brush;
    // Only the low 24 bits hold red, green and blue; the top byte is dropped.
    object.brush = Brush{color & 0xFFFFFF, false};
    return AddObject(std::move(object));
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    if (style != PS_SOLID && style != PS_NULL)
        return nullptr;
    std::lock_guard lock(GdiMutex());
    Object object;
    object.kind = ObjectKind::Pen;
    // A width of 0 or less becomes 1, so a solid pen has some thickness.
    object.pen = Pen{style, std::max(1, width), color & 0xFFFFFF};
    return AddObject(std::move(object));
}

HGDIOBJ WINAPI GetStockObject(int object) {
    std::lock_guard lock(GdiMutex());
    return StockObject(object);
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    std::lock_guard lock(GdiMutex());
    return RemoveObject(object) ? TRUE : FALSE;
}

HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    const Object* o = FindObject(object);
    if (!dc || !o)
        return nullptr;
    HGDIOBJ previous = nullptr;
    // The DC takes the handle, to give back at the next selection, and the contents, which drawing
    // reads. The previous handle comes from the slot of the same kind, so selecting a pen returns
    // the old pen and leaves font and brush alone.
    switch (o->kind) {
    case ObjectKind::Font:
        previous = dc->fontHandle;
        dc->fontHandle = object;
        dc->font = o->font;
        break;
    case ObjectKind::Brush:
        previous = dc->brushHandle;
        dc->brushHandle = object;
        dc->brush = o->brush;
        break;
    case ObjectKind::Pen:
        previous = dc->penHandle;
        dc->penHandle = object;
        dc->pen = o->pen;
        break;
    }
    return previous;
}

HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    std::lock_guard lock(GdiMutex());
    DeviceContext* dc = FindDC(hdc);
    if (!dc)
        return nullptr;
    switch (type) {
    case OBJ_FONT: return dc->fontHandle;
    case OBJ_BRUSH: return dc->brushHandle;
    case OBJ_PEN: return dc->penHandle;
    default: return nullptr;
    }
}

DWORD WINAPI GetObjectType(HGDIOBJ object) {
    std::lock_guard lock(GdiMutex());
    // Device contexts are looked up apart from the object table, so both have to be asked.
    if (FindDC(static_cast<HDC>(object)))
        return OBJ_DC;
    const Object* o = FindObject(object);
    if (!o)
        return 0;
    switch (o->kind) {
    case ObjectKind::Font: return OBJ_FONT;
    case ObjectKind::Brush: return OBJ_BRUSH;
    case ObjectKind::Pen: return OBJ_PEN;
    }
    return 0;
}

int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
    std::lock_guard lock(GdiMutex());
    const Object* o = FindObject(object);
    // Only fonts can be described; a brush, a pen or an unknown handle gives 0.
    if (!o || o->kind != ObjectKind::Font)
        return 0;
    // Without a buffer the caller learns how many bytes to provide.
    if (!buffer)
        return sizeof(LOGFONTW);
    // A short buffer gets just the first bytes of the LOGFONTW, and a negative size copies nothing
    // and returns 0.
    int copied = std::clamp(size, 0, static_cast<int>(sizeof(LOGFONTW)));
    std::memcpy(buffer, &o->font->logfont, static_cast<size_t>(copied));
    return copied;
}
