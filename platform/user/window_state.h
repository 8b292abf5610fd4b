// The window system's state: classes, windows, thread queues, the device input queue and
// the message boxes, all behind one lock.
//
// The lock is recursive so that hooks running under it (painters, dump extensions) may
// call the reading functions. Window procedures are always called with the lock released.
#pragma once

#include <initializer_list>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "handset/surface.h"
#include "handset/window_hooks.h"

namespace handset::user {

struct ThreadQueue;

struct WindowClass {
    std::u16string name;
    ATOM atom = 0;
    UINT style = 0;
    WNDPROC proc = nullptr;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    HBRUSH background = nullptr;
    std::vector<uint8_t> classExtra;
};

// How a modal dialog ended; outlives the window so that its loop can read it.
struct DialogEnd {
    bool ended = false;
    INT_PTR result = 0;
};

struct DialogInfo {
    DLGPROC proc = nullptr;
    LONG_PTR msgResult = 0;
    LONG_PTR user = 0;
    HWND savedFocus = nullptr; // restored when the dialog is activated again
    std::shared_ptr<DialogEnd> end = std::make_shared<DialogEnd>();
};

// A top-level window's backing store: painting draws into `working`; EndPaint and
// ReleaseDC copy it to `committed`, which the screen is composed from.
struct TopSurface {
    gdi::Surface working;
    gdi::Surface committed;
};

struct Window {
    HWND handle = nullptr;
    std::shared_ptr<WindowClass> cls;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::u16string text;
    RECT rect{};                // in the parent's client coordinates, or screen pixels at the top
    HWND parent = nullptr;      // children only
    HWND owner = nullptr;       // top-level windows only
    std::vector<HWND> children; // front first
    UINT_PTR id = 0;
    HINSTANCE instance = nullptr;
    LONG_PTR userData = 0;
    std::vector<uint8_t> extra;
    std::shared_ptr<ThreadQueue> thread;
    RECT update{}; // client coordinates; meaningful while updatePending
    bool updatePending = false;
    bool erasePending = false;
    std::unique_ptr<TopSurface> surface;
    std::unique_ptr<DialogInfo> dialog;
    bool destroying = false;

    bool IsChild() const { return (style & WS_CHILD) != 0; }
    int Width() const { return rect.right - rect.left; }
    int Height() const { return rect.bottom - rect.top; }
};

struct SentMessage {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::function<void()> task; // runs instead of a message when set
    LRESULT result = 0;
    bool done = false;
    std::shared_ptr<ThreadQueue> from;
};

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    TIMERPROC proc;
    std::chrono::steady_clock::time_point due;
};

struct ThreadQueue {
    DWORD threadId = 0;
    std::condition_variable_any wake;
    std::deque<MSG> posted;
    std::deque<std::shared_ptr<SentMessage>> sent;
    bool quit = false;
    int quitCode = 0;
    bool waiting = false; // blocked for a message with nothing to take
    int handlingSent = 0; // depth of messages from other threads being handled
    HWND focus = nullptr;
    HWND active = nullptr;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 1;
    int windowCount = 0;
    int boxCount = 0;
    bool uiThread = false; // counted for idleness even before it has windows
    bool alive = true;
};

struct MessageBoxState {
    std::shared_ptr<ThreadQueue> thread;
    std::u16string caption;
    std::u16string text;
    UINT type = 0;
    bool ended = false;
    int result = 0;
};

struct InputEvent {
    enum class Kind { KeyDown, KeyUp, Char } kind;
    UINT code;
};

struct ResourceRecord {
    HINSTANCE module;
    std::u16string type; // "#n" for ordinals, upper-cased names otherwise
    std::u16string name;
    const void* data;
    DWORD size;
};

struct State {
    std::recursive_mutex lock;
    std::condition_variable_any changed; // a thread started waiting, a box closed ...
    std::unordered_map<uintptr_t, std::unique_ptr<Window>> windows;
    // Raised under the lock whenever a window is added or goes away, its procedure or
    // its size changes, or its update is taken (painted or validated), so that a thread
    // may keep what it last found without the lock.
    std::atomic<uint64_t> windowChanges{1};
    uintptr_t nextHandle = 0x10000;
    std::vector<HWND> topLevels; // front first
    std::vector<std::shared_ptr<WindowClass>> classes;
    ATOM nextAtom = 0xC000;
    std::vector<std::shared_ptr<ThreadQueue>> threads;
    HWND foreground = nullptr;
    std::deque<InputEvent> input;
    std::vector<UINT> swallowedKeyUps;   // key-ups whose press a message box took
    std::vector<MessageBoxState*> boxes; // oldest first
    uint64_t screenGeneration = 1;
    // What the screen shows differently since it was last composed: everything, or only
    // these rectangles (screen pixels, none overlapping another).
    bool screenDamagedAll = true;
    std::vector<RECT> screenDamage;
    bool poweredOff = false;

