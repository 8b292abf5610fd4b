// Records the messages windows receive, as readable lines compared with tables:
// "main: WM_ACTIVATE WA_ACTIVE dialog".
#pragma once

#include <windows.h>

#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace vt_test {

class MessageLog {
  public:
    // The next window that logs a message without a name gets this one.
    static void NameNext(const std::string& name);
    static void Name(HWND hwnd, const std::string& name);
    static std::string NameOf(HWND hwnd);

    // Only these messages are recorded (all when empty).
    static void Only(std::initializer_list<UINT> messages);
    static void Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    static void Note(const std::string& line); // a line of the test's own
    static std::vector<std::string> Take();    // and clear
    static void Clear();
};

// A window procedure that records and then defers to DefWindowProcW.
LRESULT CALLBACK LoggingWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Registers LoggingWindowProc under `name` (white background); answers the atom.
ATOM RegisterLoggingClass(const char16_t* name, WNDPROC proc = LoggingWindowProc);

} // namespace vt_test
