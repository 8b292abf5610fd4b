/*
 * Keeps the tables that turn GDI handles into device contexts and objects, and makes stock objects
 * and system colour brushes on first request. One process-wide State holds both tables, the handle
 * counter and the handles already made. StockObject and SysColorBrush store what they build
 * through AddObject, so FindObject and ResolveBrush find it like any other object. Nothing here
 * takes GdiMutex itself: the caller holds it across the call and for as long as it uses a returned
 * pointer.
 */
#include "gdi_state.h"

#include <array>
#include <unordered_map>

namespace handset::gdi {
namespace {

// Handles are opaque numbers, never reused, far above the small values that
// (HBRUSH)(colour index + 1) takes.
constexpr uintptr_t kFirstHandle = 0x10000;
constexpr uintptr_t kHandleStep = 0x10;
// DEFAULT_GUI_FONT is 17 and the highest id MakeStock knows, so 18 slots let an id index the array
// directly.
constexpr int kStockIds = DEFAULT_GUI_FONT + 1;
constexpr int kSysColors = 29;

struct State {
    uintptr_t next = kFirstHandle;
    std::unordered_map<uintptr_t, Object> objects;
    std::unordered_map<uintptr_t, std::unique_ptr<DeviceContext>> dcs;
    // The DC found last: drawing and measuring ask for the same one call after call.
    uintptr_t lastDcKey = 0;
    // Points at the heap object owned by `dcs`, so growth of the map leaves it valid; only erasing
    // that DC ends it.
    DeviceContext* lastDc = nullptr;
    std::array<HGDIOBJ, kStockIds> stock{};
    std::array<HBRUSH, kSysColors> sysBrushes{};

