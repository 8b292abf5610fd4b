// Top-level windows of another handset process on the same device. FindWindowW asks
// here when it finds no window of its own, and SetForegroundWindow hands over every
// handle that came from here. The control socket installs the hooks
// (handset/control_socket.h); without them no remote window is ever found.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

namespace handset::user {

// Handles of remote windows carry this bit, which no local handle has; the low bit stays
// free for SetForegroundWindow's "with its owned dialogs" form.
inline constexpr uintptr_t kRemoteWindowBit = uintptr_t(1) << (sizeof(uintptr_t) * 8 - 2);

struct RemoteWindowHooks {
    // A top-level window of the other process by class (a name, not an atom) and
    // optional text; NULL when there is none or no other process answers.
    HWND (*find)(LPCWSTR className, LPCWSTR windowName);
    // Raises a handle that `find` gave, with the low bit as the caller passed it.
    BOOL (*raise)(HWND hwnd);
};

inline std::atomic<const RemoteWindowHooks*> remoteWindowHooks{nullptr};

inline bool IsRemoteWindow(HWND hwnd) {
    return (reinterpret_cast<uintptr_t>(hwnd) & kRemoteWindowBit) != 0;
}

inline HWND FindRemoteWindow(LPCWSTR className, LPCWSTR windowName) {
    const RemoteWindowHooks* hooks = remoteWindowHooks.load();
    return hooks ? hooks->find(className, windowName) : nullptr;
}

inline BOOL RaiseRemoteWindow(HWND hwnd) {
    const RemoteWindowHooks* hooks = remoteWindowHooks.load();
    if (!hooks) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    return hooks->raise(hwnd);
}

} // namespace handset::user
