#include "common/shell.h"
#include "app/single_instance.h"
#include "resources/resource_ids.h"

namespace {

BOOL RegisterMainWindowClass(HINSTANCE instance) {
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = MainWindowProc;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = MAIN_WINDOW_CLASS;
    return RegisterClassW(&windowClass) != 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int showCommand) {
    ProgramInstance = instance;

    // The first caption, replaced by the folder's while the window is created.
    WCHAR caption[20] = {};
    if (LoadStringW(instance, IDS_MAIN_CAPTION, caption, 20) == 0) {
        return 0;
    }

    BOOL found = FALSE;
    if (FAILED(CheckSingleInstance(MAIN_WINDOW_CLASS, &found)) || found) {
        return 0;
    }

    if (!RegisterMainWindowClass(instance)) {
        return 0;
    }
    HWND window = CreateWindowExW(0, MAIN_WINDOW_CLASS, caption, WS_CLIPCHILDREN, CW_USEDEFAULT,
                                  CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                  instance, nullptr);
    // Creation also fails when the WM_CREATE handler answers -1, for instance because the soft-key
    // bar could not be made.
    if (window == nullptr) {
        return 0;
    }
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG message = {};
    // GetMessageW answers 0 for WM_QUIT and -1 on an error; both end the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
