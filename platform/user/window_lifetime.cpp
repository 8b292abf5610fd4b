// Creating and destroying windows.
#include "window_state.h"

#include <algorithm>

#include "handset/faults.h"
#include "handset/surface.h"

namespace handset::user {

namespace {

// Default place of a top-level window: 176 wide and 180 high, which leaves 20 rows free above and
// below on the 220-row screen.
constexpr RECT kClientArea{0, 20, 176, 200};

// Removes each reference that the lists and the thread's queue hold to the window, but leaves the
// window itself in the map for the caller to erase. Needs the lock held and sends no messages, so
// orderly focus changes must have happened before.
void Unlink(Window* window) {
    State& s = S();
    if (window->IsChild()) {
        if (Window* parent = Find(window->parent)) {
            auto& siblings = parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), window->handle),
                           siblings.end());
        }
    } else {
        s.topLevels.erase(std::remove(s.topLevels.begin(), s.topLevels.end(), window->handle),
                          s.topLevels.end());
    }
    ThreadQueue& queue = *window->thread;
    auto& timers = queue.timers;
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [&](const Timer& t) { return t.hwnd == window->handle; }),
                 timers.end());
    if (queue.focus == window->handle) {
        queue.focus = nullptr;
    }
    if (queue.active == window->handle) {
        queue.active = nullptr;
    }
    if (s.foreground == window->handle) {
        s.foreground = nullptr;
    }
    // Balances the increment in CreateWindowOfClass, so it must run exactly once per window.
    --queue.windowCount;
}

void SendDestroy(HWND hwnd) {
    SendMessageW(hwnd, WM_DESTROY, 0, 0);
    // The child list is read after the window's own handler has run, so it reflects what that
    // handler created or destroyed. Copying it lets the lock go before the children's handlers
    // run.
    std::vector<HWND> children;
    {
        Lock lock(S().lock);
        if (Window* window = Find(hwnd)) {
            children = window->children;
        }
    }
    for (HWND child : children) {
        SendDestroy(child);
    }
}

void SendNcDestroyAndFree(HWND hwnd) {
    std::vector<HWND> children;
    {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (!window) {
            return;
        }
        children = window->children;
    }
    // Children are freed before their parent, so Unlink can still find the parent and take each
    // child off its list.
    for (HWND child : children) {
        SendNcDestroyAndFree(child);
    }
    // The window is still in the map while its procedure handles this last message, so its handle
    // keeps working there.
    SendMessageW(hwnd, WM_NCDESTROY, 0, 0);
    {
        Lock lock(S().lock);
        if (Window* window = Find(hwnd)) {
            Unlink(window);
            // The map owns the window, so this frees it and the pointer is dead from here on.
            // Unlink reads the window and therefore has to come first.
            S().windows.erase(reinterpret_cast<uintptr_t>(hwnd));
            // Without this, InvalidateRect could go on answering TRUE for the freed handle from
            // its remembered result.
            WindowsChanged();
        }
        MarkScreenChanged();
    }
    gdi::ForgetWindow(hwnd);
}

} // namespace

