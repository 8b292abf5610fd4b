/*
 * Puts the list manager or the editor on screen from a given maillist.dat and turns what the UI
 * dump shows into plain values. The manager is reached through the whole program, while the picker
 * and the lone editor run from small entry functions that build the list table themselves. Those
 * entries exchange data with the test through the file-level `Picker` and `AloneMode`. A test
 * therefore opens a screen first, presses keys, and asks for the picker's outcome last. The
 * reading helpers take a new dump at each call, so they show the screen as it is after the latest
 * key.
 */
#include "list_screens_test.h"

#include <commctrl.h>

#include "common/screen_frame.h"
#include "common/shell.h"
#include "lists/list_editor.h"
#include "lists/list_manager.h"
#include "phonebook/phone_book.h"

using nlohmann::json;

namespace {

// Written by `RunPicker` when the manager returns, read by the test through `PickerResult` and
// `PickerSelection`. It has to live outside the list table, which is freed before the entry ends.
struct {
    int result = 0;
    LONG selection = 0;
} Picker;

// The compose screen's side of Insert List, without the compose screen.
int RunPicker(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    ProgramInstance = instance;
    // The table must exist before `LoadLists`, which returns 0 without one. `struct` is needed in
    // the cast because the variable `ListTable` hides the type of the same name.
    ListTable = static_cast<struct ListTable*>(LocalAlloc(LPTR, sizeof(struct ListTable)));
    if (!LoadLists(nullptr)) {
        return -1;
    }
    ListTable->selection = -2;
    Picker.result = static_cast<int>(OpenListManager(nullptr));
    // Copied out before the table is freed on the next line.
    Picker.selection = ListTable->selection;
    LocalFree(ListTable);
    ListTable = nullptr;
    return Picker.result;
}

// The entry's signature has no room for a mode, so `OpenEditorAlone` leaves it here before it
// starts the entry.
LONG AloneMode = 0;

int RunEditorAlone(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    ProgramInstance = instance;
    ListTable = static_cast<struct ListTable*>(LocalAlloc(LPTR, sizeof(struct ListTable)));
    if (!LoadLists(nullptr)) {
        return -1;
    }
    EditorMode = AloneMode;
    int result = static_cast<int>(OpenListEditor(nullptr));
    LocalFree(ListTable);
    ListTable = nullptr;
    return result;
}

} // namespace

void ListScreensTest::OpenEditorAlone(const std::string& file, LONG mode) {
    WriteProgramFile("maillist.dat", file);
    AloneMode = mode;
    StartEntry(RunEditorAlone);
    // Index 2 is the third text field, so this passes once the whole editor is up. A failed
    // assertion leaves this helper only; the calling test runs on.
    ASSERT_EQ(Child("Edit", 2)["class"], "Edit");
}

void ListScreensTest::OpenManager(const std::string& file) {
    WriteProgramFile("maillist.dat", file);
    StartProgram();
    ChooseMenuItem(u"Menu/Manage List");
    ASSERT_EQ(Dump()["caption"], "Select a Contact");
}

void ListScreensTest::OpenPicker(const std::string& file) {
    WriteProgramFile("maillist.dat", file);
    StartEntry(RunPicker);
    ASSERT_EQ(Dump()["caption"], "Select a Contact");
}

// `RunPicker` returns the same number it stores, so the two differ when the run has not ended by
// way of the manager's return.
int ListScreensTest::PickerResult() {
    EXPECT_EQ(Finish(), Picker.result) << "the picker is still open";
    return Picker.result;
}

// Goes through `PickerResult` first, because the selection is recorded only after the manager has
// closed.
LONG ListScreensTest::PickerSelection() {
    PickerResult();
    return Picker.selection;
}

json ListScreensTest::Front() {
    return Dump()["windows"][0];
}

// `nth` drops only when the class matches, since `&&` skips the right side otherwise. With "Edit"
// and 2, the first two fields take it to 0 and the third is returned. A miss is recorded as a
// failure here, so callers need not check.
json ListScreensTest::Child(const std::string& cls, int nth) {
    json front = Front();
    for (const json& child : front["children"]) {
        if (child["class"] == cls && nth-- == 0) {
            return child;
        }
    }
    ADD_FAILURE() << "no " << cls << " in " << front.dump();
    return json::object();
}

