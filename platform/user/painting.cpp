// Update regions, WM_PAINT, and the device contexts of windows.
//
// Each top-level window has a backing store of its own size. A window's DC is a view of
// its top-level window's store at the window's client origin, clipped to the window and
// its ancestors. The update "region" is kept as one bounding rectangle per window.
#include "window_state.h"

#include <algorithm>

namespace handset::user {
namespace {

// Right and bottom are exclusive, so {5,5,5,9} is empty, and so is a rectangle with swapped edges.
bool Empty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// No overlap gives all zeros and not crossed edges: {0,0,10,10} with {20,0,30,10} would otherwise
// come out with left 20 and right 10.
RECT Intersect(const RECT& a, const RECT& b) {
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return Empty(r) ? RECT{0, 0, 0, 0} : r;
}

// The bounding box, which can cover area in neither input: {0,0,10,10} and {90,90,100,100} give
// {0,0,100,100}. Do not pass an empty rectangle, as its corners would still stretch the result.
RECT Union(const RECT& a, const RECT& b) {
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

bool Contains(const RECT& outer, const RECT& inner) {
    return outer.left <= inner.left && outer.top <= inner.top && outer.right >= inner.right &&
           outer.bottom >= inner.bottom;
}

RECT Offset(RECT r, LONG dx, LONG dy) {
    return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

// Depth-first search for a window of this thread with a pending update. A hidden window ends the
// search of its whole subtree. Once the filter window is met, filterMatched carries the match down
// to its descendants.
HWND FindInTree(Window* window, ThreadQueue& queue, HWND filter, bool filterMatched) {
    if (!window || !(window->style & WS_VISIBLE)) {
        return nullptr;
    }
    const bool matched = filterMatched || !filter || window->handle == filter;
    // A window is reported before its children, so a parent's painting does not land on top of
    // theirs.
    if (matched && window->updatePending && window->thread.get() == &queue) {
        return window->handle;
    }
    // Children back to front, so that the front ones paint last.
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
        if (HWND found = FindInTree(Find(*it), queue, filter, matched)) {
            return found;
        }
    }
    return nullptr;
}

// The DC of a window's client area; `clip` (client coordinates) narrows it further.
HDC MakeDC(Window* window, const RECT* clip) {
    // All rectangles from here on are in the coordinates of the top-level window's store. Call
    // with the lock held.
    Window* top = FindTopLevel(window);
    POINT origin = ClientOriginInTop(window);
    RECT visible = Offset(ClientRect(window), origin.x, origin.y);
    // Each ancestor can only shrink the visible part. A child at (10,20) of size 50 by 30 starts
    // as {10,20,60,50}; a parent area of {0,0,40,100} cuts it to {10,20,40,50}. A top-level window
    // skips the loop.
    for (Window* a = window->IsChild() ? Find(window->parent) : nullptr; a;
         a = a->IsChild() ? Find(a->parent) : nullptr) {
        POINT o = ClientOriginInTop(a);
        visible = Intersect(visible, Offset(ClientRect(a), o.x, o.y));
    }
    if (clip) {
        visible = Intersect(visible, Offset(*clip, origin.x, origin.y));
    }
    // Drawing goes to the working surface; the committed copy does not change until CommitSurface
    // runs.
    return gdi::CreateSurfaceDC(&top->surface->working, origin, visible, window->handle);
}

// Lists parents before children and children back to front, the same painting order as FindInTree,
// but without regard to the owning thread.
void CollectNeedingPaint(Window* window, std::vector<HWND>& out) {
    if (!window) {
        return;
    }
    if (NeedsPaint(window)) {
        out.push_back(window->handle);
    }
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it) {
        CollectNeedingPaint(Find(*it), out);
    }
}

} // namespace

// Adds an area to the window's update and passes the overlap on to its visible children,
// recursively. The lock must be held. A null rect means the whole client area, and an area outside
// it changes nothing and wakes nobody.
void InvalidateLocked(Window* window, const RECT* rect, bool erase) {
    if (!window) {
        return;
    }
    RECT area = rect ? Intersect(*rect, ClientRect(window)) : ClientRect(window);
    if (Empty(area)) {
        return;
    }
    // The old rectangle is merged only while an update is pending; otherwise its zeros would pull
    // the box to the corner.
    window->update = window->updatePending ? Union(window->update, area) : area;
    window->updatePending = true;
    // Once one call has asked for erasing, a later call without it does not take that back.
    window->erasePending = window->erasePending || erase;
    for (HWND hwnd : window->children) {
        Window* child = Find(hwnd);
        if (!(child->style & WS_VISIBLE)) {
            continue;
        }
        // Moves the overlap from parent to child coordinates: area {0,0,50,50} and a child at
        // {30,40,80,90} overlap in {30,40,50,50}, which is {0,0,20,10} in the child.
        RECT overlap = Intersect(area, child->rect);
        if (!Empty(overlap)) {
            RECT inChild = Offset(overlap, -child->rect.left, -child->rect.top);
            InvalidateLocked(child, &inChild, erase);
        }
    }
    // The owning thread may be asleep in NextMessage, which has to scan again to find the new
    // WM_PAINT.
    WakeThread(*window->thread);
}

HWND FindWindowToPaint(ThreadQueue& queue, HWND filter) {
    for (auto it = S().topLevels.rbegin(); it != S().topLevels.rend(); ++it) {
        if (HWND found = FindInTree(Find(*it), queue, filter, false)) {
            return found;
        }
    }
    return nullptr;
}

// Unlike the bare flag, this also asks that the whole chain of ancestors is visible; an update on
// a hidden window stays pending without counting as work.
bool NeedsPaint(const Window* window) {
    return window->updatePending && IsVisibleChain(window);
}

// Copies what was drawn from the working surface to the committed one that CurrentScene hands out.
// The rectangle is in store coordinates, and the lock must be held.
void CommitSurface(Window* window, const RECT& drawn) {
    Window* top = FindTopLevel(window);
    if (!top || !top->surface || Empty(drawn)) {
        return;
    }
    const gdi::Surface& working = top->surface->working;
    gdi::Surface& committed = top->surface->committed;
    // After a size change, or on the first commit, the pixels of the two surfaces do not line up,
    // so everything is copied and the whole screen counts as changed.
    if (committed.width != working.width || committed.height != working.height) {
        committed = working;
        MarkScreenChanged();
        return;
    }
    // Limits the copy to the surface, because the offsets below are used unchecked.
    const RECT r = Intersect(drawn, RECT{0, 0, working.width, working.height});
    for (LONG y = r.top; y < r.bottom; ++y) {
        // Rows lie one after another: at width 176, row 2 starts at 352, so columns 10 to 30 are
        // pixels 362 up to 382.
        const size_t at = static_cast<size_t>(y) * working.width;
        std::copy(working.pixels.begin() + at + r.left, working.pixels.begin() + at + r.right,
                  committed.pixels.begin() + at + r.left);
    }
    // Damage is recorded in screen coordinates, hence the shift by the window's position.
    MarkScreenDamaged(Offset(r, top->rect.left, top->rect.top));
}

} // namespace handset::user

