// signature.dat: line1, a newline, line2; UTF-8 read and written as it stands (a
// byte-order mark becomes a U+FEFF at the start of line1; a CRLF written elsewhere
// reads as the newline).
#include "signature/signature.h"

#include <wcrt.h>

#include "common/data_file.h"
#include "common/shell.h"

struct SignatureLines SignatureLines;

namespace {

// Whether LoadSignature ran and found the file readable or absent: a run that never
// read the file must not overwrite it.
bool SignatureFileRead;

// Closes the file where fgetws read nothing more. At its end LoadSignature answers
// `atEnd`; a read error is a file that cannot be read: the box, no signature, and
// this run leaves the file as it is.
int EndOfSignatureFile(HWND owner, FILE* file, int atEnd) {
    bool unreadable = ferror(file) != 0;
    fclose(file);
    if (!unreadable) {
        return atEnd;
    }
    SignatureLines.line1[0] = 0;
    SignatureLines.line2[0] = 0;
    SignatureFileRead = false;
    ReportError(owner, TEXT("Failed to open signature file!"));
    return 0;
}

} // namespace

int LoadSignature(HWND owner) {
    SignatureLines.line1[0] = 0;
    SignatureLines.line2[0] = 0;
    WCHAR path[MAX_PATH];
    DataFilePath(path, TEXT("signature.dat"));
    int unreadable;
    FILE* file = OpenDataFile(path, &unreadable);
    // A signature that is there but could not be read must survive this run; with no
    // file at all there is nothing to lose, and the exit tries to write one.
    SignatureFileRead = !unreadable;
    if (file == nullptr) {
        ReportError(owner, TEXT("Failed to open signature file!"));
        return 0;
    }

    WCHAR buffer[SIGNATURE_LINE_SIZE];
    if (fgetws(buffer, SIGNATURE_LINE_SIZE, file) == nullptr) {
        return EndOfSignatureFile(owner, file, 1);
    }
    // A NUL read from the file makes the line shorter, down to nothing.
    size_t length = wcslen(buffer);
    if (length > 0) {
        // Dropping the last character drops it whole (a surrogate pair, a letter with
        // its accents).
        length = CharacterCut(buffer, length - 1);
    }
    buffer[length] = 0;
    wcscpy(SignatureLines.line1, buffer);

    if (fgetws(buffer, SIGNATURE_LINE_SIZE, file) == nullptr) {
        return EndOfSignatureFile(owner, file, 0);
    }
    wcscpy(SignatureLines.line2, buffer);
    fclose(file);
    return 1;
}

int SaveSignature(HWND owner) {
    if (!SignatureFileRead) {
        return 1;
    }
    WCHAR path[MAX_PATH];
    DataFilePath(path, TEXT("signature.dat"));
    struct ReplacementFile file;
    if (!OpenReplacement(&file, path)) {
        ReportError(owner, TEXT("Failed to open signature file!"));
        return 0;
    }
    if (SignatureLines.line1[0] != 0) {
        WCHAR line[SIGNATURE_LINE_SIZE + 1];
        swprintf(line, SIGNATURE_LINE_SIZE + 1, TEXT("%s\n"), SignatureLines.line1);
        if (fputws(line, file.stream) < 0 || fputws(SignatureLines.line2, file.stream) < 0) {
            AbandonReplacement(&file);
            ReportError(owner, TEXT("Failed to open signature file!"));
            return 0;
        }
    }
    if (!CommitReplacement(&file)) {
        ReportError(owner, TEXT("Failed to open signature file!"));
        return 0;
    }
    return 1;
}
