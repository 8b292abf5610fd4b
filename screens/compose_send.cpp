// Send and Cancel Compose. Nothing of an unsent message is kept: its texts live only in
// the screen's fields.
#include <wcrt.h>

// The table type comes before common/shell.h, whose pointer of the same name hides it.
#include "store/store_session.h"

#include "common/shell.h"
#include "screens/compose_fields.h"

void SendComposed(HWND screen) {
    HWND to = GetDlgItem(screen, IDC_TO);
    if (GetWindowTextLengthW(to) == 0) {
        MessageBoxW(screen, TEXT("You must specify the recepient address"), TEXT("Cannot send SMS"),
                    MB_OK | MB_ICONINFORMATION);
        SetFocus(to);
        return;
    }
    // Room for the terminator too, so that a full field is sent whole.
    WCHAR numbers[ToLimit + 1];
    WCHAR text[TextLimit + 1];
    GetWindowTextW(to, numbers, ToLimit + 1);
    GetDlgItemTextW(screen, IDC_TEXT, text, TextLimit + 1);

    StoreSession session(FolderDrafts);
    if (session.LastError() == 0) {
        LONG error = 0;
        if (!session.Submit(numbers, text, &error)) {
            ReportError(screen, TEXT("Failed to send SMS: %d"), error);
        }
    }
    EndDialog(screen, IDOK);
}

void CancelCompose(HWND screen) {
    bool empty = GetWindowTextLengthW(GetDlgItem(screen, IDC_TEXT)) == 0 &&
                 GetWindowTextLengthW(GetDlgItem(screen, IDC_TO)) == 0;
    if (empty) {
        EndDialog(screen, IDOK);
    } else if (MessageBoxW(screen,
                           TEXT("Are you sure you want to permanently delete this message?"),
                           TEXT("Compose SMS"), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK) {
        EndDialog(screen, 0);
    }
    CurrentRecord = NULL;
}
