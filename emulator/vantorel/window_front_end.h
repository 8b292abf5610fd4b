// The window front end and what it is given of the handset. The front end is everything
// that touches SDL; it lives in a module of its own (vantorel-window.so) that `vantorel`
// loads only when it opens a window, so that a headless run neither links nor loads SDL
// and the libraries SDL brings. The two sides meet through these virtual functions alone:
// the module calls nothing of the handset by name.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "handset/surface.h"

namespace vantorel {

// The running handset as the window sees it (implemented by the executable).
class WindowHost {
  public:
    virtual ~WindowHost() = default;

    // Keypad input; nothing happens when nothing takes it.
    virtual void Press(UINT vk) = 0;
    virtual void Type(const std::string& utf8) = 0;
    virtual bool Running() = 0;
    // The exit status once the window is done: `powerOff` ends the handset at once (the
    // window was closed, or could not be drawn); otherwise the program, which has ended,
    // is given the time to return from WinMain.
    virtual int End(bool powerOff) = 0;
    // The display is gone (the X server ended): the handset is powered off as closing the
    // window does, and the process ends with status 1 and one line. Does not return.
    [[noreturn]] virtual void DisplayLost(const std::string& why) = 0;

    // The composed screen, and the count that moves when it may have changed.
    virtual uint64_t ScreenGeneration() = 0;
    virtual handset::gdi::Surface Screen() = 0;

    // Text drawn with the handset's own fonts (key_legend.h).
    virtual handset::gdi::Surface KeyLegend(int scale) = 0;
    virtual handset::gdi::Surface KeyLabel(std::u16string_view label, std::u16string_view letters,
                                           int width, int height, int scale) = 0;
};

// The window (implemented by the module).
class WindowFrontEnd {
  public:
    virtual ~WindowFrontEnd() = default;

    // Connects to the display; false with why when there is none to show a window on.
    // What the display libraries print meanwhile is not shown.
    virtual bool OpenDisplay(std::string* error) = 0;
    // Opens the window titled `title` and runs until the program ends (its exit code) or
    // the window is closed (the handset is powered off: 0). Keys reach the handset from
    // a thread of their own, so that the window keeps drawing while the program works.
    virtual int Run(WindowHost& host, int scale, const std::string& title) = 0;
    // Asks the window to come to the front; callable from any thread.
    virtual void Raise() = 0;
    virtual void CloseDisplay() = 0;
};

// The module's one entry point, `extern "C"`: the front end, which lives as long as the
// process.
inline constexpr const char* kWindowFrontEndEntry = "VantorelWindowFrontEnd";
using WindowFrontEndEntry = WindowFrontEnd* (*)();

} // namespace vantorel
