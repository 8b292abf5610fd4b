// The headless driver: runs a program's WinMain on the handset's UI thread and drives it
// as a person would (keys, typed text), reading back the UI dump and screenshots. Tests
// use it directly; `vantorel --headless --script` runs its commands through it.
//
// One run per process: powering off stays in force until the process ends.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace handset {

using WinMainFn = std::function<int(HINSTANCE, HINSTANCE, LPWSTR, int)>;

// The keypad key of a name: UP DOWN LEFT RIGHT ACTION BACK SOFT1 SOFT2 0-9 * #.
std::optional<UINT> KeyFromName(std::string_view name);

class Driver {
  public:
    static constexpr std::chrono::milliseconds kIdleBound{10000};
    // What Finish answers when the program had to be powered off.
    static constexpr int kPoweredOff = 3;

    // Makes `root` the device root.
    explicit Driver(const std::filesystem::path& root);
    // Powers off a program that is still running.
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    // Runs winMain(module, NULL, "", showCommand) on a new UI thread, then waits until
    // the handset is idle. False when it did not get idle within `bound` (see Error()).
    bool Start(WinMainFn winMain, int showCommand = SW_SHOWNORMAL,
               std::chrono::milliseconds bound = kIdleBound);

    // Presses and releases the key `count` times, waiting until idle after each press.
    // False for an unknown key name, when nothing takes input, or when the handset does
    // not get idle.
    bool Key(std::string_view name, int count = 1);
    bool KeyCode(UINT vk, int count = 1);
    // Types the characters of a UTF-8 text: each UTF-16 unit arrives as WM_CHAR at the
    // focused window of the foreground thread (no key messages, no key filters).
    bool Type(std::string_view utf8);
    // The same without waiting, for front-ends that show the screen as it changes.
    bool PostKey(UINT vk);
    bool PostText(std::string_view utf8);
    // Sets the device clock ("YYYY-MM-DDTHH:MM:SS[.fff]Z").
    bool SetClock(std::string_view iso8601);
    // Lets the handset run for `ms` (less when it is powered off meanwhile), then waits
    // until idle.
    bool Wait(std::chrono::milliseconds ms);
    // Waits until every GUI thread waits for a message with nothing queued, no input is
    // pending and nothing visible needs painting. On a timeout Error() says what was busy.
    bool WaitIdle(std::chrono::milliseconds bound = kIdleBound);

    // The UI dump: one JSON object on one line.
    std::string Dump();
    // A top-level window or a message box is up (what the dump's "windows" and
    // "messagebox" would show), found without making the dump.
    bool ShowsSomething() const;
    bool Screenshot(const std::filesystem::path& png, int scale = 1);

    // WinMain has been started and has not returned.
    bool Running() const;
    // Waits up to `bound` for WinMain to return; still running, the handset is powered
    // off (no orderly shutdown) and the answer is kPoweredOff. Otherwise WinMain's result.
    int Finish(std::chrono::milliseconds bound = std::chrono::milliseconds(0));
    // Finish had to power the handset off, or PowerOff did.
    bool PoweredOff() const;
    // Powers the handset off from any thread, as pulling its battery: every message loop
    // ends, a Wait under way ends, and Finish answers kPoweredOff.
    void PowerOff();
    // Blocks until WinMain has returned or the handset has been powered off.
    void WaitUntilEndedOrOff();

    // Why the last call that answered false failed.
    const std::string& Error() const { return error_; }

  private:
    bool Fail(std::string why);

    std::thread ui_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    bool started_ = false;
    // Both guarded by mutex_; finished_ is notified when either changes.
    bool poweredOff_ = false;
    std::optional<int> exitCode_;
    std::string error_;
};

} // namespace handset
