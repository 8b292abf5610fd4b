// The program's three fonts, face "Nina", sized from the screen's vertical resolution.
#pragma once

#include <windows.h>

// Creates NormalFont, SmallFont and BoldFont, in that order, reading the resolution
// through a device context of `window`.
void CreateProgramFonts(HWND window);

// Deletes BoldFont, NormalFont and SmallFont, those that exist, and forgets them.
void DeleteProgramFonts();
