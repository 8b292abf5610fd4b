// The table shared by three threads: the loader still reading the card, the SIM
// Manager's notifications of a burst of changes made by another process, and the UI
// thread taking the lock over and over; and shutdown in the middle of it all.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "child_process.h"
#include "handset/heap.h"
#include "phone_book_test.h"
#include "resources/resource_ids.h"

namespace {

using handset::sim::NewEntry;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kLocations = 3000;
constexpr int kChanges = 1000;
constexpr UINT WM_TAKE_THE_LOCK = WM_APP + 1;

std::atomic<WNDPROC> MainProc;
// How often the UI thread took the lock while the loader was still filling the table.
std::atomic<long> TakenWhileLoading{0};

// Runs on the UI thread, inside the main window's procedure.
LRESULT CALLBACK TakingTheLock(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_TAKE_THE_LOCK) {
        return CallWindowProcW(MainProc.load(), window, message, wParam, lParam);
    }
    for (int i = 0; i < 50; ++i) {
        LockPhoneBook();
        LONG count = PhoneBook != nullptr ? PhoneBook->count : 0;
        for (LONG k = 0; k < count; ++k) {
            PhoneBook->entries[k].name[0] += 0; // a read and a write of the table
        }
        TakenWhileLoading += PhoneBookBusy;
        UnlockPhoneBook();
    }
    return 0;
}

class PhoneBookBurst : public PhoneBookTest {
  protected:
    void SetUp() override {
        PhoneBookTest::SetUp();
        std::vector<NewEntry> sim;
        for (int location = 10; location <= kLocations; location += 10) {
            sim.push_back(
                {location, "Old " + std::to_string(location), "+3" + std::to_string(location)});
        }
        OnSim(sim, kLocations);
        for (int i = 1; i <= 20; ++i) {
            contacts_.push_back(Contact("Phone " + std::to_string(i), "+4" + std::to_string(i)));
        }
        InContacts(contacts_);
    }

    // Starts the burst, then the program in the middle of it, without waiting for the
    // loader: it reads the card while the changes come.
    void StartWithBurst() {
        burst_.emplace(
            std::vector<std::string>{VT_SIM_BURST, root_.string(), std::to_string(kChanges)});
        ASSERT_TRUE(burst_->Started());
        ASSERT_TRUE(driver_->Start(WinMain, SW_SHOWNORMAL, milliseconds(0)) ||
                    !driver_->Error().empty());
        for (int i = 0; i < 5000 && MainWindow() == nullptr; ++i) {
            std::this_thread::sleep_for(milliseconds(1));
        }
        ASSERT_NE(MainWindow(), nullptr);
    }

    bool LoaderBegan() {
        LockPhoneBook();
        bool began = PhoneBook != nullptr;
        UnlockPhoneBook();
        return began;
    }

    void EndOfBurst() {
        std::optional<int> status = burst_->Wait(seconds(120));
        ASSERT_EQ(status, 0) << burst_->Errors();
    }

    std::vector<handset::poom::StoredContact> contacts_;
    std::optional<ChildProcess> burst_;
};

TEST_F(PhoneBookBurst, TableEndsAsTheCardAndTheContactsAre) {
    ASSERT_NO_FATAL_FAILURE(StartWithBurst());
    // The main window may still be in its creation: its procedure is known before it
    // is replaced.
    MainProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(MainWindow(), GWLP_WNDPROC));
    SetWindowLongPtrW(MainWindow(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TakingTheLock));
    std::atomic<bool> burstEnded{false};
    std::thread uiUser([&] {
        while (!burstEnded) {
            SendMessageW(MainWindow(), WM_TAKE_THE_LOCK, 0, 0);
        }
    });
    while (!LoaderBegan()) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    // The card was still changing when the loader began to read it.
    EXPECT_FALSE(burst_->Wait(milliseconds(0)).has_value()) << "the burst ended too early";
    EndOfBurst();
    burstEnded = true;
    uiUser.join();
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    EXPECT_GT(TakenWhileLoading.load(), 0);
    ASSERT_EQ(Boxes(), std::vector<Box>{Greeting()});

    std::string error;
    auto card = Card().List(&error);
    ASSERT_TRUE(card) << error;
    std::vector<Entry> expectedSim;
    for (const auto& entry : *card) {
        expectedSim.push_back(SimEntry(entry.name, entry.number, entry.location));
    }
    std::vector<Entry> sim;
    std::vector<Entry> phone;
    for (const Entry& entry : Table()) {
        (entry.source == PHONE_BOOK_SIM ? sim : phone).push_back(entry);
    }
    std::sort(sim.begin(), sim.end(),
              [](const Entry& a, const Entry& b) { return a.simIndex < b.simIndex; });
    EXPECT_EQ(sim, expectedSim);
    std::vector<Entry> expectedPhone;
    for (const auto& contact : contacts_) {
        expectedPhone.push_back(PhoneEntry(contact.fileAs, contact.mobile));
    }
    EXPECT_EQ(phone, expectedPhone);
}