std::vector<std::string> ListScreensTest::Names() {
    return Child("listbox")["strings"].get<std::vector<std::string>>();
}

// Null and -1 both mean that no name is selected; either would be unusable as an index into the
// strings.
std::string ListScreensTest::ShownName() {
    json box = Child("listbox");
    if (box["cursel"].is_null() || box["cursel"] == -1) {
        return "";
    }
    return box["strings"][box["cursel"].get<int>()];
}

std::vector<std::string> ListScreensTest::Rows() {
    std::vector<std::string> rows;
    json list = Child("SysListView32");
    for (const json& item : list["items"]) {
        rows.push_back(item["texts"][0].get<std::string>() + " " +
                       item["texts"][1].get<std::string>());
    }
    return rows;
}

int ListScreensTest::SelectedRow() {
    json items = Child("SysListView32")["items"];
    for (size_t i = 0; i < items.size(); ++i) {
        // The state is a set of bits: a row that is selected and focused has 3, and the mask picks
        // out the 2 for selected. A row with focus alone does not count.
        if (items[i]["state"].get<int>() & LVIS_SELECTED) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Text fields are told apart by position alone: `edit` counts those passed before the focused one,
// so focus on the second gives index 1, "member name". A new field placed among them would shift
// the names.
std::string ListScreensTest::Focus() {
    static const char* const fields[] = {"list name", "member name", "member phone"};
    int edit = 0;
    json front = Front();
    for (const json& child : front["children"]) {
        bool focused = child["focused"].get<bool>();
        if (child["class"] == "Edit") {
            if (focused) {
                return edit < 3 ? fields[edit] : "another field";
            }
            ++edit;
        } else if (focused) {
            return child["class"] == "listbox"         ? "names"
                   : child["class"] == "SysListView32" ? "members"
                                                       : child["class"].get<std::string>();
        }
    }
    return "";
}

void ListScreensTest::TypeInto(const std::string& field, const std::string& utf8) {
    // Four presses are the limit, so a field that cannot be reached or is disabled ends in the
    // assertion below and not in an endless loop.
    for (int i = 0; i < 4 && Focus() != field; ++i) {
        Press("DOWN");
    }
    ASSERT_EQ(Focus(), field);
    Type(utf8);
}

std::vector<std::string> ListScreensTest::Fields() {
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i) {
        texts.push_back(Child("Edit", i)["text"]);
    }
    return texts;
}

std::vector<bool> ListScreensTest::FieldsEnabled() {
    std::vector<bool> enabled;
    for (int i = 0; i < 3; ++i) {
        enabled.push_back(Child("Edit", i)["enabled"]);
    }
    return enabled;
}

std::map<std::string, bool> ListScreensTest::MenuItems() {
    Press("SOFT2");
    std::map<std::string, bool> items;
    json menu = Dump()["menu"];
    EXPECT_TRUE(menu.is_array()) << "no popup";
    for (const json& item : menu) {
        // Separators carry no text to key on. Items are keyed by text, so two with the same text
        // would share one entry.
        if (!item["separator"].get<bool>()) {
            items[item["text"]] = item["enabled"];
        }
    }
    Press("BACK");
    return items;
}

std::string ListScreensTest::Box() {
    json box = Dump()["messagebox"];
    return box.is_null() ? "" : box["text"].get<std::string>();
}

void ListScreensTest::Type(const std::string& utf8) {
    ASSERT_TRUE(driver_->Type(utf8)) << driver_->Error();
}

void ListScreensTest::OnSim(const std::vector<handset::sim::NewEntry>& entries) {
    std::string error;
    auto card = handset::sim::SimCard::Open(root_, &error);
    ASSERT_NE(card, nullptr) << error;
    ASSERT_TRUE(card->StoreAll(entries, &error)) << error;
}

void ListScreensTest::SetPhoneBookBusy(LONG busy) {
    // The flag changes under the phone book's lock, so code that holds the lock does not see it
    // change halfway.
    LockPhoneBook();
    PhoneBookBusy = busy;
    UnlockPhoneBook();
}
