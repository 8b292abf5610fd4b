// The SIM Manager's calls as the program uses them: status, reads of used, empty and
// missing locations, bad arguments, and failures by fault injection.
#include <fstream>

#include "sim_test_support.h"

namespace {

// Calls the SIM Manager's C functions on a card that the tests fill through the host's SimCard, so
// each result can be compared with known contents. A handle from the fixture's Open is closed in
// TearDown, while tests that need several handles or expect opening to fail keep their own.
// Injected fault rules are shared by the whole process; the base fixture clears them before and
// after each test.
std::u16string U16(const char16_t* text) {
    return text;
}

class SimManagerTest : public vt_test::SimDeviceTest {
  protected:
    // The handle is closed while the card and its root still exist. Fault rules are also still in
    // force at this point, so a rule left over for SimDeinitialize could fail the check.
    void TearDown() override {
        if (handle_ != nullptr) {
            EXPECT_EQ(SimDeinitialize(handle_), S_OK);
        }
        SimDeviceTest::TearDown();
    }
    // Meant for one call per test: a second would overwrite handle_, and TearDown would close only
    // the later handle.
    HSIM Open() {
        EXPECT_EQ(SimInitialize(0, nullptr, 0, &handle_), S_OK);
        return handle_;
    }

    HSIM handle_ = nullptr;
};

TEST_F(SimManagerTest, StatusCountsUsedAndAllLocations) {
    struct Case {
        const char* name;
        int locations;
        std::vector<int> used;
    } cases[] = {
        {"empty card", 250, {}},
        {"gaps", 250, {1, 4, 250}},
        {"a small card, full", 3, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // The card has to be emptied before it is resized. The second case leaves an entry at 250,
        // and a card refuses to shrink to 3 while that is in use.
        ASSERT_TRUE(card_->Clear(&error)) << error;
        ASSERT_TRUE(card_->SetLocations(c.locations, &error)) << error;
        for (int location : c.used) {
            Store("N", "+1", location);
        }
        HSIM sim = nullptr;
        ASSERT_EQ(SimInitialize(0, nullptr, 0, &sim), S_OK);
        // No case expects 99, so a count that the call did not write would show, even where the
        // right answer is 0.
        DWORD used = 99, total = 99;
        EXPECT_EQ(SimGetPhonebookStatus(sim, SIM_PBSTORAGE_SIM, &used, &total), S_OK);
        EXPECT_EQ(used, c.used.size());
        EXPECT_EQ(total, static_cast<DWORD>(c.locations));
        EXPECT_EQ(SimDeinitialize(sim), S_OK);
    }
}

TEST_F(SimManagerTest, ReadsGiveTheEntryOrSayTheLocationIsEmpty) {
    Store("Ann", "+15550111", 1);
    Store("Bj\xc3\xb6rk \xf0\x9f\x8e\xb5", "+354", 3); // non-ASCII, with a surrogate pair
    // The longest name and number a card takes, at its last location, to check that the entry
    // structure returns them whole.
    Store(std::string(255, 'n'), std::string(255, '9'), 250);
    HSIM sim = Open();
    // Location 2 is on the card but empty, so it is not found. 0 and 251 lie just outside 1 to 250
    // and are invalid indexes instead.
    struct Case {
        DWORD index;
        HRESULT result;
        std::u16string name;
        std::u16string number;
    } cases[] = {
        {1, S_OK, u"Ann", u"+15550111"},
        {2, SIM_E_NOTFOUND, {}, {}},
        {3, S_OK, u"Bj\u00f6rk \U0001F3B5", u"+354"},
        {250, S_OK, std::u16string(255, u'n'), std::u16string(255, u'9')},
        {0, SIM_E_INVALIDINDEX, {}, {}},
        {251, SIM_E_INVALIDINDEX, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        SIMPHONEBOOKENTRY entry{};
        entry.cbSize = sizeof entry;
        EXPECT_EQ(SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, c.index, &entry), c.result);
        if (c.result == S_OK) {
            // U16 makes a string of the zero-terminated array, so that the texts are compared and
            // not their addresses.
            EXPECT_EQ(U16(entry.lpszText), c.name);
            EXPECT_EQ(U16(entry.lpszAddress), c.number);
            EXPECT_EQ(entry.dwParams, SIM_PARAM_PBE_ALL);
        }
    }
    // The empty-location result is the one the program tests for, as a signed value.
    EXPECT_EQ(static_cast<int32_t>(SIM_E_NOTFOUND), -2013265083);
}

TEST_F(SimManagerTest, BadArgumentsAreRefused) {
    HSIM sim = Open();
    DWORD used, total;
    SIMPHONEBOOKENTRY entry{};
    HSIM other = nullptr;
    EXPECT_EQ(SimInitialize(0, nullptr, 0, nullptr), E_INVALIDARG);
    EXPECT_EQ(SimInitialize(2, nullptr, 0, &other), E_INVALIDARG);
    // Asking for notifications without giving a callback is refused.
    EXPECT_EQ(SimInitialize(SIM_INIT_SIMCARD_NOTIFICATIONS, nullptr, 0, &other), E_INVALIDARG);
    // A storage that is not accepted gives the index error, whereas a missing output pointer gives
    // E_INVALIDARG.
    EXPECT_EQ(SimGetPhonebookStatus(sim, 0x20, &used, &total), SIM_E_INVALIDINDEX);
    EXPECT_EQ(SimGetPhonebookStatus(sim, SIM_PBSTORAGE_SIM, nullptr, &total), E_INVALIDARG);
    EXPECT_EQ(SimReadPhonebookEntry(sim, 0x20, 1, &entry), SIM_E_INVALIDINDEX);
    EXPECT_EQ(SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, 1, nullptr), E_INVALIDARG);
    // A size of 12 is refused, but zero is not: the fault tests below leave cbSize at zero and
    // expect their reads to succeed.
    entry.cbSize = 12;
    EXPECT_EQ(SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, 1, &entry), E_INVALIDARG);

