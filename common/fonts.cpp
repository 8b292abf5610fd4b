/*
 * Makes and frees the shared fonts, which differ only in height and weight around one height taken
 * from the screen.
 */
#include "common/fonts.h"

#include "common/shell.h"

namespace {

HFONT CreateNinaFont(LONG height, LONG weight) {
    LOGFONTW font = {};
    font.lfHeight = height;
    font.lfWeight = weight;
    const WCHAR face[] = TEXT("Nina");
    // The bound counts the terminating zero, so it is copied with the name.
    for (size_t i = 0; i < sizeof face / sizeof face[0]; ++i) {
        font.lfFaceName[i] = face[i];
    }
    return CreateFontIndirectW(&font);
}

void DeleteFont(HFONT* font) {
    if (*font != nullptr) {
        DeleteObject(*font);
        *font = nullptr;
    }
}

} // namespace

void CreateProgramFonts(HWND window) {
    HDC dc = GetDC(window);
    // 13 points as a positive (cell) height: 17 pixels at 96 dots per inch.
    LONG height = static_cast<LONG>(static_cast<LONGLONG>(GetDeviceCaps(dc, LOGPIXELSY)) * 13 / 72);
    ReleaseDC(window, dc);

    // At 96 dots per inch the three come out 17, 15 and 16 pixels high.
    NormalFont = CreateNinaFont(height, FW_NORMAL);
    SmallFont = CreateNinaFont(height - 2, FW_NORMAL);
    BoldFont = CreateNinaFont(height - 1, FW_BOLD);
}

void DeleteProgramFonts() {
    DeleteFont(&BoldFont);
    DeleteFont(&NormalFont);
    DeleteFont(&SmallFont);
}
