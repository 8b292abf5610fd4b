// The compose screen: its controls, what it is prefilled with, the counter, the Send key
// following the To field, and the caret rules of the To field.
#include "screens/compose.h"

#include <aygshell.h>
#include <commctrl.h>
#include <wcrt.h>

#include "common/screen_frame.h"
#include "common/shell.h"
#include "resources/resource_ids.h"
#include "screens/compose_fields.h"
#include "screens/recipients_field.h"
#include "screens/separator.h"
#include "signature/signature.h"

namespace {

// The up-down makes the To field expandable; UDS_ALIGNRIGHT places it at the field's right edge
// once it has its buddy.
constexpr DWORD ToUpDownStyle =
    UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_EXPANDABLE | UDS_NOSCROLL;

// The id travels in the menu parameter, as Windows expects for a child window, and GetDlgItem
// finds the control by it later. With a NULL font no WM_SETFONT is sent.
HWND CreateControl(HWND screen, DWORD exStyle, LPCWSTR className, DWORD style, int x, int y,
                   int width, int height, int id, HFONT font) {
    HWND control =
        CreateWindowExW(exStyle, className, TEXT(""), WS_CHILD | WS_VISIBLE | style, x, y, width,
                        height, screen, reinterpret_cast<HMENU>(id), ProgramInstance, NULL);
    if (font != NULL) {
        SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    }
    return control;
}

// The To field must exist before the up-down can take it as buddy, and the controls before
// InitCompose prefills them.
void CreateComposeControls(HWND screen) {
    HWND label = CreateControl(screen, WS_EX_NOACTIVATE, WC_STATICW, 0, 2, 2, 18, 18, IDC_TO_LABEL,
                               NormalFont);
    SetWindowTextW(label, TEXT("To:"));

    HWND to = CreateControl(screen, 0, WC_EDITW, ES_MULTILINE | WS_TABSTOP, 24, 2, 146, 18, IDC_TO,
                            NormalFont);
    SetNumericInput(to);
    HWND upDown =
        CreateControl(screen, 0, UPDOWN_CLASSW, ToUpDownStyle, 0, 0, 0, 0, IDC_TO_UPDOWN, NULL);
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(to), 0);
    SendMessageW(to, EM_LIMITTEXT, ToLimit, 0);

    // SeparatorY is shared with the read view, so it is set anew here: 22 lies between the To
    // field, which ends at 20, and the text, which starts at 24.
    SeparatorY = 22;

    HWND text = CreateControl(screen, 0, WC_EDITW,
                              ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_TABSTOP, 1, 24,
                              169, 136, IDC_TEXT, NormalFont);
    SetTextInput(text);
    SendMessageW(text, EM_LIMITTEXT, TextLimit, 0);

    CreateControl(screen, WS_EX_NOACTIVATE, WC_STATICW, 0, 120, 162, 50, 16, IDC_COUNTER,
                  SmallFont);
}

// A prefilled text shows its length alone; typing brings in the limit.
void ShowPrefilledLength(HWND screen) {
    WCHAR counter[16];
    swprintf(counter, 16, TEXT("%d"), GetWindowTextLengthW(GetDlgItem(screen, IDC_TEXT)));
    SetDlgItemTextW(screen, IDC_COUNTER, counter);
}

// Writes only the fields the mode calls for. After a reply the counter stays blank, because the
// text was not touched.
void FillFromRecord(HWND screen, const MessageRecord* record) {
    switch (record->mode) {
    case ComposeReply: SetDlgItemTextW(screen, IDC_TO, record->number); break;
    case ComposeForward:
        SetDlgItemTextW(screen, IDC_TEXT, record->body);
        ShowPrefilledLength(screen);
        break;
    case ComposeEdit:
        // A draft or a message waiting in the Outbox is opened to be sent as it stands.
        SetDlgItemTextW(screen, IDC_TO, record->number);
        SetDlgItemTextW(screen, IDC_TEXT, record->body);
        ShowPrefilledLength(screen);
        break;
    }
}

void FillWithSignature(HWND screen) {
    if (SignatureLines.line1[0] == 0) {
        return;
    }
    // Two line breaks leave room above the signature for the message. With the lines "Ann" and
    // "Home" the text is 4 + 3 + 2 + 4 = 13 characters; two full lines of 49 make 104, well within
    // TextLimit.
    WCHAR text[TextLimit + 1];
    swprintf(text, TextLimit + 1, TEXT("\r\n\r\n%s\r\n%s"), SignatureLines.line1,
             SignatureLines.line2);
    SetDlgItemTextW(screen, IDC_TEXT, text);
    ShowPrefilledLength(screen);
}

