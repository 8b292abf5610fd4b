// What the loader puts into the table at start, and the boxes it shows on the way.
#include <functional>

#include <gtest/gtest.h>

#include "handset/faults.h"
#include "handset/heap.h"
#include "phone_book_test.h"

namespace {

using handset::poom::StoredContact;
using handset::sim::NewEntry;

// One start of the program: what the card and the contacts hold, the faults armed beforehand, and
// the table and boxes that must come out. Entries and boxes are compared in order, so a case fixes
// the sequence in which the loader works as well as its result.
struct LoadCase {
    const char* name;
    std::vector<NewEntry> sim;
    std::vector<StoredContact> contacts;
    std::vector<const char*> faults;
    std::vector<Entry> table;
    std::vector<Box> boxes;
};

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << c.name;
}

// These constants must stay above kLoadCases: they are built at run time in the order of their
// definitions, and the cases copy them. Locations 3 and 7 leave gaps, so a fault on location 7
// hits Bob, the second entry.
const std::vector<NewEntry> kSim = {{3, "Ann", "+15550103"}, {7, "Bob", "+15550107"}};
const std::vector<StoredContact> kContacts = {Contact("Cleo", "+15550200")};
const std::vector<Entry> kSimTable = {SimEntry("Ann", "+15550103", 3),
                                      SimEntry("Bob", "+15550107", 7)};
const std::vector<Entry> kContactsTable = {PhoneEntry("Cleo", "+15550200")};

StoredContact WithNumbers(const std::string& name, const std::string& mobile,
                          const std::string& home, const std::string& work) {
    StoredContact contact = Contact(name, mobile);
    contact.home = home;
    contact.work = work;
    return contact;
}

const std::string k60(60, 'n');
const std::string k55(55, '5');

