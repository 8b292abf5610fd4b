// Two handsets on one network, driven as a person drives them: the emulator headless for
// the handsets, the device console for their numbers and stores.
#include <sqlite3.h>
#include <sys/stat.h>

#include <csignal>

#include <fstream>

#include "emulator_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::seconds;

// Two devices, A on +15550100 and B on +15550200, each a directory of its own. The helpers start a
// process for each step and wait for its end, so what one step leaves to the next is what lies on
// disk: Send runs a handset, Folder and NetworkList ask the device console afterwards.
class HandsetNetwork : public EmulatorRunTest {
  protected:
    // The base goes first, since the paths hang on dir_. Setting a number is also what puts a new
    // device on the default network: the tests find A and B listed there without a join.
    void SetUp() override {
        EmulatorRunTest::SetUp();
        a_ = dir_ / "phones" / "a";
        b_ = dir_ / "phones" / "b";
        network_ = dir_ / "data" / "vantorel" / "network"; // the default one
        Number(a_, "+15550100");
        Number(b_, "+15550200");
    }

    // Returns the run unjudged, since some tests want a refusal; a caller who needs success checks
    // the status. words is a copy, so the executable and --device can be put in front: {"network",
    // "list"} becomes console, --device, path, network, list.
    ProcessResult Console(const fs::path& device, std::vector<std::string> words) {
        words.insert(words.begin(), {VT_DEVICE_CONSOLE, "--device", device.string()});
        return RunProcess(words, "");
    }

    void Number(const fs::path& device, const std::string& number) {
        ProcessResult run = Console(device, {"config", "own-number", number});
        ASSERT_EQ(run.status, 0) << run.err;
    }

    // The handset of `device` runs `script` and is powered off at its end (status 0).
    ProcessResult Start(const fs::path& device, const std::string& script,
                        std::vector<std::string> args = {}) {
        std::vector<std::string> argv{VT_VANTOREL, "--headless", "--script",
                                      "-",         "--device",   device.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult run = RunProcess(argv, script);
        // EXPECT here and in the helpers below, since GoogleTest's ASSERT macros return without a
        // value and so fit only functions that return void.
        EXPECT_EQ(run.status, 0) << run.err;
        return run;
    }

    // The phone book's greeting closed, New, the numbers, the text, Send, as a person does
    // it; the Send succeeded when the compose screen closed without a box.
    ProcessResult Send(const fs::path& device, const std::string& to, const std::string& text) {
        // The script is read line by line, so neither to nor text may hold a line break. SOFT1
        // serves twice: New on the message list, Send on the compose screen.
        ProcessResult run = Start(device, "key ACTION\nkey SOFT1\ntype " + to +
                                              "\nkey DOWN\ntype " + text + "\nkey SOFT1\ndump\n");
        auto dumps = Dumps(run.out);
        EXPECT_EQ(dumps.size(), 1u) << run.out;
        if (dumps.size() == 1) {
            EXPECT_EQ(dumps[0]["caption"], "SMS: Inbox");
            // A null messagebox tells that the handset took the Send, not that the message
            // arrived: with a locked or broken store at the other end it is null as well and the
            // delivery stays pending.
            EXPECT_TRUE(dumps[0]["messagebox"].is_null()) << dumps[0]["messagebox"];
        }
        return run;
    }

    // With --json the console writes one object a line, which Dumps splits as it does a handset's
    // dumps. An empty folder gives an empty vector, with status 0 as for a full one.
    std::vector<json> Folder(const fs::path& device, const std::string& folder = "inbox") {
        ProcessResult run = Console(device, {"sms", "list", "--folder", folder, "--json"});
        EXPECT_EQ(run.status, 0) << run.err;
        std::vector<json> messages;
        for (const json& line : Dumps(run.out)) {
            messages.push_back(line);
        }
        return messages;
    }

    // Besides the devices, the list shows the deliveries this device still owes, marked "pending";
    // tests look for that word to tell whether something was left behind.
    std::string NetworkList(const fs::path& device) {
        ProcessResult run = Console(device, {"network", "list"});
        EXPECT_EQ(run.status, 0) << run.err;
        return run.out;
    }

    // The console prints a device's path with links resolved, so an expected path has to be
    // resolved too, or a temporary directory behind a link would not match. The weak form also
    // takes a path that does not exist.
    static std::string Canonical(const fs::path& path) { return fs::weakly_canonical(path); }

    fs::path a_, b_, network_;
};

// lstat looks at the entry itself and does not follow a link. The mask drops the file type: a
// directory with st_mode 040700 gives 0700.
mode_t ModeOf(const fs::path& path) {
    struct stat status;
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

TEST_F(HandsetNetwork, AMessageLandsOnceInTheOtherInboxFromTheSendersNumberAndBack) {
    Send(a_, "+15550200", "Hello B");
    auto sent = Folder(a_, "sent");
    ASSERT_EQ(sent.size(), 1u);
    auto inbox = Folder(b_);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0]["subject"], "Hello B");
    EXPECT_EQ(inbox[0]["sender"], "+15550100");
    EXPECT_EQ(inbox[0]["flags"], 0) << "unread";
    EXPECT_EQ(inbox[0]["delivery_time"], sent[0]["delivery_time"]);
    EXPECT_TRUE(Folder(a_).empty());

