// The list manager and the editor on a fresh handset, opened from the program's main
// window (or, for the picker, from a stand-in for the compose screen), driven by keys
// and read back through the UI dump and maillist.dat.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "handset/sim_card.h"
#include "program_test.h"

class ListScreensTest : public ProgramTest {
  protected:
    // Starts the program with `file` as maillist.dat and chooses Menu › Manage List.
    void OpenManager(const std::string& file);
    // Starts a stand-in that loads `file` and opens the list manager with `selection`
    // at -2, as Insert List does; PickerResult() and PickerSelection() say how it ended.
    void OpenPicker(const std::string& file);
    // Starts a stand-in that loads `file` and opens the editor alone in `mode`, with no
    // list manager underneath.
    void OpenEditorAlone(const std::string& file, LONG mode);
    int PickerResult();
    LONG PickerSelection();

    nlohmann::json Front();
    // The front window's `nth` child of a class ("listbox", "SysListView32", "Edit").
    nlohmann::json Child(const std::string& cls, int nth = 0);

    // The spin box: its names in order and the one it shows ("" for none).
    std::vector<std::string> Names();
    std::string ShownName();
    // The member rows as "name phone", and the selected row (-1 for none).
    std::vector<std::string> Rows();
    int SelectedRow();

    // "names", "members", "list name", "member name", "member phone" or "".
    std::string Focus();
    // Moves the focus down to an editor field, then types into it.
    void TypeInto(const std::string& field, const std::string& utf8);
    // The editor's three fields, list name first, and which of them are enabled.
    std::vector<std::string> Fields();
    std::vector<bool> FieldsEnabled();

    // The items of the right soft key's popup with whether each is enabled; the popup is
    // closed again.
    std::map<std::string, bool> MenuItems();
    // The text of the message box up, or "".
    std::string Box();

    void Type(const std::string& utf8);

    // Contacts on the SIM card, read by the phone book at start.
    void OnSim(const std::vector<handset::sim::NewEntry>& entries);
    // The phone book's busy flag as the loader sets it.
    void SetPhoneBookBusy(LONG busy);
};
