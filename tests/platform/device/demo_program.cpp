/*
 * Runs a small windowed program whose entry point registers a dialog template and two window
 * classes, creates the main window and pumps messages until WM_QUIT. The main window creates a
 * label child that paints its own window text. Return opens a modal dialog with a label of the
 * same class, and the dialog's answer goes into lastDialogResult and the main window's caption. F2
 * destroys the main window, which posts the exit code that the entry point returns.
 */
#include "demo_program.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vt_test {

INT_PTR lastDialogResult = -100;

namespace {

// Set at the start of DemoWinMain, before any window exists, because the window and dialog
// procedures need it to create children and to find the template.
HINSTANCE programInstance;

// DLGTEMPLATE, no menu, no class, title "Settings", DS_SETFONT 8 "System".
std::vector<uint16_t> DialogTemplate() {
    std::vector<uint16_t> words;
    // A template is a run of 16-bit words, and a 32-bit value goes in low word first: 0x800000C0
    // becomes 0x00C0, 0x8000.
    auto dword = [&](uint32_t v) {
        words.push_back(static_cast<uint16_t>(v & 0xFFFF));
        words.push_back(static_cast<uint16_t>(v >> 16));
    };
    auto text = [&](const char16_t* s) {
        for (; *s; ++s) {
            words.push_back(*s);
        }
        words.push_back(0);
    };
    dword(0x800000C0); // WS_POPUP | DS_MODALFRAME | DS_SETFONT
    dword(0);
    words.push_back(0); // no items
    // Position and size, x, y, width and height, in dialog units rather than pixels.
    for (uint16_t v : {0, 0, 112, 126}) {
        words.push_back(v);
    }
    words.push_back(0); // menu
    words.push_back(0); // class
    text(u"Settings");
    // The point size and the face name are part of the template only because the style has
    // DS_SETFONT.
    words.push_back(8);
    text(u"System");
    return words;
}

// Built on the first call and kept for the life of the process, since the resource entry holds a
// pointer to these words and not a copy.
const std::vector<uint16_t>& Template() {
    static const std::vector<uint16_t> data = DialogTemplate();
    return data;
}

void PaintText(HWND hwnd, const char16_t* text, COLORREF color) {
    PAINTSTRUCT paint;
    // BeginPaint also validates the update region; without it WM_PAINT would come again and again.
    HDC dc = BeginPaint(hwnd, &paint);
    RECT client;
    GetClientRect(hwnd, &client);
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, -1, &client, 0);
    EndPaint(hwnd, &paint);
}

LRESULT CALLBACK LabelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_PAINT) {
        WCHAR text[64];
        GetWindowTextW(hwnd, text, 64);
        PaintText(hwnd, text, RGB(0, 0, 128));
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

INT_PTR CALLBACK SettingsProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowTextW(dialog, u"Settings");
        // The template has no items, so the dialog's content is created here.
        CreateWindowExW(0, u"DemoLabel", u"Inside the dialog", WS_CHILD | WS_VISIBLE, 4, 10, 168,
                        20, dialog, reinterpret_cast<HMENU>(100), programInstance, nullptr);
        return TRUE;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // The command id becomes the return value of DialogBoxIndirectParamW in MainProc.
            EndDialog(dialog, LOWORD(wParam));
        }
        return TRUE;
    default: return FALSE;
    }
}

LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        CreateWindowExW(0, u"DemoLabel", u"Hello handset", WS_CHILD | WS_VISIBLE, 4, 4, 168, 20,
                        hwnd, reinterpret_cast<HMENU>(1), programInstance, nullptr);
        return 0;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            HRSRC resource = FindResourceW(programInstance, MAKEINTRESOURCEW(105), RT_DIALOG);
            auto data =
                static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(programInstance, resource)));
            // Runs the dialog's own message loop and returns only after EndDialog, so the caption
            // below changes once the dialog is gone.
            lastDialogResult =
                DialogBoxIndirectParamW(programInstance, data, hwnd, SettingsProc, 0);
            SetWindowTextW(hwnd, lastDialogResult == IDOK ? u"Demo: OK" : u"Demo: Cancel");
        } else if (wParam == VK_F2) {
            DestroyWindow(hwnd);
        }
        return 0;
    // The 7 travels as the wParam of WM_QUIT, which ends the loop in DemoWinMain and is returned
    // from there.
    case WM_DESTROY: PostQuitMessage(7); return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

int WINAPI DemoWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show) {
    programInstance = instance;
    const RESOURCE_ENTRY resources[] = {
        {RT_DIALOG, MAKEINTRESOURCEW(105), Template().data(),
         static_cast<DWORD>(Template().size() * sizeof(uint16_t))},
    };
    RegisterResources(instance, resources, 1);

    WNDCLASSW cls{};
    cls.lpfnWndProc = LabelProc;
    cls.hInstance = instance;
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    cls.lpszClassName = u"DemoLabel";
    RegisterClassW(&cls);
    // The same structure serves for the second class; only the procedure and the name differ.
    cls.lpfnWndProc = MainProc;
    cls.lpszClassName = u"DemoMain";
    if (!RegisterClassW(&cls)) {
        return 0;
    }
    HWND main =
        CreateWindowExW(0, u"DemoMain", u"Demo", WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    if (!main) {
        return 0;
    }
    ShowWindow(main, show);
    UpdateWindow(main);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

} // namespace vt_test
