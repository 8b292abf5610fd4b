// vantorel-device's sim commands: what they store where, what a failed one leaves, and
// that a handset running on the device hears of every change.
#include <simmgr.h>

#include <condition_variable>
#include <mutex>

#include "console_test_support.h"
#include "handset/device_root.h"

namespace {

using namespace vt_console;

// The tests run console commands against one device and judge each by its exit status, its output
// and its error text. What a command really stored is then read back with a separate "sim list",
// so the card, not the command's own report, decides. The card keeps its entries from one call to
// the next within a test, so the calls depend on their order and later expected locations follow
// from earlier stores.
class SimConsole : public DeviceConsole {};

TEST_F(SimConsole, StoreListDeleteAndClear) {
    ConsoleRun first = OnDevice({"sim", "store", "Ann Keller", "+15550111"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "stored at location 1\n");
    EXPECT_EQ(OnDevice({"sim", "store", "--at", "7", "Bob", "+15550122"}).out,
              "stored at location 7\n");
    EXPECT_EQ(OnDevice({"sim", "store", "Cy", "+15550133"}).out, "stored at location 2\n");
    EXPECT_EQ(OnDevice({"sim", "list"}).out, "1  Ann Keller  +15550111\n"
                                             "2  Cy  +15550133\n"
                                             "7  Bob  +15550122\n"
                                             "3 of 250 locations used\n");
    ASSERT_EQ(OnDevice({"sim", "delete", "2"}).status, 0);
    EXPECT_EQ(OnDevice({"sim", "list", "--json"}).out,
              "{\"location\":1,\"name\":\"Ann Keller\",\"number\":\"+15550111\"}\n"
              "{\"location\":7,\"name\":\"Bob\",\"number\":\"+15550122\"}\n");

    const std::string before = OnDevice({"sim", "list"}).out;
    struct Failing {
        std::vector<std::string> words;
        std::string says;
    } failing[] = {
        {{"sim", "delete", "2"}, "location 2 holds no entry"},
        {{"sim", "store", "--at", "251", "Dee", "+1"}, "not on the card"},
        {{"sim", "store", "Dee", ""}, "the number is empty"},
        {{"sim", "store", std::string(256, 'D'), "+1"}, "longer than 255"},
        {{"sim", "store", "Dee", "+1;+2"}, "the number holds ';', which parts two numbers"},
        {{"sim", "store", "Dee", "   "}, "the number holds no digit"},
        {{"sim", "import",
          WriteFile("twice.csv", "location,name,number\n4,A,+4\n4,B,+5\n").string()},
         "line 3: location 4 is given a second time (first on line 2)"},
        {{"sim", "import",
          WriteFile("hidden.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:A\nTEL:+4;+5\nEND:VCARD\n")
              .string()},
         "line 4: the number holds ';'"},
        {{"sim", "import", WriteFile("long.csv", std::string(100000, 'n') + ",+1;+2\n").string()},
         "line 1: the name is longer than 255 characters"},
        // What an error quotes is cut short.
        {{"sim", "import",
          WriteFile("long.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:" + std::string(100000, 'N') +
                                    "\nTEL:+4\nEND:VCARD\n")
              .string()},
         "card 1 (" + std::string(80, 'N') + "...): the name is longer"},
    };
    for (const Failing& f : failing) {
        ConsoleRun run = OnDevice(f.words);
        EXPECT_EQ(run.status, 1) << f.says;
        EXPECT_NE(run.err.find(f.says), std::string::npos) << run.err;
        EXPECT_EQ(Lines(run.err), 1u) << run.err;
    }
    EXPECT_EQ(OnDevice({"sim", "list"}).out, before);

    ASSERT_EQ(OnDevice({"sim", "clear"}).status, 0);
    EXPECT_EQ(OnDevice({"sim", "list"}).out, "0 of 250 locations used\n");
}

TEST_F(SimConsole, ImportIsAllOrNothing) {
    ASSERT_EQ(OnDevice({"sim", "store", "--at", "2", "Kept", "+1"}).status, 0);
    ConsoleRun emptyLocation = OnDevice(
        {"sim", "import",
         WriteFile("located.csv", "name,number,location\n\"Smith, Ann\",+15550111,9\nBob,+2,\n")
             .string()});
    // An empty location in a column of locations is no location.
    EXPECT_EQ(emptyLocation.status, 1);
    EXPECT_NE(emptyLocation.err.find("line 3: the location"), std::string::npos)
        << emptyLocation.err;

    ConsoleRun plain =
        OnDevice({"sim", "import",
                  WriteFile("plain.csv", "\"Smith, Ann\",+15550111\nBob,+15550122\n").string()});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, "imported 2 entries\n");
    EXPECT_EQ(OnDevice({"sim", "list"}).out, "1  Smith, Ann  +15550111\n"
                                             "2  Kept  +1\n"
                                             "3  Bob  +15550122\n"
                                             "3 of 250 locations used\n");

    const std::string before = OnDevice({"sim", "list"}).out;
    ConsoleRun beyond = OnDevice(
        {"sim", "import",
         WriteFile("beyond.csv", "location,name,number\n4,Fine,+4\n300,Far,+5\n").string()});
    EXPECT_EQ(beyond.status, 1);
    EXPECT_NE(beyond.err.find("location 300 is not on the card"), std::string::npos) << beyond.err;
    EXPECT_EQ(OnDevice({"sim", "list"}).out, before);
}

TEST_F(SimConsole, ImportTakesOneNumberOfEachVCard) {
    // The first card lists its CELL number second, so +4522 can only be picked by type and not by
    // position. The second has just an N, from which "Jonas Berg" is put together, given name
    // first. The third has no number and is passed over without failing the import, hence 2
    // entries from 3 cards.
    const std::string cards = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zo\xc3\xab \xc3\x98ster\r\n"
                              "TEL;TYPE=WORK:+4511\r\nTEL;TYPE=CELL:+4522\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Jonas;;;\r\n"
                              "TEL;TYPE=HOME:+4633\r\nEND:VCARD\r\n"
                              "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:No Number\r\nEND:VCARD\r\n";
    ConsoleRun run = OnDevice({"sim", "import", WriteFile("cards.vcf", cards).string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "imported 2 entries\n");
    EXPECT_EQ(OnDevice({"sim", "list"}).out, "1  Zo\xc3\xab \xc3\x98ster  +4522\n"
                                             "2  Jonas Berg  +4633\n"
                                             "2 of 250 locations used\n");
    // A bad card: nothing of the file is stored, and the line is named.
    ConsoleRun bad = OnDevice(
        {"sim", "import",
         WriteFile("bad.vcf", cards + "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut off\r\n").string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("line "), std::string::npos) << bad.err;
    EXPECT_EQ(OnDevice({"sim", "list", "--json"}).out.find("Cut off"), std::string::npos);
    // bad.vcf starts with the same good cards again. If they had been stored before the fault was
    // met there would be four lines here, which the search for "Cut off" alone would miss.
    EXPECT_EQ(Lines(OnDevice({"sim", "list", "--json"}).out), 2u);
}

TEST_F(SimConsole, TheDefaultDeviceHasTheDemonstrationCard) {
    // Receiving a message brings a device into being without naming the card. The same command is
    // used for both devices, so the difference in their cards comes from the device and not from
    // the command.
    const std::vector<std::string> receive{"sms", "receive", "--from", "+1", "hello"};
    ASSERT_EQ(Console(receive).status, 0); // makes the default device
    ConsoleRun list = Console({"sim", "list", "--json"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_GE(Lines(list.out), 4u);
    ASSERT_EQ(OnDevice(receive).status, 0);
    EXPECT_EQ(OnDevice({"sim", "list", "--json"}).out, "");
}

// A handset on the device: this process, registered for the card's notifications.
struct Heard {
    // Guards notices, which the callback fills while the test waits to read it.
    std::mutex lock;
    std::condition_variable changed;
    // Code and location in order of arrival. The location is signed because -1 stands for a change
    // that names no single location.
    std::vector<std::pair<DWORD, LONG>> notices;

    static void Callback(DWORD code, const void* data, DWORD, DWORD_PTR param) {
        auto* self = reinterpret_cast<Heard*>(param);
        std::lock_guard guard(self->lock);
        self->notices.emplace_back(
            code, static_cast<LONG>(static_cast<const SIMPBECHANGE*>(data)->dwEntry));
        self->changed.notify_all();
    }
};

TEST_F(SimConsole, ARunningHandsetHearsEveryChange) {
    ASSERT_EQ(OnDevice({"sim", "clear"}).status, 0); // makes the device
    ASSERT_TRUE(handset::device::SetRoot(device));
    Heard heard;
    HSIM sim = nullptr;
    ASSERT_EQ(SimInitialize(SIM_INIT_SIMCARD_NOTIFICATIONS, &Heard::Callback,
                            reinterpret_cast<DWORD_PTR>(&heard), &sim),
              S_OK);
    ASSERT_EQ(OnDevice({"sim", "store", "Ann", "+15550111"}).status, 0);
    ASSERT_EQ(OnDevice({"sim", "store", "--at", "5", "Bob", "+15550122"}).status, 0);
    ASSERT_EQ(OnDevice({"sim", "import", WriteFile("two.csv", "Cy,+3\nDi,+4\n").string()}).status,
              0);
    ASSERT_EQ(OnDevice({"sim", "delete", "5"}).status, 0);
    ASSERT_EQ(OnDevice({"sim", "delete", "9"}).status, 1); // nothing to announce
    ASSERT_EQ(OnDevice({"sim", "clear"}).status, 0);
    const std::vector<std::pair<DWORD, LONG>> expected = {
        {SIM_NOTIFY_PBE_STORED, -1}, {SIM_NOTIFY_PBE_STORED, 5},  {SIM_NOTIFY_PBE_STORED, -1},
        {SIM_NOTIFY_PBE_STORED, -1}, {SIM_NOTIFY_PBE_DELETED, 5}, {SIM_NOTIFY_PBE_DELETED, 1},
        {SIM_NOTIFY_PBE_DELETED, 2}, {SIM_NOTIFY_PBE_DELETED, 3},
    };
    {
        std::unique_lock guard(heard.lock);
        heard.changed.wait_for(guard, std::chrono::seconds(10),
                               [&] { return heard.notices.size() >= expected.size(); });
        EXPECT_EQ(heard.notices, expected);
    }
    EXPECT_EQ(SimDeinitialize(sim), S_OK);
}

} // namespace
