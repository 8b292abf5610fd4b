// Changes of the SIM card while the program runs reach the table through the SIM
// Manager's notifications.
#include <functional>
#include <simmgr.h>

#include <gtest/gtest.h>

#include "handset/faults.h"
#include "phone_book_test.h"
#include "phonebook/contacts_session.h"

namespace {

using handset::sim::NewEntry;
using handset::sim::SimCard;

// Fills a simulated SIM card, loads the phone book table from it, changes the card and compares
// the table with what the change should leave. The card and the contacts are set up before Load,
// and WaitIdle stands between a change and the comparison, because the table follows only after
// the notification has been handled. Changes go through SimCard, except where a test calls
// OnSimNotification itself to choose the notification's contents. Direct access to the table's
// fields is kept between LockPhoneBook and UnlockPhoneBook.
const std::vector<NewEntry> kCard = {
    {1, "Ann", "+15550101"}, {2, "Bob", "+15550102"}, {3, "Cy", "+15550103"}};

// One row of the parameterized test. The change runs after the table is loaded; withContact puts
// Pat behind the SIM entries, which shows that later stores land behind contacts too.
struct ChangeCase {
    const char* name;
    bool withContact;
    std::function<void(SimCard&)> change;
    // Compared element by element, so the order counts: it is the table's own order, not that of
    // the card's locations.
    std::vector<Entry> table;
};

// GoogleTest finds this by argument-dependent lookup and names the row in its messages instead of
// dumping its bytes.
void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

// With no location the card picks the first free one. A failed ASSERT leaves only this helper, so
// the calling test runs on with the failure recorded.
void Store(SimCard& card, std::optional<int> location, const std::string& name,
           const std::string& number) {
    std::string error;
    ASSERT_TRUE(card.Store({location, name, number}, &error)) << error;
}

void Delete(SimCard& card, int location) {
    std::string error;
    ASSERT_TRUE(card.Delete(location, &error)) << error;
}

// The last argument is the location on the card, which stays the same when the entry moves within
// the table.
const Entry kAnn = SimEntry("Ann", "+15550101", 1);
const Entry kBob = SimEntry("Bob", "+15550102", 2);
const Entry kCy = SimEntry("Cy", "+15550103", 3);
const Entry kPat = PhoneEntry("Pat", "+15550200");

// The rows copy the entries above, so they must stay below them: constants of one file are
// initialized from top to bottom.
const ChangeCase kChangeCases[] = {
    {"StoredAtAKnownLocationKeepsItsPlace",
     true,
     [](SimCard& card) { Store(card, 2, "Bea", "+15550122"); },
     {kAnn, SimEntry("Bea", "+15550122", 2), kCy, kPat}},
    {"StoredWithoutLocationIsAppended",
     true,
     [](SimCard& card) { Store(card, std::nullopt, "Dan", "+15550104"); },
     {kAnn, kBob, kCy, kPat, SimEntry("Dan", "+15550104", 4)}},
    {"StoredAtALocationTheTableDoesNotKnowIsAppended",
     true,
     [](SimCard& card) { Store(card, 9, "Ida", "+15550109"); },
     {kAnn, kBob, kCy, kPat, SimEntry("Ida", "+15550109", 9)}},
    // The first free location is 4 while 5 is taken: the store there is the new entry.
    {"StoredAtANewLocationThenInTheFirstFreeOnes",
     false,
     [](SimCard& card) {
         Store(card, 5, "Xavier", "+15550105");
         Store(card, std::nullopt, "Zed", "+15550104");
         // Locations 1 to 5 are used by now, so this one gets 6. The table ends in the order 5, 4,
         // 6, the order in which the stores were made.
         Store(card, std::nullopt, "Yvonne", "+15550106");
     },
     {kAnn, kBob, kCy, SimEntry("Xavier", "+15550105", 5), SimEntry("Zed", "+15550104", 4),
      SimEntry("Yvonne", "+15550106", 6)}},
    {"ImportedWithLocations",
     false,
     [](SimCard& card) {
         std::string error;
         // Location 8 is given before 7, and the table keeps that order instead of sorting.
         ASSERT_TRUE(card.StoreAll({{8, "Gus", "+15550108"}, {7, "Hal", "+15550107"}}, &error))
             << error;
     },
     {kAnn, kBob, kCy, SimEntry("Gus", "+15550108", 8), SimEntry("Hal", "+15550107", 7)}},
    {"Cleared",
     true,
     [](SimCard& card) {
         std::string error;
         ASSERT_TRUE(card.Clear(&error)) << error;
     },
     {kPat}},
    {"DeletedInTheMiddleMovesTheLaterEntriesDown",
     true,
     [](SimCard& card) { Delete(card, 2); },
     {kAnn, kCy, kPat}},
    {"DeletedAtTheEnd", false, [](SimCard& card) { Delete(card, 3); }, {kAnn, kBob}},
    {"DeletedAndStoredAgainWithoutLocation",
     true,
     [](SimCard& card) {
         // This frees location 1, so the store that follows gets 1 again. Abe still goes last,
         // behind Pat, since the old place was closed when Bob and Cy moved down.
         Delete(card, 1);
         Store(card, std::nullopt, "Abe", "+15550111");
     },
     {kBob, kCy, kPat, SimEntry("Abe", "+15550111", 1)}},
};

class PhoneBookSimChange : public PhoneBookTest,
                           public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(PhoneBookSimChange, ChangesTheTableAsTheCardChanged) {
    OnSim(kCard);
    if (GetParam().withContact) {
        InContacts({Contact("Pat", "+15550200")});
    }
    Load();
    // The change may fail an ASSERT inside its lambda, which does not end this test; the
    // comparison below still runs.
    GetParam().change(Card());
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    EXPECT_EQ(Table(), GetParam().table);
    // The slot that fell free at the end is cleared.
    LockPhoneBook();
    // The slot just past the last entry. After "Cleared", for example, only Pat is left, count is
    // 1 and entries[1] is examined.
    const PhoneBookEntry& next = PhoneBook->entries[PhoneBook->count];
    EXPECT_EQ(next.name[0], 0);
    EXPECT_EQ(next.number[0], 0);
    UnlockPhoneBook();
}

// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(PhoneBook, PhoneBookSimChange, ::testing::ValuesIn(kChangeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhoneBookTest, DeletedEntryLeavesAClearedSlotBehindTheLastOne) {
    OnSim(kCard);
    Load();
    Delete(Card(), 1);
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    LockPhoneBook();
    EXPECT_EQ(PhoneBook->count, 2);
    // Slot 2 held Cy until the deletion moved Bob and Cy down to 0 and 1; without clearing, a
    // second Cy would remain here.
    EXPECT_EQ(PhoneBook->entries[2].source, PHONE_BOOK_CLEARED);
    EXPECT_EQ(PhoneBook->entries[2].simIndex, -1);
    UnlockPhoneBook();
}

