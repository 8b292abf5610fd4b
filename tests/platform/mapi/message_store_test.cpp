// The host's side of the store: import, listing, stores and the demonstration handset.
#include <gtest/gtest.h>

#include "mapi_test_device.h"

using handset::mapi::Folder;
using handset::mapi::MessageLine;
using handset::mapi::ParseMessageLine;
using handset::mapi::StoredMessage;

namespace {

// Checks the host's side of the message store. ParseMessageLine and MessageLine turn JSON lines
// into messages and back without a device, while import, receiving, renaming and the demonstration
// content run on a TestDevice whose List shows what was stored. Several tests compare whole error
// texts, so rewording one in the store needs the same change here.
TEST(MapiMessageStore, ImportIsAllOrNothingAndNamesTheBadLine) {
    TestDevice device;
    std::string error;
    // A good line, a blank one and a bad one. The blank line is skipped as a message but still
    // counted, which makes the bad line number 3.
    std::string text = "{\"folder\": \"inbox\", \"subject\": \"one\", \"delivery_time\": "
                       "\"2024-01-01T00:00:00Z\"}\n"
                       "\n"
                       "{\"folder\": \"inbox\", \"subject\": \"two\", \"flags\": \"read\"}\n";
    EXPECT_FALSE(device.Store().ImportJsonLines(text, &error));
    EXPECT_EQ(error, "line 3: \"flags\" must be a 32-bit integer");
    // The good first line must not have been stored either.
    EXPECT_TRUE(device.List(Folder::Inbox).empty());

    // This text ends its first line with CR LF and its last with nothing; both forms are accepted.
    text =
        "{\"folder\": \"inbox\", \"subject\": \"one\", \"delivery_time\": "
        "\"2024-01-01T00:00:00Z\"}\r\n"
        "{\"folder\": \"drafts\", \"subject\": \"two\", \"recipients\": [{\"address\": \"+1\"}]}";
    ASSERT_TRUE(device.Store().ImportJsonLines(text, &error)) << error;
    EXPECT_EQ(device.List(Folder::Inbox).size(), 1u);
    ASSERT_EQ(device.List(Folder::Drafts).size(), 1u);
    EXPECT_EQ(device.List(Folder::Drafts)[0].recipients.at(0).address, "+1");
}

// ParseMessageLine reports the bare reason. The line number in front of it, as in the import test,
// is added by ImportJsonLines.
TEST(MapiMessageStore, BadLinesAreExplained) {
    struct Case {
        const char* line;
        const char* error;
    };
    // 4294967296 is 2 to the power of 32. Cut to 32 bits it would become 0 and pass as valid
    // flags, so the range has to be checked before narrowing.
    const Case cases[] = {
        {"{\"subject\": \"x\"}", "\"folder\" is missing"},
        {"{\"folder\": \"spam\"}",
         "\"folder\" must be one of inbox, drafts, outbox, sent, deleted"},
        {"{\"folder\": \"inbox\", \"colour\": 1}", "unknown key \"colour\""},
        {"{\"folder\": \"inbox\", \"subject\": 5}", "\"subject\" must be a string"},
        {"{\"folder\": \"inbox\", \"flags\": 4294967296}", "\"flags\" must be a 32-bit integer"},
        {"{\"folder\": \"inbox\", \"delivery_time\": \"yesterday\"}",
         "\"delivery_time\" must be an ISO 8601 UTC time like 2024-03-05T10:00:00Z"},
        {"{\"folder\": \"inbox\", \"recipients\": [{\"name\": \"A\"}]}",
         "a recipient needs an \"address\""},
        {"{\"folder\": \"inbox\", \"recipients\": \"+1\"}",
         "\"recipients\" must be an array of {\"name\", \"address\"}"},
        {"[1, 2]", "a message must be a JSON object"},
        {"{\"folder\": ", "not valid JSON"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so nothing parsed from an earlier line can carry over.
        Folder folder;
        StoredMessage message;
        std::string error;
        EXPECT_FALSE(ParseMessageLine(c.line, &folder, &message, &error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
}

TEST(MapiMessageStore, AListedLineImportsAsTheSameMessage) {
    StoredMessage message;
    // The two escapes are the UTF-8 bytes of one accented letter. A hex escape takes in all hex
    // digits that follow it, so the space after A9 is what ends it here.
    message.subject = "caf\xC3\xA9 at 8?";
    // All 32 bits set: it must be written as -1, not as 4294967295.
    message.flags = -1;
    message.modificationTime = Ticks("2024-03-05T10:00:00.25Z");
    // The second recipient has no name, and its key is left out of the line instead of being
    // written as null.
    message.recipients = {{std::string("Anna"), "+15550142"}, {std::nullopt, "+15550124"}};
    std::string line = MessageLine(Folder::Outbox, message);
    // The exact text fixes the order of the keys, the lack of spaces and the fraction .25 without
    // padding. Sender and delivery time are unset and do not appear.
    EXPECT_EQ(line, "{\"folder\":\"outbox\",\"subject\":\"caf\xC3\xA9 at 8?\",\"flags\":-1,"
                    "\"modification_time\":\"2024-03-05T10:00:00.25Z\",\"recipients\":"
                    "[{\"name\":\"Anna\",\"address\":\"+15550142\"},{\"address\":\"+15550124\"}]}");
    Folder folder;
    StoredMessage parsed;
    std::string error;
    ASSERT_TRUE(ParseMessageLine(line, &folder, &parsed, &error)) << error;
    EXPECT_EQ(folder, Folder::Outbox);
    EXPECT_EQ(parsed.subject, message.subject);
    EXPECT_EQ(parsed.flags, message.flags);
    EXPECT_EQ(parsed.modificationTime, message.modificationTime);
    // A missing time stays missing and does not turn into zero.
    EXPECT_FALSE(parsed.deliveryTime.has_value());
    ASSERT_EQ(parsed.recipients.size(), 2u);
    EXPECT_EQ(parsed.recipients[1].name, std::nullopt);
}

TEST(MapiMessageStore, ReceivedMessagesAreUnreadAndNamedAsTheProgramParsesThem) {
    TestDevice device;
    std::string error;
    ASSERT_TRUE(device.Store().Receive("+15550142", std::string("Anna Keller"),
                                       Ticks("2024-03-05T10:00:00Z"), "hi", &error));
    ASSERT_TRUE(device.Store().Receive("+15550124", std::nullopt, Ticks("2024-03-06T10:00:00Z"),
                                       "later", &error));
    auto inbox = device.List(Folder::Inbox);
    ASSERT_EQ(inbox.size(), 2u);
    EXPECT_EQ(inbox[0].subject, "later"); // newest first
    EXPECT_EQ(inbox[0].sender, "+15550124");
    // With a name, the sender is the quoted name followed by the number in angle brackets; without
    // one it is the bare number.
    EXPECT_EQ(inbox[1].sender, "\"Anna Keller\" <+15550142>");
    EXPECT_EQ(inbox[1].flags, 0);
    // An empty sender number is refused.
    EXPECT_FALSE(device.Store().Receive("", std::nullopt, std::nullopt, "x", &error));
}

TEST(MapiMessageStore, StoresCanBeAddedBeforeSmsAndRenamed) {
    TestDevice device;
    std::string error;
    // Delivery finds its store by the name SMS, so renaming that store is enough to make the next
    // delivery fail.
    ASSERT_TRUE(device.Store().RenameStore("SMS", "Texts", &error)) << error;
    EXPECT_FALSE(device.Store().Deliver(Folder::Inbox, Sms("x", "+1", 1), &error));
    EXPECT_EQ(error, "the device has no message store named SMS");
    // With no store named SMS left, adding one with this flag set is expected to fail too.
    EXPECT_FALSE(device.Store().AddStore("Other", true, &error));
    EXPECT_FALSE(device.Store().RenameStore("Nothing", "x", &error));
    EXPECT_EQ(error, "no store is named \"Nothing\"");
}

TEST(MapiMessageStore, TheDemonstrationHandsetIsALivingInbox) {
    TestDevice device;
    // Set before the demonstration content is made, because its newest message must carry this
    // day's date.
    handset::clock::Set(Ticks("2030-07-01T15:00:00Z"));
    // Created() is true here because this first call to Store() opens a store in an empty
    // directory.
    ASSERT_TRUE(device.Store().Created());
    std::string error;
    ASSERT_TRUE(device.Store().PopulateDemo(&error)) << error;
    auto inbox = device.List(Folder::Inbox);
    ASSERT_GE(inbox.size(), 5u);
    // The first ten characters are the date; the time of day is left open.
    EXPECT_EQ(handset::mapi::FormatIso8601(*inbox[0].deliveryTime).substr(0, 10), "2030-07-01");
    int unread = 0;
    bool namedSender = false, bareSender = false;
    for (const StoredMessage& message : inbox) {
        unread += message.flags == 0;
        // The sender is dereferenced unchecked, so each message in the demonstration inbox needs
        // one. A quote marks the form with a name, a leading plus the bare number.
        namedSender = namedSender || message.sender->find('"') != std::string::npos;
        bareSender = bareSender || message.sender->front() == '+';
    }
    EXPECT_GE(unread, 2);
    EXPECT_TRUE(namedSender);
    EXPECT_TRUE(bareSender);
    bool draftToTwo = false;
    for (const StoredMessage& draft : device.List(Folder::Drafts)) {
        // A draft counts only if it has exactly two recipients and no sender.
        draftToTwo = draftToTwo || (draft.recipients.size() == 2 && !draft.sender);
    }
    EXPECT_TRUE(draftToTwo);
    for (Folder folder : {Folder::Outbox, Folder::SentItems, Folder::DeletedItems}) {
        EXPECT_FALSE(device.List(folder).empty()) << handset::mapi::FolderName(folder);
    }
}

} // namespace
