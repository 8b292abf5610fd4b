// Sending: one recipient per number of the To text, the text and markings, and
// every failure releasing what it obtained.
#include "store_test_support.h"

namespace {

// Sends texts through a store session and checks what the test device holds afterwards. Each test
// goes through Send, whose session lives only for that call, so the live counts can be checked as
// soon as it returns. Results are read back by listing a device folder, by reading a folder
// through a second session, or straight from the database with SQLite. Sessions opened in a test
// body end with it, before the inherited TearDown expects the counts to be zero.
class SubmitTest : public StoreTest {
  protected:
    // Sends through a fresh session on Drafts, as the compose screen does.
    bool Send(const std::u16string& to, const std::u16string& text, LONG* error) {
        StoreSession session(FolderDrafts);
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion needs a function
        // returning void.
        EXPECT_EQ(session.LastError(), 0);
        std::u16string copy = to; // split in place
        return session.Submit(copy.data(), text.c_str(), error);
    }

    // Gives an empty list unless exactly one message was sent, so a send split into several
    // messages fails the comparison just as a missing one does.
    std::vector<std::string> SentAddresses() {
        auto sent = device.List(Folder::SentItems);
        std::vector<std::string> addresses;
        if (sent.size() == 1) {
            for (auto& recipient : sent[0].recipients) {
                addresses.push_back(recipient.address);
            }
        }
        return addresses;
    }
};

TEST_F(SubmitTest, TheToTextIsSplitIntoOneRecipientPerNumber) {
    struct Case {
        const char16_t* to;
        std::vector<std::string> addresses;
    };
    // Empty pieces between, before or after separators give no recipient, and a final separator is
    // optional. Spaces are kept: "+15550142; +15550124" yields " +15550124" as its second address.
    const Case cases[] = {
        {u"+15550142;+15550124;", {"+15550142", "+15550124"}},
        {u";;+15550142;;;+15550124;;", {"+15550142", "+15550124"}},
        {u"+15550142; +15550124", {"+15550142", " +15550124"}},
        {u"1;2;3;4;5;6", {"1", "2", "3", "4", "5", "6"}},
        {u"+15550142", {"+15550142"}},
    };
    for (const Case& c : cases) {
        std::u16string to(c.to);
        SCOPED_TRACE(std::string(to.begin(), to.end()));
        // Rows left by the previous case would make two sent messages, and SentAddresses would
        // then return nothing.
        Sql("DELETE FROM recipients; DELETE FROM messages");
        LONG error = 0;
        EXPECT_TRUE(Send(c.to, u"hello", &error));
        EXPECT_EQ(error, 0);
        EXPECT_EQ(SentAddresses(), c.addresses);
        ExpectAllReleased();
    }
}

TEST_F(SubmitTest, TheTextTravelsInTheSubjectOfAnSmsFromThisDevice) {
    LONG error = 0;
    ASSERT_TRUE(Send(u"+15550142;", u"See you at 8", &error));
    auto sent = device.List(Folder::SentItems);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, "See you at 8");
    // Compares the whole flag value, so an extra bit fails too.
    EXPECT_EQ(sent[0].flags, MSGFLAG_READ | MSGFLAG_FROMME);

    // What the folder reader then shows for it: the recipient's number.
    auto table = NewTable();
    StoreSession session(FolderSentItems);
    session.ReadFolder(table.get());
    ASSERT_EQ(table->count, 1);
    EXPECT_EQ(Text(table->records[0].number), u"+15550142");
    EXPECT_EQ(Text(table->records[0].body), u"See you at 8");
}

TEST_F(SubmitTest, HalvesOfAPairAreStoredAsValidUtf8) {
    LONG error = 0;
    // A text cut after the first half of a pair, and a lone second half in the number.
    const std::u16string text = std::u16string(478, u'x') + u"\xD83D";
    // Each unpaired half becomes U+FFFD, the three bytes EF BF BD, so the 479 UTF-16 units of the
    // text are stored as 478 + 3 = 481 bytes.
    ASSERT_TRUE(Send(u"+1555\xDE00;", text, &error));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(device.StoreFile().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    // The casts to BLOB expose the stored bytes themselves, without text conversion.
    ASSERT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT CAST(m.subject AS BLOB), CAST(r.address AS BLOB)"
                                 " FROM messages m JOIN recipients r ON r.message_id = m.id",
                                 -1, &stmt, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    auto bytes = [&](int column) {
        return std::string(static_cast<const char*>(sqlite3_column_blob(stmt, column)),
                           static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
    };
    EXPECT_EQ(bytes(0), std::string(478, 'x') + "\xEF\xBF\xBD");
    EXPECT_EQ(bytes(1), "+1555\xEF\xBF\xBD");
    // The statement must be finalized before the close, which otherwise fails with SQLITE_BUSY.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(SubmitTest, AnEmptyTextIsAnEmptySubject) {
    LONG error = 0;
    ASSERT_TRUE(Send(u"+15550142", u"", &error));
    auto sent = device.List(Folder::SentItems);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].subject, "");
}

// With no number left, ModifyRecipients is still called once, and the failure surfaces with 50004,
// the code a failing SubmitMessage gives.
TEST_F(SubmitTest, OnlySeparatorsReachTheTransportWhichRefusesIt) {
    LONG error = 0;
    EXPECT_FALSE(Send(u";;;", u"to nobody", &error));
    EXPECT_EQ(error, 50004);
    EXPECT_EQ(handset::faults::CallCount("IMessage::ModifyRecipients"), 1u);
    EXPECT_TRUE(device.List(Folder::SentItems).empty());
}

TEST_F(SubmitTest, EachFailureHasItsCodeAndReleasesTheMessageAndBlocks) {
    struct Case {
        std::string rule;
        LONG code;
    };
    // The size is computed because SPropValue varies with the platform's pointer width.
    const std::string secondBlock =
        "MAPIAllocateBuffer@" + std::to_string(3 * sizeof(SPropValue)) + ":2";
    const Case cases[] = {
        {"IMAPIFolder::CreateMessage", 50006},
        {"IMessage::ModifyRecipients", 50005},
        {secondBlock, 50005},
        {"IMessage::SetProps", 50013},
        {"IMessage::SubmitMessage", 50004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Drops the previous case's rule, which could otherwise fail this send at the wrong step.
        handset::faults::Clear();
        ASSERT_TRUE(handset::faults::AddFromText(c.rule));
        LONG error = 0;
        EXPECT_FALSE(Send(u"+15550142;+15550124;+15550117", u"hello", &error));
        EXPECT_EQ(error, c.code);
        EXPECT_TRUE(device.List(Folder::SentItems).empty());
        ExpectAllReleased();
    }
}

TEST_F(SubmitTest, AMessageToThisDeviceArrivesInItsInbox) {
    LONG error = 0;
    ASSERT_TRUE(Send(u"+15550100;", u"note to self", &error));
    auto table = NewTable();
    StoreSession session(FolderInbox);
    session.ReadFolder(table.get());
    ASSERT_EQ(table->count, 1);
    EXPECT_EQ(Text(table->records[0].number), u"+15550100");
    // The received copy is unread, unlike the sent one, which carries MSGFLAG_READ.
    EXPECT_EQ(table->records[0].flags & MSGFLAG_READ, 0);
}

} // namespace
