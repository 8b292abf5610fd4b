// A stand-in for a running first instance, for the second-start tests: on the device
// given, it serves the control socket, takes the "Vantorel" mutex ("mutex" on stdout),
// waits the given milliseconds, then creates a "Vantorel" window with an owned dialog
// behind an unrelated window ("windows"). When a second start raises it, it prints
// "raised FOREGROUND FRONT": the class of the foreground window and of the frontmost
// top-level window.
#include <windows.h>

#include <cstdio>
#include <string>

#include "handset/control_socket.h"
#include "handset/device_root.h"

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void Register(LPCWSTR name) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = Proc;
    windowClass.lpszClassName = name;
    RegisterClassW(&windowClass);
}

std::string ClassOf(HWND hwnd) {
    WCHAR name[64] = {};
    int length = hwnd ? GetClassNameW(hwnd, name, 64) : 0;
    return length > 0 ? std::string(name, name + length) : "none";
}

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || !handset::device::SetRoot(argv[1])) {
        Say("usage: instance_holder DEVICE DELAY_MS");
        return 2;
    }
    std::string error;
    if (!handset::control::StartServer(&error) ||
        !handset::control::WaitUntilServing(std::chrono::seconds(10))) {
        Say("no server " + error);
        return 1;
    }
    handset::control::SetRaiseListener([] {
        // The top-level windows come front first: the first one found is the front one.
        Say("raised " + ClassOf(GetForegroundWindow()) + " " +
            ClassOf(FindWindowW(nullptr, nullptr)));
    });
    if (!CreateMutexW(nullptr, FALSE, TEXT("Vantorel")) || GetLastError() == ERROR_ALREADY_EXISTS) {
        Say("mutex taken");
        return 1;
    }
    Say("mutex");
    Sleep(static_cast<DWORD>(std::stoul(argv[2])));

    Register(TEXT("Vantorel"));
    Register(TEXT("OwnedDialog"));
    Register(TEXT("Other"));
    HWND main = CreateWindowExW(0, TEXT("Vantorel"), TEXT("SMS: Inbox"), WS_VISIBLE, 0, 20, 176,
                                180, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExW(0, TEXT("OwnedDialog"), TEXT("Options"), WS_VISIBLE, 0, 20, 176, 180, main,
                    nullptr, nullptr, nullptr);
    HWND other = CreateWindowExW(0, TEXT("Other"), TEXT("Other"), WS_VISIBLE, 0, 20, 176, 180,
                                 nullptr, nullptr, nullptr, nullptr);
    SetForegroundWindow(other);
    Say("windows " + ClassOf(GetForegroundWindow()) + " " + ClassOf(FindWindowW(nullptr, nullptr)));

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
