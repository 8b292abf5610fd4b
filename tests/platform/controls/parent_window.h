// A top-level window for the controls to live in, which records what they tell it and
// lets a test answer their notifications.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace vt_test {

class ParentWindow {
  public:
    // Answers a message the parent receives; return false to leave it to the default.
    using Handler = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;

    ParentWindow();
    ~ParentWindow();

    HWND Handle() const { return window_; }
    HWND CreateChild(const char16_t* className, DWORD style, RECT rect, int id = 5,
                     const char16_t* text = u"", DWORD exStyle = 0);
    void OnMessage(Handler handler) { handler_ = std::move(handler); }

    // "NOTIFY id code", "COMMAND id code", "DRAWITEM ...", "MEASUREITEM id" lines since
    // the last Take, oldest first.
    std::vector<std::string> Take();
    void Note(const std::string& line) { lines_.push_back(line); }

  private:
    static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);

    HWND window_ = nullptr;
    Handler handler_;
    std::vector<std::string> lines_;
};

// Sends a key press to a window as the message loop would deliver it: WM_KEYDOWN, then
// the WM_CHAR that TranslateMessage makes of it, then WM_KEYUP.
void PressKey(HWND window, UINT vk);
void TypeText(HWND window, const std::u16string& text);

std::u16string WindowText(HWND window);

} // namespace vt_test