const LoadCase kLoadCases[] = {
    {"EmptySimAndNoContacts", {}, {}, {}, {}, {Greeting()}},
    {"SimInLocationOrderThenContactsWithANumber",
     {{20, "Cy", "+15550120"}, {3, "Ann", "+15550103"}, {7, "Bob", "+15550107"}},
     {Contact("Dee", "+15550201"), WithNumbers("Nil", "", "", ""), Contact("", "+15550203"),
      Contact("Zoë Ångström", "+15550204")},
     {},
     {SimEntry("Ann", "+15550103", 3), SimEntry("Bob", "+15550107", 7),
      SimEntry("Cy", "+15550120", 20), PhoneEntry("Dee", "+15550201"), PhoneEntry("", "+15550203"),
      PhoneEntry("Zoë Ångström", "+15550204")},
     {Greeting()}},
    {"ContactsNumberIsTheMobileElseHomeElseWork",
     {},
     {WithNumbers("Mo", "+15550301", "+15550302", "+15550303"),
      WithNumbers("Hu", "", "+15550312", "+15550313"), WithNumbers("Wes", "", "", "+15550323")},
     {},
     {PhoneEntry("Mo", "+15550301"), PhoneEntry("Hu", "+15550312"), PhoneEntry("Wes", "+15550323")},
     {Greeting()}},
    // What follows a ";" in a dial string is no second recipient.
    {"NumbersAreTakenUpToTheirFirstSemicolon",
     {{1, "Sid", "+15550401;+15550402"}, {2, "Tab", ";123"}},
     {Contact("Una", "+15550411;22"), WithNumbers("Val", ";9", "+15550422", "")},
     {},
     {SimEntry("Sid", "+15550401", 1), SimEntry("Tab", "", 2), PhoneEntry("Una", "+15550411"),
      PhoneEntry("Val", "+15550422")},
     {Greeting()}},
    {"TextsLongerThan49AreCut",
     {{1, k60, k55}},
     {Contact(k60, k55)},
     {},
     {SimEntry(k60.substr(0, 49), k55.substr(0, 49), 1),
      PhoneEntry(k60.substr(0, 49), k55.substr(0, 49))},
     {Greeting()}},
    // The cut keeps whole characters: an accent across it goes with its letter, and an
    // emoji with its skin tone.
    {"CutsKeepWholeCharacters",
     {{1, std::string(48, 'n') + "e\xCC\x81" + "tail", k55}},
     {Contact(std::string(47, 'n') + "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", k55)},
     {},
     {SimEntry(std::string(48, 'n'), k55.substr(0, 49), 1),
      PhoneEntry(std::string(47, 'n'), k55.substr(0, 49))},
     {Greeting()}},
    {"SimCannotBeOpened",
     kSim,
     kContacts,
     {"SimInitialize"},
     kContactsTable,
     {SimError("Failed to read the SIM card"), Greeting()}},
    {"SimStatusCannotBeRead",
     kSim,
     kContacts,
     {"SimGetPhonebookStatus:0:-2147467259"},
     kContactsTable,
     {SimError("Failed to read the SIM card - -2147467259"), Greeting()}},
    {"SimEntryCannotBeReadHalfway",
     kSim,
     kContacts,
     {"SimReadPhonebookEntry@7:0:-2013265081"},
     {SimEntry("Ann", "+15550103", 3), PhoneEntry("Cleo", "+15550200")},
     {SimError("Failed to read the SIM card - -2013265081"), Greeting()}},
    {"ComCannotBeInitialised",
     kSim,
     kContacts,
     {"CoInitializeEx"},
     kSimTable,
     {Warning("CoInitializeEx failed."), ErrorMsg("Failed to read the phone contacts."),
      Greeting()}},
    {"ContactsApplicationCannotBeCreated",
     kSim,
     kContacts,
     {"CoCreateInstance"},
     kSimTable,
     {Warning("CoCreateInstance failed."), ErrorMsg("Failed to read the phone contacts."),
      Greeting()}},
    {"ContactsApplicationHasNoInterface",
     kSim,
     kContacts,
     {"IPOutlookApp::QueryInterface"},
     kSimTable,
     {Warning("QueryInterface failed."), ErrorMsg("Failed to read the phone contacts."),
      Greeting()}},
    {"ContactsLogonFails",
     kSim,
     kContacts,
     {"IPOutlookApp::Logon"},
     kSimTable,
     {Warning("Logon failed."), ErrorMsg("Failed to read the phone contacts."), Greeting()}},
    {"ContactsFolderCannotBeHad",
     kSim,
     kContacts,
     {"IPOutlookApp::GetDefaultFolder"},
     kSimTable,
     {Greeting()}},
    {"OneContactCannotBeHad",
     kSim,
     {Contact("Dee", "+15550201"), Contact("Eve", "+15550202"), Contact("Fay", "+15550203")},
     {"IPOutlookItemCollection::Item@2"},
     {SimEntry("Ann", "+15550103", 3), SimEntry("Bob", "+15550107", 7),
      PhoneEntry("Dee", "+15550201"), PhoneEntry("Fay", "+15550203")},
     {Greeting()}},
};

