// The parts of the screen the device draws itself.
#pragma once

#include <windows.h>

#include <string>

namespace handset::screen {

void DrawCaptionBar(HDC dc, const std::u16string& caption);
void DrawSoftKeyBarBackground(HDC dc);
// A message box centred over the client area, its buttons at the soft-key bar.
void DrawMessageBox(HDC dc, const std::u16string& caption, const std::u16string& text, UINT type);

} // namespace handset::screen