// The picker open through a whole burst while keys move its selection: its rows end as
// the table, row r entry r, and Select hands over the number of the row selected.
TEST_F(PhoneBookBurst, OpenPickerFollowsTheCardWhileKeysArePressed) {
    Load();
    Press("SOFT1");
    ChooseMenuItem(u"Menu/Insert Contact");
    ASSERT_EQ(Dump()["caption"], "Select a Contact");
    burst_.emplace(
        std::vector<std::string>{VT_SIM_BURST, root_.string(), std::to_string(kChanges)});
    ASSERT_TRUE(burst_->Started());
    const UINT keys[] = {VK_DOWN, VK_DOWN, VK_UP, VK_RIGHT, VK_DOWN, VK_LEFT, VK_UP};
    size_t pressed = 0;
    std::optional<int> status;
    while (!(status = burst_->Wait(milliseconds(0)))) {
        ASSERT_TRUE(driver_->PostKey(keys[pressed++ % std::size(keys)]));
        // The dump waits for the UI thread, so that the keys do not pile up.
        ASSERT_FALSE(driver_->Dump().empty());
    }
    ASSERT_EQ(status, 0) << burst_->Errors();
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    EXPECT_GT(pressed, 0u);

    const std::vector<Entry> table = Table();
    std::vector<std::string> rows;
    for (const Entry& entry : table) {
        rows.push_back((entry.name.empty() ? entry.number : entry.name) + "|" +
                       (entry.source == PHONE_BOOK_SIM ? "S" : "P"));
    }
    ASSERT_EQ(Rows(), rows);
    std::string error;
    auto card = Card().List(&error);
    ASSERT_TRUE(card) << error;
    EXPECT_EQ(table.size(), card->size() + contacts_.size());
    const int selected = SelectedRow();
    ASSERT_GE(selected, 0);
    Press("SOFT1");
    EXPECT_EQ(ToField()["text"], table[static_cast<size_t>(selected)].number + ";");
}

TEST_F(PhoneBookBurst, ShutdownInTheMiddleNeitherHangsNorTouchesTheFreedTable) {
    ASSERT_NO_FATAL_FAILURE(StartWithBurst());
    std::this_thread::sleep_for(milliseconds(20));
    ASSERT_TRUE(PostMessageW(MainWindow(), WM_COMMAND, IDM_EXIT, 0));
    EXPECT_EQ(driver_->Finish(seconds(10)), 0);
    EXPECT_EQ(PhoneBook, nullptr);
    EndOfBurst();
    // The loader ends by itself, without a box, releasing the contacts it held.
    for (int i = 0; i < 1000 && handset::poom::LiveObjects() != 0; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_EQ(handset::poom::LiveObjects(), 0u);
    EXPECT_EQ(handset::heap::LiveBlocks(), 0u);
}

// The loader waits on its greeting while the user exits: shutdown does not wait for it.
TEST_F(PhoneBookTest, ExitWhileTheGreetingWaitsEndsAtOnce) {
    handset::user::AutoAnswerMessageBoxes(false);
    OnSim({{1, "Ann", "+15550101"}});
    Load();
    ASSERT_EQ(Dump()["messagebox"]["text"], "Successfully read SIM and Phone contacts");
    ASSERT_TRUE(PostMessageW(MainWindow(), WM_COMMAND, IDM_EXIT, 0));
    EXPECT_EQ(driver_->Finish(seconds(10)), 0);
    EXPECT_EQ(PhoneBook, nullptr);
    EXPECT_EQ(handset::heap::LiveBlocks(), 0u);
    // Changes of the card no longer reach anything.
    std::string error;
    ASSERT_TRUE(Card().Store({1, "Abe", "+15550111"}, &error)) << error;
    ASSERT_TRUE(Card().Delete(1, &error)) << error;
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
    // Closing the box lets the loader end its session.
    Press("ACTION");
    for (int i = 0; i < 1000 && handset::poom::LiveObjects() != 0; ++i) {
        std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_EQ(handset::poom::LiveObjects(), 0u);
}

} // namespace