    ASSERT_EQ(SimInitialize(0, nullptr, 0, &other), S_OK);
    EXPECT_NE(other, sim);
    EXPECT_EQ(SimDeinitialize(other), S_OK);
    // A closed handle is no handle.
    EXPECT_EQ(SimDeinitialize(other), E_INVALIDARG);
    EXPECT_EQ(SimGetPhonebookStatus(other, SIM_PBSTORAGE_SIM, &used, &total), E_INVALIDARG);
    // Closing the other handle has not affected this one.
    EXPECT_EQ(SimGetPhonebookStatus(sim, SIM_PBSTORAGE_SIM, &used, &total), S_OK);
}

TEST_F(SimManagerTest, EveryCallFailsByFaultInjectionWithTheChosenResult) {
    Store("Ann", "+1", 1);
    Store("Bob", "+2", 2);
    // A rule names the call, and its last field is the result, in decimal or hexadecimal. Without
    // that field the call returns SIM_E_SIMFAILURE. With 1 in the middle, the first call fails and
    // the next one succeeds, as the repeated close below shows.
    struct Case {
        const char* rule;
        const char* call;
        HRESULT result;
    } cases[] = {
        {"SimInitialize:1:0x80004005", "SimInitialize", E_FAIL},
        {"SimInitialize:1", "SimInitialize", SIM_E_SIMFAILURE},
        {"SimGetPhonebookStatus:1:-7", "SimGetPhonebookStatus", -7},
        {"SimReadPhonebookEntry:1:0x88000999", "SimReadPhonebookEntry", (HRESULT)0x88000999},
        {"SimReadPhonebookEntry:0:0x88000345", "SimReadPhonebookEntry", SIM_E_NOTFOUND},
        {"SimDeinitialize:1:-3", "SimDeinitialize", -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Otherwise the rule of the case before would still apply.
        handset::faults::Clear();
        ASSERT_TRUE(handset::faults::AddFromText(c.rule));
        HSIM sim = nullptr;
        HRESULT opened = SimInitialize(0, nullptr, 0, &sim);
        if (std::string(c.call) == "SimInitialize") {
            EXPECT_EQ(opened, c.result);
            // A failed open gives no handle to try the other calls with.
            continue;
        }
        ASSERT_EQ(opened, S_OK);
        DWORD used = 0, total = 0;
        SIMPHONEBOOKENTRY entry{};
        // All three calls are made in every remaining case, so it also shows that a rule for one
        // call leaves the others alone.
        HRESULT status = SimGetPhonebookStatus(sim, SIM_PBSTORAGE_SIM, &used, &total);
        HRESULT read = SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, 1, &entry);
        HRESULT closed = SimDeinitialize(sim);
        const std::string call = c.call;
        EXPECT_EQ(status, call == "SimGetPhonebookStatus" ? c.result : S_OK);
        EXPECT_EQ(read, call == "SimReadPhonebookEntry" ? c.result : S_OK);
        EXPECT_EQ(closed, call == "SimDeinitialize" ? c.result : S_OK);
        if (FAILED(closed)) {
            // A failed close changes nothing: the handle is still open.
            EXPECT_EQ(SimDeinitialize(sim), S_OK);
        }
    }
}

TEST_F(SimManagerTest, AReadFailsByLocationAlone) {
    Store("Ann", "+1", 1);
    Store("Bob", "+2", 2);
    Store("Cy", "+3", 3);
    // The @2 limits the rule to reads of location 2, so the reads of 1 and 3 on either side
    // succeed.
    ASSERT_TRUE(handset::faults::AddFromText("SimReadPhonebookEntry@2:0:-5"));
    HSIM sim = Open();
    std::vector<HRESULT> results;
    for (DWORD index = 1; index <= 3; ++index) {
        SIMPHONEBOOKENTRY entry{};
        results.push_back(SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, index, &entry));
    }
    EXPECT_EQ(results, (std::vector<HRESULT>{S_OK, -5, S_OK}));
    EXPECT_EQ(handset::faults::CallCount("SimReadPhonebookEntry@2"), 1u);
}

TEST_F(SimManagerTest, WithoutADeviceTheCardCannotBeRead) {
    card_.reset();
    std::filesystem::remove_all(root_);
    // A plain file takes the place of the root directory, so no card can be found or created
    // beneath it. The temporary stream closes the file at the end of the statement.
    std::ofstream(root_) << "a file where the device should be";
    HSIM sim = nullptr;
    EXPECT_EQ(SimInitialize(0, nullptr, 0, &sim), SIM_E_SIMFAILURE);
    std::filesystem::remove(root_);
}

} // namespace
