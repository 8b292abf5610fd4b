#include "app/single_instance.h"

namespace {

constexpr int kAttempts = 5;
constexpr DWORD kWindowWait = 500;

} // namespace

HRESULT CheckSingleInstance(LPCWSTR name, BOOL* found) {
    *found = FALSE;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
        if (mutex == nullptr) {
            return E_FAIL;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            // The first instance keeps its mutex open until the process ends.
            return S_OK;
        }
        CloseHandle(mutex);

        // The other instance may still be creating its window.
        HWND other = FindWindowW(name, nullptr);
        if (other == nullptr) {
            Sleep(kWindowWait);
            other = FindWindowW(name, nullptr);
        }
        if (other != nullptr) {
            // The low bit asks for the window's open dialogs to come forward as well.
            SetForegroundWindow(reinterpret_cast<HWND>(reinterpret_cast<ULONG_PTR>(other) | 1));
            *found = TRUE;
            return S_OK;
        }
    }
    return E_FAIL;
}
