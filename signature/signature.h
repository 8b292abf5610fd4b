// The signature: two lines that start every new message, kept in signature.dat.
#pragma once

#include <windows.h>

#define SIGNATURE_LINE_SIZE 50

// A signature exists exactly when line1 is not empty; line2 is only ever used with it.
struct SignatureLines {
    WCHAR line1[SIGNATURE_LINE_SIZE]; // never holds a line break
    // What follows line1, line breaks included: the Options screen's further lines and
    // a line break that ends the file.
    WCHAR line2[SIGNATURE_LINE_SIZE];
};

extern struct SignatureLines SignatureLines;

// Reads signature.dat (creating an empty file when there is none): line1 is the first
// line without its newline, line2 the rest of the file; each keeps at most 49 characters
// and a longer text is cut. 0 when the file cannot be opened ("Failed to open signature
// file!", owned by `owner`) or holds nothing after the first line.
int LoadSignature(HWND owner);

// Writes the signature to signature.dat, replacing the old file only once the new one
// is complete: line1, a newline and line2, or nothing when line1 is empty. Does
// nothing (and answers 1) unless LoadSignature ran in this run, or when the lines are
// still those it read, so that the file stays byte for byte as it was. 0 after showing
// "Failed to open signature file!", and then the old file stays as it was.
int SaveSignature(HWND owner);
