// The two-row items of MessageList: sender and date or time on top, a preview of the
// text below, cut with "..." when it does not fit.
#pragma once

#include <windows.h>

#include "store/message_table.h"

// WM_DRAWITEM from MessageList; draws the item when the list asks for it whole or for
// its selection, never a focus rectangle. Answers 1.
LRESULT DrawMessageListItem(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Paints the record of item `itemID` into its rectangle.
void DrawMessageItem(const DRAWITEMSTRUCT* item);

// Draws `text` into one quarter of the item: the top or bottom half, the left part
// (from x 1) or the right part (up to the item's right edge).
void DrawItemText(HDC dc, LPCWSTR text, int left, int top, int right, int bottom, bool topHalf,
                  bool leftAnchored);

// How many characters of `body` the preview keeps for an item `itemWidth` pixels wide,
// measured in the font selected into `dc`.
int PreviewLength(HDC dc, const WCHAR* body, int itemWidth);

// "%d:%02d" (hour, two-digit minute) for a message of today by the UTC clock, else "%d/%d" (month,
// day), into a buffer of `size` characters.
void FormatItemDate(const FILETIME& time, WCHAR* buffer, int size);
