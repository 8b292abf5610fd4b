// Visibility, position, size, z-order and the enabled state of windows.
#include "window_state.h"

#include <algorithm>

namespace handset::user {
namespace {

// The area a child covers, repainted in its parent when the child moves or hides.
void InvalidateUnder(Window* window) {
    // The child's rect is in its parent's client coordinates, which is what InvalidateLocked
    // expects for the parent, so it passes unshifted. Call this while the old rect and the old
    // WS_VISIBLE bit still stand: afterwards the area would be the new one, or the test would fail
    // and the parent would keep the child's stale pixels.
    if (window->IsChild() && (window->style & WS_VISIBLE)) {
        RECT area = window->rect;
        InvalidateLocked(Find(window->parent), &area, true);
    } else if (!window->IsChild()) {
        // A top-level window draws into a surface of its own, so the windows beneath it lost no
        // pixels and the screen only has to be composed again.
        MarkScreenChanged();
    }
}

bool Activates(int command) {
    return command != SW_HIDE && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE &&
           command != SW_MINIMIZE;
}

} // namespace
} // namespace handset::user

using namespace handset::user;

// Works in steps that each take the lock afresh, because the messages and focus changes between
// them can run window procedures that call back into these functions. The result is the window's
// own WS_VISIBLE bit from before the call, also when the window dies on the way.
BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    bool wasVisible;
    bool child;
    bool activate = false;
    {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasVisible = window->style & WS_VISIBLE;
        child = window->IsChild();
        // Activation is decided here but carried out last, once the window is visible. It needs a
        // top-level window of the calling thread that is enabled, accepts activation and is not
        // active already.
        if (!child && command != SW_HIDE && Activates(command) &&
            !(window->exStyle & WS_EX_NOACTIVATE) && !(window->style & WS_DISABLED) &&
            window->thread.get() == CurrentQueueIfAny() && window->thread->active != hwnd) {
            activate = true;
        }
    }
    const bool show = command != SW_HIDE;
    // Showing a visible window or hiding a hidden one sends no WM_SHOWWINDOW and repaints nothing,
    // though the focus and activation steps below still run.
    if (show != wasVisible) {
        SendMessageW(hwnd, WM_SHOWWINDOW, show, 0);
        Lock lock(S().lock);
        // Looked up again because the WM_SHOWWINDOW handler ran without the lock and may have
        // destroyed the window.
        Window* window = Find(hwnd);
        if (!window) {
            return wasVisible;
        }
        if (show) {
            window->style |= WS_VISIBLE;
            InvalidateLocked(window, nullptr, true);
            MarkScreenChanged();
        } else {
            // Has to come before the bit is cleared, since InvalidateUnder skips a child that is
            // not marked visible.
            InvalidateUnder(window);
            window->style &= ~WS_VISIBLE;
            MarkScreenChanged();
        }
    }
    if (!show) {
        bool focusInside = false;
        bool wasActive = false;
        HWND parent = nullptr;
        {
            Lock lock(S().lock);
            Window* window = Find(hwnd);
            ThreadQueue* queue = CurrentQueueIfAny();
            // Focus and activation belong to a thread's queue, so hiding a window of another
            // thread leaves both flags false and moves neither.
            if (window && queue && window->thread.get() == queue) {
                Window* focus = Find(queue->focus);
                // A hidden child hands the focus to its parent, whether it held the focus itself
                // or one of its descendants did. A top-level window gives up activation instead.
                focusInside = child && focus && (focus == window || IsDescendant(window, focus));
                wasActive = !child && queue->active == hwnd;
                parent = window->parent;
            }
        }
        if (focusInside) {
            SetFocusInternal(parent);
        }
        if (wasActive) {
            ActivateOtherWindow(hwnd);
        }
    } else if (activate) {
        SetActiveInternal(hwnd, true);
    }
    return wasVisible;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    return window && IsVisibleChain(window);
}

BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
    bool wasDisabled;
    bool focusInside = false;
    {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        wasDisabled = window->style & WS_DISABLED;
        // Nothing to do when the state already matches: with the window disabled and enable FALSE,
        // both sides are true, so the call returns without touching the focus or sending
        // WM_ENABLE.
        if (wasDisabled == !enable) {
            return wasDisabled;
        }
        if (enable) {
            window->style &= ~WS_DISABLED;
        } else {
            window->style |= WS_DISABLED;
            ThreadQueue* queue = CurrentQueueIfAny();
            Window* focus = queue ? Find(queue->focus) : nullptr;
            focusInside = focus && window->thread.get() == queue &&
                          (focus == window || IsDescendant(window, focus));
            // A dialog gets its focus back when it is enabled and activated again.
            Window* top = FindTopLevel(window);
            if (focusInside && top->dialog) {
                top->dialog->savedFocus = focus->handle;
            }
        }
    }
    // The focus is cleared after the lock is released and before WM_ENABLE, so that handler runs
    // with the style bit already changed and the focus already taken away.
    if (focusInside) {
        SetFocusInternal(nullptr);
    }
    SendMessageW(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    return window && !(window->style & WS_DISABLED);
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    *rect = ClientRect(window);
    return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window || !rect) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The client origin doubles as the window's corner and the size comes from the stored rect, so
    // a window here has no frame around its client area.
    POINT origin = ClientOriginOnScreen(window);
    *rect = RECT{origin.x, origin.y, origin.x + window->Width(), origin.y + window->Height()};
    return TRUE;
}

