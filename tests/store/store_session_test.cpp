// Opening the "SMS" store and a folder, every failure of it, and the closing order.
#include <functional>

#include "store_test_support.h"

using handset::faults::CallCount;

namespace {

using StoreSessionTest = StoreTest;

TEST_F(StoreSessionTest, OpensTheFolderOfTheSmsStoreAndClosesEverything) {
    {
        // The inner block ends the session's life before the logoff is counted.
        StoreSession session(FolderInbox);
        EXPECT_EQ(session.LastError(), 0);
        EXPECT_EQ(LiveInterfaces(), 3u); // session, store, folder
        EXPECT_EQ(LiveBuffers(), 0u);
        // "Mail" comes first: opened, found wrong, released.
        EXPECT_EQ(CallCount("IMAPISession::OpenMsgStore"), 2u);
    }
    EXPECT_EQ(CallCount("IMAPISession::Logoff"), 1u);
}

// Before the logon succeeds nothing is held and nothing is logged off. After it, a failed session
// keeps what it had opened until its destructor releases it and logs off once.
TEST_F(StoreSessionTest, EachFailureOfTheOpeningHasItsCode) {
    struct Case {
        const char* rule;
        LONG code;
        size_t heldInterfaces; // while the failed session lives
        unsigned logoffs;      // by its destructor
    };
    // Property reads 1 and 2 fetch the names of "Mail" and "SMS", and the third the folder's id.
    // Two held interfaces are the session and the store being looked at; one is the session alone.
    const Case cases[] = {
        {"MAPIInitialize", 50001, 0, 0},
        {"MAPILogonEx", 50002, 0, 0},
        {"IMAPISession::GetMsgStoresTable", 50003, 1, 1},
        {"IMAPITable::QueryRows@stores:1", 50007, 1, 1},
        // The second fetch fails: the first store was already released.
        {"IMAPITable::QueryRows@stores:2", 50007, 1, 1},
        {"IMAPISession::OpenMsgStore:1", 50008, 1, 1},
        {"IMAPISession::OpenMsgStore:2", 50008, 1, 1},
        {"IMsgStore::GetProps:1", 50009, 2, 1},
        {"IMsgStore::GetProps:2", 50009, 2, 1},
        {"IMsgStore::GetProps:3", 50011, 2, 1},
        {"IMsgStore::OpenEntry", 50012, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        handset::faults::Clear();
        ASSERT_TRUE(handset::faults::AddFromText(c.rule));
        {
            StoreSession session(FolderInbox);
            EXPECT_EQ(session.LastError(), c.code);
            EXPECT_EQ(LiveInterfaces(), c.heldInterfaces);
            EXPECT_EQ(LiveBuffers(), 0u);
            auto table = NewTable();
            // A count that is not zero beforehand shows that ReadFolder resets the table even when
            // it has no folder to read.
            table->count = 7;
            session.ReadFolder(table.get()); // nothing to read without a folder
            EXPECT_EQ(table->count, 0);
            // The attempt to read must not replace the code that tells why the opening failed.
            EXPECT_EQ(session.LastError(), c.code);
        }
        EXPECT_EQ(CallCount("IMAPISession::Logoff"), c.logoffs);
        ExpectAllReleased();
    }
}

// The renamed store has to be accepted just like "SMS", otherwise the error would be 50010.
TEST_F(StoreSessionTest, TheStoreNameIsComparedWithoutCase) {
    std::string error;
    ASSERT_TRUE(device.Store().RenameStore("SMS", "sms", &error)) << error;
    StoreSession session(FolderInbox);
    EXPECT_EQ(session.LastError(), 0);
}

TEST_F(StoreSessionTest, WithoutAnSmsStoreTheSessionStillLogsOff) {
    std::string error;
    ASSERT_TRUE(device.Store().RenameStore("SMS", "Texts", &error)) << error;
    {
        StoreSession session(FolderInbox);
        EXPECT_EQ(session.LastError(), 50010);
        EXPECT_EQ(LiveInterfaces(), 1u); // the logon alone: every store was released
        EXPECT_EQ(CallCount("IMAPISession::OpenMsgStore"), 2u);
    }
    EXPECT_EQ(CallCount("IMAPISession::Logoff"), 1u);
}

// Each session finds the stores and folders as the file holds them at that moment,
// whether this process or another one changed them since the session before.
TEST_F(StoreSessionTest, EachSessionSeesTheStoresAsTheyAreNow) {
    auto ours = [this](const char* from, const char* to) {
        std::string error;
        ASSERT_TRUE(device.Store().RenameStore(from, to, &error)) << error;
    };
    auto another = [this](const char* from, const char* to) {
        Sql(std::string("UPDATE stores SET display_name = '") + to + "' WHERE display_name = '" +
            from + "'");
    };
    for (const auto& rename : {std::function<void(const char*, const char*)>(ours),
                               std::function<void(const char*, const char*)>(another)}) {
        EXPECT_EQ(StoreSession(FolderInbox).LastError(), 0);
        rename("SMS", "Texts");
        EXPECT_EQ(StoreSession(FolderInbox).LastError(), 50010);
        rename("Texts", "SMS");
        EXPECT_EQ(StoreSession(FolderInbox).LastError(), 0);
    }
    Sql("DELETE FROM folders WHERE kind = 2164654338" // 0x81060102, the Inbox
        " AND store_id = (SELECT id FROM stores WHERE display_name = 'SMS')");
    EXPECT_EQ(StoreSession(FolderInbox).LastError(), 50011);
    EXPECT_EQ(StoreSession(FolderDrafts).LastError(), 0);
}

TEST_F(StoreSessionTest, AStoreWithoutTheFolderGivesItsCode) {
    // Only the SMS store loses its Inbox; the other store's folders stay and must not be used in
    // its place.
    Sql("DELETE FROM folders WHERE kind = 2164654338" // 0x81060102, the Inbox
        " AND store_id = (SELECT id FROM stores WHERE display_name = 'SMS')");
    StoreSession session(FolderInbox);
    // The same code as when reading the folder's id fails, so the code does not tell the two
    // apart.
    EXPECT_EQ(session.LastError(), 50011);
    EXPECT_EQ(LiveBuffers(), 0u);
}

TEST_F(StoreSessionTest, ADamagedStoreFailsTheLogon) {
    TestDevice damaged; // a second device whose store.db is not a database
    {
        // Written and closed before the session starts, so the logon meets the complete bad file.
        std::FILE* file = std::fopen(damaged.StoreFile().c_str(), "wb");
        std::fputs("not a database, just some text that is long enough to look like one\n", file);
        std::fclose(file);
    }
    StoreSession session(FolderInbox);
    EXPECT_EQ(session.LastError(), 50002);
}

TEST_F(StoreSessionTest, CanBeDeletedThroughAPointer) {
    StoreSession* session = new StoreSession(FolderSentItems);
    EXPECT_EQ(session->LastError(), 0);
    // The delete has to release everything itself, since no scope ends before the check that
    // follows.
    delete session;
    ExpectAllReleased();
}

} // namespace
