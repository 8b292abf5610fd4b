// A small program of our own: a main window "Demo" with a child that paints text, and a
// modal dialog "Settings" opened with the action key. SOFT2 ends it with exit code 7.
#pragma once

#include <windows.h>

namespace vt_test {

int WINAPI DemoWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int show);

// What the dialog answered the last time it closed; -100 before.
extern INT_PTR lastDialogResult;

} // namespace vt_test
