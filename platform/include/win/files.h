// File-system calls of the handset beyond the runtime's streams: moving and deleting
// files, enough to replace a file atomically.
#pragma once

#include "types.h"

#define MOVEFILE_REPLACE_EXISTING 0x00000001
// Returns only once the moved file and the directory entry that names it are on disk.
#define MOVEFILE_WRITE_THROUGH 0x00000008

// Renames `existing` to `target`. Without MOVEFILE_REPLACE_EXISTING an existing
// target makes it fail with ERROR_ALREADY_EXISTS; with it the target is replaced in
// one step, so a reader sees the old file or the new one, never neither. FALSE on
// failure, with the reason in GetLastError.
BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR target, DWORD flags);

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFF
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080

// FILE_ATTRIBUTE_DIRECTORY or FILE_ATTRIBUTE_NORMAL; INVALID_FILE_ATTRIBUTES when
// nothing by that name can be found (ERROR_FILE_NOT_FOUND) or looked at.
DWORD WINAPI GetFileAttributesW(LPCWSTR path);

// Removes a file. FALSE on failure (ERROR_FILE_NOT_FOUND when there is none).
BOOL WINAPI DeleteFileW(LPCWSTR path);