INT_PTR InitCompose(HWND screen, MessageRecord* record) {
    if (!CreateScreenBar(screen, IDR_COMPOSE_BAR)) {
        return FALSE;
    }
    CreateComposeControls(screen);
    // Set even when it is NULL, so that no record of an earlier screen stays current. This is the
    // caller's pointer, not a copy.
    CurrentRecord = record;
    if (record != NULL) {
        FillFromRecord(screen, record);
    } else {
        FillWithSignature(screen);
    }
    OverrideBackKey(screen);
    SetWindowTextW(screen, TEXT("New SMS"));
    return TRUE;
}

// A line break counts as two characters, carriage return and line feed; a text of 12 shows
// "12/480".
void ShowCount(HWND screen) {
    WCHAR counter[16];
    swprintf(counter, 16, TEXT("%d/%d"), GetWindowTextLengthW(GetDlgItem(screen, IDC_TEXT)),
             TextLimit);
    SetDlgItemTextW(screen, IDC_COUNTER, counter);
}

// There is nothing to send to until the To field holds something.
void FollowToField(HWND screen) {
    bool empty = GetWindowTextLengthW(GetDlgItem(screen, IDC_TO)) == 0;
    EnableMenuItem(FindBarMenu(screen), IDM_SEND, MF_BYCOMMAND | (empty ? MF_GRAYED : MF_ENABLED));
}

// Menu commands and control notifications both arrive with their id in the low word. The commands
// handled here start at 40023 and the controls end at 1105, so a notification matches no case and
// goes on to the second test.
void OnCommand(HWND screen, WPARAM wParam) {
    switch (LOWORD(wParam)) {
    case IDM_SEND: SendComposed(screen); break;
    case IDM_INSERT_CONTACT: InsertContact(screen); break;
    case IDM_INSERT_LIST: InsertList(screen); break;
    case IDM_CANCEL_COMPOSE: CancelCompose(screen); break;
    default: break;
    }
    // EN_UPDATE comes after the text has changed but before it is redrawn, so the lengths read
    // here are already the new ones.
    if (HIWORD(wParam) == EN_UPDATE) {
        if (LOWORD(wParam) == IDC_TEXT) {
            ShowCount(screen);
        } else if (LOWORD(wParam) == IDC_TO) {
            FollowToField(screen);
        }
    }
}

bool IsOwnWindow(HWND screen, HWND window) {
    static const int OwnControls[] = {IDC_TO, IDC_TO_UPDOWN, IDC_TEXT, IDC_COUNTER};
    if (window == screen) {
        return true;
    }
    for (int id : OwnControls) {
        if (window == GetDlgItem(screen, id)) {
            return true;
        }
    }
    return false;
}

// Coming back from another window puts the caret at the end of the numbers.
void OnActivate(HWND screen, HWND other) {
    if (IsOwnWindow(screen, other)) {
        return;
    }
    PutCaretAtEnd(GetDlgItem(screen, IDC_TO));
}

void OnNotify(HWND screen, const NMHDR* notice) {
    if (notice->code == static_cast<UINT>(NM_SETFOCUS) &&
        notice->hwndFrom == GetDlgItem(screen, IDC_TO)) {
        SendMessageW(notice->hwndFrom, EM_SETSEL, 2, 2);
    }
}

// WM_ACTIVATE and WM_NOTIFY answer FALSE so that the dialog manager still does its own handling;
// WM_PAINT answers TRUE because PaintSeparator has already validated the window.
INT_PTR CALLBACK ComposeProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return InitCompose(screen, reinterpret_cast<MessageRecord*>(lParam));
    case WM_ACTIVATE: OnActivate(screen, reinterpret_cast<HWND>(lParam)); return FALSE;
    case WM_NOTIFY: OnNotify(screen, reinterpret_cast<const NMHDR*>(lParam)); return FALSE;
    case WM_PAINT: PaintSeparator(screen); return TRUE;
    case WM_COMMAND: OnCommand(screen, wParam); return TRUE;
    // The overridden Back key arrives as a hotkey; passing it on lets it erase a character in the
    // focused field.
    case WM_HOTKEY: SHSendBackToFocusWindow(message, wParam, lParam); return TRUE;
    default: return FALSE;
    }
}

} // namespace

INT_PTR OpenCompose(HWND owner, MessageRecord* record) {
    return OpenScreen(owner, ComposeProc, reinterpret_cast<LPARAM>(record));
}
