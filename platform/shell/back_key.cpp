// The Back key handed on by a window that took it over.
#include <aygshell.h>

#include <string_view>

namespace {

bool IsClass(HWND window, std::u16string_view name) {
    WCHAR buffer[32] = {};
    int length = GetClassNameW(window, buffer, 32);
    std::u16string_view found(buffer, static_cast<size_t>(length > 0 ? length : 0));
    if (found.size() != name.size()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c; };
        if (lower(found[i]) != lower(name[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

void WINAPI SHSendBackToFocusWindow(UINT message, WPARAM, LPARAM lParam) {
    if (message != WM_HOTKEY || HIWORD(lParam) != VK_TBACK || (LOWORD(lParam) & MOD_KEYUP)) {
        return;
    }
    HWND focus = GetFocus();
    if (focus != nullptr && IsClass(focus, u"Edit")) {
        SendMessageW(focus, WM_CHAR, VK_BACK, 0);
        return;
    }
    // Elsewhere Back does what it does without the override: a dialog is cancelled.
    HWND front = GetForegroundWindow();
    if (front != nullptr && IsClass(front, u"Dialog")) {
        PostMessageW(front, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}
