// In-memory dialog templates for tests, as the packed layout the platform reads.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace vt_test {

// DLGTEMPLATE: style, no extended style, `items` items, the size, no menu, no class, the
// title and, with DS_SETFONT, 8 "System".
std::vector<uint16_t> DialogTemplate(DWORD style, const char16_t* title, WORD items = 0,
                                     short cx = 112, short cy = 126);
// The same as a DLGTEMPLATEEX.
std::vector<uint16_t> ExtendedDialogTemplate(DWORD style, const char16_t* title);

inline LPCDLGTEMPLATEW AsTemplate(const std::vector<uint16_t>& words) {
    return reinterpret_cast<LPCDLGTEMPLATEW>(words.data());
}

} // namespace vt_test
