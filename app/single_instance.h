// Only one instance of the program runs on a device: a second start raises the first.
#pragma once

#include <windows.h>

// Claims the device-wide mutex `name` or, when another instance holds it, raises that
// instance's window of class `name` (with its open dialogs) and sets *found. Tries 5
// times, waiting 500 ms for a window that is not there yet. S_OK, or E_FAIL when the
// mutex cannot be created or no window turned up.
HRESULT CheckSingleInstance(LPCWSTR name, BOOL* found);