    Send(b_, "+15550100", "Hi A");
    inbox = Folder(a_);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0]["subject"], "Hi A");
    EXPECT_EQ(inbox[0]["sender"], "+15550200");
    // Still one: neither B's own start nor its reply brought A's first message again.
    EXPECT_EQ(Folder(b_).size(), 1u);
}

struct Recipients {
    const char* name;
    const char* to;
    size_t inOtherInbox; // B's
    size_t inOwnInbox;   // A's: the loopback
};

std::ostream& operator<<(std::ostream& out, const Recipients& c) {
    return out << c.to;
}

// HandsetNetwork already brings in ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base and make its members ambiguous.
class HandsetNetworkRecipients : public HandsetNetwork,
                                 public ::testing::WithParamInterface<Recipients> {};

// Numbers are compared without their spaces, brackets and dashes: "+1 (555) 020-0" comes to
// +15550200, B's. The last row names B as +1 555 0200 and again as +15550200, and B still has to
// get one copy, while A gets its own through the loopback.
TEST_P(HandsetNetworkRecipients, EachNumberOfADeviceGetsTheMessageOnce) {
    Send(a_, GetParam().to, "To whom it may concern");
    EXPECT_EQ(Folder(a_, "sent").size(), 1u);
    EXPECT_EQ(Folder(b_).size(), GetParam().inOtherInbox);
    EXPECT_EQ(Folder(a_).size(), GetParam().inOwnInbox);
    // A number that no device holds is dropped and not owed, or +15550999 would stay in A's list
    // with no one to take it.
    EXPECT_EQ(NetworkList(a_).find("pending"), std::string::npos) << "nothing left undelivered";
}

INSTANTIATE_TEST_SUITE_P(
    To, HandsetNetworkRecipients,
    ::testing::Values(Recipients{"ANumberOfNoDevice", "+15550999", 0, 0},
                      Recipients{"TheOwnNumber", "+15550100", 0, 1},
                      Recipients{"TheOwnNumberWrittenLoosely", "+1 555-0100", 0, 1},
                      Recipients{"TheOtherNumberWrittenLoosely", "+1 (555) 020-0", 1, 0},
                      Recipients{"SomeOnTheNetworkAndSomeNot",
                                 "+15550999;+1 555 0200;+15550100;+15550200;5550200", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandsetNetwork, ARunningHandsetShowsTheMessageOnceItsInboxIsLoadedAgain) {
    ChildProcess b({VT_VANTOREL, "--headless", "--script", "-", "--device", b_.string()});
    // Sends the commands and a dump, then waits for one line, so the two sides stay in step only
    // if commands holds no dump of its own. A missing or broken line does not throw in the parse:
    // the fallback "{}" or a discarded value goes on to the checks.
    auto dumpOfB = [&b](const std::string& commands) {
        b.Write(commands + "dump\n");
        std::optional<std::string> line = b.ReadLine(seconds(30));
        EXPECT_TRUE(line.has_value()) << b.Errors();
        return json::parse(line.value_or("{}"), nullptr, false);
    };
    // This answer must come before A sends: it shows that B has loaded its still empty Inbox. If B
    // were still starting, it could find the message on its first load and the checks below would
    // tell nothing.
    EXPECT_EQ(MessageListItems(dumpOfB("key ACTION\n")), 0); // the phone book's greeting

    Send(a_, "+15550200", "While you run");
    EXPECT_EQ(MessageListItems(dumpOfB("")), 0) << "nothing is refreshed by itself";
    // Leaving the Inbox and coming back is what loads it again from the store.
    json dump = dumpOfB("menu Menu/Folders/Sent Items\nmenu Menu/Folders/Inbox\n");
    EXPECT_EQ(dump["caption"], "SMS: Inbox");
    ASSERT_EQ(MessageListItems(dump), 1) << dump;
    b.CloseInput();
    EXPECT_EQ(b.Wait(seconds(30)), 0) << b.Errors();
    auto inbox = Folder(b_);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0]["sender"], "+15550100");
}

