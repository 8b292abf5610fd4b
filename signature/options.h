// The Options screen: edits the signature and shows how full the program's tables are.
#pragma once

#include <windows.h>

// Opens the screen modally over `owner`. Ok takes the field into `SignatureLines`; the
// file follows at the end of the run.
void OpenOptions(HWND owner);