    int nextHookId = 1;
    std::vector<std::pair<int, KeyFilter>> keyFilters;
    std::vector<std::pair<Layer, ScreenPainter>> painters;
    std::vector<std::pair<std::u16string, DumpExtension>> dumpExtensions;
    std::vector<DumpSection> dumpSections;

    std::vector<std::unique_ptr<ResourceRecord>> resources;
};

using Lock = std::unique_lock<std::recursive_mutex>;

State& S();

// The calling thread's queue, made on first use.
std::shared_ptr<ThreadQueue> CurrentQueue();
// The calling thread's queue when it has one.
ThreadQueue* CurrentQueueIfAny();

// The rest need the lock held.
Window* Find(HWND hwnd);
void WindowsChanged();                // a window was added or went away or its procedure changed
Window* FindTopLevel(Window* window); // the window itself at the top
bool IsDescendant(const Window* ancestor, const Window* window);
bool IsVisibleChain(const Window* window);
RECT ClientRect(const Window* window);
POINT ClientOriginOnScreen(const Window* window);
POINT ClientOriginInTop(const Window* window);
void MarkScreenChanged(); // anything may look different
// Only `area` (screen pixels) looks different; with an empty area nothing on the screen
// did, though what the program shows (a child window's text) changed.
void MarkScreenDamaged(const RECT& area);
void WakeThread(ThreadQueue& queue);
void WakeAllThreads();
HWND InputTarget(); // the window keys go to now, NULL when nothing takes them
std::shared_ptr<ThreadQueue> InputThread();

// Case-insensitive comparison of class and resource names.
bool SameName(std::u16string_view a, std::u16string_view b);
std::u16string NameKey(LPCWSTR nameOrOrdinal);

// Calls a window procedure; the lock must not be held.
LRESULT CallProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Painting internals (paint.cpp).
void InvalidateLocked(Window* window, const RECT* rect, bool erase);
HWND FindWindowToPaint(ThreadQueue& queue, HWND filter);
bool NeedsPaint(const Window* window);
void CommitSurface(Window* window, const RECT& drawn);

// Activation internals (focus.cpp).
HWND SetActiveInternal(HWND hwnd, bool focusAfter);
void ActivateOtherWindow(HWND leaving);
HWND SetFocusInternal(HWND hwnd);

// Destroys every window of a thread that ended without destroying them (no messages).
void ForgetThreadWindows(ThreadQueue& queue);

// A registered class, or the dialog class, by name or atom; NULL when there is none.
std::shared_ptr<WindowClass> FindClassByName(LPCWSTR name);

// Creates a window of a class already looked up (window_lifetime.cpp).
HWND CreateWindowOfClass(std::shared_ptr<WindowClass> cls, DWORD exStyle, LPCWSTR className,
                         LPCWSTR windowName, DWORD style, int x, int y, int width, int height,
                         HWND parent, HMENU menu, HINSTANCE instance, LPVOID param,
                         std::unique_ptr<DialogInfo> dialog);

// The bytes from `data` to the end of the registered resource holding it; 0 when `data`
// lies in no registered resource (resources.cpp).
size_t ResourceBytesFrom(const void* data);

// Dialog window procedure (dialog.cpp) and the internal class it belongs to.
LRESULT CALLBACK DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
std::shared_ptr<WindowClass> DialogClass();

// The next message for the calling thread, as GetMessageW/PeekMessageW take it. `stop` is
// checked with the lock held before every wait; when it answers true the call answers
// Stopped without a message.
enum class NextResult { Message, Quit, Empty, Stopped };
NextResult NextMessage(MSG* msg, HWND filter, UINT first, UINT last, bool remove, bool wait,
                       const std::function<bool()>& stop = {});

// Queues one input event for the thread input goes to; false when nothing takes input now
// or the handset is off (keypad_input.cpp).
bool PostInput(std::initializer_list<InputEvent> events);

// Modal message boxes take the keypad while they are up (message_box.cpp).
bool MessageBoxTakesKey(MessageBoxState& box, UINT vk);

} // namespace handset::user
