// SIM change notifications: on the SIM Manager's thread, in order, exactly once, from
// this process and from another; the location or -1; and how closing a handle ends them.
#include <cstdio>
#include <map>

#include "handset/activity.h"
#include "sim_test_support.h"

using vt_test::Notice;
using vt_test::Recorder;

namespace {

// Registers Recorder objects as SIM Manager callbacks, changes the card through the host's SimCard
// or the sim_writer program, and compares the recorded notices with the expected ones.
// Recorder::WaitFor returns as soon as enough notices have come, while WaitUntilIdle waits until
// none is pending, so a check after it also catches a surplus one. Tests about timing use the
// recorder's during hook, which runs on the SIM Manager's thread before the notice is recorded.
constexpr DWORD kStored = SIM_NOTIFY_PBE_STORED;
constexpr DWORD kDeleted = SIM_NOTIFY_PBE_DELETED;

Notice Stored(LONG location) {
    return {kStored, location, SIM_PBSTORAGE_SIM};
}
Notice Deleted(LONG location) {
    return {kDeleted, location, SIM_PBSTORAGE_SIM};
}

// What the headless driver waits for: nothing the SIM Manager still has to announce.
bool WaitUntilIdle() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Checked every 2 ms before the deadline is looked at, so a handset that becomes idle late
    // still counts. After about ten seconds the result is false and the caller's ASSERT ends the
    // test.
    while (!handset::activity::BusyReasons().empty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class SimNotificationTest : public vt_test::SimDeviceTest {
  protected:
    void TearDown() override {
        for (Recorder* recorder : open_) {
            SimDeinitialize(recorder->handle);
        }
        SimDeviceTest::TearDown();
    }
    void Listen(Recorder& recorder) {
        // The recorder's address travels as the callback value, and that is how the static
        // Callback finds its object.
        ASSERT_EQ(SimInitialize(SIM_INIT_SIMCARD_NOTIFICATIONS, &Recorder::Callback,
                                reinterpret_cast<DWORD_PTR>(&recorder), &recorder.handle),
                  S_OK);
        open_.push_back(&recorder);
    }
    // For a handle the test closes itself, so that it is not closed again from the list.
    void Closed(Recorder& recorder) {
        open_.erase(std::remove(open_.begin(), open_.end(), &recorder), open_.end());
    }

    std::vector<Recorder*> open_;
};

TEST_F(SimNotificationTest, ChangesArriveOnTheSimThreadInOrderWithTheirLocation) {
    Store("Before", "+0");
    Recorder recorder;
    Listen(recorder);
    Store("Ann", "+1");    // the card picks location 2: announced without location
    Store("Bob", "+2", 7); // a named location is announced with it
    Store("Bo", "+22", 7); // and so is an overwrite
    std::string error;
    ASSERT_TRUE(card_->Delete(2, &error)) << error;
    ASSERT_TRUE(card_->Clear(&error)) << error; // 1 and 7, ascending
    const std::vector<Notice> expected = {Stored(-1), Stored(7),  Stored(7),
                                          Deleted(2), Deleted(1), Deleted(7)};
    EXPECT_EQ(recorder.WaitFor(expected.size()), expected);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(recorder.Notices(), expected);
    for (std::thread::id thread : recorder.Threads()) {
        EXPECT_NE(thread, std::this_thread::get_id());
        EXPECT_EQ(thread, recorder.Threads().front());
    }
    // The raw location of a store the card placed is -1 as a 32-bit value.
    EXPECT_EQ(SIM_PBINDEX_FIRSTAVAILABLE, static_cast<DWORD>(-1));
}

TEST_F(SimNotificationTest, ChangesFromAnotherProcessArriveInOrderExactlyOnce) {
    Recorder early, late;
    Listen(early);
    Listen(late);
    const std::string command = std::string(VT_SIM_WRITER) + " '" + root_.string() + "' burst 300";
    FILE* writer = popen(command.c_str(), "r");
    ASSERT_NE(writer, nullptr);
    std::vector<Notice> expected;
    char line[64];
    while (fgets(line, sizeof line, writer) != nullptr) {
        char what[16];
        int location;
        ASSERT_EQ(sscanf(line, "%15s %d", what, &location), 2) << line;
        expected.push_back(std::string(what) == "stored" ? Stored(location) : Deleted(location));
    }
    ASSERT_EQ(pclose(writer), 0);
    ASSERT_EQ(expected.size(), 300u);
    EXPECT_EQ(early.WaitFor(expected.size()), expected);
    EXPECT_EQ(late.WaitFor(expected.size()), expected);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(early.Notices().size(), expected.size());
    EXPECT_EQ(late.Notices().size(), expected.size());
}

TEST_F(SimNotificationTest, AHandleHearsOnlyOfChangesAfterItOpened) {
    Recorder first;
    Listen(first);
    Store("Ann", "+1", 3);
    // Lets the store at 3 be fully announced before the second handle opens, so that only the
    // store at 4 can reach both.
    ASSERT_TRUE(WaitUntilIdle());
    Recorder second;
    Listen(second);
    Store("Bob", "+2", 4);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(first.Notices(), (std::vector<Notice>{Stored(3), Stored(4)}));
    EXPECT_EQ(second.Notices(), (std::vector<Notice>{Stored(4)}));
    // A handle without notifications hears nothing and keeps nobody busy.
    HSIM quiet = nullptr;
    ASSERT_EQ(SimInitialize(0, nullptr, 0, &quiet), S_OK);
    EXPECT_EQ(SimDeinitialize(quiet), S_OK);
}

TEST_F(SimNotificationTest, PendingNotificationsKeepTheHandsetBusyUntilHandled) {
    Recorder recorder;
    // The slow callback keeps the notices pending long enough for the check right after the two
    // stores to find the handset busy.
    recorder.during = [](Recorder&) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    Listen(recorder);
    // An open handle with nothing to announce does not count as busy.
    EXPECT_TRUE(handset::activity::BusyReasons().empty());
    Store("Ann", "+1");
    Store("Bob", "+2");
    // Committed, not yet handled: busy.
    EXPECT_FALSE(handset::activity::BusyReasons().empty());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(recorder.Notices(), (std::vector<Notice>{Stored(-1), Stored(-1)}));
}

TEST_F(SimNotificationTest, DeinitializeWaitsForARunningCallbackAndEndsTheNotifications) {
    std::mutex gate;
    std::condition_variable changed;
    bool entered = false, release = false;
    Recorder recorder;
    // Holds the SIM Manager's thread inside the callback until the test sets release. Waiting on
    // the condition gives up gate meanwhile, so the test can take it to read entered and to set
    // release.
    recorder.during = [&](Recorder&) {
        std::unique_lock guard(gate);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    };
    Listen(recorder);
    Store("Ann", "+1");
    {
        std::unique_lock guard(gate);
        // The callback has to be running before the close begins; otherwise the close would have
        // nothing to wait for.
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return entered; }));
    }
    std::atomic<bool> closed{false};
    // The close blocks until the callback returns, and only this test can let it return, so it
    // needs a thread of its own.
    std::thread closer([&] {
        EXPECT_EQ(SimDeinitialize(recorder.handle), S_OK);
        closed = true;
    });
    Closed(recorder);
    // Gives a close that does not wait the time to return and set closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(closed) << "returned while its callback still ran";
    {
        std::lock_guard guard(gate);
        release = true;
        changed.notify_all();
    }
    closer.join();
    // The callback had finished when the close returned; nothing comes afterwards.
    EXPECT_EQ(recorder.Notices().size(), 1u);
    // With the handle closed, this store must add no notice.
    Store("Bob", "+2");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(recorder.Notices().size(), 1u);
}

