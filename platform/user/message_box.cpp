// Message boxes: modal on the calling thread, drawn over the screen by the device, taking
// the keypad while they are up.
#include "window_state.h"

#include <algorithm>

#include "handset/message_boxes.h"

namespace handset::user {

namespace {

// A box with only an OK button has nothing to cancel, so Back answers IDOK there.
int CancelAnswer(const MessageBoxState& box) {
    return (box.type & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

struct AutoAnswer {
    bool on = false;
    int answer = IDOK;
    std::vector<RecordedMessageBox> recorded;
};

// Allocated once and never freed, so it stays usable while other static objects are destroyed at
// exit. Its fields are guarded by S().lock.
AutoAnswer& Auto() {
    static AutoAnswer* state = new AutoAnswer;
    return *state;
}

// True only if the owner belongs to the calling thread and is that thread's active window.
bool OwnerIsActiveHere(HWND owner) {
    Lock lock(S().lock);
    Window* window = Find(owner);
    return window && window->thread.get() == CurrentQueueIfAny() && window->thread->active == owner;
}

// A dialog owner has taken its focus back in WM_ACTIVATE; any other window gets it itself.
void FocusOwnerUnlessInside(HWND owner) {
    {
        Lock lock(S().lock);
        Window* window = Find(owner);
        Window* focus = Find(CurrentQueueIfAny()->focus);
        if (!window || (focus && (focus == window || IsDescendant(window, focus)))) {
            return;
        }
    }
    SetFocusInternal(owner);
}

} // namespace

// Switching the mode on or off keeps what was recorded so far; ClearRecordedMessageBoxes empties
// it.
void AutoAnswerMessageBoxes(bool on, int answer) {
    Lock lock(S().lock);
    Auto().on = on;
    Auto().answer = answer;
}

std::vector<RecordedMessageBox> RecordedMessageBoxes() {
    Lock lock(S().lock);
    return Auto().recorded;
}

void ClearRecordedMessageBoxes() {
    Lock lock(S().lock);
    Auto().recorded.clear();
}

// Called from TakeInput with the lock held. The result is set before ended, and the wake lets the
// loop in MessageBoxW notice it. Other keys leave the box up.
bool MessageBoxTakesKey(MessageBoxState& box, UINT vk) {
    switch (vk) {
    case VK_F1:
    case VK_RETURN: box.result = IDOK; break;
    case VK_F2:
    case VK_ESCAPE: box.result = CancelAnswer(box); break;
    default: return false;
    }
    box.ended = true;
    WakeThread(*box.thread);
    return true;
}

} // namespace handset::user

using namespace handset::user;

// Registers the box so that TakeInput sends it the keypad, then pumps the thread's messages until
// a key ends it. Button sets other than OK and OK/Cancel are refused with 0.
int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
    const UINT buttons = type & MB_TYPEMASK;
    if (buttons != MB_OK && buttons != MB_OKCANCEL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    {
        Lock lock(S().lock);
        if (Auto().on) {
            Auto().recorded.push_back(RecordedMessageBox{
                caption ? caption : u"Error", text ? text : u"", type, owner != nullptr});
            // IDCANCEL is returned only if the box has such a button; any other combination
            // answers IDOK. No box is registered and no messages are pumped.
            return (buttons == MB_OKCANCEL && Auto().answer == IDCANCEL) ? IDCANCEL : IDOK;
        }
    }
    // Lives on this stack while S().boxes holds its address, so it must be taken off that list
    // before the function returns.
    MessageBoxState box;
    box.thread = CurrentQueue();
    box.caption = caption ? caption : u"Error";
    box.text = text ? text : u"";
    box.type = type;
    HWND ownerTop = nullptr;
    {
        Lock lock(S().lock);
        if (Window* window = FindTopLevel(Find(owner))) {
            ownerTop = window->handle;
        }
        S().boxes.push_back(&box);
        ++box.thread->boxCount;
        MarkScreenChanged();
        WakeAllThreads(); // input now goes to this thread
    }
    const bool reenableOwner = ownerTop && IsWindowEnabled(ownerTop);
    if (reenableOwner) {
        EnableWindow(ownerTop, FALSE);
    }
    // The box takes the activation from its owner while it is up, as a window would.
    const bool ownerWasActive = OwnerIsActiveHere(ownerTop);
    // Only the message is sent. The thread's active window is not written here, so the same test
    // after the loop shows whether the owner is still active.
    if (ownerWasActive) {
        SendMessageW(ownerTop, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
    }

    for (;;) {
        MSG msg;
        NextResult next = NextMessage(&msg, nullptr, 0, 0, true, true, [&] { return box.ended; });
        if (next == NextResult::Stopped) {
            break;
        }
        if (next == NextResult::Quit) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            // A quit counts as cancelling: it is posted again for the outer loop, and the box gets
            // the answer Back would give.
            box.result = CancelAnswer(box);
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }

    {
        Lock lock(S().lock);
        auto& boxes = S().boxes;
        // Removed by address and not popped from the end, because another thread may have put up a
        // box on top of this one.
        boxes.erase(std::remove(boxes.begin(), boxes.end(), &box), boxes.end());
        --box.thread->boxCount;
        MarkScreenChanged();
        WakeAllThreads();
    }
    if (reenableOwner && IsWindow(ownerTop)) {
        EnableWindow(ownerTop, TRUE);
    }
    // Another window may have become active while the box was up; then the owner gets neither the
    // activation message nor the focus.
    if (ownerWasActive && OwnerIsActiveHere(ownerTop)) {
        SendMessageW(ownerTop, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), 0);
        FocusOwnerUnlessInside(ownerTop);
    }
    return box.result;
}
