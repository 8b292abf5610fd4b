/*
 * Draws the line within the screen's paint cycle, at the y last stored in SeparatorY.
 */
#include "screens/separator.h"

#include "common/shell.h"

LONG SeparatorY;

void PaintSeparator(HWND screen) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(screen, &paint);
    SelectObject(dc, NormalFont);
    MoveToEx(dc, 0, SeparatorY, NULL);
    LineTo(dc, 176, SeparatorY);
    EndPaint(screen, &paint);
}
