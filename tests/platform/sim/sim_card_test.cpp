// The host's view of the SIM card: where stores go, what is refused, and that a refused
// change leaves the card as it was.
#include <sqlite3.h>

#include <fstream>
#include <iterator>

#include "sim_test_support.h"

using handset::sim::NewEntry;
using handset::sim::SimCard;
using handset::sim::SimEntry;

namespace {

// Each test works on its own card: the base class opens card_ under a new temporary root before
// the test and removes the root afterwards. Changes go in through card_ or Store, and Locations
// reads back which places are taken.
class SimCardTest : public vt_test::SimDeviceTest {
  protected:
    // Keeps the order List gives. A failed List is reported as a test failure and then reads as an
    // empty card, so the caller's comparison still runs.
    std::vector<int> Locations() {
        std::string error;
        auto entries = card_->List(&error);
        EXPECT_TRUE(entries) << error;
        std::vector<int> locations;
        // value_or returns a vector by value, and the range-for keeps that temporary alive for the
        // whole loop.
        for (const SimEntry& entry : entries.value_or(std::vector<SimEntry>{})) {
            locations.push_back(entry.location);
        }
        return locations;
    }
};

TEST_F(SimCardTest, ANewCardIsEmptyWithTheDefaultLocations) {
    EXPECT_TRUE(card_->Created());
    std::string error;
    EXPECT_EQ(card_->Locations(&error), handset::sim::kDefaultLocations);
    EXPECT_EQ(Locations(), std::vector<int>{});
    // Opened a second time while card_ still holds the same file: Created must tell a card found
    // from a card made.
    auto again = SimCard::Open(root_, &error);
    ASSERT_TRUE(again) << error;
    EXPECT_FALSE(again->Created());
}

TEST_F(SimCardTest, StoresFillTheFirstFreeLocationOrTheNamedOne) {
    EXPECT_EQ(Store("Ann", "+1"), 1);
    EXPECT_EQ(Store("Bob", "+2", 5), 5);
    // 1 and 5 are taken here, so the card picks 2. After Di names 3, Ed gets 4, and Fay passes
    // over the taken 5 and gets 6.
    EXPECT_EQ(Store("Cy", "+3"), 2);
    EXPECT_EQ(Store("Di", "+4", 3), 3);
    EXPECT_EQ(Store("Ed", "+5"), 4);
    EXPECT_EQ(Store("Fay", "+6"), 6);
    // A named location that holds an entry is overwritten.
    EXPECT_EQ(Store("Bea", "+22", 5), 5);
    std::string error;
    auto entries = card_->List(&error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), 6u);
    // Seven stores left six entries, at locations 1 to 6 in ascending order, so index 4 is
    // location 5.
    EXPECT_EQ((*entries)[4].name, "Bea");
    EXPECT_EQ((*entries)[4].number, "+22");
}

