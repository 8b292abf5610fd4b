// The drawing service's shared state: the handle table of fonts, brushes and pens,
// the device contexts, and the one lock that guards them.
//
// Every public drawing call takes GdiMutex() for its whole duration: objects and DCs
// are shared between threads (the phone-book loader draws its message boxes on its own
// thread), and FreeType faces must not be used by two threads at once.
#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>

#include "handset/surface.h"

namespace handset::gdi {

class GlyphSource;

struct Font {
    LOGFONTW logfont{};
    std::string face; // the face name asked for, for the drawn-text records
    int weight = FW_NORMAL;
    int height = 0; // the cell: ascent + descent
    int ascent = 0;
    std::shared_ptr<GlyphSource> glyphs; // null when no font file could be loaded
};

struct Brush {
    COLORREF color = 0;
    bool hollow = false;
};

struct Pen {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

enum class ObjectKind { Font, Brush, Pen };

struct Object {
    ObjectKind kind = ObjectKind::Brush;
    bool stock = false;
    std::shared_ptr<const Font> font;
    Brush brush;
    Pen pen;
};

struct DeviceContext {
    Surface* surface = nullptr;
    POINT origin{};
    RECT clip{};   // surface pixels, already within the surface's bounds when drawing
    RECT damage{}; // surface pixels drawn so far; empty while nothing was drawn
    HWND owner = nullptr;

    HGDIOBJ fontHandle = nullptr;
    HGDIOBJ brushHandle = nullptr;
    HGDIOBJ penHandle = nullptr;
    // Copies, so that deleting a selected object leaves the DC in a drawable state.
    std::shared_ptr<const Font> font;
    Brush brush;
    Pen pen;

    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    POINT position{};
};

std::mutex& GdiMutex();

// All of the following expect GdiMutex() to be held.
DeviceContext* FindDC(HDC dc);
HDC AddDC(std::unique_ptr<DeviceContext> dc);
bool RemoveDC(HDC dc);

const Object* FindObject(HGDIOBJ handle);
HGDIOBJ AddObject(Object object);
bool RemoveObject(HGDIOBJ handle); // false for unknown handles; stock objects stay

// Stock objects are made on first use; null for an id that names none.
HGDIOBJ StockObject(int id);
// The shared brush of a system colour; null for an unknown index.
HBRUSH SysColorBrush(int index);

// A brush handle, or (HBRUSH)(system colour index + 1), resolved to its colour.
bool ResolveBrush(HBRUSH handle, Brush* brush);

// Font construction, shared by CreateFontIndirectW and the stock fonts.
std::shared_ptr<const Font> MakeFont(const LOGFONTW& logfont);

// The system colour of an index with or without SYS_COLOR_INDEX_FLAG; false if unknown.
bool LookUpSysColor(int index, COLORREF* color);

} // namespace handset::gdi
