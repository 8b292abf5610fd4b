// The Options screen: the signature in one two-line field, and how full the lists, the
// phone book and the shown folder are, counted once when the screen opens.
#include "signature/options.h"

#include <aygshell.h>
#include <commctrl.h>
#include <wcrt.h>

// Before shell.h: the table header measures `MessageTable` by that name, which the
// program-wide pointer of shell.h would otherwise hide.
#include "store/message_table.h"

#include "common/screen_frame.h"
#include "common/shell.h"
#include "lists/list_table.h"
#include "phonebook/phone_book.h"
#include "resources/resource_ids.h"
#include "signature/signature.h"

namespace {

constexpr int IDC_SIGNATURE = 1001;

// The field holds both lines and the break between them, so that a signature opens
// whole and Ok unchanged keeps it; Ok refuses a line that does not fit.
constexpr int SignatureLineLimit = SIGNATURE_LINE_SIZE - 1;
constexpr int SignatureFieldLimit = 2 * SignatureLineLimit + 2;

constexpr DWORD SignatureFieldStyle =
    WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
constexpr DWORD SignatureFieldExStyle = WS_EX_NODRAG | WS_EX_STATICEDGE;

constexpr int CounterLength = 16;

void CreateLabel(HWND screen, LPCWSTR text, int x, int y, int width, int height, HFONT font) {
    HWND label =
        CreateWindowExW(WS_EX_NOACTIVATE, WC_STATICW, text, WS_CHILD | WS_VISIBLE | SS_LEFT, x, y,
                        width, height, screen, NULL, ProgramInstance, NULL);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

void CreateCounter(HWND screen, LPCWSTR label, int y, LONG used, int capacity) {
    CreateLabel(screen, label, 2, y, 98, 20, BoldFont);
    WCHAR value[CounterLength];
    swprintf(value, CounterLength, TEXT("%d/%d"), static_cast<int>(used), capacity);
    CreateLabel(screen, value, 102, y, 68, 20, NormalFont);
}

void CreateSignatureField(HWND screen) {
    WCHAR text[SignatureFieldLimit + 1] = {};
    if (SignatureLines.line1[0] != 0) {
        swprintf(text, SignatureFieldLimit + 1, TEXT("%s\r\n%s"), SignatureLines.line1,
                 SignatureLines.line2);
    }
    HWND field =
        CreateWindowExW(SignatureFieldExStyle, WC_EDITW, text, SignatureFieldStyle, 2, 22, 168, 40,
                        screen, reinterpret_cast<HMENU>(IDC_SIGNATURE), ProgramInstance, NULL);
    SendMessageW(field, WM_SETFONT, reinterpret_cast<WPARAM>(NormalFont), 0);
    SetTextInput(field);
    SendMessageW(field, EM_LIMITTEXT, SignatureFieldLimit, 0);
}

// While the phone book loads, what has been read so far.
LONG PhoneBookCount() {
    LockPhoneBook();
    LONG count = PhoneBook ? PhoneBook->count : 0;
    UnlockPhoneBook();
    return count;
}

INT_PTR InitOptions(HWND screen) {
    if (!CreateScreenBar(screen, IDR_OPTIONS_BAR)) {
        return FALSE;
    }
    CreateLabel(screen, TEXT("Signature (2 lines only):"), 2, 2, 168, 18, BoldFont);
    CreateSignatureField(screen);
    CreateLabel(screen, TEXT("Current usage:"), 2, 66, 168, 20, BoldFont);
    CreateCounter(screen, TEXT("Distribution List:"), 88, ListTable ? ListTable->count : 0,
                  MAX_LISTS);
    CreateCounter(screen, TEXT("Phone Book:"), 110, PhoneBookCount(), MAX_PHONE_BOOK_ENTRIES);
    CreateCounter(screen, TEXT("SMS:"), 132, MessageTable ? MessageTable->count : 0,
                  MessageCapacity);
    OverrideBackKey(screen);
    // The field is the only tab stop: the dialog manager gives it the focus.
    return TRUE;
}

// Splits the field at its first carriage return: what comes before is line1, and line2
// starts after the line feed that follows it, further breaks kept. A line longer than
// the signature keeps is refused with a box, the screen staying as it is.
bool TakeSignature(HWND screen) {
    WCHAR text[SignatureFieldLimit + 1] = {};
    GetDlgItemTextW(screen, IDC_SIGNATURE, text, SignatureFieldLimit + 1);
    LPWSTR carriageReturn = wcschr(text, TEXT('\r'));
    LPCWSTR rest = TEXT("");
    if (carriageReturn != NULL) {
        *carriageReturn = 0;
        rest = carriageReturn[1] == TEXT('\n') ? carriageReturn + 2 : carriageReturn + 1;
    }
    if (wcslen(text) > size_t{SignatureLineLimit} || wcslen(rest) > size_t{SignatureLineLimit}) {
        ReportError(screen, TEXT("A signature line cannot hold more than %d characters"),
                    SignatureLineLimit);
        return false;
    }
    wcscpy(SignatureLines.line1, text);
    wcscpy(SignatureLines.line2, rest);
    return true;
}

INT_PTR CALLBACK OptionsProc(HWND screen, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG: return InitOptions(screen);
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDM_OPTIONS_OK:
            if (TakeSignature(screen)) {
                EndDialog(screen, IDCANCEL);
            }
            break;
        case IDM_OPTIONS_CANCEL: EndDialog(screen, IDCANCEL); break;
        default: break;
        }
        return TRUE;
    case WM_HOTKEY: SHSendBackToFocusWindow(message, wParam, lParam); return TRUE;
    default: return FALSE;
    }
}

} // namespace

void OpenOptions(HWND owner) {
    OpenScreen(owner, OptionsProc, 0);
}