TEST_F(SimCardTest, RefusedChangesLeaveTheCardAsItWas) {
    std::string error;
    // With three locations, 4 is the first one out of range. Ann at 2 leaves 1 and 3 free, so the
    // cases that name no location are refused for their text and not for want of room.
    ASSERT_TRUE(card_->SetLocations(3, &error)) << error;
    Store("Ann", "+1", 2);
    struct Case {
        const char* what;
        NewEntry entry;
        const char* error;
    } cases[] = {
        {"location 0", {0, "A", "+1"}, "not on the card"},
        {"beyond the last", {4, "A", "+1"}, "not on the card"},
        {"empty number", {std::nullopt, "A", ""}, "number is empty"},
        {"long name", {std::nullopt, std::string(256, 'x'), "+1"}, "longer than 255"},
        {"long number", {std::nullopt, "A", std::string(256, '1')}, "longer than 255"},
        {"control character", {std::nullopt, "A\nB", "+1"}, "control character"},
        {"bad UTF-8", {std::nullopt, "\xff", "+1"}, "not valid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptied so that a message left by the case before cannot satisfy the search below.
        error.clear();
        EXPECT_FALSE(card_->Store(c.entry, &error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // All or nothing: the good first entry does not stay when the second is refused.
    EXPECT_FALSE(card_->StoreAll({{std::nullopt, "B", "+2"}, {9, "C", "+3"}}, &error));
    // Also covers the refused stores of the loop: had any of them stayed, its location would show
    // up beside Ann's 2.
    EXPECT_EQ(Locations(), std::vector<int>{2});
    EXPECT_FALSE(card_->Delete(1, &error));
    EXPECT_NE(error.find("holds no entry"), std::string::npos) << error;
    // One location would cut off Ann's entry at 2, so the card keeps its three.
    EXPECT_FALSE(card_->SetLocations(1, &error));
    EXPECT_EQ(card_->Locations(&error), 3);
    // 255 characters fit, counted in UTF-16 units.
    EXPECT_TRUE(card_->Store({std::nullopt, std::string(255, 'x'), "+1"}, &error)) << error;
    EXPECT_TRUE(card_->Store({std::nullopt, "A", "+2"}, &error)) << error;
    // The two stores above took 1 and 3, and Ann holds 2, so no location is left.
    EXPECT_FALSE(card_->Store({std::nullopt, "Full", "+3"}, &error));
    EXPECT_NE(error.find("full"), std::string::npos) << error;
}

TEST_F(SimCardTest, DeleteAndClearEmptyLocations) {
    Store("Ann", "+1");
    Store("Bob", "+2");
    Store("Cy", "+3", 7);
    std::string error;
    ASSERT_TRUE(card_->Delete(2, &error)) << error;
    // Deleting 2 moves nothing: Cy stays at 7, and the gap is what the next store fills.
    EXPECT_EQ(Locations(), (std::vector<int>{1, 7}));
    EXPECT_EQ(Store("Di", "+4"), 2);
    ASSERT_TRUE(card_->Clear(&error)) << error;
    EXPECT_EQ(Locations(), std::vector<int>{});
}

TEST_F(SimCardTest, AFileThatIsNotACardOfThisVersionIsRefusedUnchanged) {
    // Closes the fixture's card before its file is removed and replaced below.
    card_.reset();
    struct Case {
        const char* what;
        const char* sql;
        const char* error;
    };
    // SQLite's user_version is 0 until set, so the first case has tables but no version, the
    // second the right version with the wrong tables, and the third the card's table names with a
    // foreign version.
    const Case cases[] = {
        {"other tables", "CREATE TABLE other(x)",
         "not a SIM card: it holds the tables other without a schema version"},
        {"another program's file of the same version",
         "CREATE TABLE other(x); PRAGMA user_version = 1",
         "not a SIM card: schema version 1 but the tables other, without card"},
        {"a newer card",
         "CREATE TABLE card(x); CREATE TABLE changes(x); CREATE TABLE entries(x);"
         " PRAGMA user_version = 7",
         "the SIM card was made by another version (schema 7, expected 1)"},
    };
    auto bytes = [this] {
        std::ifstream in(root_ / "sim.db", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a new file: the second creates the table "other" again, which would fail
        // in the file of the first.
        std::filesystem::remove(root_ / "sim.db");
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((root_ / "sim.db").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        const std::string before = bytes();
        std::string error;
        EXPECT_FALSE(SimCard::Open(root_, &error));
        EXPECT_EQ(error, (root_ / "sim.db").string() + ": " + c.error + "; it was left unchanged");
        // Refused as it is: not switched to the write-ahead journal first.
        EXPECT_EQ(bytes(), before);
        // SQLite records write-ahead mode in the database header, so a switch would alter the
        // bytes compared above; this check catches a journal file left beside the database.
        EXPECT_FALSE(std::filesystem::exists(root_ / "sim.db-wal"));
    }
}

TEST_F(SimCardTest, TheDemonstrationCardHasGapsBetweenItsLocations) {
    std::string error;
    ASSERT_TRUE(card_->PopulateDemo(&error)) << error;
    std::vector<int> locations = Locations();
    // Also guards back() below, which must not be called on an empty vector.
    ASSERT_GE(locations.size(), 4u);
    // Ascending locations without a gap, starting at 1, end at their own count: 1, 2, 3, 4 ends at
    // 4, while 1, 2, 4, 7 ends at 7 with four entries.
    EXPECT_NE(locations.back(), static_cast<int>(locations.size())) << "no gap";
}

} // namespace
