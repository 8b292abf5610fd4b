// The running handset as the emulator drives it. The script, the window's keys and the
// control socket's requests all go through here, one at a time.
#pragma once

#include <windows.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>

#include "handset/driver.h"
#include "script.h"

namespace vantorel {

class Session {
  public:
    explicit Session(const std::filesystem::path& root) : driver_(root) {}

    // Runs the program's WinMain and waits until it has settled: it shows a window or a
    // message box and the handset is idle, or it has ended already.
    bool Start(handset::WinMainFn entry, std::string* error);

    // Carries out one automation command; what `dump` prints goes to `output`.
    bool Run(const Command& command, std::string* output, std::string* error);
    // One script line (blank lines and comments do nothing).
    bool RunLine(std::string_view line, std::string* output, std::string* error);

    // Keypad input from the window; nothing happens when nothing takes it.
    void Press(UINT vk);
    void Type(const std::string& utf8);

    bool Running() const { return driver_.Running(); }
    // From any thread, also while a command runs: the handset is powered off as closing
    // its window does, and a command under way ends.
    void PowerOff() { driver_.PowerOff(); }
    // Blocks until the program has ended or the handset has been powered off.
    void WaitUntilEndedOrOff() { driver_.WaitUntilEndedOrOff(); }

    // The exit status once input has ended: the program's exit code when it ends within
    // `bound`; otherwise the handset is powered off, which ends a run as planned: 0.
    int Finish(std::chrono::milliseconds bound);
    // When input has ended: waits for a program that is shutting down (nothing left on
    // screen) to return; one still showing windows is powered off.
    int FinishAfterInput();

  private:
    bool PressLocked(UINT vk);
    // Walks a soft key's menu by keys, failing when the soft key is not on the screen or
    // a level it should open did not open.
    bool WalkMenuLocked(std::u16string_view path, std::string* error);
    int FinishLocked(std::chrono::milliseconds bound);
    bool ChangeSim(const std::variant<SimStoreCommand, SimDeleteCommand>& change,
                   std::string* error);

    std::mutex mutex_;
    handset::Driver driver_;
};

} // namespace vantorel