// Geometry and z-order change together under one lock; the messages follow once it is released,
// and showing or hiding comes last. x and y are relative to the parent for a child and to the
// screen for a top-level window.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    bool sized = false;
    bool moved = false;
    RECT rect;
    {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        rect = window->rect;
        if (!(flags & SWP_NOMOVE)) {
            rect = RECT{x, y, x + window->Width(), y + window->Height()};
        }
        if (!(flags & SWP_NOSIZE)) {
            // Sizes count from the corner settled above, and negative ones become 0. A window at
            // {10, 20, 60, 50} sent to 30, 40 with size 80 by 10 is first {30, 40, 80, 70}, then
            // {30, 40, 110, 50}.
            rect.right = rect.left + std::max(cx, 0);
            rect.bottom = rect.top + std::max(cy, 0);
        }
        // Both flags compare results, not the caller's flags, so a call that names the present
        // position and size repaints nothing and sends neither WM_MOVE nor WM_SIZE.
        moved = rect.left != window->rect.left || rect.top != window->rect.top;
        sized =
            rect.right - rect.left != window->Width() || rect.bottom - rect.top != window->Height();
        if (moved || sized) {
            if (!(flags & SWP_NOREDRAW)) {
                InvalidateUnder(window);
            }
            window->rect = rect;
            // InvalidateRect answers without the lock for a window whose update held its whole
            // client. A new size changes what whole means, so the counter must move; a mere move
            // leaves that answer valid.
            if (sized) {
                WindowsChanged();
            }
            // Children have no surface. Both copies are resized together so that CommitSurface
            // finds equal sizes and copies just the drawn part.
            if (window->surface && sized) {
                window->surface->working.Resize(window->Width(), window->Height());
                window->surface->committed.Resize(window->Width(), window->Height());
            }
            if (!(flags & SWP_NOREDRAW)) {
                InvalidateLocked(window, nullptr, true);
            }
            MarkScreenChanged();
        }
        if (!(flags & SWP_NOZORDER)) {
            // Both lists run front to back, so the beginning is the top of the z-order.
            std::vector<HWND>& list =
                window->IsChild() ? Find(window->parent)->children : S().topLevels;
            list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
            if (insertAfter == HWND_BOTTOM) {
                list.push_back(hwnd);
            } else if (insertAfter == HWND_TOP || insertAfter == HWND_TOPMOST ||
                       insertAfter == HWND_NOTOPMOST) {
                // HWND_TOPMOST and HWND_NOTOPMOST act as HWND_TOP does: the window goes to the
                // front once, and no style bit records more than that.
                list.insert(list.begin(), hwnd);
            } else {
                auto it = std::find(list.begin(), list.end(), insertAfter);
                // The window lands right behind insertAfter: in a list 4, 8, 12, placing 12 after
                // 4 gives 4, 12, 8. A handle not in the list puts it at the front, and so does its
                // own, which was just erased.
                list.insert(it == list.end() ? list.begin() : it + 1, hwnd);
            }
            // Siblings share the pixels of one top-level surface, so a child must be drawn again
            // when its order changes. Top-level windows keep their own pixels.
            if (window->IsChild()) {
                InvalidateLocked(window, nullptr, true);
            }
            MarkScreenChanged();
        }
    }
    if (moved) {
        SendMessageW(hwnd, WM_MOVE, 0, MAKELPARAM(rect.left, rect.top));
    }
    if (sized) {
        SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(rect.right - rect.left, rect.bottom - rect.top));
    }
    // SWP_SHOWWINDOW wins if both flags are given. SWP_NOACTIVATE matters only here, where it
    // picks a command that Activates turns down.
    if (flags & SWP_SHOWWINDOW) {
        ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    } else if (flags & SWP_HIDEWINDOW) {
        ShowWindow(hwnd, SW_HIDE);
    }
    return TRUE;
}

BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height,
                        SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL WINAPI BringWindowToTop(HWND hwnd) {
    // Without SWP_SHOWWINDOW the call never reaches ShowWindow, so a hidden window stays hidden
    // and none is activated.
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window || !point) {
        return FALSE;
    }
    POINT origin = ClientOriginOnScreen(window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    Lock lock(S().lock);
    Window* window = Find(hwnd);
    if (!window || !point) {
        return FALSE;
    }
    POINT origin = ClientOriginOnScreen(window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// A null handle stands for the screen, whose origin is 0, 0. An unknown handle returns 0 with the
// points untouched, but 0 is also the result when both origins coincide.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
    Lock lock(S().lock);
    POINT a{0, 0};
    POINT b{0, 0};
    if (from) {
        Window* window = Find(from);
        if (!window) {
            return 0;
        }
        a = ClientOriginOnScreen(window);
    }
    if (to) {
        Window* window = Find(to);
        if (!window) {
            return 0;
        }
        b = ClientOriginOnScreen(window);
    }
    // From a client origin of 0, 20 to one of 10, 50 the shift is -10, -30, so the point 15, 40
    // becomes 5, 10.
    const LONG dx = a.x - b.x;
    const LONG dy = a.y - b.y;
    for (UINT i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is packed with dx in the low word and dy in the high word. The casts keep the sign
    // bits of a negative dx out of the upper half.
    return MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy));
}

int WINAPI GetSystemMetrics(int index) {
    switch (index) {
    // Matches the size of the scratch surface that GetDC hands out for a null window; the two
    // should change together.
    case SM_CXSCREEN: return 176;
    case SM_CYSCREEN: return 220;
    default: return 0;
    }
}
