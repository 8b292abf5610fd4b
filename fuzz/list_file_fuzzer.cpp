// LoadLists on arbitrary maillist.dat bytes. Besides not crashing: a file that loads
// holds a well-formed table, and saving it gives a file that loads as the same table
// and saves as the same bytes; a file that does not load shows the corrupt-line box
// and is never written.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_device.h"
#include "lists/list_table.h"

namespace {

// The scan stops at LIST_TEXT_SIZE, so a text without a terminator is reported instead of read
// past its array. Empty text fails, as does a last unit from 0xD800 to 0xDBFF, a high surrogate
// whose partner was cut off.
bool WellFormedText(const WCHAR* text) {
    size_t length = 0;
    while (length < LIST_TEXT_SIZE && text[length] != 0) {
        if (text[length] == u'|' || text[length] == u'\n') {
            return false;
        }
        length++;
    }
    return length > 0 && length < LIST_TEXT_SIZE &&
           !(text[length - 1] >= 0xD800 && text[length - 1] <= 0xDBFF);
}

void CheckWellFormed(const struct ListTable& table) {
    if (table.count < 0 || table.count > MAX_LISTS) {
        fuzz::Fail("list count out of range");
    }
    for (LONG i = 0; i < table.count; i++) {
        const DistributionList& list = table.lists[i];
        if (list.memberCount < 0 || list.memberCount > MAX_LIST_MEMBERS) {
            fuzz::Fail("member count out of range");
        }
        if (!WellFormedText(list.name)) {
            fuzz::Fail("list name malformed");
        }
        for (LONG m = 0; m < list.memberCount; m++) {
            if (!WellFormedText(list.members[m].name) || !WellFormedText(list.members[m].phone)) {
                fuzz::Fail("member text malformed");
            }
        }
    }
}

std::u16string Text(const WCHAR* text) {
    return std::u16string(text);
}

// Compares texts up to their terminators and entries within the counts, so leftovers in unused
// slots do not matter. The counts are compared first, which keeps the indexes valid in both
// tables.
bool SameLists(const struct ListTable& a, const struct ListTable& b) {
    if (a.count != b.count) {
        return false;
    }
    for (LONG i = 0; i < a.count; i++) {
        const DistributionList& x = a.lists[i];
        const DistributionList& y = b.lists[i];
        if (x.memberCount != y.memberCount || Text(x.name) != Text(y.name)) {
            return false;
        }
        for (LONG m = 0; m < x.memberCount; m++) {
            if (Text(x.members[m].name) != Text(y.members[m].name) ||
                Text(x.members[m].phone) != Text(y.members[m].phone)) {
                return false;
            }
        }
    }
    return true;
}

struct ListTable* NewTable() {
    // LPTR zeroes the memory, so a new table starts with no lists.
    return static_cast<struct ListTable*>(LocalAlloc(LPTR, sizeof(struct ListTable)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::PrepareDevice();
    fuzz::WriteProgramFile("maillist.dat", data, size);
    struct ListTable* first = NewTable();
    ListTable = first;

    if (LoadLists(nullptr) == 0) {
        auto boxes = fuzz::Boxes();
        const std::u16string prefix = u"List name: \"";
        const std::u16string suffix = u"\" is corrupted!!!";
        // The prefix has 12 units and the suffix 17, so a text shorter than 29 is refused before
        // the subtraction: with 12 units, 12 - 17 would wrap and compare would throw.
        if (boxes.size() != 1 || boxes[0].text.rfind(prefix, 0) != 0 ||
            boxes[0].text.size() < prefix.size() + suffix.size() ||
            boxes[0].text.compare(boxes[0].text.size() - suffix.size(), suffix.size(), suffix) !=
                0) {
            fuzz::Fail("a failed load shows other than the corrupt-line box");
        }
        // After a failed load SaveLists has to return without touching the file, so the bytes must
        // still equal the input.
        SaveLists(nullptr);
        if (fuzz::ReadProgramFile("maillist.dat") !=
            std::string(reinterpret_cast<const char*>(data), size)) {
            fuzz::Fail("the file of a failed load was written");
        }
    } else {
        if (!fuzz::Boxes().empty()) {
            fuzz::Fail("a successful load showed a box");
        }
        CheckWellFormed(*first);
        SaveLists(nullptr);
        // The input is no measure for these bytes, since loading may replace invalid bytes or drop
        // text past a limit. What must hold is that this output survives another load and save
        // unchanged.
        std::string saved = fuzz::ReadProgramFile("maillist.dat");

        struct ListTable* second = NewTable();
        ListTable = second;
        if (LoadLists(nullptr) != 1 || !fuzz::Boxes().empty()) {
            fuzz::Fail("a saved file does not load");
        }
        if (!SameLists(*first, *second)) {
            fuzz::Fail("a saved file loads as another table");
        }
        SaveLists(nullptr);
        if (fuzz::ReadProgramFile("maillist.dat") != saved) {
            fuzz::Fail("saving a reloaded table gives other bytes");
        }
        LocalFree(second);
    }
    // Cleared before the free, so the global does not point at released memory when the next input
    // starts.
    ListTable = nullptr;
    LocalFree(first);
    return 0;
}