// Holds the write lock of a store, as a long transaction of another process would.
class StoreLock {
  public:
    // EXCLUSIVE takes the lock at once; a plain BEGIN would wait for the first read or write and
    // so hold nothing here. EXPECT, since GoogleTest's ASSERT macros cannot be used in a
    // constructor.
    explicit StoreLock(const fs::path& store) {
        EXPECT_EQ(sqlite3_open(store.c_str(), &db_), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db_);
    }
    ~StoreLock() { Release(); }
    // May be called by hand and again by the destructor: the null db_ makes the second call do
    // nothing. The ROLLBACK leaves the store as it was.
    void Release() {
        if (db_ != nullptr) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }

  private:
    sqlite3* db_ = nullptr;
};

TEST_F(HandsetNetwork, ALockedStoreGetsTheMessageAtTheSendersNextStart) {
    StoreLock lock(b_ / "store.db");
    Send(a_, "+15550200", "Are you there?");
    lock.Release();
    auto sent = Folder(a_, "sent");
    ASSERT_EQ(sent.size(), 1u) << "the Sent Items copy is kept";
    EXPECT_TRUE(Folder(b_).empty());
    std::string list = NetworkList(a_);
    EXPECT_NE(list.find("pending  to +15550200  sent " +
                        sent[0]["delivery_time"].get<std::string>() +
                        "  store.db is locked by another process"),
              std::string::npos)
        << list;

    // A start with nothing to send is enough to try the owed deliveries again.
    Start(a_, "dump\n");
    auto inbox = Folder(b_);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0]["subject"], "Are you there?");
    EXPECT_EQ(inbox[0]["sender"], "+15550100");
    EXPECT_EQ(inbox[0]["delivery_time"], sent[0]["delivery_time"]) << "sent then, arrived now";
    EXPECT_EQ(NetworkList(a_).find("pending"), std::string::npos);
    Start(a_, "dump\n");
    EXPECT_EQ(Folder(b_).size(), 1u) << "a delivery arrives once";
}

TEST_F(HandsetNetwork, ALaterSendAlsoDeliversWhatWasPending) {
    {
        StoreLock lock(b_ / "store.db");
        Send(a_, "+15550200", "first");
    }
    // Goes to a number of no device, so the one message B has afterwards can only be the one that
    // was owed. The block above has let go of the lock by now.
    Send(a_, "+15550999", "second, to no device");
    auto inbox = Folder(b_);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0]["subject"], "first");
}

struct BrokenStore {
    const char* name;
    void (*breakIt)(const fs::path& device);
    const char* why;
};

std::ostream& operator<<(std::ostream& out, const BrokenStore& c) {
    return out << c.name;
}

