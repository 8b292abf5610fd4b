// The simulated transport: what a submitted message leaves in the store.
#include <cemapi.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "handset/network.h"
#include "mapi_submit.h"
#include "mapi_test_device.h"

using handset::mapi::Folder;
using handset::mapi::LiveBuffers;
using handset::mapi::LiveInterfaces;

namespace {

// Submits messages from the current device and then looks directly into the stores to see which
// copies were made. The device clock is set before a test sends, so delivery times can be checked.
// Most tests stay within one device, where a message to its own number loops back to the Inbox;
// the last joins two devices to a network and swaps the receiver's store file between two sends.
class MapiTransport : public ::testing::Test {
  protected:
    void SetUp() override { handset::clock::Set(Ticks("2024-06-01T12:30:00Z")); }
    void TearDown() override {
        EXPECT_EQ(LiveInterfaces(), 0u);
        EXPECT_EQ(LiveBuffers(), 0u);
    }

    HRESULT Send(std::vector<std::u16string> numbers, const char16_t* text) {
        return SubmitSms(std::move(numbers), text);
    }

    TestDevice device;
};

TEST_F(MapiTransport, ASubmittedMessageIsInSentItemsWithItsRecipients) {
    ASSERT_EQ(Send({u"+15550142", u" +15550124"}, u"On my way"), S_OK);
    auto sent = device.List(Folder::SentItems);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, "On my way");
    EXPECT_EQ(sent[0].flags, MSGFLAG_READ | MSGFLAG_FROMME);
    EXPECT_FALSE(sent[0].sender.has_value());
    uint64_t now = Ticks("2024-06-01T12:30:00Z");
    ASSERT_TRUE(sent[0].deliveryTime.has_value());
    EXPECT_GE(*sent[0].deliveryTime, now);
    // Ticks are units of 100 nanoseconds, so 600,000,000 of them make 60 seconds. A range is
    // checked rather than one value, which leaves room for the clock to advance after it was set.
    EXPECT_LT(*sent[0].deliveryTime, now + 600'000'000ull); // within a minute of the clock
    ASSERT_EQ(sent[0].recipients.size(), 2u);
    EXPECT_EQ(sent[0].recipients[0].address, "+15550142");
    // The address is stored as the caller wrote it, leading space included. Spaces are disregarded
    // when numbers are compared, not when they are saved.
    EXPECT_EQ(sent[0].recipients[1].address, " +15550124");
    EXPECT_TRUE(device.List(Folder::Drafts).empty());
    EXPECT_TRUE(device.List(Folder::Inbox).empty());
}

TEST_F(MapiTransport, AMessageWithoutRecipientsIsRefusedAndNotStored) {
    // With no numbers the address list has zero entries, and adding it still succeeds. The refusal
    // comes from SubmitMessage.
    EXPECT_EQ(Send({}, u"to nobody"), MAPI_E_NO_RECIPIENTS);
    EXPECT_TRUE(device.List(Folder::SentItems).empty());
}

TEST_F(MapiTransport, AMessageToTheOwnNumberIsAlsoReceivedUnread) {
    ASSERT_EQ(Send({u"+15550142", u"+15550100"}, u"note to self"), S_OK);
    auto inbox = device.List(Folder::Inbox);
    // Of the two recipients only the second is the device itself, so one copy arrives. Its flags
    // are 0, without MSGFLAG_READ, while the copy in Sent Items is a separate message.
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].subject, "note to self");
    EXPECT_EQ(inbox[0].flags, 0);
    EXPECT_EQ(inbox[0].sender, "+15550100");
    EXPECT_EQ(device.List(Folder::SentItems).size(), 1u);
}

