/*
 * Scans back to the path's last backslash and copies up to it, leaving the terminator to the
 * zero-filled buffer.
 */
#include "common/shell.h"

void ProgramDirectory(LPWSTR buffer) {
    WCHAR path[MAX_PATH];
    DWORD length = GetModuleFileNameW(ProgramInstance, path, MAX_PATH);
    for (DWORD end = length; end > 0; --end) {
        if (path[end - 1] == u'\\') {
            for (DWORD i = 0; i < end; ++i) {
                buffer[i] = path[i];
            }
            return;
        }
    }
}
