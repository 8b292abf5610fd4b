// What a window does with a message its procedure leaves alone.
#include "window_state.h"

#include <algorithm>

using namespace handset::user;

// Each case takes the lock for itself, so that FillRect, BeginPaint and DestroyWindow are called
// after it has been released or without it being taken here.
LRESULT WINAPI DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT: {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (!window) {
            return FALSE;
        }
        LPCWSTR text = reinterpret_cast<LPCWSTR>(lParam);
        window->text = text ? text : u"";
        // The caption bar shows the foreground window's text; a child shows its own
        // text by painting it.
        if (window->IsChild()) {
            MarkScreenDamaged(RECT{});
        } else {
            MarkScreenChanged();
        }
        return TRUE;
    }
    case WM_GETTEXT: {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        LPWSTR buffer = reinterpret_cast<LPWSTR>(lParam);
        if (!window || !buffer || wParam == 0) {
            return 0;
        }
        // wParam counts the terminator. For "Hello" and wParam 5, count is min(5, 4) = 4 and the
        // caller gets "Hell". The zero test above keeps the subtraction from wrapping.
        size_t count = std::min(window->text.size(), static_cast<size_t>(wParam) - 1);
        std::copy_n(window->text.begin(), count, buffer);
        buffer[count] = 0;
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        return window ? static_cast<LRESULT>(window->text.size()) : 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush;
        RECT client;
        {
            Lock lock(S().lock);
            Window* window = Find(hwnd);
            if (!window) {
                return 0;
            }
            // Brush and rectangle are copied out under the lock because the window pointer must
            // not be used once it is released.
            brush = window->cls->background;
            client = ClientRect(window);
        }
        // A class without a brush reports 0, which tells the sender that the background was not
        // erased.
        if (!brush) {
            return 0;
        }
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // Nothing is drawn, but the pair validates the update region; without it the window would
        // keep getting WM_PAINT.
        if (BeginPaint(hwnd, &paint)) {
            EndPaint(hwnd, &paint);
        }
        return 0;
    }
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    default: return 0;
    }
}

LRESULT WINAPI CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return CallProc(proc, hwnd, msg, wParam, lParam);
}