using namespace handset::user;

namespace {

// The window of this thread whose update held its whole client, background and all, when
// it was last invalidated: nothing can be added to it until it is painted, validated or
// sized, or windows come or go, so it is answered without the lock until then.
struct LastInvalidated {
    HWND hwnd = nullptr;
    uint64_t changes = 0;
};

thread_local LastInvalidated lastInvalidated;

} // namespace

BOOL WINAPI InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    if (hwnd != nullptr && lastInvalidated.hwnd == hwnd &&
        lastInvalidated.changes == S().windowChanges.load(std::memory_order_acquire)) {
        return TRUE;
    }
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A control told many times of changes before it paints (a list filled row by row)
    // has nothing to add once its update holds the area, and its thread was woken when
    // the update was recorded. (Showing or moving a window goes through the whole road,
    // which wakes the thread of a window that became visible with an update.)
    const RECT area = rect ? Intersect(*rect, ClientRect(window)) : ClientRect(window);
    if (!window->children.empty() || !window->updatePending || (erase && !window->erasePending) ||
        !Contains(window->update, area)) {
        InvalidateLocked(window, rect, erase);
    }
    if (window->children.empty() && window->updatePending && window->erasePending &&
        Contains(window->update, ClientRect(window)) &&
        window->thread.get() == CurrentQueueIfAny()) {
        lastInvalidated = {hwnd, S().windowChanges.load(std::memory_order_relaxed)};
    }
    return TRUE;
}