TEST_F(PhoneBookTest, EmptyCardStillFollowsItsChanges) {
    Load();
    // Must be checked before the stores, because handling a store reads the new entry with the
    // same function.
    EXPECT_EQ(handset::faults::CallCount("SimReadPhonebookEntry"), 0u);
    Store(Card(), std::nullopt, "Dan", "+15550104");
    Store(Card(), std::nullopt, "Eve", "+15550105");
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    EXPECT_EQ(Table(), (std::vector<Entry>{SimEntry("Dan", "+15550104", 1),
                                           SimEntry("Eve", "+15550105", 2)}));
}

TEST_F(PhoneBookTest, AfterAFailedReadTheCardIsNoLongerFollowed) {
    OnSim(kCard);
    ASSERT_TRUE(handset::faults::AddFromText("SimReadPhonebookEntry@2:1"));
    Load();
    // The load broke off after Ann. An ASSERT, because the rest says nothing unless the read has
    // really failed.
    ASSERT_EQ(Table(), std::vector<Entry>{kAnn});
    // Two kinds of change: one to an entry the table holds, which would overwrite Ann, and one
    // that would be appended. Neither arrives.
    Store(Card(), 1, "Abe", "+15550111");
    Store(Card(), std::nullopt, "Dan", "+15550104");
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    EXPECT_EQ(Table(), std::vector<Entry>{kAnn});
}

TEST_F(PhoneBookTest, ChangeThatCannotBeReadLeavesTheTableAsItWas) {
    OnSim(kCard);
    Load();
    // The handler's own handle, then the entry it reads.
    ASSERT_TRUE(handset::faults::AddFromText("SimInitialize"));
    Store(Card(), 2, "Bea", "+15550122");
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    // Drops the first fault so that the next store gets past SimInitialize and fails at reading
    // the entry instead.
    handset::faults::Clear();
    ASSERT_TRUE(handset::faults::AddFromText("SimReadPhonebookEntry@3"));
    Store(Card(), 3, "Cyd", "+15550133");
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    EXPECT_EQ(Table(), (std::vector<Entry>{kAnn, kBob, kCy}));
}

