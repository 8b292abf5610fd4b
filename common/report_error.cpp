#include <cstdarg>

#include <wcrt.h>

#include "common/shell.h"

int ReportError(HWND owner, LPCWSTR format, ...) {
    // No message of the program comes near 511 characters; a longer one is cut there.
    WCHAR text[512];
    va_list arguments;
    va_start(arguments, format);
    vswprintf(text, 512, format, arguments);
    va_end(arguments);
    return MessageBoxW(owner, text, TEXT("Error Msg"), MB_ICONWARNING);
}
