// Helpers for tests that run a small program under the headless driver.
#pragma once

#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>

#include "golden.h"
#include "handset/surface.h"

namespace vt_test {

// A fresh, empty device root for the running test.
std::filesystem::path FreshDeviceRoot();

// Registers a class of `proc` and creates a visible CW_USEDEFAULT window "Main" of it, then
// runs the message loop; answers the WM_QUIT code. `created` runs after the window exists.
int RunMainWindow(HINSTANCE instance, WNDPROC proc, const std::function<void(HWND)>& created = {});

// Compares a surface with a stored PNG under tests/platform/device/data; with
// VT_UPDATE_GOLDEN=1 in the environment it writes the PNG instead. Empty when equal,
// otherwise what differs.
std::string CompareWithGolden(const handset::gdi::Surface& surface, const std::string& name);

} // namespace vt_test