// A store whose read failed leaves the table a location short; the next store the card
// places takes that entry and its own, not only the first location the table lacks.
TEST_F(PhoneBookTest, AStoreWithoutLocationTakesEveryEntryTheTableLacks) {
    OnSim(kCard);
    Load();
    handset::faults::Clear();
    ASSERT_TRUE(handset::faults::AddFromText("SimReadPhonebookEntry@4:1"));
    Store(Card(), 4, "Dee", "+15550144");
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    ASSERT_EQ(Table(), (std::vector<Entry>{kAnn, kBob, kCy}));
    // The card puts Eve at 5 and announces no location. The table lacks 4 and 5, and both are
    // added in that order; the read of Dee succeeds this time.
    Store(Card(), std::nullopt, "Eve", "+15550155");
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    EXPECT_EQ(Table(), (std::vector<Entry>{kAnn, kBob, kCy, SimEntry("Dee", "+15550144", 4),
                                           SimEntry("Eve", "+15550155", 5)}));
}

// A store without location whose entry the table holds already (announced twice, or
// read by the loader) finds no new location, and a full table takes nothing.
TEST_F(PhoneBookTest, StoredEntryIsNotAddedWhenEveryEntryIsKnownOrTheTableIsFull) {
    OnSim(kCard);
    Load();
    // The index says "first available" rather than a location, so the handler has to find out
    // which entry is new. Locations 1 to 3 are all known here.
    const SIMPBECHANGE change = {SIM_PBINDEX_FIRSTAVAILABLE, SIM_PBSTORAGE_SIM};
    OnSimNotification(SIM_NOTIFY_PBE_STORED, &change, sizeof change,
                      reinterpret_cast<DWORD_PTR>(PhoneBook));
    EXPECT_EQ(Table(), (std::vector<Entry>{kAnn, kBob, kCy}));

    LockPhoneBook();
    PhoneBook->count = MAX_PHONE_BOOK_ENTRIES;
    // Makes location 1 unknown to the table, so there is an entry to add and only the lack of room
    // keeps it out.
    PhoneBook->entries[0].simIndex = 99;
    UnlockPhoneBook();
    OnSimNotification(SIM_NOTIFY_PBE_STORED, &change, sizeof change,
                      reinterpret_cast<DWORD_PTR>(PhoneBook));
    Store(Card(), 9, "Ida", "+15550109");
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    LockPhoneBook();
    EXPECT_EQ(PhoneBook->count, MAX_PHONE_BOOK_ENTRIES);
    EXPECT_EQ(PhoneBook->entries[0].simIndex, 99);
    UnlockPhoneBook();
}

// The picker's choice, read by its caller right after, stays on its entry while a
// deletion moves the entries.
TEST_F(PhoneBookTest, DeletionMovesThePickersChoiceWithItsEntry) {
    OnSim(kCard);
    Load();
    struct Step {
        int deleted;
        LONG picked;
    };
    LockPhoneBook();
    PhoneBook->picked = 2; // Cy
    UnlockPhoneBook();
    // Cy starts at position 2. Deleting Bob moves the choice to 1, deleting Ann to 0, and deleting
    // Cy itself leaves -1 for no choice. The card's locations do not shift, so Cy is still deleted
    // as 3.
    for (Step step : {Step{2, 1}, Step{1, 0}, Step{3, -1}}) {
        Delete(Card(), step.deleted);
        ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
        LockPhoneBook();
        EXPECT_EQ(PhoneBook->picked, step.picked) << "after location " << step.deleted;
        UnlockPhoneBook();
    }
}

TEST_F(PhoneBookTest, NotificationsOfOtherKindsOrWithoutTableChangeNothing) {
    OnSim(kCard);
    Load();
    const SIMPBECHANGE change = {2, SIM_PBSTORAGE_SIM};
    // Location 2 exists on the card and in the table, so only the kind of notification, and in the
    // next call the missing table pointer, can be why nothing changes.
    OnSimNotification(0x103, &change, sizeof change, reinterpret_cast<DWORD_PTR>(PhoneBook));
    OnSimNotification(SIM_NOTIFY_PBE_DELETED, &change, sizeof change, 0);
    EXPECT_EQ(Table(), (std::vector<Entry>{kAnn, kBob, kCy}));
}

} // namespace