    uintptr_t NewHandle() {
        // DCs and objects draw from this one counter (0x10000, 0x10010, ...), so a value never
        // names one of each.
        uintptr_t h = next;
        next += kHandleStep;
        return h;
    }
};

State& TheState() {
    static State* state = new State; // lives until exit: DCs may be released late
    return *state;
}

uintptr_t Key(const void* handle) {
    return reinterpret_cast<uintptr_t>(handle);
}

Object StockBrush(COLORREF color, bool hollow = false) {
    Object o;
    o.kind = ObjectKind::Brush;
    o.stock = true;
    o.brush = Brush{color, hollow};
    return o;
}

Object StockPen(int style, COLORREF color) {
    Object o;
    o.kind = ObjectKind::Pen;
    o.stock = true;
    o.pen = Pen{style, 1, color};
    return o;
}

// The zero height makes MakeFont use its default 17-pixel cell. When no face can be loaded the
// object still exists, with a font whose `glyphs` is null.
Object StockFont() {
    LOGFONTW lf{};
    lf.lfWeight = FW_NORMAL;
    const char16_t name[] = u"System";
    // The count includes the terminating zero.
    for (size_t i = 0; i < sizeof(name) / sizeof(name[0]); ++i)
        lf.lfFaceName[i] = name[i];
    Object o;
    o.kind = ObjectKind::Font;
    o.stock = true;
    o.font = MakeFont(lf);
    return o;
}

bool MakeStock(int id, Object* object) {
    switch (id) {
    case WHITE_BRUSH: *object = StockBrush(RGB(255, 255, 255)); return true;
    case LTGRAY_BRUSH: *object = StockBrush(RGB(192, 192, 192)); return true;
    case GRAY_BRUSH: *object = StockBrush(RGB(128, 128, 128)); return true;
    case DKGRAY_BRUSH: *object = StockBrush(RGB(64, 64, 64)); return true;
    case BLACK_BRUSH: *object = StockBrush(RGB(0, 0, 0)); return true;
    case NULL_BRUSH: *object = StockBrush(0, true); return true;
    case WHITE_PEN: *object = StockPen(PS_SOLID, RGB(255, 255, 255)); return true;
    case BLACK_PEN: *object = StockPen(PS_SOLID, RGB(0, 0, 0)); return true;
    case NULL_PEN: *object = StockPen(PS_NULL, 0); return true;
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: *object = StockFont(); return true;
    default: return false;
    }
}

// Index 5 with or without the flag gives 5, so both forms share one cached brush.
int PlainIndex(int index) {
    return index & ~SYS_COLOR_INDEX_FLAG;
}

} // namespace

std::mutex& GdiMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

DeviceContext* FindDC(HDC dc) {
    State& s = TheState();
    const uintptr_t key = Key(dc);
    if (key == s.lastDcKey && key != 0)
        return s.lastDc;
    auto it = s.dcs.find(key);
    if (it == s.dcs.end())
        return nullptr;
    s.lastDcKey = key;
    s.lastDc = it->second.get();
    return s.lastDc;
}

HDC AddDC(std::unique_ptr<DeviceContext> dc) {
    State& s = TheState();
    uintptr_t h = s.NewHandle();
    s.dcs.emplace(h, std::move(dc));
    return reinterpret_cast<HDC>(h);
}

bool RemoveDC(HDC dc) {
    State& s = TheState();
    // The cached pointer must go before the erase destroys the DC, or FindDC would return it
    // dangling for the same handle.
    if (Key(dc) == s.lastDcKey) {
        s.lastDcKey = 0;
        s.lastDc = nullptr;
    }
    return s.dcs.erase(Key(dc)) != 0;
}

// The pointer leads into the map: it survives later AddObject calls, but not RemoveObject of this
// handle.
const Object* FindObject(HGDIOBJ handle) {
    auto& objects = TheState().objects;
    auto it = objects.find(Key(handle));
    return it == objects.end() ? nullptr : &it->second;
}

HGDIOBJ AddObject(Object object) {
    State& s = TheState();
    uintptr_t h = s.NewHandle();
    s.objects.emplace(h, std::move(object));
    return reinterpret_cast<HGDIOBJ>(h);
}

bool RemoveObject(HGDIOBJ handle) {
    auto& objects = TheState().objects;
    auto it = objects.find(Key(handle));
    if (it == objects.end())
        return false;
    // Stock objects report success but stay, since `stock` and `sysBrushes` keep handing out their
    // handles.
    if (!it->second.stock)
        objects.erase(it);
    return true;
}

HGDIOBJ StockObject(int id) {
    State& s = TheState();
    if (id < 0 || id >= kStockIds)
        return nullptr;
    if (!s.stock[id]) {
        Object object;
        if (!MakeStock(id, &object))
            return nullptr;
        s.stock[id] = AddObject(std::move(object));
    }
    return s.stock[id];
}

HBRUSH SysColorBrush(int index) {
    State& s = TheState();
    COLORREF color;
    // This is the only range check before the array is indexed, so any index it accepts must be
    // below kSysColors without the flag.
    if (!LookUpSysColor(index, &color))
        return nullptr;
    HBRUSH& brush = s.sysBrushes[PlainIndex(index)];
    if (!brush)
        brush = AddObject(StockBrush(color));
    return brush;
}

bool ResolveBrush(HBRUSH handle, Brush* brush) {
    if (const Object* o = FindObject(handle)) {
        // A live handle of another kind fails here and is not tried as a colour index.
        if (o->kind != ObjectKind::Brush)
            return false;
        *brush = o->brush;
        return true;
    }
    // The class-background convention: a system colour index plus one.
    uintptr_t value = Key(handle);
    // Bounding the value first keeps the narrowing to int exact. The largest one allowed is
    // flagged index 28 plus one; a value of 6 means index 5.
    if (value == 0 || value > static_cast<uintptr_t>(SYS_COLOR_INDEX_FLAG | kSysColors))
        return false;
    COLORREF color;
    if (!LookUpSysColor(static_cast<int>(value) - 1, &color))
        return false;
    *brush = Brush{color, false};
    return true;
}

} // namespace handset::gdi
