#include "parent_window.h"

#include <commctrl.h>

#include <utility>

#include "handset/controls.h"

namespace vt_test {

namespace {

ParentWindow* g_current = nullptr;

const char16_t kClass[] = u"ControlsTestParent";

} // namespace

ParentWindow::ParentWindow() {
    handset::controls::RegisterClasses();
    WNDCLASSW cls{};
    cls.lpfnWndProc = Proc;
    cls.lpszClassName = kClass;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassW(&cls);
    // Set before the window is made, because CreateWindowExW already sends messages to Proc.
    g_current = this;
    window_ = CreateWindowExW(0, kClass, u"Parent", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
}

ParentWindow::~ParentWindow() {
    DestroyWindow(window_);
    g_current = nullptr;
}

HWND ParentWindow::CreateChild(const char16_t* className, DWORD style, RECT rect, int id,
                               const char16_t* text, DWORD exStyle) {
    return CreateWindowExW(exStyle, className, text, WS_CHILD | style, rect.left, rect.top,
                           rect.right - rect.left, rect.bottom - rect.top, window_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
}

std::vector<std::string> ParentWindow::Take() {
    return std::exchange(lines_, {});
}

LRESULT CALLBACK ParentWindow::Proc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    ParentWindow* self = g_current;
    if (self == nullptr) {
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    switch (msg) {
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        // Custom draw is recorded by the tests that look at it.
        if (header->code != NM_CUSTOMDRAW) {
            self->lines_.push_back("NOTIFY " + std::to_string(header->idFrom) + " " +
                                   std::to_string(static_cast<int>(header->code)));
        }
        break;
    }
    case WM_COMMAND:
        self->lines_.push_back("COMMAND " + std::to_string(LOWORD(wParam)) + " " +
                               std::to_string(HIWORD(wParam)));
        break;
    default: break;
    }
    // Stays 0 if a handler takes the message without giving an answer.
    LRESULT result = 0;
    if (self->handler_ && self->handler_(window, msg, wParam, lParam, &result)) {
        return result;
    }
    return DefWindowProcW(window, msg, wParam, lParam);
}

void PressKey(HWND window, UINT vk) {
    SendMessageW(window, WM_KEYDOWN, vk, 1);
    // The characters TranslateMessage makes of the keypad's keys.
    const WPARAM character = vk == VK_RETURN            ? u'\r'
                             : vk == VK_F8              ? u'*'
                             : vk == VK_F9              ? u'#'
                             : (vk >= '0' && vk <= '9') ? vk
                                                        : 0;
    if (character != 0) {
        SendMessageW(window, WM_CHAR, character, 1);
    }
    SendMessageW(window, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

void TypeText(HWND window, const std::u16string& text) {
    for (char16_t c : text) {
        SendMessageW(window, WM_CHAR, c, 1);
    }
}

std::u16string WindowText(HWND window) {
    int length = GetWindowTextLengthW(window);
    // One more unit makes room for the terminator; the resize then cuts to what was copied.
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

} // namespace vt_test
