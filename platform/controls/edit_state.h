// What an edit window keeps: its text, how the text is laid out and scrolled.
#pragma once

#include <windows.h>

#include "control_state.h"
#include "edit_layout.h"
#include "edit_text.h"
#include "multitap.h"

namespace handset::controls {

inline constexpr int kEditMargin = 2;    // left and right of the text
inline constexpr int kEditTopMargin = 1; // above the first line

struct EditState {
    EditText text;
    EditLayout layout;
    bool multiline = false;
    bool wantReturn = false;
    bool wrap = false; // multi-line without horizontal scrolling
    bool readOnly = false;
    bool focused = false;
    int inputMode = 0; // EIM_*: in text mode the digit keys type letters by multi-tap
    MultiTap tap;
    size_t tapPosition = 0; // where the letter of the pending press is
    char16_t tapChar = 0;   // the digit whose WM_CHAR the press's own translation sends
    bool upperCase = false; // text mode: # switches the letters of the digit keys
    HFONT font = nullptr;
    int lineHeight = 1;
    int topLine = 0; // the first line shown
    int scrollX = 0; // pixels of a single line scrolled out to the left

    HFONT Font() const {
        return font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    }
};

StateTable<EditState>& Edits();

void PaintEdit(HWND window, const EditState& state);

} // namespace handset::controls