TEST_F(SimNotificationTest, ACallbackMayCloseItsOwnHandle) {
    Recorder recorder;
    // The close runs on the very thread that runs the callback, so it must not wait for that
    // callback to finish, or neither would end.
    recorder.during = [](Recorder& self) { EXPECT_EQ(SimDeinitialize(self.handle), S_OK); };
    Listen(recorder);
    Closed(recorder);
    Recorder other;
    Listen(other);
    Store("Ann", "+1");
    Store("Bob", "+2");
    ASSERT_TRUE(WaitUntilIdle());
    // The first callback goes on after closing its handle and records its notice. The second store
    // does not reach it, even if it was made before the close.
    EXPECT_EQ(recorder.Notices(), std::vector<Notice>{Stored(-1)});
    // Another handle goes on hearing every change.
    EXPECT_EQ(other.Notices(), (std::vector<Notice>{Stored(-1), Stored(-1)}));
}

TEST_F(SimNotificationTest, ACallbackReadsTheNewEntryThroughAHandleOfItsOwn) {
    std::u16string read;
    DWORD used = 0;
    Recorder recorder;
    recorder.during = [&](Recorder&) {
        HSIM sim = nullptr;
        // A failed ASSERT leaves only this lambda, not the test; the comparisons after the wait
        // would then fail on the unset values.
        ASSERT_EQ(SimInitialize(0, nullptr, 0, &sim), S_OK);
        DWORD total = 0;
        EXPECT_EQ(SimGetPhonebookStatus(sim, SIM_PBSTORAGE_SIM, &used, &total), S_OK);
        SIMPHONEBOOKENTRY entry{};
        EXPECT_EQ(SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, 4, &entry), S_OK);
        read = entry.lpszText;
        EXPECT_EQ(SimDeinitialize(sim), S_OK);
    };
    Listen(recorder);
    Store("Ann", "+1", 4);
    // read and used are written on the SIM Manager's thread, so they are looked at only once the
    // callback is done.
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(recorder.Notices(), std::vector<Notice>{Stored(4)});
    EXPECT_EQ(read, u"Ann");
    EXPECT_EQ(used, 1u);
}

