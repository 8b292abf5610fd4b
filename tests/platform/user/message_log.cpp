/*
 * Turns window messages into text lines in one shared list that tests take and compare. Record
 * names the window if a name is pending, drops messages outside the filter and appends the rest;
 * Note appends a finished line, and Take hands over the list and leaves it empty. One mutex guards
 * all of this state, because windows of different threads log here. Names and the filter outlive
 * Take and Clear.
 */
#include "message_log.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace vt_test {
namespace {

std::mutex mutex;
std::map<HWND, std::string> names;
std::string pendingName;
std::set<UINT> only;
std::vector<std::string> lines;

// Reads the names without locking: callers already hold the mutex, and locking it twice on one
// thread is not allowed. An unnamed window appears as its handle value.
std::string Name(HWND hwnd) {
    if (!hwnd) {
        return "(none)";
    }
    auto it = names.find(hwnd);
    if (it != names.end()) {
        return it->second;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%p", static_cast<void*>(hwnd));
    return text;
}

std::string Hex(uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%lx", static_cast<unsigned long>(value));
    return text;
}

// Also needs the mutex held, since window arguments are looked up through Name.
std::string Describe(UINT msg, WPARAM wParam, LPARAM lParam) {
    auto hwndArg = [](uintptr_t value) { return Name(reinterpret_cast<HWND>(value)); };
    switch (msg) {
    case WM_CREATE: return "WM_CREATE";
    case WM_DESTROY: return "WM_DESTROY";
    case WM_NCDESTROY: return "WM_NCDESTROY";
    case WM_SIZE:
        return "WM_SIZE " + std::to_string(LOWORD(lParam)) + "x" + std::to_string(HIWORD(lParam));
    // Positions are signed: a word of 0xFFFF reads as -1, not 65535.
    case WM_MOVE:
        return "WM_MOVE " + std::to_string(static_cast<short>(LOWORD(lParam))) + "," +
               std::to_string(static_cast<short>(HIWORD(lParam)));
    case WM_SHOWWINDOW: return "WM_SHOWWINDOW " + std::to_string(wParam);
    // The low word alone holds the state, and activation by click also reads as WA_ACTIVE. The
    // window in lParam is the other one, losing or gaining activation.
    case WM_ACTIVATE:
        return std::string("WM_ACTIVATE ") +
               (LOWORD(wParam) == WA_INACTIVE ? "WA_INACTIVE " : "WA_ACTIVE ") +
               hwndArg(static_cast<uintptr_t>(lParam));
    case WM_SETFOCUS: return "WM_SETFOCUS " + hwndArg(wParam);
    case WM_KILLFOCUS: return "WM_KILLFOCUS " + hwndArg(wParam);
    case WM_ENABLE: return "WM_ENABLE " + std::to_string(wParam);
    case WM_INITDIALOG: return "WM_INITDIALOG " + std::to_string(lParam);
    case WM_COMMAND: return "WM_COMMAND " + std::to_string(LOWORD(wParam));
    case WM_KEYDOWN: return "WM_KEYDOWN " + Hex(wParam);
    case WM_KEYUP: return "WM_KEYUP " + Hex(wParam);
    case WM_CHAR: return "WM_CHAR " + Hex(wParam);
    case WM_GETDLGCODE: return "WM_GETDLGCODE " + Hex(wParam);
    case WM_PAINT: return "WM_PAINT";
    case WM_ERASEBKGND: return "WM_ERASEBKGND";
    case WM_SETTEXT: return "WM_SETTEXT";
    case WM_TIMER: return "WM_TIMER " + std::to_string(wParam);
    default: return "message " + Hex(msg);
    }
}

} // namespace

void MessageLog::NameNext(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    pendingName = name;
}

void MessageLog::Name(HWND hwnd, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex);
    names[hwnd] = name;
}

std::string MessageLog::NameOf(HWND hwnd) {
    std::lock_guard<std::mutex> lock(mutex);
    // Qualified because the class has a Name of its own, which would hide the lookup function.
    return vt_test::Name(hwnd);
}

void MessageLog::Only(std::initializer_list<UINT> messages) {
    std::lock_guard<std::mutex> lock(mutex);
    only = messages;
}

void MessageLog::Record(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mutex);
    // Comes before the filter, so a window takes its name from its first message even when that
    // message is not recorded. Otherwise the name could go to a later window.
    if (!names.count(hwnd) && !pendingName.empty()) {
        names[hwnd] = pendingName;
        pendingName.clear();
    }
    if (!only.empty() && !only.count(msg)) {
        return;
    }
    lines.push_back(vt_test::Name(hwnd) + ": " + Describe(msg, wParam, lParam));
}

void MessageLog::Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
}

std::vector<std::string> MessageLog::Take() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<std::string> taken;
    taken.swap(lines);
    return taken;
}

void MessageLog::Clear() {
    Take();
}

LRESULT CALLBACK LoggingWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    MessageLog::Record(hwnd, msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

ATOM RegisterLoggingClass(const char16_t* name, WNDPROC proc) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = proc;
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    cls.lpszClassName = name;
    return RegisterClassW(&cls);
}

} // namespace vt_test
