// Modal dialogs from in-memory templates: creation, the nested loop, EndDialog and the
// dialog class's window procedure.
#include "window_state.h"

#include "dialog_template.h"
#include "handset/faults.h"

namespace handset::user {
namespace {

// Left, top, right, bottom: each dialog is 176 wide and 180 high, starting 20 below the top of the
// screen. The position and size in the template are not used.
constexpr RECT kClientArea{0, 20, 176, 200};

// Templates passed from outside the registered resources are read up to this far.
constexpr size_t kUnboundedTemplate = 4096;

// For these messages the dialog procedure's return value is itself the answer. For the others a
// nonzero return only means "handled", and the answer is taken from the dialog's msgResult.
bool ResultIsReturnValue(UINT msg) {
    switch (msg) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM: return true;
    default: return false;
    }
}

// What the dialog manager does with what the dialog procedure left alone.
LRESULT DialogDefaults(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ACTIVATE: {
        HWND restore = nullptr;
        {
            Lock lock(S().lock);
            Window* dialog = Find(hwnd);
            if (!dialog || !dialog->dialog) {
                return 0;
            }
            Window* focus = Find(CurrentQueueIfAny() ? CurrentQueueIfAny()->focus : nullptr);
            // Losing activation stores the focused control if it lies inside the dialog; gaining
            // it picks that control again. A handle is stored, not a pointer, so a control
            // destroyed in between simply fails the Find and no focus is restored.
            if (LOWORD(wParam) == WA_INACTIVE) {
                if (focus && IsDescendant(dialog, focus)) {
                    dialog->dialog->savedFocus = focus->handle;
                }
            } else {
                Window* saved = Find(dialog->dialog->savedFocus);
                if (saved && IsDescendant(dialog, saved)) {
                    restore = saved->handle;
                }
            }
        }
        // Done after the lock's scope has ended, as moving the focus can send messages to window
        // procedures.
        if (restore) {
            SetFocusInternal(restore);
        }
        return 0;
    }
    // Closing only posts a cancel command. The dialog stays until its procedure reacts, for
    // instance by calling EndDialog.
    case WM_CLOSE: PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); return 0;
    case WM_GETFONT: return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
}

} // namespace

// The procedure is looked up under the lock but called without it, since it may run a nested loop
// or wait for other threads. Until DialogBoxIndirectParamW has stored a procedure, messages go
// straight to DialogDefaults.
LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    DLGPROC proc = nullptr;
    {
        Lock lock(S().lock);
        Window* window = Find(hwnd);
        if (window && window->dialog) {
            proc = window->dialog->proc;
        }
    }
    if (proc) {
        INT_PTR handled = proc(hwnd, msg, wParam, lParam);
        if (handled) {
            if (ResultIsReturnValue(msg)) {
                return handled;
            }
            Lock lock(S().lock);
            // Looked up again because the procedure may have destroyed the dialog while handling
            // the message.
            Window* window = Find(hwnd);
            return (window && window->dialog) ? window->dialog->msgResult : 0;
        }
    }
    return DialogDefaults(hwnd, msg, wParam, lParam);
}

} // namespace handset::user

using namespace handset::user;