// An Inbox of a few dozen pages, one of them in the middle zeroed: the header and the
// pages a new message goes to are intact, so SQLite takes the insert.
void DamagePages(const fs::path& device) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((device / "store.db").c_str(), &db), SQLITE_OK);
    // 200 messages with a subject of 500 bytes each, as SQLite's printf repeats the character to
    // the precision: 100,000 bytes, about 24 pages of 4096.
    const char* fill =
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)"
        " INSERT INTO messages(folder_id, subject, flags, delivery_time)"
        " SELECT f.id, printf('%.500c', 'm'), 1, i FROM n,"
        " folders f JOIN stores s ON f.store_id = s.id"
        " WHERE s.display_name = 'SMS' AND f.kind = 0x81060102";
    ASSERT_EQ(sqlite3_exec(db, fill, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Moves what is in the write-ahead log into store.db. A page still in the log would be read
    // from there, and the zeros written below would not be seen.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // in and out together: out alone would empty the file on opening.
    std::fstream file(device / "store.db", std::ios::in | std::ios::out | std::ios::binary);
    // Byte 40960, where the eleventh page starts if pages are 4096 bytes, well past the header in
    // the first.
    file.seekp(4096 * 10);
    file << std::string(4096, '\0');
}

class HandsetNetworkBrokenStore : public HandsetNetwork,
                                  public ::testing::WithParamInterface<BrokenStore> {};

// A broken store at the other end must not fail the sender, who keeps both the Sent Items copy and
// the debt. Gone differs from a number of no device, which leaves nothing pending: only B's root
// was removed, not its entry on the network.
TEST_P(HandsetNetworkBrokenStore, KeepsTheDeliveryPendingAndTheSendSucceeds) {
    GetParam().breakIt(b_);
    Send(a_, "+15550200", "Still there?");
    EXPECT_EQ(Folder(a_, "sent").size(), 1u);
    std::string list = NetworkList(a_);
    EXPECT_NE(list.find("pending  to +15550200"), std::string::npos) << list;
    EXPECT_NE(list.find(GetParam().why), std::string::npos) << list;
}

INSTANTIATE_TEST_SUITE_P(
    Store, HandsetNetworkBrokenStore,
    ::testing::Values(BrokenStore{"Corrupt",
                                  [](const fs::path& device) {
                                      std::ofstream(device / "store.db", std::ios::trunc)
                                          << std::string(4096, 'x');
                                  },
                                  "not a message store"},
                      BrokenStore{"DamagedPagesBehindAnIntactHeader", DamagePages,
                                  "store.db is damaged"},
                      BrokenStore{"Gone", [](const fs::path& device) { fs::remove_all(device); },
                                  "the device root is gone"}),
    [](const auto& info) { return std::string(info.param.name); });

// A Send to three devices killed at each of its steps: after each delivery owed is
// written, after the Sent Items copy commits, after each delivery lands and after each is
// forgotten; the last value lets the Send end. The sender's next start leaves each
// recipient exactly one copy of a message that was sent, and none of one that was not.
class HandsetNetworkKilledSend : public HandsetNetwork,
                                 public ::testing::WithParamInterface<int> {};

// Steps 1 to 3 each follow one owed delivery written, step 4 the commit of the Sent Items copy, 5
// to 10 the three landings and three forgettings; 11 is not reached, so that Send ends by itself.
// After step 2 the commit is missing, so the next start has to drop both owed deliveries; after
// step 5 one message has landed but is still owed, and the next start must not land it twice.
TEST_P(HandsetNetworkKilledSend, LeavesEachRecipientOneCopyAfterTheNextStart) {
    const fs::path c = dir_ / "phones" / "c", d = dir_ / "phones" / "d";
    Number(c, "+15550300");
    Number(d, "+15550400");
    const int step = GetParam();
    // RunProcess instead of Send, whose checks want status 0 and a dump; a killed handset gives
    // neither.
    ProcessResult run = RunProcess({VT_VANTOREL, "--headless", "--script", "-", "--device",
                                    a_.string(), "--fault", "NetworkSend:" + std::to_string(step)},
                                   "key ACTION\nkey SOFT1\ntype +15550200;+15550300;+15550400\n"
                                   "key DOWN\ntype Three of you\nkey SOFT1\ndump\n");
    const bool killed = step <= 10;
    // A process ended by a signal is reported as 128 plus the signal's number, 137 for SIGKILL.
    EXPECT_EQ(run.status, killed ? 128 + SIGKILL : 0) << run.err;

    Start(a_, "dump\n");
    const size_t sent = Folder(a_, "sent").size();
    EXPECT_EQ(sent, step <= 3 ? 0u : 1u) << "the Sent Items copy commits after step 3";
    for (const fs::path& device : {b_, c, d}) {
        auto inbox = Folder(device);
        // sent serves as the wanted count: none anywhere if the copy did not commit, one in each
        // of the three inboxes if it did.
        ASSERT_EQ(inbox.size(), sent) << device;
        if (sent == 1) {
            EXPECT_EQ(inbox[0]["subject"], "Three of you");
            EXPECT_EQ(inbox[0]["sender"], "+15550100");
        }
    }
    EXPECT_EQ(NetworkList(a_).find("pending"), std::string::npos) << "nothing is owed any more";
    for (const fs::directory_entry& file : fs::directory_iterator(a_ / "pending")) {
        EXPECT_NE(file.path().extension(), ".json") << file.path();
    }
}

INSTANTIATE_TEST_SUITE_P(Step, HandsetNetworkKilledSend, ::testing::Range(1, 12));

TEST_F(HandsetNetwork, APendingDeliveryGoesOnlyFromTheNumberItWasSentFrom) {
    {
        StoreLock lock(b_ / "store.db");
        Send(a_, "+15550200", "from my old number");
    }
    // A gives up +15550100 first, since C could not claim the number while A held it; further down
    // C lets go of it before A takes it back.
    Number(a_, "+15550111");
    const fs::path c = dir_ / "phones" / "c";
    Number(c, "+15550100"); // the old number is another device's now

    Start(a_, "dump\n");
    EXPECT_TRUE(Folder(b_).empty()) << "it would seem to come from C";
    std::string list = NetworkList(a_);
    EXPECT_NE(list.find("pending  to +15550200"), std::string::npos) << list;
    EXPECT_NE(list.find("sent from +15550100, a number this device no longer holds"),
              std::string::npos)
        << list;

    Number(c, "+15550333");
    Number(a_, "+15550100"); // A holds it again
    Start(a_, "dump\n");
    auto inbox = Folder(b_);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0]["sender"], "+15550100");
}

