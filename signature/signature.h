// The signature: two lines that start every new message, kept in signature.dat.
#pragma once

#include <windows.h>

#define SIGNATURE_LINE_SIZE 50

// A signature exists exactly when line1 is not empty; line2 is only ever used with it.
struct SignatureLines {
    WCHAR line1[SIGNATURE_LINE_SIZE]; // never ends in a line break
    WCHAR line2[SIGNATURE_LINE_SIZE]; // keeps the file's line break after it, if any
};

extern struct SignatureLines SignatureLines;

// Reads signature.dat (creating an empty file when there is none). The last character
// of the first line as read is always dropped: normally the newline, but a first line
// of 49 characters or more loses a real one and the rest of it becomes line2. 0 when
// the file cannot be opened ("Failed to open signature file!", owned by `owner`) or
// holds no second line; both lines start empty either way.
int LoadSignature(HWND owner);

// Writes the signature to signature.dat, replacing the old file only once the new one
// is complete: line1, a newline and line2, or nothing when line1 is empty. Does
// nothing (and answers 1) unless LoadSignature ran in this run. 0 after showing
// "Failed to open signature file!", and then the old file stays as it was.
int SaveSignature(HWND owner);
