// The window procedures of the controls, registered by RegisterClasses().
#pragma once

#include <windows.h>

namespace handset::controls {

LRESULT CALLBACK ListViewProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK StaticProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK UpDownProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);

} // namespace handset::controls