// Runs the whole life of a modal dialog: create it hidden, disable the owner, send WM_INITDIALOG,
// show it, pump messages until EndDialog or destruction, then undo these steps. Returns the
// EndDialog result, or -1 when the dialog could not be created.
INT_PTR WINAPI DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate,
                                       HWND owner, DLGPROC dialogProc, LPARAM initParam) {
    if (handset::faults::Check("DialogBoxIndirectParamW")) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return -1;
    }
    // Zero means the template is not part of a registered resource, so the fixed limit bounds the
    // parser instead.
    size_t bound = ResourceBytesFrom(dialogTemplate);
    auto parsed = ParseDialogTemplate(dialogTemplate, bound ? bound : kUnboundedTemplate);
    if (!parsed || parsed->items != 0) {
        // Screens create their controls themselves; templates with items are not read.
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    // The owner may be a child control; the top-level window above it is the one to disable and
    // later reactivate.
    HWND ownerTop = nullptr;
    {
        Lock lock(S().lock);
        if (Window* window = FindTopLevel(Find(owner))) {
            ownerTop = window->handle;
        }
    }
    auto info = std::make_unique<DialogInfo>();
    // Shared because info moves into the window and goes away with it, while the loop and the
    // final return still need the result.
    std::shared_ptr<DialogEnd> end = info->end;
    // WS_VISIBLE is removed so that the dialog stays hidden until WM_INITDIALOG has filled it.
    // WS_CHILD gives way to WS_POPUP because the dialog is a top-level window with an owner.
    const DWORD style = (parsed->style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    HWND dialog = CreateWindowOfClass(
        DialogClass(), parsed->exStyle, u"Dialog", parsed->title.c_str(), style, kClientArea.left,
        kClientArea.top, kClientArea.right - kClientArea.left, kClientArea.bottom - kClientArea.top,
        ownerTop, nullptr, instance, nullptr, std::move(info));
    if (!dialog) {
        return -1;
    }
    {
        Lock lock(S().lock);
        Find(dialog)->dialog->proc = dialogProc;
    }
    // An owner that was already disabled, say by an outer modal dialog, must stay disabled
    // afterwards, so only an enabled one is noted for re-enabling.
    const bool reenableOwner = ownerTop && IsWindowEnabled(ownerTop);
    if (reenableOwner) {
        EnableWindow(ownerTop, FALSE);
    }

    // The dialog is over when EndDialog was called or when its window no longer exists.
    auto ended = [&] {
        Lock lock(S().lock);
        return end->ended || !Find(dialog);
    };
    HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    LRESULT focusDefault =
        SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam);
    if (!ended()) {
        if (focusDefault) {
            // Looked up again because templates carry no items: the controls are usually created
            // while WM_INITDIALOG is handled, after the first lookup.
            first = GetNextDlgTabItem(dialog, nullptr, FALSE);
            SetFocusInternal(first ? first : dialog);
        }
        // Setting the focus can run handlers that end the dialog, so this is tested again before
        // it is shown.
        if (!ended()) {
            ShowWindow(dialog, SW_SHOW);
        }
    }

    while (!ended()) {
        MSG msg;
        NextResult next = NextMessage(&msg, nullptr, 0, 0, true, true,
                                      [&] { return end->ended || !Find(dialog); });
        if (next == NextResult::Stopped) {
            break;
        }
        // The quit is meant for an outer loop. Taking it here removed it from the queue, so it is
        // posted again before leaving.
        if (next == NextResult::Quit) {
            PostQuitMessage(static_cast<int>(msg.wParam)); // for the loop that owns the quit
            break;
        }
        if (!IsDialogMessageW(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // The owner is enabled before the dialog is destroyed, so that it can take over the
    // activation; a disabled window could not.
    if (reenableOwner && IsWindow(ownerTop)) {
        EnableWindow(ownerTop, TRUE);
    }
    if (IsWindow(dialog)) {
        ShowWindow(dialog, SW_HIDE);
        DestroyWindow(dialog);
    }
    // A dialog that destroyed itself early left no window to activate in its place.
    if (ownerTop && !GetActiveWindow() && IsWindowVisible(ownerTop) && IsWindowEnabled(ownerTop)) {
        SetActiveInternal(ownerTop, true);
    }
    Lock lock(S().lock);
    // A dialog destroyed without EndDialog gives 0.
    return end->ended ? end->result : 0;
}

INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND owner,
                               DLGPROC dialogProc, LPARAM initParam) {
    HRSRC resource = FindResourceW(instance, templateName, RT_DIALOG);
    if (!resource) {
        return -1;
    }
    auto data = static_cast<LPCDLGTEMPLATEW>(LockResource(LoadResource(instance, resource)));
    return DialogBoxIndirectParamW(instance, data, owner, dialogProc, initParam);
}

// Only records the result and wakes the dialog's thread; the window is hidden and destroyed by the
// loop in DialogBoxIndirectParamW. Called during WM_INITDIALOG, it keeps the dialog from being
// shown at all.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result) {
    Lock lock(S().lock);
    Window* window = Find(dialog);
    if (!window || !window->dialog) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    window->dialog->end->ended = true;
    window->dialog->end->result = result;
    WakeThread(*window->thread);
    return TRUE;
}

LRESULT WINAPI DefDlgProcW(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DialogWindowProc(dialog, msg, wParam, lParam);
}
