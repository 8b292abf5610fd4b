// maillist.dat: one line per list, "name|member;phone|member;phone...\n".
//
// The file is UTF-8 read and written as it stands: a byte-order mark becomes a U+FEFF
// at the start of the first list's name, a CRLF written elsewhere reads as the
// newline, invalid bytes read as U+FFFD and a NUL byte ends the line's text. A line
// longer than 1023 characters is read in pieces, each one a line. Blank lines are
// passed over.
#include <wcrt.h>

#include "common/data_file.h"
#include "common/shell.h"
#include "lists/list_table.h"

namespace {

// Whether this run's LoadLists succeeded: only then may the file be overwritten.
bool ListFileRead;

// Reads the members that follow the name on the line wcstok is working through;
// false when a member has no phone.
bool ReadMembers(struct DistributionList* list) {
    list->memberCount = 0;
    WCHAR* token = wcstok(nullptr, TEXT(";\n"));
    while (token != nullptr) {
        if (list->memberCount == MAX_LIST_MEMBERS) {
            break;
        }
        struct ListMember* member = &list->members[list->memberCount];
        StoreListText(member->name, token);
        token = wcstok(nullptr, TEXT(";|\n"));
        if (token == nullptr) {
            return false;
        }
        StoreListText(member->phone, token);
        list->memberCount++;
        token = wcstok(nullptr, TEXT(";|\n"));
    }
    return true;
}

} // namespace

bool IsBlankListText(LPCWSTR text) {
    for (; *text != 0; text++) {
        if (*text != u' ' && *text != u'\t' && *text != u'\r' && *text != u'\n') {
            return false;
        }
    }
    return true;
}

void StoreListText(LPWSTR field, LPCWSTR source) {
    // A cut keeps whole characters.
    size_t length = CharacterCut(source, LIST_TEXT_SIZE - 1);
    for (size_t i = 0; i < length; ++i) {
        WCHAR c = source[i];
        field[i] = c == u'|' ? u'\u00A6' : c == u'\n' ? u' ' : c;
    }
    // Nor the first half of a pair whose second half is missing.
    if (length > 0 && IsHighSurrogate(field[length - 1])) {
        length--;
    }
    field[length] = 0;
}

int LoadLists(HWND owner) {
    ListFileRead = false;
    struct ListTable* table = ListTable;
    if (table == nullptr) {
        return 0;
    }
    WCHAR path[MAX_PATH];
    DataFilePath(path, TEXT("maillist.dat"));
    FILE* file = OpenDataFile(path, nullptr);
    if (file == nullptr) {
        ReportError(owner, TEXT("Failed to open list file!"));
        return 0;
    }

    table->count = 0;
    WCHAR line[1024];
    while (table->count < MAX_LISTS) {
        if (fgetws(line, 1024, file) == nullptr) {
            // A read error is a file that cannot be read, not its end: taken as the end,
            // the lists after it would be lost at the next save.
            if (ferror(file)) {
                fclose(file);
                ReportError(owner, TEXT("Failed to open list file!"));
                return 0;
            }
            break;
        }
        // An empty line, or one of bars alone (leading separators are skipped), holds
        // no list; the lines after it still do.
        WCHAR* name = wcstok(line, TEXT("|\n"));
        if (name == nullptr) {
            continue;
        }
        struct DistributionList* list = &table->lists[table->count];
        StoreListText(list->name, name);
        if (!ReadMembers(list)) {
            ReportError(owner, TEXT("List name: \"%s\" is corrupted!!!"), list->name);
            fclose(file);
            return 0;
        }
        // Nor does a blank name without members: a line of spaces, or a CR alone.
        if (IsBlankListText(list->name) && list->memberCount == 0) {
            continue;
        }
        table->count++;
    }
    fclose(file);
    ListFileRead = true;
    return 1;
}

void SaveLists(HWND owner) {
    const struct ListTable* table = ListTable;
    if (table == nullptr || !ListFileRead) {
        return;
    }
    WCHAR path[MAX_PATH];
    DataFilePath(path, TEXT("maillist.dat"));
    struct ReplacementFile file;
    if (!OpenReplacement(&file, path)) {
        ReportError(owner, TEXT("Failed to open list file!"));
        return;
    }
    for (LONG i = 0; i < table->count; i++) {
        const struct DistributionList* list = &table->lists[i];
        // At most 49 + 5 * (1 + 49 + 1 + 49) + 1 = 550 characters.
        WCHAR line[1024];
        WCHAR name[LIST_TEXT_SIZE];
        WCHAR phone[LIST_TEXT_SIZE];
        StoreListText(name, list->name);
        int length = swprintf(line, 1024, TEXT("%s"), name);
        for (LONG m = 0; m < list->memberCount; m++) {
            StoreListText(name, list->members[m].name);
            StoreListText(phone, list->members[m].phone);
            length += swprintf(line + length, 1024 - length, TEXT("|%s;%s"), name, phone);
        }
        swprintf(line + length, 1024 - length, TEXT("\n"));
        if (fputws(line, file.stream) < 0) {
            AbandonReplacement(&file);
            ReportError(owner, TEXT("Failed to open list file!"));
            return;
        }
    }
    if (!CommitReplacement(&file)) {
        ReportError(owner, TEXT("Failed to open list file!"));
    }
}
