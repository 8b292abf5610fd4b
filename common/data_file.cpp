#include "common/data_file.h"

#include <wcrt.h>
#include <win/files.h>

#include "common/shell.h"

void DataFilePath(LPWSTR path, LPCWSTR name) {
    WCHAR directory[MAX_PATH] = {};
    WCHAR fileName[20];
    ProgramDirectory(directory);
    swprintf(fileName, 20, TEXT("%s"), name);
    swprintf(path, MAX_PATH, TEXT("%s%s"), directory, fileName);
}

FILE* OpenDataFile(LPCWSTR path, int* unreadable) {
    if (unreadable != nullptr) {
        *unreadable = 0;
    }
    FILE* file = _wfopen(path, TEXT("r"));
    if (file != nullptr) {
        return file;
    }
    // Creating with "w+" would empty a file that is there but failed to open.
    if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES ||
        (GetLastError() != ERROR_FILE_NOT_FOUND && GetLastError() != ERROR_PATH_NOT_FOUND)) {
        if (unreadable != nullptr) {
            *unreadable = 1;
        }
        return nullptr;
    }
    return _wfopen(path, TEXT("w+"));
}

int OpenReplacement(struct ReplacementFile* file, LPCWSTR path) {
    file->stream = nullptr;
    // A longer name would not fit the temporary name's suffix.
    if (swprintf(file->path, MAX_PATH, TEXT("%s"), path) < 0 ||
        swprintf(file->temporaryPath, MAX_PATH, TEXT("%s.new"), path) < 0) {
        return 0;
    }
    // What a crash left under the temporary name, or a link planted there, goes first;
    // the new file is made exclusively, so the save never writes through a link.
    DeleteFileW(file->temporaryPath);
    file->stream = _wfopen(file->temporaryPath, TEXT("w+x"));
    return file->stream != nullptr;
}

int CommitReplacement(struct ReplacementFile* file) {
    // Buffered bytes reach the file only here, so a full disk shows up at the close.
    bool complete = ferror(file->stream) == 0;
    complete = fclose(file->stream) == 0 && complete;
    file->stream = nullptr;
    if (complete && MoveFileExW(file->temporaryPath, file->path,
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return 1;
    }
    DeleteFileW(file->temporaryPath);
    return 0;
}

void AbandonReplacement(struct ReplacementFile* file) {
    fclose(file->stream);
    file->stream = nullptr;
    DeleteFileW(file->temporaryPath);
}