BOOL WINAPI ValidateRect(HWND hwnd, const RECT* rect) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (!rect || Contains(*rect, window->update)) {
        window->updatePending = false;
        window->erasePending = false;
        window->update = RECT{};
        WindowsChanged();
    }
    return TRUE;
}

// Only reads the update; it stays pending, unlike after BeginPaint.
BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window) {
        return FALSE;
    }
    if (rect) {
        *rect = window->updatePending ? window->update : RECT{};
    }
    return window->updatePending;
}

// Sends WM_PAINT straight to each window in the subtree that needs it, without waiting for the
// message loop to get there.
BOOL WINAPI UpdateWindow(HWND hwnd) {
    // Handles are kept and not pointers, because a window procedure called below may destroy
    // windows that are still in the list.
    std::vector<HWND> pending;
    {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        CollectNeedingPaint(window, pending);
    }
    for (HWND w : pending) {
        // An earlier WM_PAINT may have validated, hidden or destroyed this window, so it is
        // checked again right before sending.
        bool still;
        {
            Lock lock(S().lock);
            Window* window = Find(w);
            still = window && NeedsPaint(window);
        }
        if (still) {
            SendMessageW(w, WM_PAINT, 0, 0);
        }
    }
    return TRUE;
}

HDC WINAPI GetDC(HWND hwnd) {
    if (!hwnd) {
        // Nothing drawn here reaches the screen; it serves to read metrics.
        thread_local handset::gdi::Surface scratch;
        // The surface is sized on first use and then shared by all windowless DCs of this thread.
        if (scratch.width == 0) {
            scratch.Resize(176, 220);
        }
        return handset::gdi::CreateSurfaceDC(&scratch, POINT{0, 0}, RECT{0, 0, 176, 220}, nullptr);
    }
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    return MakeDC(window, nullptr);
}

int WINAPI ReleaseDC(HWND hwnd, HDC hdc) {
    if (!hdc) {
        return 0;
    }
    // Only what the DC drew reaches the screen's copy; a DC that only measured copies nothing.
    const RECT drawn = handset::gdi::DeleteSurfaceDC(hdc);
    // A DC without a window has nothing to commit. If the window has been destroyed meanwhile, the
    // DC is still deleted and the call still succeeds.
    if (hwnd && !Empty(drawn)) {
        Lock lock(S().lock);
        if (Window* window = Find(hwnd)) {
            CommitSurface(window, drawn);
        }
    }
    return 1;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
    if (!paint) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    *paint = PAINTSTRUCT{};
    HDC dc;
    bool erase;
    {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        RECT update = window->updatePending ? window->update : RECT{};
        erase = window->erasePending;
        window->updatePending = false;
        window->erasePending = false;
        window->update = RECT{};
        WindowsChanged();
        dc = MakeDC(window, &update);
        paint->rcPaint = update;
    }
    // The texts outside the update stay on the screen, and so in the UI dump.
    handset::gdi::ForgetDrawnTexts(hwnd, paint->rcPaint);
    paint->hdc = dc;
    paint->fErase = TRUE;
    if (erase) {
        paint->fErase =
            SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
    }
    return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (!paint || !paint->hdc) {
        return FALSE;
    }
    return ReleaseDC(hwnd, paint->hdc) ? TRUE : FALSE;
}
