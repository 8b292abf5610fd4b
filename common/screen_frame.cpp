/*
 * Opens dialogs and sets up their soft-key bars and input modes. The screens opened here run on
 * one empty template, so each dialog procedure has to make its own controls. The bar has to exist
 * before the menu lookups and the Back key override, since these reach it through SHFindMenuBar.
 */
#include "common/screen_frame.h"

#include <aygshell.h>

#include "common/shell.h"
#include "resources/resource_ids.h"

INT_PTR OpenScreen(HWND owner, DLGPROC procedure, LPARAM parameter) {
    HRSRC resource = FindResourceW(ProgramInstance, MAKEINTRESOURCE(IDD_SCREEN), RT_DIALOG);
    // Each step runs only if the one before gave something, so a missing resource ends in -1, the
    // value DialogBoxIndirectParamW also gives on failure.
    HGLOBAL loaded = resource ? LoadResource(ProgramInstance, resource) : nullptr;
    auto screenTemplate = static_cast<LPCDLGTEMPLATEW>(loaded ? LockResource(loaded) : nullptr);
    if (screenTemplate == nullptr) {
        return -1;
    }
    return DialogBoxIndirectParamW(ProgramInstance, screenTemplate, owner, procedure, parameter);
}

HWND CreateSoftKeyBar(HWND window, UINT bar) {
    SHMENUBARINFO info = {};
    info.cbSize = sizeof info;
    info.hwndParent = window;
    info.dwFlags = 0;
    info.nToolBarId = bar;
    info.hInstRes = ProgramInstance;
    info.nBmpId = 0;
    info.cBmpImages = 0;
    info.clrBk = 0;
    if (!SHCreateMenuBar(&info)) {
        return nullptr;
    }
    return info.hwndMB;
}

BOOL CreateScreenBar(HWND screen, UINT bar) {
    if (CreateSoftKeyBar(screen, bar) != nullptr) {
        return TRUE;
    }
    ReportError(screen, TEXT("Menubar failed"));
    EndDialog(screen, 0);
    return FALSE;
}

HMENU FindBarPopup(HWND window, UINT command) {
    return reinterpret_cast<HMENU>(
        SendMessageW(SHFindMenuBar(window), SHCMBM_GETSUBMENU, 0, command));
}

HMENU FindBarMenu(HWND window) {
    return reinterpret_cast<HMENU>(SendMessageW(SHFindMenuBar(window), SHCMBM_GETMENU, 0, 0));
}

void OverrideBackKey(HWND screen) {
    // The low word says which flags change and the high word their new values, so both carry the
    // same pair.
    SendMessageW(SHFindMenuBar(screen), SHCMBM_OVERRIDEKEY, VK_TBACK,
                 MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
}

void SetNumericInput(HWND edit) {
    SendMessageW(edit, EM_SETINPUTMODE, 0, EIM_NUMBERS);
}

void SetTextInput(HWND edit) {
    SendMessageW(edit, EM_SETINPUTMODE, 0, EIM_TEXT);
}
