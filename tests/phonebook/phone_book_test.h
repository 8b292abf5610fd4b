// The program on a fresh handset whose SIM card and contacts a test fills first, with the
// phone book read back from the table itself.
#pragma once

#include <windows.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "handset/contacts_store.h"
#include "handset/message_boxes.h"
#include "handset/sim_card.h"
#include "phonebook/phone_book.h"
#include "program_test.h"

// One entry of the table, texts in UTF-8.
struct Entry {
    std::string name;
    std::string number;
    LONG source;
    LONG simIndex;

    bool operator==(const Entry&) const = default;
};
void PrintTo(const Entry& entry, std::ostream* out);

Entry SimEntry(const std::string& name, const std::string& number, LONG location);
Entry PhoneEntry(const std::string& name, const std::string& number);

// A box as the loader and the screens show it.
struct Box {
    std::string caption;
    std::string text;
    unsigned type;
    bool owned;

    bool operator==(const Box&) const = default;
};
void PrintTo(const Box& box, std::ostream* out);

// The boxes of the loader thread, which have no owner.
Box ErrorMsg(const std::string& text); // ReportError's
Box SimError(const std::string& text); // "Error", warning icon
Box Warning(const std::string& text);  // "Warning", no icon
Box Greeting();

class PhoneBookTest : public ProgramTest {
  protected:
    void SetUp() override;

    // The card, with `locations` locations when given.
    handset::sim::SimCard& Card(int locations = 0);
    void OnSim(const std::vector<handset::sim::NewEntry>& entries, int locations = 0);
    void InContacts(const std::vector<handset::poom::StoredContact>& contacts);

    // Starts the program with boxes answering themselves: once idle, the loader has ended.
    void Load();
    // The table under its lock; empty without one.
    std::vector<Entry> Table();
    // Every box recorded so far, in order.
    std::vector<Box> Boxes();

    // The contact picker in front: its list, and each row as "name|S" or "name|P".
    nlohmann::json List();
    std::vector<std::string> Rows();
    // The row selected in the picker's list, -1 for none.
    int SelectedRow();
    // The compose screen's To field, once the picker has closed.
    nlohmann::json ToField();

  private:
    std::unique_ptr<handset::sim::SimCard> card_;
};

// A contact with a display name and a mobile number.
handset::poom::StoredContact Contact(const std::string& name, const std::string& mobile);

std::string Utf8(const WCHAR* text);