// The name at `location` as `sim` reads it; empty for an empty location.
std::u16string NameAt(HSIM sim, DWORD location) {
    SIMPHONEBOOKENTRY entry{};
    entry.cbSize = sizeof entry;
    const HRESULT read = SimReadPhonebookEntry(sim, SIM_PBSTORAGE_SIM, location, &entry);
    EXPECT_TRUE(read == S_OK || read == SIM_E_NOTFOUND) << std::hex << read;
    return read == S_OK ? std::u16string(entry.lpszText) : std::u16string();
}

// A listening handle may be answered from what an earlier read saw of the card, as long as
// it hears of every change since: a change already announced, or one made before the
// handle opened, is read as the card holds it.
TEST_F(SimNotificationTest, AReadSeesEveryChangeTheHandleWillNotHearOfLater) {
    std::mutex gate;
    std::condition_variable changed;
    bool entered = false, release = false;
    Recorder first;
    first.during = [&](Recorder&) {
        std::unique_lock guard(gate);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
    };
    Listen(first);
    EXPECT_EQ(NameAt(first.handle, 2), u"");
    Store("Ann", "+1", 2);
    {
        std::unique_lock guard(gate);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return entered; }));
    }
    // Being announced: its callback waits.
    EXPECT_EQ(NameAt(first.handle, 2), u"Ann");
    // Not announced while the callback waits; a handle opened now never hears of it.
    Store("Bob", "+2", 3);
    Recorder second;
    Listen(second);
    EXPECT_EQ(NameAt(second.handle, 3), u"Bob");
    HSIM quiet = nullptr;
    ASSERT_EQ(SimInitialize(0, nullptr, 0, &quiet), S_OK);
    Store("Cyd", "+3", 4);
    EXPECT_EQ(NameAt(quiet, 4), u"Cyd");
    EXPECT_EQ(SimDeinitialize(quiet), S_OK);
    {
        std::lock_guard guard(gate);
        release = true;
        changed.notify_all();
    }
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(first.Notices(), (std::vector<Notice>{Stored(2), Stored(3), Stored(4)}));
    EXPECT_EQ(second.Notices(), std::vector<Notice>{Stored(4)});
}

