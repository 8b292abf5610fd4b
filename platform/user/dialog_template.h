// Reading in-memory dialog templates (DLGTEMPLATE and DLGTEMPLATEEX layouts).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace handset::user {

struct DialogTemplate {
    DWORD style = 0;
    DWORD exStyle = 0;
    WORD items = 0;
    short x = 0;
    short y = 0;
    short cx = 0;
    short cy = 0;
    std::u16string title;
    std::u16string face; // with DS_SETFONT
    int pointSize = 0;
};

// Absent when the template does not fit in `size` bytes or is malformed.
std::optional<DialogTemplate> ParseDialogTemplate(const void* data, size_t size);

} // namespace handset::user
