// The network of handsets: numbers, entries and who may trust them, joining, leaving,
// the own number, and the pending deliveries of a device.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "handset/device_root.h"
#include "handset/network.h"

namespace {

namespace fs = std::filesystem;
namespace network = handset::network;
using State = network::Entry::State;

// Exercises the directory in which handsets find each other: one file per number, holding the path
// of the device that owns it. The network functions act on the current device, so tests with
// several devices switch between them through the fixture's helpers, and the order of those
// switches matters. Some tests join, leave and change numbers through the interface; others write
// entries, settings or permissions by hand and check whether the network counts them as live,
// ignored or gone.
mode_t ModeOf(const fs::path& path) {
    struct stat status;
    // lstat looks at the path itself and does not follow a symbolic link. The mask then drops the
    // file type and leaves the nine permission bits.
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

class Network : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "network-test-XXXXXX").string();
        // mkdtemp replaces the X's in the given buffer, so the string must be writable and is
        // copied to the member only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The default network lies in this test's own data directory.
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        net_ = dir_ / "data" / "vantorel" / "network";
    }
    void TearDown() override {
        // With an error code the removal does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }

    // Makes the device root `name` (with a store file) the current device.
    fs::path Device(const std::string& name) {
        fs::path root = dir_ / name;
        EXPECT_TRUE(handset::device::SetRoot(root));
        // One byte is enough of a store for these tests, which only need the file to exist. A file
        // that is already there is left alone, so calling this again for a name just switches back
        // to that device.
        if (!fs::exists(root / "store.db")) {
            std::ofstream(root / "store.db").put('\0');
        }
        return root;
    }

    // The device `name` joins with `number`.
    fs::path Joined(const std::string& name, const std::string& number) {
        fs::path root = Device(name);
        std::string error;
        // The number is set before joining, because a device that has none would be given a free
        // one by the join.
        EXPECT_TRUE(network::SetOwnNumber(number, &error)) << error;
        EXPECT_TRUE(network::Join(&error)) << error;
        return root;
    }

    std::vector<std::pair<std::string, fs::path>> Live() {
        std::string error;
        auto entries = network::Entries(&error);
        EXPECT_TRUE(entries.has_value()) << error;
        std::vector<std::pair<std::string, fs::path>> live;
        // A failed listing is recorded as a failure and then treated as empty. Entries that are
        // ignored or gone are left out, so the tests compare just the numbers that can be reached.
        for (const auto& entry : entries.value_or(std::vector<network::Entry>{})) {
            if (entry.state == State::Live) {
                live.emplace_back(entry.number, entry.device);
            }
        }
        return live;
    }

    fs::path dir_;
    fs::path net_;
};