TEST_F(MapiTransport, TheOwnNumberIsADeviceSetting) {
    handset::device::SetSetting("own_number", "+15550177");
    // The former own number is now an ordinary address, so nothing loops back until the new number
    // is used.
    ASSERT_EQ(Send({u"+15550100"}, u"not me any more"), S_OK);
    EXPECT_TRUE(device.List(Folder::Inbox).empty());
    ASSERT_EQ(Send({u"+15550177"}, u"me"), S_OK);
    EXPECT_EQ(device.List(Folder::Inbox).size(), 1u);
}

TEST_F(MapiTransport, TheOwnNumberIsComparedWithoutSpacesDashesAndBrackets) {
    ASSERT_EQ(Send({u"+1 (555) 010-0"}, u"written loosely"), S_OK);
    auto inbox = device.List(Folder::Inbox);
    ASSERT_EQ(inbox.size(), 1u);
    // The sender is the device's number in its plain form, not the loosely written address the
    // message was sent to.
    EXPECT_EQ(inbox[0].sender, "+15550100");

    // A device without a number has no loopback, even to an address that is all spaces.
    handset::device::SetSetting("own_number", "");
    ASSERT_EQ(Send({u" - "}, u"to nobody"), S_OK);
    // The one message counted here is still the one from the first send.
    EXPECT_EQ(device.List(Folder::Inbox).size(), 1u);
}

// The store of another device of the network, kept open between two Sends, is opened
// again when its file was replaced meanwhile: the second message reaches the new file.
TEST_F(MapiTransport, AStoreReplacedBetweenTwoSendsGetsTheSecondMessage) {
    namespace fs = std::filesystem;
    const fs::path other = device.Root() / "other";
    const fs::path spare = device.Root() / "spare";
    // Without a network of its own, a device uses the one under the user's data directory, so that
    // directory is moved into the test's folder before anything joins.
    ASSERT_EQ(setenv("XDG_DATA_HOME", (device.Root() / "data").c_str(), 1), 0);
    std::string error;
    for (const fs::path& root : {other, spare}) {
        fs::create_directories(root);
        ASSERT_NE(handset::mapi::MessageStore::Open(root, &error), nullptr) << error;
    }
    auto join = [&error](const fs::path& root, const char* number) {
        ASSERT_TRUE(handset::device::SetRoot(root));
        ASSERT_TRUE(handset::network::SetOwnNumber(number, &error)) << error;
        ASSERT_TRUE(handset::network::Join(&error)) << error;
    };
    // What the file at the other device's path holds now.
    auto inbox = [&] {
        auto store = handset::mapi::MessageStore::OpenOther(other, &error);
        auto messages = store ? store->List(Folder::Inbox, &error) : std::nullopt;
        std::vector<std::string> subjects;
        for (const auto& message : messages.value_or(std::vector<handset::mapi::StoredMessage>{})) {
            subjects.push_back(message.subject.value_or(""));
        }
        return subjects;
    };
    join(other, "+15550200");
    // Joining makes its device the current one, so the sending device has to come last for both
    // sends to start from it.
    join(device.Root(), "+15550100");

    ASSERT_EQ(Send({u"+15550200"}, u"first"), S_OK);
    EXPECT_EQ(inbox(), std::vector<std::string>{"first"});
    // SQLite can keep committed changes in the -wal file and its index in -shm, so the files move
    // as a set, and those that do not exist are passed over. The old ones are renamed, not
    // deleted: a handle still open on them would go on writing there without an error, and the
    // second message would be missing below.
    for (const char* file : {"store.db", "store.db-wal", "store.db-shm"}) {
        if (fs::exists(other / file)) {
            fs::rename(other / file, other / (std::string("old-") + file));
        }
        if (fs::exists(spare / file)) {
            fs::rename(spare / file, other / file);
        }
    }
    EXPECT_TRUE(inbox().empty()) << "the spare store is empty";
    ASSERT_EQ(Send({u"+15550200"}, u"second"), S_OK);
    EXPECT_EQ(inbox(), std::vector<std::string>{"second"});
    unsetenv("XDG_DATA_HOME");
}

} // namespace