// Registers the window under the lock, then sends WM_CREATE and WM_SIZE and shows it with the lock
// released. The handle is already valid during WM_CREATE. Returns null when the parent or owner is
// not found, when WM_CREATE answers -1, or when the window is gone after it.
HWND CreateWindowOfClass(std::shared_ptr<WindowClass> cls, DWORD exStyle, LPCWSTR className,
                         LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                         std::unique_ptr<DialogInfo> dialog) {
    auto queue = CurrentQueue();
    HWND hwnd;
    {
        Lock lock(S().lock);
        State& s = S();
        Window* parentWindow = nullptr;
        HWND owner = nullptr;
        if (style & WS_CHILD) {
            parentWindow = Find(parent);
            if (!parentWindow) {
                SetLastError(ERROR_TLW_WITH_WSCHILD);
                return nullptr;
            }
            // The default in x settles y as well, and the one in width settles height; y and
            // height are not tested themselves.
            if (x == CW_USEDEFAULT) {
                x = y = 0;
            }
            if (width == CW_USEDEFAULT) {
                width = height = 0;
            }
        } else {
            if (parent) {
                // An owner is a top-level window, so when a child is passed as parent, its
                // top-level window is taken instead.
                Window* ownerWindow = FindTopLevel(Find(parent));
                if (!ownerWindow) {
                    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
                    return nullptr;
                }
                owner = ownerWindow->handle;
            }
            if (x == CW_USEDEFAULT) {
                x = kClientArea.left;
                y = kClientArea.top;
            }
            if (width == CW_USEDEFAULT) {
                width = kClientArea.right - kClientArea.left;
                height = kClientArea.bottom - kClientArea.top;
            }
        }
        // Has to follow the default handling: CW_USEDEFAULT is itself a negative int and would be
        // flattened to 0 here before it was recognised.
        width = std::max(width, 0);
        height = std::max(height, 0);

        auto window = std::make_unique<Window>();
        // Handles come from a counter rather than an address, so a stale handle does not come to
        // name the next window created.
        s.nextHandle += 4;
        hwnd = reinterpret_cast<HWND>(s.nextHandle);
        window->handle = hwnd;
        window->cls = cls;
        window->proc = cls->proc;
        // WS_VISIBLE is held back so that the ShowWindow call at the end sees a change from hidden
        // to visible. With the bit set already, that call would send no WM_SHOWWINDOW and
        // invalidate nothing.
        window->style = style & ~WS_VISIBLE;
        window->exStyle = exStyle;
        window->text = windowName ? windowName : u"";
        window->rect = RECT{x, y, x + width, y + height};
        window->instance = instance;
        window->extra.assign(static_cast<size_t>(cls->windowExtra), 0);
        window->thread = queue;
        window->dialog = std::move(dialog);
        if (parentWindow) {
            window->parent = parent;
            // For a child the menu argument carries the control's id.
            window->id = reinterpret_cast<UINT_PTR>(menu);
            parentWindow->children.push_back(hwnd); // at the bottom: tab order is creation order
        } else {
            window->owner = owner;
            window->surface = std::make_unique<TopSurface>();
            window->surface->working.Resize(width, height);
            window->surface->committed.Resize(width, height);
            // A new top-level window starts at the front, unlike a child, which starts behind its
            // siblings.
            s.topLevels.insert(s.topLevels.begin(), hwnd);
        }
        ++queue->windowCount;
        s.windows.emplace(reinterpret_cast<uintptr_t>(hwnd), std::move(window));
        WindowsChanged();
    }

    // The handler sees the position and size after defaults and clamping, but the style as the
    // caller gave it, with WS_VISIBLE still in it.
    CREATESTRUCTW create{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    if (SendMessageW(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // The WM_CREATE handler may have destroyed the window while answering something other than -1.
    if (!IsWindow(hwnd)) {
        return nullptr;
    }
    SendMessageW(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (style & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return hwnd;
}

// Drops a thread's windows without sending them any message. Takes no lock itself, so the caller
// must hold it.
void ForgetThreadWindows(ThreadQueue& queue) {
    State& s = S();
    std::vector<HWND> gone;
    for (auto& [key, window] : s.windows) {
        if (window->thread.get() == &queue) {
            gone.push_back(window->handle);
        }
    }
    // Unlinks all the windows before freeing the first. The handles come in map order, not tree
    // order, so freeing as it went could remove a parent before its child was taken off the
    // parent's list.
    for (HWND hwnd : gone) {
        if (Window* window = Find(hwnd)) {
            Unlink(window);
        }
    }
    for (HWND hwnd : gone) {
        s.windows.erase(reinterpret_cast<uintptr_t>(hwnd));
        gdi::ForgetWindow(hwnd);
    }
    WindowsChanged();
    // Unlink clears the foreground when it was one of these windows; the frontmost visible window
    // left takes its place, or none does.
    if (!s.foreground) {
        for (HWND top : s.topLevels) {
            if (IsVisibleChain(Find(top))) {
                s.foreground = top;
                break;
            }
        }
    }
    MarkScreenChanged();
}

} // namespace handset::user

using namespace handset::user;

HWND WINAPI CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    if (handset::faults::Check("CreateWindowExW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto cls = FindClassByName(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    std::unique_ptr<DialogInfo> dialog;
    // A window made directly from the dialog class needs its DialogInfo too, since
    // CreateWindowOfClass just stores what it is handed.
    if (cls == DialogClass()) {
        dialog = std::make_unique<DialogInfo>();
    }
    return CreateWindowOfClass(cls, exStyle, className, windowName, style, x, y, width, height,
                               parent, menu, instance, param, std::move(dialog));
}

BOOL WINAPI IsWindow(HWND hwnd) {
    Lock lock(S().lock);
    return Find(hwnd) != nullptr;
}

// Hides the window or repaints beneath it, destroys the windows it owns, moves the focus out, and
// only then sends the destroy messages. Fails for a window of another thread.
BOOL WINAPI DestroyWindow(HWND hwnd) {
    bool child;
    HWND parent;
    {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (!window) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (window->thread.get() != CurrentQueueIfAny()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler further down may call DestroyWindow on the same window again; the flag makes
        // that nested call succeed at once instead of tearing the window down twice.
        if (window->destroying) {
            return TRUE;
        }
        window->destroying = true;
        child = window->IsChild();
        parent = window->parent;
    }

    if (child) {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (window->style & WS_VISIBLE) {
            RECT area = window->rect;
            InvalidateLocked(Find(parent), &area, true);
        }
    } else {
        ShowWindow(hwnd, SW_HIDE);
        bool wasActive;
        {
            Lock lock(S().lock);
            wasActive = CurrentQueueIfAny()->active == hwnd;
        }
        if (wasActive) {
            ActivateOtherWindow(hwnd);
        }
        // The handles are gathered first because each DestroyWindow below alters topLevels and
        // runs handlers that need the lock released. Owned windows of other threads are left out,
        // as destroying them from here would be refused.
        std::vector<HWND> owned;
        {
            Lock lock(S().lock);
            for (HWND top : S().topLevels) {
                Window* other = Find(top);
                if (other->owner == hwnd && other->thread.get() == CurrentQueueIfAny()) {
                    owned.push_back(top);
                }
            }
        }
        for (HWND o : owned) {
            DestroyWindow(o);
        }
    }

    bool focusInside;
    {
        Lock lock(S().lock);
        // Looked up again, since hiding the window and destroying the owned ones ran handlers
        // without the lock.
        Window* window = Find(hwnd);
        Window* focus = Find(CurrentQueueIfAny()->focus);
        focusInside = window && focus && (focus == window || IsDescendant(window, focus));
    }
    if (focusInside) {
        SetFocusInternal(child ? parent : nullptr);
    }

    // Two passes over the tree: WM_DESTROY goes from the window down to its children while all of
    // them still exist, then WM_NCDESTROY and the freeing go from the children up.
    SendDestroy(hwnd);
    SendNcDestroyAndFree(hwnd);
    return TRUE;
}