TEST(NetworkNumbers, AreComparedWithoutSpacesDashesAndBrackets) {
    struct Case {
        const char* given;
        const char* normalized;
        bool valid;
    };
    // Spaces, tabs, dashes, and round and square brackets are dropped; everything else is kept and
    // makes the number invalid unless it is a digit or a single leading plus. Twenty digits are
    // still accepted.
    const Case cases[] = {
        {"+15550200", "+15550200", true},
        {"+1 555 0200", "+15550200", true},
        {"+1 (555) 020-0", "+15550200", true},
        {"[555]-0200", "5550200", true},
        {" 5550200\t", "5550200", true},
        {"12345678901234567890", "12345678901234567890", true},
        {"123456789012345678901", "123456789012345678901", false}, // 21 digits
        {"", "", false},
        {"+", "+", false},
        {"++15550200", "++15550200", false},
        {"1555+0200", "1555+0200", false},
        {"555.0200", "555.0200", false},
        {"+1555O200", "+1555O200", false},
        {"\"Ann\" <+15550200>", "\"Ann\"<+15550200>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(network::NormalizeNumber(c.given), c.normalized);
        EXPECT_EQ(network::IsValidNumber(network::NormalizeNumber(c.given)), c.valid);
    }
}

TEST_F(Network, AJoinedDeviceHasAnEntryOfTheUsersAlone) {
    fs::create_directories(net_);
    // The directory exists beforehand and is readable by others, so the join has to narrow it from
    // 0755 to 0700 and not merely create it.
    fs::permissions(net_, fs::perms(0755));
    fs::path a = Device("a");
    EXPECT_EQ(network::OwnNumber(), "+15550100");
    EXPECT_FALSE(network::Registered());
    std::string error;
    ASSERT_TRUE(network::Join(&error)) << error;

    EXPECT_TRUE(network::Registered());
    EXPECT_EQ(Live(), (std::vector<std::pair<std::string, fs::path>>{{"+15550100", a}}));
    EXPECT_EQ(ModeOf(net_), 0700u) << "a directory open to others is closed";
    EXPECT_EQ(ModeOf(net_ / "+15550100"), 0600u);
    ASSERT_TRUE(network::Join(&error)) << "joining again changes nothing: " << error;
    EXPECT_EQ(Live().size(), 1u);
}

TEST_F(Network, ASecondClaimOfANumberIsRefusedAndChangesNothing) {
    fs::path a = Joined("a", "+15550200");
    Device("b");
    std::string error;
    // Written with spaces, the number becomes +15550200, which is a's. The claim is refused and
    // the error names the number in its plain form together with its holder.
    EXPECT_FALSE(network::SetOwnNumber("+1 555 0200", &error));
    EXPECT_NE(error.find("+15550200 belongs to the device " + a.string()), std::string::npos)
        << error;
    EXPECT_EQ(network::OwnNumber(), "+15550100");
    ASSERT_TRUE(network::Join(&error)) << "the default number is still free: " << error;
    EXPECT_EQ(Live().size(), 2u);

    // A device given the number of another one while off the network stays off it.
    Device("c");
    // Once off the network, the device may set a number that b holds, as the clash is not checked
    // then. It is found on joining, which fails and leaves the device unregistered.
    ASSERT_TRUE(network::Leave(&error)) << error;
    ASSERT_TRUE(network::SetOwnNumber("+15550100", &error)) << error;
    EXPECT_FALSE(network::Join(&error));
    EXPECT_NE(error.find("+15550100 belongs to the device"), std::string::npos) << error;
    EXPECT_FALSE(network::Registered());
}

// A device never given a number takes the first one no live device holds when it joins,
// and keeps it.
TEST_F(Network, ANewDeviceTakesTheFirstFreeNumber) {
    fs::path a = Joined("a", "+15550101");
    std::string error;
    fs::path b = Device("b");
    ASSERT_TRUE(network::Join(&error)) << error;
    EXPECT_EQ(network::OwnNumber(), "+15550100");
    fs::path c = Device("c");
    ASSERT_TRUE(network::Join(&error)) << error;
    // The search starts at +15550100, which b holds, and goes past a's +15550101 to +15550102.
    EXPECT_EQ(network::OwnNumber(), "+15550102") << "+15550101 is a's";
    ASSERT_TRUE(network::Join(&error)) << "joining again keeps the number: " << error;
    EXPECT_EQ(network::OwnNumber(), "+15550102");
    EXPECT_EQ(Live(), (std::vector<std::pair<std::string, fs::path>>{
                          {"+15550100", b}, {"+15550101", a}, {"+15550102", c}}));

    // The number of a device that is gone is free again.
    fs::remove_all(b);
    Device("d");
    ASSERT_TRUE(network::Join(&error)) << error;
    EXPECT_EQ(network::OwnNumber(), "+15550100");
}

TEST_F(Network, ChangingTheNumberMovesTheEntry) {
    fs::path a = Joined("a", "+15550200");
    std::string error;
    ASSERT_TRUE(network::SetOwnNumber("+1 (555) 030-0", &error)) << error;
    EXPECT_EQ(network::OwnNumber(), "+15550300");
    EXPECT_EQ(Live(), (std::vector<std::pair<std::string, fs::path>>{{"+15550300", a}}));
    // The new entry alone is not enough: the file of the old number must be gone, or two numbers
    // would lead to one device.
    EXPECT_FALSE(fs::exists(net_ / "+15550200"));

    for (const char* wrong : {"", "+", "12a", "++1", "123456789012345678901"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(network::SetOwnNumber(wrong, &error));
        EXPECT_NE(error.find("is not a phone number"), std::string::npos) << error;
    }
    EXPECT_EQ(network::OwnNumber(), "+15550300");
}

TEST_F(Network, AFreedOrStaleNumberCanBeClaimed) {
    fs::path a = Joined("a", "+15550200");
    // a changes its number by hand: its old entry no longer counts.
    ASSERT_TRUE(handset::device::SetSetting("own_number", "+15550201"));
    fs::path b = Device("b");
    std::string error;
    // a's entry file for this number is still there, but a's own settings name another number. The
    // claim succeeds because an entry counts only while its device agrees with it.
    ASSERT_TRUE(network::SetOwnNumber("+15550200", &error)) << error;
    ASSERT_TRUE(network::Join(&error)) << error;
    EXPECT_EQ(network::Lookup("+15550200")->device, b);

    // b's device root goes away: its number is gone, and free again.
    fs::remove_all(b);
    // Lookup still finds the entry and reports it as gone, rather than finding nothing, and such
    // an entry does not block a new claim.
    EXPECT_EQ(network::Lookup("+15550200")->state, State::Gone);
    Device("c");
    ASSERT_TRUE(network::SetOwnNumber("+15550200", &error)) << error;
    EXPECT_EQ(network::Lookup("+15550200")->state, State::Live);
}

// An entry planted in the directory, and what the network makes of it.
struct PlantedEntry {
    const char* name;
    std::function<void(const fs::path& net, const fs::path& device)> plant;
    State state;
    const char* why;
};

// googletest prints the parameter with this when a case fails, instead of dumping its bytes.
std::ostream& operator<<(std::ostream& out, const PlantedEntry& c) {
    return out << c.name;
}

void WriteEntry(const fs::path& net, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is written before the
    // mode is set. Mode 0600 makes sure that permissions are not the reason an entry is turned
    // down, unless a case changes them.
    std::ofstream(net / "+15550300") << text;
    fs::permissions(net / "+15550300", fs::perms(0600));
}

void PointAt(const fs::path& net, const fs::path& device) {
    WriteEntry(net, "{\"device\": \"" + device.string() + "\"}");
}

const PlantedEntry kPlanted[] = {
    {"ADeviceOfTheUser", PointAt, State::Live, ""},
    {"OpenToOthers",
     [](const fs::path& net, const fs::path& device) {
         PointAt(net, device);
         fs::permissions(net / "+15550300", fs::perms(0644));
     },
     State::Ignored, "open to other users"},
    {"ASymbolicLink",
     [](const fs::path& net, const fs::path& device) {
         // The link's target is itself a proper entry with mode 0600, so the link is the only
         // thing left to object to.
         std::ofstream(net / "elsewhere") << "{\"device\": \"" + device.string() + "\"}";
         fs::permissions(net / "elsewhere", fs::perms(0600));
         fs::create_symlink(net / "elsewhere", net / "+15550300");
     },
     State::Ignored, "a symbolic link"},
    {"NotAnEntry", [](const fs::path& net, const fs::path&) { WriteEntry(net, "device=/x"); },
     State::Ignored, "not an entry"},
    {"ARelativePath",
     [](const fs::path& net, const fs::path&) { WriteEntry(net, "{\"device\": \"c\"}"); },
     State::Ignored, "not an absolute path"},
    {"ADirectoryThatIsNoDeviceRoot",
     [](const fs::path& net, const fs::path& device) {
         fs::create_directories(device.parent_path() / "plain");
         // The directory does have a store.db, so it is expected to be ignored as no device root
         // and not reported as gone.
         std::ofstream(device.parent_path() / "plain" / "store.db") << "x";
         PointAt(net, device.parent_path() / "plain");
     },
     State::Ignored, "not a device root"},
    {"AStoreThatIsALink",
     [](const fs::path& net, const fs::path& device) {
         // The store can still be reached through the link, yet a linked store.db is not accepted
         // as the mark of a device root.
         fs::rename(device / "store.db", device / "real.db");
         fs::create_symlink(device / "real.db", device / "store.db");
         PointAt(net, device);
     },
     State::Ignored, "not a device root"},
    {"ADeviceWithAnotherNumber",
     [](const fs::path& net, const fs::path& device) {
         PointAt(net, device);
         // Replaces the settings written before the planting. The entry says +15550300 and the
         // device now says +15550301, and the device's word decides.
         std::ofstream(device / "settings.ini") << "own_number=+15550301\n";
     },
     State::Ignored, "number is now +15550301"},
    {"ADeviceOnAnotherNetwork",
     [](const fs::path& net, const fs::path& device) {
         PointAt(net, device);
         // The number is repeated because opening the file this way empties it. With the number
         // still matching, the differing network is what gets the entry ignored.
         std::ofstream(device / "settings.ini")
             << "own_number=+15550300\nnetwork=" << (net.parent_path() / "other").string() << "\n";
     },
     State::Ignored, "on another network"},
    {"ADeviceThatLeft",
     [](const fs::path& net, const fs::path& device) {
         PointAt(net, device);
         std::ofstream(device / "settings.ini") << "own_number=+15550300\nnetwork_member=no\n";
     },
     State::Ignored, "left the network"},
    {"ADeviceRootThatIsGone",
     [](const fs::path& net, const fs::path& device) {
         PointAt(net, device);
         fs::remove_all(device);
     },
     State::Gone, "is gone"},
    {"ADeviceWithoutItsStore",
     [](const fs::path& net, const fs::path& device) {
         PointAt(net, device);
         // The root remains but its store does not, which counts as gone, like a missing root, and
         // not as ignored.
         fs::remove(device / "store.db");
     },
     State::Gone, "no store.db"},
    {"AnotherUsersDevice",
     [](const fs::path& net, const fs::path& device) {
         PointAt(net, device);
         // Only root can give a file away; for anyone else the case is the first one.
         if (geteuid() == 0) {
             ASSERT_EQ(chown(device.c_str(), 65534, 65534), 0);
         }
     },
     geteuid() == 0 ? State::Ignored : State::Live, geteuid() == 0 ? "not a device root" : ""},
};

class NetworkEntry : public Network, public ::testing::WithParamInterface<PlantedEntry> {};

TEST_P(NetworkEntry, IsTrustedOnlyWhenTheUserAloneWroteItForOneOfTheirDevices) {
    // The order matters: this join creates the network directory the entry is planted in, and c
    // gets its matching number before the planting, so that a case can overwrite it.
    Joined("a", "+15550100");
    fs::path c = Device("c");
    std::ofstream(c / "settings.ini") << "own_number=+15550300\n";
    GetParam().plant(net_, c);
    // Lookups use the network of the current device. Some cases alter or delete c, so a is made
    // current again first.
    Device("a");

    std::optional<network::Entry> entry = network::Lookup("+15550300");
    ASSERT_TRUE(entry.has_value());
    EXPECT_EQ(entry->state, GetParam().state);
    EXPECT_NE(entry->why.find(GetParam().why), std::string::npos) << entry->why;
    std::string error;
    auto entries = network::Entries(&error);
    ASSERT_TRUE(entries.has_value()) << error;
    // Entries that are not trusted are listed too, with their state. Numbers come in order, which
    // puts the planted +15550300 second. The extra file of the symbolic link case does not count,
    // as its name is no number.
    ASSERT_EQ(entries->size(), 2u) << "the own entry and the planted one";
    EXPECT_EQ((*entries)[1].state, GetParam().state);
}

// The name becomes part of the test's name, so it has to be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Planted, NetworkEntry, ::testing::ValuesIn(kPlanted),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Network, ADirectoryOpenToOthersIsNotTrusted) {
    Joined("a", "+15550100");
    // Joining would close the directory again, but looking up and listing only read it. They
    // refuse to use any of it, even the device's own entry.
    fs::permissions(net_, fs::perms(0777));
    EXPECT_FALSE(network::Lookup("+15550100").has_value());
    EXPECT_FALSE(network::Registered());
    std::string error;
    EXPECT_FALSE(network::Entries(&error).has_value());
    EXPECT_NE(error.find("is not this user's alone"), std::string::npos) << error;
}

TEST_F(Network, ALeftDeviceStaysOffUntilItJoinsOrIsGivenANetwork) {
    fs::path a = Joined("a", "+15550100");
    std::string error;
    ASSERT_TRUE(network::Leave(&error)) << error;
    EXPECT_FALSE(network::IsMember());
    EXPECT_FALSE(network::Registered());
    EXPECT_TRUE(Live().empty());

    // A start without a given network succeeds without joining, because the device remembers that
    // it left. Naming a network joins again, even when it is the same one as before.
    ASSERT_TRUE(network::JoinOnStart(std::nullopt, &error)) << error;
    EXPECT_TRUE(Live().empty()) << "a start does not undo a leave";
    ASSERT_TRUE(network::JoinOnStart(net_, &error)) << error;
    EXPECT_TRUE(network::Registered());
    EXPECT_EQ(Live().size(), 1u);
}

TEST_F(Network, AGivenNetworkIsRememberedAndTheOldOneLeft) {
    Joined("a", "+15550100");
    fs::path other = dir_ / "other-network";
    std::string error;
    // The other directory does not exist yet, so this also has to create it. The entry in the old
    // network is taken away, and a later start without a directory stays with the new one.
    ASSERT_TRUE(network::JoinOnStart(other, &error)) << error;
    EXPECT_EQ(network::Directory(), other);
    EXPECT_FALSE(fs::exists(net_ / "+15550100"));
    EXPECT_TRUE(network::Registered());
    ASSERT_TRUE(network::JoinOnStart(std::nullopt, &error)) << error;
    EXPECT_EQ(network::Directory(), other) << "the device remembers it";
}

TEST_F(Network, ANetworkThatCannotBeJoinedIsNotRemembered) {
    Joined("a", "+15550100");
    // A plain file stands where the network directory should be, so the join cannot succeed, and
    // the error has to name the path.
    std::ofstream(dir_ / "a-file") << "x";
    std::string error;
    EXPECT_FALSE(network::JoinOnStart(dir_ / "a-file", &error));
    EXPECT_NE(error.find((dir_ / "a-file").string()), std::string::npos) << error;
    if (geteuid() == 0) { // only root can make a directory of another user
        fs::create_directories(dir_ / "theirs");
        ASSERT_EQ(chown((dir_ / "theirs").c_str(), 65534, 65534), 0);
        EXPECT_FALSE(network::JoinOnStart(dir_ / "theirs", &error));
        EXPECT_NE(error.find("belongs to another user"), std::string::npos) << error;
    }
    // After the failures the device must still have its old network and its entry there, so the
    // switch may take effect only once joining the new one has worked.
    EXPECT_EQ(network::Directory(), net_);
    EXPECT_TRUE(network::Registered()) << "the device is still on its network";
}

TEST_F(Network, PendingDeliveriesAreKeptOldestFirstInTheUsersOwnFiles) {
    fs::path a = Device("a");
    EXPECT_TRUE(network::Pending().empty());
    std::string error;
    network::PendingDelivery later{"", "+15550200", "+15550100", "later", 200, "locked"};
    network::PendingDelivery earlier{"", "+15550300", "+15550100", "caf\xC3\xA9", 100, "gone"};
    // The delivery submitted at 200 is added before the one at 100, so the order read back has to
    // come from the submission time and not from the order of adding. Adding fills in the empty id
    // through the pointer, and the id also names the file.
    ASSERT_TRUE(network::AddPending(&later, &error)) << error;
    ASSERT_TRUE(network::AddPending(&earlier, &error)) << error;
    auto pending = network::Pending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].id, earlier.id);
    EXPECT_EQ(pending[0].to, "+15550300");
    EXPECT_EQ(pending[0].text, "caf\xC3\xA9");
    EXPECT_EQ(pending[0].submitted, 100u);
    EXPECT_EQ(pending[1].from, "+15550100");
    EXPECT_EQ(pending[1].why, "locked");
    EXPECT_EQ(ModeOf(a / "pending"), 0700u);
    EXPECT_EQ(ModeOf(a / "pending" / pending[0].id), 0600u);

    pending[1].why = "still locked";
    // The id tells which delivery to rewrite. The other one is removed after that, so the changed
    // reason has to survive in the file that remains.
    ASSERT_TRUE(network::UpdatePending(pending[1]));
    ASSERT_TRUE(network::RemovePending(pending[0].id));
    pending = network::Pending();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].why, "still locked");
    // Counts whatever is in the directory, so a temporary file left by the update would make it 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(a / "pending"), fs::directory_iterator()), 1)
        << "no file is left behind";
}

} // namespace
