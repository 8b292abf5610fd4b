// The layout and the texts of one MessageList item: its quarter boxes, the date or
// time, and how much of the body fits as a preview.
#include <wcrt.h>

#include "msglist/item_drawing.h"

namespace {

// The boxes take single-precision factors; their products truncate toward zero.
constexpr float kTopFactor = 0.8f;
constexpr float kBottomFactor = 0.9f;
// The preview limit is taken in double precision, so it can be a pixel or two wider
// than the preview's own box.
constexpr double kPreviewFactor = 0.9;
constexpr int kPreviewCapacity = 255;
// Prefixes shorter than this are never measured: a preview keeps at least 11 characters.
constexpr int kFirstMeasuredPrefix = 12;

RECT ItemTextBox(int left, int top, int right, int bottom, bool topHalf, bool leftAnchored) {
    int mid = top + (bottom - top) / 2;
    float factor = topHalf ? kTopFactor : kBottomFactor;
    RECT box = {};
    box.top = topHalf ? top : mid;
    box.bottom = topHalf ? mid : bottom;
    if (leftAnchored) {
        box.left = 1;
        box.right = static_cast<LONG>(static_cast<float>(right - 1) * factor);
    } else {
        box.left = static_cast<LONG>(static_cast<float>(right - left) * factor);
        box.right = right;
    }
    return box;
}

} // namespace

void DrawItemText(HDC dc, LPCWSTR text, int left, int top, int right, int bottom, bool topHalf,
                  bool leftAnchored) {
    RECT box = ItemTextBox(left, top, right, bottom, topHalf, leftAnchored);
    DrawTextW(dc, text, static_cast<int>(wcslen(text)), &box, 0);
}

int PreviewLength(HDC dc, const WCHAR* body, int itemWidth) {
    int length = 0;
    while (length < kPreviewCapacity && body[length] != 0) {
        ++length;
    }
    int limit = static_cast<int>(itemWidth * kPreviewFactor);
    for (int n = kFirstMeasuredPrefix; n < length; ++n) {
        SIZE size = {};
        GetTextExtentExPointW(dc, body, n, 0, nullptr, nullptr, &size);
        if (size.cx >= limit) {
            return static_cast<int>(CharacterCut(body, static_cast<size_t>(n - 1)));
        }
    }
    return static_cast<int>(CharacterCut(body, static_cast<size_t>(length)));
}

void FormatItemDate(const FILETIME& time, WCHAR* buffer, int size) {
    // Both in UTC: the store's times are shown as the store gives them.
    SYSTEMTIME now = {};
    GetSystemTime(&now);
    SYSTEMTIME sent = {};
    FileTimeToSystemTime(&time, &sent);
    if (sent.wYear == now.wYear && sent.wMonth == now.wMonth && sent.wDay == now.wDay) {
        swprintf(buffer, size, TEXT("%d:%02d"), sent.wHour, sent.wMinute);
    } else {
        swprintf(buffer, size, TEXT("%d/%d"), sent.wMonth, sent.wDay);
    }
}
