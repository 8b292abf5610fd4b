/*
 * Runs a WinMain-style program on its own thread and drives it from the caller's, by keys, text
 * and clock changes. Start launches the program once; Key, Type, SetClock and Wait each end in
 * WaitIdle, so they return once the handset has settled or the wait has failed. Failing steps go
 * through Fail, which keeps the reason in error_. The two threads share exitCode_ and poweredOff_
 * under mutex_, and finished_ is signalled when either is set. Finish, also run by the destructor,
 * ends the program thread's life as a joinable thread.
 */
#include "handset/driver.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <future>

#include "handset/clock.h"
#include "handset/device_root.h"
#include "handset/screen.h"
#include "system_view.h"
#include "ui_dump.h"

namespace handset {

// Names match exactly, so "up" yields nullopt. Digits need no table entry because their
// virtual-key codes equal their ASCII codes: "7" gives 0x37.
std::optional<UINT> KeyFromName(std::string_view name) {
    static const std::array<std::pair<std::string_view, UINT>, 10> named{{
        {"UP", VK_UP},
        {"DOWN", VK_DOWN},
        {"LEFT", VK_LEFT},
        {"RIGHT", VK_RIGHT},
        {"ACTION", VK_RETURN},
        {"BACK", VK_ESCAPE},
        {"SOFT1", VK_F1},
        {"SOFT2", VK_F2},
        {"*", VK_F8},
        {"#", VK_F9},
    }};
    for (const auto& [keyName, vk] : named) {
        if (name == keyName) {
            return vk;
        }
    }
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
        return static_cast<UINT>(name[0]);
    }
    return std::nullopt;
}

Driver::Driver(const std::filesystem::path& root) {
    device::SetRoot(root);
}

// Destroying a joinable std::thread terminates the process; Finish leaves ui_ either joined or
// detached.
Driver::~Driver() {
    if (ui_.joinable()) {
        Finish();
    }
}

bool Driver::Fail(std::string why) {
    error_ = std::move(why);
    return false;
}

bool Driver::Start(WinMainFn winMain, int showCommand, std::chrono::milliseconds bound) {
    if (started_) {
        return Fail("the program was started already");
    }
    started_ = true;
    std::promise<void> adopted;
    std::future<void> uiThreadReady = adopted.get_future();
    ui_ = std::thread([this, winMain = std::move(winMain), showCommand, &adopted] {
        user::view::BecomeUiThread();
        adopted.set_value();
        WCHAR commandLine[1] = {0};
        int code = winMain(GetModuleHandleW(nullptr), nullptr, commandLine, showCommand);
        std::lock_guard<std::mutex> lock(mutex_);
        exitCode_ = code;
        finished_.notify_all();
    });
    // Holds WaitIdle back until BecomeUiThread has returned on the new thread; otherwise idleness
    // could be judged before the program has a UI thread.
    uiThreadReady.wait();
    return WaitIdle(bound);
}

bool Driver::PostKey(UINT vk) {
    return user::view::PressKey(vk) || Fail("no window takes keypad input");
}

// The whole text is converted first, so invalid UTF-8 types nothing. A refusal midway leaves the
// earlier units typed. A character beyond U+FFFF goes in as two surrogate units.
bool Driver::PostText(std::string_view utf8) {
    std::optional<std::u16string> text = user::view::FromUtf8(utf8);
    if (!text) {
        return Fail("the text is not valid UTF-8");
    }
    for (char16_t unit : *text) {
        if (!user::view::TypeChar(unit)) {
            return Fail("no window takes keypad input");
        }
    }
    return true;
}

// Settling after each press lets the program handle one key before the next arrives. A count of
// zero or less presses nothing and succeeds.
bool Driver::KeyCode(UINT vk, int count) {
    for (int i = 0; i < count; ++i) {
        if (!PostKey(vk) || !WaitIdle()) {
            return false;
        }
    }
    return true;
}

bool Driver::Key(std::string_view name, int count) {
    std::optional<UINT> vk = KeyFromName(name);
    if (!vk) {
        return Fail("unknown key \"" + std::string(name) + "\"");
    }
    return KeyCode(*vk, count);
}

bool Driver::Type(std::string_view utf8) {
    return PostText(utf8) && WaitIdle();
}

bool Driver::SetClock(std::string_view iso8601) {
    uint64_t ticks;
    if (!clock::ParseIso8601(std::string(iso8601).c_str(), &ticks)) {
        return Fail("malformed time \"" + std::string(iso8601) + "\"");
    }
    clock::Set(ticks);
    return WaitIdle();
}

bool Driver::Wait(std::chrono::milliseconds ms) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // Power-off or the program's end cuts the wait short; otherwise it lasts the full time.
        finished_.wait_for(lock, ms, [this] { return poweredOff_ || exitCode_.has_value(); });
    }
    return WaitIdle();
}

bool Driver::WaitIdle(std::chrono::milliseconds bound) {
    std::vector<std::string> busy = user::view::WaitIdle(bound);
    if (busy.empty()) {
        return true;
    }
    std::string why = "the handset did not get idle:";
    for (const auto& reason : busy) {
        why += "\n  " + reason;
    }
    return Fail(why);
}

std::string Driver::Dump() {
    return screen::Dump();
}

bool Driver::ShowsSomething() const {
    return user::view::ShowsSomething();
}

bool Driver::Screenshot(const std::filesystem::path& png, int scale) {
    if (!screen::Screenshot(png, scale)) {
        // The system's reason, when there is one (WritePng leaves it in errno).
        const std::string reason = errno != 0 ? std::string(": ") + std::strerror(errno) : "";
        return Fail("cannot write " + png.string() + reason);
    }
    return true;
}

bool Driver::PoweredOff() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return poweredOff_;
}

void Driver::PowerOff() {
    user::view::PowerOff();
    std::lock_guard<std::mutex> lock(mutex_);
    poweredOff_ = true;
    finished_.notify_all();
}

// Has no time limit: it returns at once if either condition already holds, and otherwise needs
// another thread to call PowerOff or the program to return.
void Driver::WaitUntilEndedOrOff() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return poweredOff_ || exitCode_.has_value(); });
}

// Powering off alone does not make this false; only the return of winMain does.
bool Driver::Running() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_ && !exitCode_;
}

int Driver::Finish(std::chrono::milliseconds bound) {
    if (!ui_.joinable()) {
        std::lock_guard<std::mutex> lock(mutex_);
        return exitCode_.value_or(0);
    }
    bool ended;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ended = finished_.wait_for(lock, bound, [this] { return exitCode_.has_value(); });
    }
    if (ended) {
        ui_.join();
        // Power-off outranks the program's own result: a program that returned 3 after PowerOff
        // still reports kPoweredOff.
        return PoweredOff() ? kPoweredOff : *exitCode_;
    }
    PowerOff();
    // Every message loop ends now; a program stuck elsewhere is left behind.
    std::unique_lock<std::mutex> lock(mutex_);
    // The thread sets exitCode_ while holding mutex_, so once it is seen here the join waits only
    // for the thread to wind down.
    if (finished_.wait_for(lock, kIdleBound, [this] { return exitCode_.has_value(); })) {
        lock.unlock();
        ui_.join();
    } else {
        ui_.detach();
    }
    return kPoweredOff;
}

} // namespace handset