TEST_F(HandsetNetwork, APendingDirectoryThatIsALinkTakesNoDelivery) {
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    // Planted while the handset runs: its Send fails rather than write there.
    ChildProcess a({VT_VANTOREL, "--headless", "--script", "-", "--device", a_.string()});
    a.Write("key ACTION\ndump\n");
    // The first dump shows that the start is over, its check of the directories included; a link
    // planted earlier would be met by that check and not by the Send.
    ASSERT_TRUE(a.ReadLine(seconds(30)).has_value()) << a.Errors();
    fs::create_directory_symlink(elsewhere, a_ / "pending");
    a.Write("key SOFT1\ntype +15550200\nkey DOWN\ntype out\nkey SOFT1\ndump\n");
    json dump = json::parse(a.ReadLine(seconds(30)).value_or("{}"), nullptr, false);
    EXPECT_FALSE(dump["messagebox"].is_null()) << dump;
    a.Write("key ACTION\nkey SOFT2\n");
    a.CloseInput();
    a.Wait(seconds(30));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_TRUE(Folder(b_).empty());

    // Found at a start, it is refused by both executables.
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{VT_VANTOREL, "--headless", "--script", "-", "--device",
                                   a_.string()},
          std::vector<std::string>{VT_DEVICE_CONSOLE, "--device", a_.string(), "network",
                                   "list"}}) {
        ProcessResult run = RunProcess(argv, "dump\n");
        EXPECT_NE(run.status, 0);
        EXPECT_NE(run.err.find((a_ / "pending").string() +
                               " is a link; the device's directories must be its own"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(HandsetNetwork, TheSecondDeviceClaimingANumberIsRefused) {
    const fs::path c = dir_ / "phones" / "c";
    // Written with spaces on purpose: the message names +15550200, so the claim is compared in its
    // plain form and not as typed.
    ProcessResult claim = Console(c, {"config", "own-number", "+1 555 0200"});
    EXPECT_EQ(claim.status, 1);
    EXPECT_NE(claim.err.find("the number +15550200 belongs to the device " + Canonical(b_)),
              std::string::npos)
        << claim.err;
    EXPECT_FALSE(fs::exists(c)) << "the refused claim made the device";

    // A device given the number of another while off the network cannot join with it.
    ASSERT_EQ(Console(c, {"network", "leave"}).status, 0);
    // Passes because C is off the network, where its number is not held against those of other
    // devices; the clash shows at the join.
    Number(c, "+15550100");
    EXPECT_EQ(Console(c, {"network", "join"}).status, 1);
    ProcessResult show = Console(c, {"config", "show"});
    EXPECT_NE(show.out.find("own-number  +15550100\n"), std::string::npos) << show.out;
    EXPECT_NE(show.out.find("off the network"), std::string::npos) << show.out;

    // Its handset, put on the network on the number of another, runs alone and says what
    // to do.
    Start(c, "", {"--network", network_.string()});
    show = Console(c, {"config", "show"});
    EXPECT_NE(show.out.find("not on the network: +15550100 belongs to " + Canonical(a_)),
              std::string::npos)
        << show.out;
    ProcessResult run = Send(c, "+15550200", "Who am I?");
    EXPECT_NE(run.err.find("not on the network"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("config own-number NUMBER"), std::string::npos) << run.err;
    EXPECT_TRUE(Folder(b_).empty());
    EXPECT_EQ(Folder(c, "sent").size(), 1u);
}

TEST_F(HandsetNetwork, ADeviceThatLeftIsNotReachedUntilItJoins) {
    ASSERT_EQ(Console(b_, {"network", "leave"}).status, 0);
    // With B off the network its number is that of no device, so this message is dropped and does
    // not come after the join: B ends with one message, not two.
    Send(a_, "+15550200", "gone?");
    EXPECT_TRUE(Folder(b_).empty());
    EXPECT_EQ(NetworkList(a_).find("pending"), std::string::npos) << "a number of no device";

    Start(b_, "dump\n");
    EXPECT_NE(Console(b_, {"config", "show"}).out.find("status      off the network"),
              std::string::npos)
        << "a start does not undo a leave";
    ASSERT_EQ(Console(b_, {"network", "join"}).status, 0);
    Send(a_, "+15550200", "back!");
    ASSERT_EQ(Folder(b_).size(), 1u);
    EXPECT_EQ(Folder(b_)[0]["subject"], "back!");
}

TEST_F(HandsetNetwork, TheNetworkListsItsDevicesInFilesOfTheUserAlone) {
    // The whole text is compared, so the order of the devices and the mark on the one that asks
    // are fixed too.
    EXPECT_EQ(NetworkList(b_), "network " + network_.string() + "\n+15550100  " + Canonical(a_) +
                                   "\n+15550200  " + Canonical(b_) + "  this device\n");
    EXPECT_EQ(ModeOf(network_), 0700u);
    EXPECT_EQ(ModeOf(network_ / "+15550100"), 0600u);
    EXPECT_EQ(ModeOf(network_ / "+15550200"), 0600u);
}

TEST_F(HandsetNetwork, AGivenNetworkIsRememberedByTheDevice) {
    const fs::path other = dir_ / "other-network";
    const fs::path c = dir_ / "phones" / "c";
    ASSERT_EQ(Console(c, {"--network", other.string(), "config", "own-number", "+15550300"}).status,
              0);
    Start(a_, "dump\n", {"--network", other.string()});
    // Both executables took the option, and both devices kept it.
    EXPECT_EQ(NetworkList(a_), "network " + other.string() + "\n+15550100  " + Canonical(a_) +
                                   "  this device\n+15550300  " + Canonical(c) + "\n");
    // C reaches A only because the start above moved A to the other network; neither this Send nor
    // the next passes --network any more.
    Send(c, "+15550100", "over here");
    EXPECT_EQ(Folder(a_).size(), 1u);
    Send(a_, "+15550200", "b is on the old network");
    EXPECT_TRUE(Folder(b_).empty());
}

TEST_F(HandsetNetwork, WrongConsoleWordsAreRefusedAndChangeNothing) {
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* error;
    };
    // Status 2 in every row: words the console cannot use, as against status 1 for a claim it
    // understood and refused.
    const Case cases[] = {
        {{"config", "own-number", "12a"}, 2, "\"12a\" is not a phone number"},
        {{"config", "own-number"}, 2, "NUMBER is required"},
        {{"config"}, 2, "config: a command is needed (own-number, show, modem)"},
        {{"config", "reset"}, 2, "config: unknown command \"reset\""},
        {{"network", "list", "all"}, 2, "network list: unexpected argument \"all\""},
        {{"network", "scan"}, 2, "network: unknown command \"scan\""},
        {{"--network"}, 2, "--network needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.back());
        ProcessResult run = Console(b_, c.words);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
    // Asked once after all the rows, so it covers them together. The line break ends the pattern,
    // so that a longer number would not pass.
    EXPECT_NE(Console(b_, {"config", "show"}).out.find("own-number  +15550200\n"),
              std::string::npos);
}

} // namespace
