// signature.dat: line1, a newline, line2; UTF-8 read and written as it stands (a
// byte-order mark becomes a U+FEFF at the start of line1; a CRLF written elsewhere
// reads as the newline).
//
// line2 is everything after the first line: the Options screen lets it hold line
// breaks of its own, and they are read back with it.
#include "signature/signature.h"

#include <algorithm>

#include <wcrt.h>

#include "common/data_file.h"
#include "common/shell.h"

struct SignatureLines SignatureLines;

namespace {

// Whether LoadSignature ran and found the file readable or absent: a run that never
// read the file must not overwrite it.
bool SignatureFileRead;
// The lines as LoadSignature left them: an exit with these unchanged leaves the file
// as it is, byte for byte, whatever it held.
struct SignatureLines LoadedLines;

constexpr int ChunkSize = 64;
constexpr size_t LineLimit = SIGNATURE_LINE_SIZE - 1;

// One fgetws read and the number of units it stored: a zero byte of the file reads as
// U+0000 and hides the rest from wcslen, so the end is the last zero of a buffer that
// held none before. -1 when nothing was read (the end of the file, or an error).
int ReadChunk(FILE* file, WCHAR (&chunk)[ChunkSize]) {
    std::fill_n(chunk, ChunkSize, u'?');
    if (fgetws(chunk, ChunkSize, file) == nullptr) {
        return -1;
    }
    int end = ChunkSize - 1;
    while (chunk[end] != 0) {
        end--;
    }
    return end;
}

// Reads up to the next newline, or to the end of the file with `wholeRest`, into
// `text`: at most 49 units, the text ending at a zero of the file, what does not fit
// read and dropped, cut between whole characters (never half of a surrogate pair or a
// letter without its accent). The newline that ends a line is not kept; with
// `wholeRest` every newline is. False when nothing could be read.
bool ReadSignatureText(FILE* file, LPWSTR text, bool wholeRest) {
    // A few units beyond the limit tell where the character at the cut ends.
    WCHAR read[LineLimit + 8];
    size_t length = 0;
    bool ended = false; // a zero or the room ended the text
    bool readAny = false;
    WCHAR chunk[ChunkSize];
    for (int count; (count = ReadChunk(file, chunk)) > 0;) {
        readAny = true;
        bool lineEnd = !wholeRest && chunk[count - 1] == u'\n';
        int units = lineEnd ? count - 1 : count;
        for (int i = 0; i < units && !ended; i++) {
            ended = chunk[i] == 0 || length == sizeof read / sizeof read[0];
            if (!ended) {
                read[length++] = chunk[i];
            }
        }
        if (lineEnd) {
            break;
        }
    }
    length = CharacterCut(read, length, LineLimit);
    if (length > 0 && IsHighSurrogate(read[length - 1])) {
        length--;
    }
    std::copy_n(read, length, text);
    text[length] = 0;
    return readAny;
}

bool SameLines(const struct SignatureLines& a, const struct SignatureLines& b) {
    return wcscmp(a.line1, b.line1) == 0 && wcscmp(a.line2, b.line2) == 0;
}

// Closes the file where the reading ended. Without an error LoadSignature answers
// `result`; a read error is a file that cannot be read: the box, no signature, and
// this run leaves the file as it is.
int EndOfSignatureFile(HWND owner, FILE* file, int result) {
    bool unreadable = ferror(file) != 0;
    fclose(file);
    if (!unreadable) {
        LoadedLines = SignatureLines;
        return result;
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
    LoadedLines = SignatureLines;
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
    if (!ReadSignatureText(file, SignatureLines.line1, false)) {
        return EndOfSignatureFile(owner, file, 1);
    }
    bool secondLine = ReadSignatureText(file, SignatureLines.line2, true);
    return EndOfSignatureFile(owner, file, secondLine ? 1 : 0);
}

int SaveSignature(HWND owner) {
    if (!SignatureFileRead || SameLines(SignatureLines, LoadedLines)) {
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
    // A later save in this run compares with what the file now holds.
    LoadedLines = SignatureLines;
    return 1;
}