class PhoneBookLoad : public PhoneBookTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PhoneBookLoad, FillsTheTableAndShowsItsBoxes) {
    const LoadCase& c = GetParam();
    OnSim(c.sim);
    InContacts(c.contacts);
    // Card, contacts and faults must be in place before Load(), because the loader starts reading
    // with the program.
    for (const char* fault : c.faults) {
        ASSERT_TRUE(handset::faults::AddFromText(fault)) << fault;
    }
    Load();
    // Stop here without a table: Table() would just return an empty vector, and the loop at the
    // end reads PhoneBook directly.
    ASSERT_NE(PhoneBook, nullptr);
    EXPECT_EQ(Table(), c.table);
    EXPECT_EQ(Boxes(), c.boxes);
    // The phone book must be free again even after a load that failed halfway, or Insert Contact
    // would go on answering with its busy box.
    EXPECT_EQ(CheckPhoneBookBusy(nullptr), 0);
    // The session released every contacts object it had.
    EXPECT_EQ(handset::poom::LiveObjects(), 0u);
    EXPECT_EQ(handset::poom::LiveStrings(), 0u);
    // Every later entry is empty.
    for (size_t i = c.table.size(); i < MAX_PHONE_BOOK_ENTRIES; ++i) {
        ASSERT_EQ(PhoneBook->entries[i].name[0], 0) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneBook, PhoneBookLoad, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 500 SIM entries leave 512 - 500 = 12 places, so P1 to P12 go to indexes 500 to 511 and P13 to
// P20 are left out. The greeting is the only box: a full table is no error.
TEST_F(PhoneBookTest, StopsAt512EntriesWithTheFirstContactsAfterTheSim) {
    std::vector<NewEntry> sim;
    for (int i = 1; i <= 500; ++i) {
        sim.push_back({i, "S" + std::to_string(i), "+1" + std::to_string(i)});
    }
    OnSim(sim, 600);
    std::vector<StoredContact> contacts;
    for (int i = 1; i <= 20; ++i) {
        contacts.push_back(Contact("P" + std::to_string(i), "+2" + std::to_string(i)));
    }
    InContacts(contacts);
    Load();
    std::vector<Entry> table = Table();
    ASSERT_EQ(table.size(), 512u);
    EXPECT_EQ(table[499], SimEntry("S500", "+1500", 500));
    EXPECT_EQ(table[500], PhoneEntry("P1", "+21"));
    EXPECT_EQ(table[511], PhoneEntry("P12", "+212"));
    EXPECT_EQ(Boxes(), std::vector<Box>{Greeting()});
}

// Entries sit at locations 1 to 520, so index 511 holds location 512 and the contact finds no
// place.
TEST_F(PhoneBookTest, SimAloneFillsTheTableToItsEnd) {
    std::vector<NewEntry> sim;
    for (int i = 1; i <= 520; ++i) {
        sim.push_back({i, "S" + std::to_string(i), "+1" + std::to_string(i)});
    }
    OnSim(sim, 520);
    InContacts(kContacts);
    Load();
    std::vector<Entry> table = Table();
    ASSERT_EQ(table.size(), 512u);
    EXPECT_EQ(table[511], SimEntry("S512", "+1512", 512));
    // Reading stopped there: the locations after it were never asked for.
    EXPECT_EQ(handset::faults::CallCount("SimReadPhonebookEntry@513"), 0u);
}

// The reader holds the table's lock over a run of empty locations and lets it go now and
// then: entries after long runs are taken, and a read that fails there keeps those before.
TEST_F(PhoneBookTest, ReadsALargeCardAcrossLongRunsOfEmptyLocations) {
    OnSim({{1, "Ann", "+1"}, {600, "Bob", "+2"}, {1999, "Cy", "+3"}}, 2000);
    Load();
    EXPECT_EQ(Table(), (std::vector<Entry>{SimEntry("Ann", "+1", 1), SimEntry("Bob", "+2", 600),
                                           SimEntry("Cy", "+3", 1999)}));
    EXPECT_EQ(Boxes(), std::vector<Box>{Greeting()});
}

TEST_F(PhoneBookTest, AReadThatFailsAfterALongRunOfEmptyLocationsKeepsTheEntriesBefore) {
    OnSim({{1, "Ann", "+1"}, {600, "Bob", "+2"}, {1999, "Cy", "+3"}}, 2000);
    ASSERT_TRUE(handset::faults::AddFromText("SimReadPhonebookEntry@900:0:-5"));
    Load();
    EXPECT_EQ(Table(), (std::vector<Entry>{SimEntry("Ann", "+1", 1), SimEntry("Bob", "+2", 600)}));
    EXPECT_EQ(Boxes(),
              (std::vector<Box>{SimError("Failed to read the SIM card - -5"), Greeting()}));
}

TEST_F(PhoneBookTest, WithoutATableThePhoneBookStaysBusyForTheWholeRun) {
    OnSim(kSim);
    ASSERT_TRUE(handset::faults::AddFromText("LocalAlloc@106504"));
    Load();
    EXPECT_EQ(PhoneBook, nullptr);
    EXPECT_EQ(Boxes(),
              std::vector<Box>{ErrorMsg("Failed to initialize phone book. Out of memory")});
    EXPECT_EQ(handset::faults::CallCount("SimInitialize"), 0u);

    // Insert Contact answers with the busy box, and no picker opens.
    handset::user::ClearRecordedMessageBoxes();
    Press("SOFT1");
    ChooseMenuItem(u"Menu/Insert Contact");
    EXPECT_EQ(Boxes(),
              (std::vector<Box>{{"Error Msg", "Initializing phone book. Please try again later.",
                                 MB_ICONWARNING, true}}));
    EXPECT_EQ(Dump()["caption"], "New SMS");

    ChooseMenuItem(u"Menu/Cancel Compose");
    ChooseMenuItem(u"Menu/Exit");
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(handset::heap::LiveBlocks(), 0u);
}

} // namespace
