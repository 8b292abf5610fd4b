// The program's data files (maillist.dat, signature.dat): read when they are there,
// created when they are not, and replaced whole or not at all.
#pragma once

#include <windows.h>

#include <cstdio>

#include "common/surrogates.h"

// Joins the program's directory and `name` ("maillist.dat", "signature.dat") into a
// path of MAX_PATH characters, the name held in a buffer of 20.
void DataFilePath(LPWSTR path, LPCWSTR name);

// Opens `path` with mode "r", or creates it empty with mode "w+" when there is no such
// file. Null when it can be neither opened nor created; also null, with `*unreadable`
// set to 1 (when not null), when the file is there but cannot be read: it is left as it is, never
// emptied for that.
FILE* OpenDataFile(LPCWSTR path, int* unreadable);

// Writing a new content: it goes to a temporary file beside the old one, which is
// renamed over it only once complete and on disk. A crash or a failure at any step
// leaves the old file or the new one, never a part of either.
struct ReplacementFile {
    FILE* stream; // where the caller writes the new content
    WCHAR path[MAX_PATH];
    WCHAR temporaryPath[MAX_PATH];
};

// Makes the temporary file for `path` anew, exclusively (mode "w+x"); 0 when it cannot
// be made.
int OpenReplacement(struct ReplacementFile* file, LPCWSTR path);

// Closes the temporary file and puts it in place of `path`; 0 when the content could
// not be completed or moved, and then `path` is unchanged and the temporary file gone.
int CommitReplacement(struct ReplacementFile* file);

// Closes and removes the temporary file; `path` is unchanged.
void AbandonReplacement(struct ReplacementFile* file);
