// The read view: a header of one or two lines over the separator, the text below it in
// a read-only field, and Reply or Back.
#include "screens/read_view.h"

#include <commctrl.h>
#include <wcrt.h>

#include "common/screen_frame.h"
#include "common/shell.h"
#include "resources/resource_ids.h"
#include "screens/compose.h"
#include "screens/separator.h"

namespace {

constexpr int IDC_SENT_LINE = 1001;
constexpr int IDC_ADDRESS_LINE = 1002;
constexpr int IDC_READ_TEXT = 1003;

constexpr LONG FlagRead = 0x01;
constexpr LONG FlagFromMe = 0x20;

// Room for "From: " or "To: ", a name and a number of 1023 characters each, " <" and ">".
constexpr int AddressLineLength = 2 * RecordNameLength + 16;
constexpr int SentLineLength = 64;

void CreateHeaderLine(HWND screen, int id, LPCWSTR text, int y, HFONT font) {
    HWND line =
        CreateWindowExW(WS_EX_NOACTIVATE, WC_STATICW, text, WS_CHILD | WS_VISIBLE, 2, y, 173, 18,
                        screen, reinterpret_cast<HMENU>(id), ProgramInstance, NULL);
    SendMessageW(line, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

void ShowRecord(HWND screen, const MessageRecord* record) {
    WCHAR addressLine[AddressLineLength];
    int offset = 0;
    if (record->flags & FlagRead) {
        // Shown as the store gives it, in UTC.
        SYSTEMTIME sent = {};
        FileTimeToSystemTime(&record->time, &sent);
        WCHAR sentLine[SentLineLength];
        swprintf(sentLine, SentLineLength, TEXT("Sent: %d/%d/%d %d:%02d:%02d"), sent.wMonth,
                 sent.wDay, sent.wYear, sent.wHour, sent.wMinute, sent.wSecond);
        swprintf(addressLine, AddressLineLength,
                 (record->flags & FlagFromMe) ? TEXT("To: %s <%s>") : TEXT("From: %s <%s>"),
                 record->name, record->number);
        CreateHeaderLine(screen, IDC_SENT_LINE, sentLine, 2, NormalFont);
        offset = 20;
    } else {
        swprintf(addressLine, AddressLineLength, TEXT("To: %s"), record->number);
    }
    CreateHeaderLine(screen, IDC_ADDRESS_LINE, addressLine, offset + 2, SmallFont);
    SeparatorY = offset + 22;

    WCHAR body[RecordBodyLength];
    swprintf(body, RecordBodyLength, TEXT("%s"), record->body);
    HWND text = CreateWindowExW(0, WC_EDITW, body,
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY |
                                    ES_AUTOVSCROLL | ES_WANTRETURN,
                                2, offset + 24, 173, 156 - offset, screen,
                                reinterpret_cast<HMENU>(IDC_READ_TEXT), ProgramInstance, NULL);
    SendMessageW(text, WM_SETFONT, reinterpret_cast<WPARAM>(NormalFont), 0);
}

INT_PTR InitReadView(HWND screen, MessageRecord* record) {
    if (!CreateScreenBar(screen, IDR_READ_BAR)) {
        return FALSE;
    }
    SetWindowTextW(screen, TEXT("SMS"));
    if (record == NULL) {
        return FALSE;
    }
    CurrentRecord = record;
    // Reply goes by the screen's own record, so that a view opened without one never
    // replies to whatever record an earlier screen left in CurrentRecord.
    SetWindowLongPtrW(screen, DWLP_USER, reinterpret_cast<LONG_PTR>(record));
    ShowRecord(screen, record);
    return TRUE;
}

void Reply(HWND screen) {
    auto record = reinterpret_cast<MessageRecord*>(GetWindowLongPtrW(screen, DWLP_USER));
    // Without a record there is nothing to reply to; the screen stays.
    if (record == NULL) {
        return;
    }
    record->mode = ComposeReply;
    OpenCompose(GetWindow(screen, GW_OWNER), record);
    EndDialog(screen, IDOK);
}

INT_PTR CALLBACK ReadViewProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return InitReadView(screen, reinterpret_cast<MessageRecord*>(lParam));
    case WM_PAINT: PaintSeparator(screen); return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_READ_REPLY: Reply(screen); break;
        case IDM_BACK: EndDialog(screen, IDOK); break;
        }
        return TRUE;
    default: return FALSE;
    }
}

} // namespace

INT_PTR OpenReadView(HWND owner, MessageRecord* record) {
    return OpenScreen(owner, ReadViewProc, reinterpret_cast<LPARAM>(record));
}