// Reads of a listening handle may be answered from a copy of the card without a lock:
// the copy answers for no handle once it is closed.
TEST_F(SimNotificationTest, AClosedListeningHandleReadsNothing) {
    Store("Ann", "+1", 3);
    Recorder first;
    Recorder second;
    Listen(first);
    Listen(second);
    EXPECT_EQ(NameAt(first.handle, 2), u"");
    EXPECT_EQ(NameAt(first.handle, 3), u"Ann");
    ASSERT_EQ(SimDeinitialize(first.handle), S_OK);
    Closed(first);
    for (DWORD location : {2u, 3u}) {
        SIMPHONEBOOKENTRY entry{};
        EXPECT_EQ(SimReadPhonebookEntry(first.handle, SIM_PBSTORAGE_SIM, location, &entry),
                  E_INVALIDARG)
            << location;
    }
    EXPECT_EQ(NameAt(second.handle, 3), u"Ann");
}

} // namespace

namespace {

// A handset stalled while the card changes more often than the log keeps: once it wakes,
// what it follows ends as the card is, with no entry the card no longer has.
struct Follower {
    std::map<LONG, std::string> book; // location: the name's first three letters
    size_t heard = 0;
    HSIM handle = nullptr;
    std::mutex lock;
    std::condition_variable changed;
    bool stalled = true; // until the test lets the first callback end
    bool entered = false;

    static void Callback(DWORD code, const void* data, DWORD, DWORD_PTR param) {
        auto* self = reinterpret_cast<Follower*>(param);
        std::unique_lock guard(self->lock);
        self->entered = true;
        self->changed.notify_all();
        self->changed.wait(guard, [self] { return !self->stalled; });
        ++self->heard;
        const LONG location = static_cast<LONG>(static_cast<const SIMPBECHANGE*>(data)->dwEntry);
        if (code == kDeleted) {
            self->book.erase(location);
            return;
        }
        SIMPHONEBOOKENTRY entry{};
        entry.cbSize = sizeof entry;
        ASSERT_EQ(SimReadPhonebookEntry(self->handle, SIM_PBSTORAGE_SIM,
                                        static_cast<DWORD>(location), &entry),
                  S_OK);
        self->book[location] = std::string(entry.lpszText, entry.lpszText + 3);
    }
};

TEST_F(SimNotificationTest, AHandleThatFellBehindTheLogHearsTheWholeCardAgain) {
    Store("Ann", "+1", 1);
    Store("Bob", "+2", 2);
    Follower follower;
    follower.book = {{1, "Ann"}, {2, "Bob"}};
    ASSERT_EQ(SimInitialize(SIM_INIT_SIMCARD_NOTIFICATIONS, &Follower::Callback,
                            reinterpret_cast<DWORD_PTR>(&follower), &follower.handle),
              S_OK);
    Store("Cyd", "+3", 3);
    {
        std::unique_lock guard(follower.lock);
        ASSERT_TRUE(follower.changed.wait_for(guard, std::chrono::seconds(10),
                                              [&] { return follower.entered; }));
    }
    std::string error;
    ASSERT_TRUE(card_->Delete(2, &error)) << error;
    // Enough changes to push the deletion out of the log.
    std::vector<handset::sim::NewEntry> overwrites(handset::sim::kKeptChanges, {4, "Dee", "+4"});
    ASSERT_TRUE(card_->StoreAll(overwrites, &error)) << error;
    {
        std::lock_guard guard(follower.lock);
        follower.stalled = false;
        follower.changed.notify_all();
    }
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(SimDeinitialize(follower.handle), S_OK);
    EXPECT_EQ(follower.book, (std::map<LONG, std::string>{{1, "Ann"}, {3, "Cyd"}, {4, "Dee"}}));
    EXPECT_LT(follower.heard, 300u) << "the card, not every change it lost";
}

} // namespace
