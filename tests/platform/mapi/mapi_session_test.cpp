// Logon, the message stores table, opening a store and reading its properties.
#include <cemapi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mapi_test_device.h"

using handset::mapi::LiveBuffers;
using handset::mapi::LiveInterfaces;

namespace {

// Runs each test with a logged-on session on its own test device, and afterwards checks that
// nothing was leaked. Stores reads the whole stores table into copies, and OpenStore turns one of
// those entry ids into an open store. Whatever a test opens it must release before it ends,
// because TearDown counts the live interfaces and buffers once the session is gone.
class MapiSession : public ::testing::Test {
  protected:
    void SetUp() override {
        // Called only for its effect: store.db is there before the logon.
        device.Store();
        ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
        ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_ALLOW_OTHERS, &session), S_OK);
    }
    void TearDown() override {
        // TearDown also runs when an assertion in SetUp failed, so the session may still be null
        // here.
        if (session != nullptr) {
            session->Logoff(0, 0, 0);
            session->Release();
        }
        MAPIUninitialize();
        // Counted after the session and the library are given up, so anything left over was kept
        // by the test or by the code under test.
        EXPECT_EQ(LiveInterfaces(), 0u);
        EXPECT_EQ(LiveBuffers(), 0u);
    }

    // Display names and entry ids of the stores table, one row per fetch.
    std::vector<std::pair<std::u16string, std::vector<BYTE>>> Stores() {
        std::vector<std::pair<std::u16string, std::vector<BYTE>>> stores;
        IMAPITable* table = nullptr;
        EXPECT_EQ(session->GetMsgStoresTable(MAPI_UNICODE, &table), S_OK);
        for (;;) {
            LPSRowSet rows = nullptr;
            EXPECT_EQ(table->QueryRows(1, 0, &rows), S_OK);
            if (rows->cRows == 0) {
                FreeProws(rows);
                break;
            }
            // The two tags are checked because the lines below pick the columns by position.
            EXPECT_EQ(rows->aRow[0].lpProps[0].ulPropTag, PR_ENTRYID);
            EXPECT_EQ(rows->aRow[0].lpProps[1].ulPropTag, PR_DISPLAY_NAME);
            const SBinary& id = rows->aRow[0].lpProps[0].Value.bin;
            // Name and id are both copied, since they point into the row set that is freed next.
            stores.emplace_back(rows->aRow[0].lpProps[1].Value.lpszW,
                                std::vector<BYTE>(id.lpb, id.lpb + id.cb));
            FreeProws(rows);
        }
        table->Release();
        return stores;
    }

    // Takes the id by value because LPENTRYID points to bytes that are not const. The caller
    // releases the store.
    IMsgStore* OpenStore(std::vector<BYTE> id) {
        IMsgStore* store = nullptr;
        EXPECT_EQ(session->OpenMsgStore(0, static_cast<ULONG>(id.size()),
                                        reinterpret_cast<LPENTRYID>(id.data()), nullptr, 0, &store),
                  S_OK);
        return store;
    }

    TestDevice device;
    IMAPISession* session = nullptr;
};

TEST_F(MapiSession, StoresAreListedInTheirOrderWithSmsAmongThem) {
    std::string error;
    ASSERT_TRUE(device.Store().AddStore("Backup", false, &error)) << error;
    ASSERT_TRUE(device.Store().AddStore("Work", true, &error)) << error;
    auto stores = Stores();
    std::vector<std::u16string> names;
    for (auto& [name, id] : stores) {
        names.push_back(name);
    }
    // A fresh device lists Mail and SMS. "Backup", added with false, goes to the end, while
    // "Work", added later with true, lands before SMS. The result is therefore neither the order
    // of adding nor that of the alphabet.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Mail", u"Work", u"SMS", u"Backup"}));
}

TEST_F(MapiSession, AStoreGivesItsNameAndTheEntryIdsOfItsFiveFolders) {
    auto stores = Stores();
    // Only Mail and SMS are there, so index 1 below is the SMS store.
    ASSERT_EQ(stores.size(), 2u);
    IMsgStore* store = OpenStore(stores[1].second);
    ASSERT_NE(store, nullptr);

    const ULONG folderTags[] = {PR_CE_IPM_INBOX_ENTRYID, PR_CE_IPM_DRAFTS_ENTRYID,
                                PR_IPM_OUTBOX_ENTRYID, PR_IPM_SENTMAIL_ENTRYID,
                                PR_IPM_WASTEBASKET_ENTRYID};
    // Asks for one tag at a time, so each folder's id comes in a buffer of its own, freed at the
    // end of the round.
    for (ULONG tag : folderTags) {
        SizedSPropTagArray(1, tags) = {1, {tag}};
        ULONG count = 0;
        LPSPropValue value = nullptr;
        ASSERT_EQ(
            store->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, &value),
            S_OK);
        ASSERT_EQ(count, 1u);
        EXPECT_EQ(value->ulPropTag, tag);
        ULONG type = 0;
        IUnknown* folder = nullptr;
        EXPECT_EQ(store->OpenEntry(value->Value.bin.cb,
                                   reinterpret_cast<LPENTRYID>(value->Value.bin.lpb), nullptr,
                                   MAPI_MODIFY, &type, &folder),
                  S_OK);
        EXPECT_EQ(type, MAPI_FOLDER);
        void* asFolder = nullptr;
        // A successful QueryInterface adds a reference, so asFolder and folder are released
        // separately.
        EXPECT_EQ(folder->QueryInterface(IID_IMAPIFolder, &asFolder), S_OK);
        static_cast<IUnknown*>(asFolder)->Release();
        folder->Release();
        MAPIFreeBuffer(value);
    }

    // Asks for a property the store has together with one it lacks, to see how a partly successful
    // call answers.
    SizedSPropTagArray(2, tags) = {2, {PR_DISPLAY_NAME, PR_SUBJECT}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    // MAPI_W_ERRORS_RETURNED is a warning, so SUCCEEDED would accept it; a caller has to look at
    // each value's tag.
    EXPECT_EQ(
        store->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, &values),
        MAPI_W_ERRORS_RETURNED);
    // The missing property keeps its place: two tags asked, two values back, in the order of the
    // tags.
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(values[0].ulPropTag, PR_DISPLAY_NAME);
    EXPECT_EQ(std::u16string(values[0].Value.lpszW), u"SMS");
    // The tag keeps the property id of PR_SUBJECT but takes the type PT_ERROR, and the reason then
    // stands in Value.err.
    EXPECT_EQ(values[1].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_SUBJECT)));
    EXPECT_EQ(values[1].Value.err, MAPI_E_NOT_FOUND);
    MAPIFreeBuffer(values);
    store->Release();
}

TEST_F(MapiSession, InterfacesAnswerOnlyWhatTheyAre) {
    void* object = nullptr;
    EXPECT_EQ(session->QueryInterface(IID_IUnknown, &object), S_OK);
    // Drops the reference QueryInterface added, which the counts further down rely on.
    static_cast<IUnknown*>(object)->Release();
    EXPECT_EQ(session->QueryInterface(IID_IMAPITable, &object), E_NOINTERFACE);
    // object still held the pointer from the first query, so null here shows that the failed call
    // cleared it.
    EXPECT_EQ(object, nullptr);
    // The fixture holds one reference, so AddRef gives 2 and Release goes back to 1. The numbers
    // would be higher if a query above had left a reference behind.
    EXPECT_EQ(session->AddRef(), 2u);
    EXPECT_EQ(session->Release(), 1u);
}

TEST_F(MapiSession, AnEntryIdThatIsNotAStoreIsRefused) {
    std::vector<BYTE> garbage(17, 0xFF);
    // A pointer that is not null to start with, so the check at the end proves that the failed
    // call wrote null to it.
    IMsgStore* store = reinterpret_cast<IMsgStore*>(1);
    EXPECT_EQ(session->OpenMsgStore(0, static_cast<ULONG>(garbage.size()),
                                    reinterpret_cast<LPENTRYID>(garbage.data()), nullptr, 0,
                                    &store),
              MAPI_E_INVALID_ENTRYID);
    EXPECT_EQ(store, nullptr);
}

TEST(MapiLogon, NeedsAnInitialisedLibraryAndCountsInitialisations) {
    TestDevice device;
    // Starts as something other than null, to show that a refused logon clears it.
    IMAPISession* session = reinterpret_cast<IMAPISession*>(1);
    EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_ALLOW_OTHERS, &session),
              MAPI_E_NOT_INITIALIZED);
    EXPECT_EQ(session, nullptr);

    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    // Two initialisations and one uninitialise leave a count of one, so the logon that follows
    // still works.
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    MAPIUninitialize();
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_ALLOW_OTHERS, &session), S_OK);
    // The session is released before the last matching uninitialise; releasing it without a Logoff
    // is enough to leave no live interface.
    session->Release();
    MAPIUninitialize();
    // The count is back to zero, so the logon is refused just as it was before the first
    // MAPIInitialize.
    EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, MAPI_ALLOW_OTHERS, &session),
              MAPI_E_NOT_INITIALIZED);
    MAPIUninitialize(); // one too many is harmless
    EXPECT_EQ(LiveInterfaces(), 0u);
}

// Each call fails by its name with the result the rule gives, or its usual failure.
TEST(MapiFaults, EveryCallCanBeFailedByName) {
    TestDevice device;
    // The walk needs a message in the Inbox; without one it would not reach the second OpenEntry,
    // IMessage::GetProps or GetRecipientTable.
    device.Deliver(handset::mapi::Folder::Inbox, Sms("hello", "+15550142", 1000));
    struct Case {
        const char* call; // as the walk below names it
        // The call's name, then optionally a number and the result to give, as in
        // "IMAPISession::GetMsgStoresTable:0:0x8004010F", which yields MAPI_E_NOT_FOUND. A rule
        // without a result gives the call's usual failure: MAPI_E_LOGON_FAILED for MAPILogonEx,
        // MAPI_E_CALL_FAILED for the others listed here.
        const char* rule;
        HRESULT expected;
    };
    // QueryRows is used on two tables, so its rules add "@stores" or "@contents" to tell them
    // apart. OpenEntry is called twice in the walk, for the Inbox and for the message, and both
    // calls are noted under the same name.
    const Case cases[] = {
        {"MAPIInitialize", "MAPIInitialize:0:0x80040111", MAPI_E_LOGON_FAILED},
        {"MAPILogonEx", "MAPILogonEx", MAPI_E_LOGON_FAILED},
        {"IMAPISession::GetMsgStoresTable", "IMAPISession::GetMsgStoresTable:0:0x8004010F",
         MAPI_E_NOT_FOUND},
        {"IMAPITable::QueryRows@stores", "IMAPITable::QueryRows@stores", MAPI_E_CALL_FAILED},
        {"IMAPISession::OpenMsgStore", "IMAPISession::OpenMsgStore", MAPI_E_CALL_FAILED},
        {"IMsgStore::GetProps", "IMsgStore::GetProps", MAPI_E_CALL_FAILED},
        {"IMsgStore::OpenEntry", "IMsgStore::OpenEntry:1", MAPI_E_CALL_FAILED},
        {"IMAPIFolder::GetContentsTable", "IMAPIFolder::GetContentsTable", MAPI_E_CALL_FAILED},
        {"IMAPITable::SetColumns", "IMAPITable::SetColumns", MAPI_E_CALL_FAILED},
        {"IMAPITable::SortTable", "IMAPITable::SortTable", MAPI_E_CALL_FAILED},
        {"IMAPITable::QueryRows@contents", "IMAPITable::QueryRows@contents", MAPI_E_CALL_FAILED},
        {"IMessage::GetProps", "IMessage::GetProps", MAPI_E_CALL_FAILED},
        {"IMessage::GetRecipientTable", "IMessage::GetRecipientTable", MAPI_E_CALL_FAILED},
        {"IMAPIFolder::CreateMessage", "IMAPIFolder::CreateMessage", MAPI_E_CALL_FAILED},
        {"IMessage::ModifyRecipients", "IMessage::ModifyRecipients", MAPI_E_CALL_FAILED},
        {"IMessage::SetProps", "IMessage::SetProps", MAPI_E_CALL_FAILED},
        {"IMessage::SubmitMessage", "IMessage::SubmitMessage:0:0x80040607", MAPI_E_NO_RECIPIENTS},
        {"IMAPISession::Logoff", "IMAPISession::Logoff", MAPI_E_CALL_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        // Removes the rule of the previous case, so that one rule at a time is in force.
        handset::faults::Clear();
        ASSERT_TRUE(handset::faults::AddFromText(c.rule));
        // The first failure seen, and whether it came from the call the rule names.
        HRESULT failed = S_OK;
        std::string failedCall;
        // Returns whether the call succeeded, so calls can be chained with && and a failure stops
        // the chain before a pointer that was not filled in is used. Later failures are ignored,
        // because parts of the walk go on after the first one.
        auto note = [&](const char* call, HRESULT hr) {
            if (FAILED(hr) && failed == S_OK) {
                failed = hr;
                failedCall = call;
            }
            return SUCCEEDED(hr);
        };
        // Walk the whole road: logon, stores, SMS store, Inbox, a message, a send.
        IMAPISession* session = nullptr;
        IMAPITable* stores = nullptr;
        IMsgStore* store = nullptr;
        IUnknown* folder = nullptr;
        IMAPITable* contents = nullptr;
        IUnknown* message = nullptr;
        IMAPITable* recipients = nullptr;
        IMessage* created = nullptr;
        LPSRowSet rows = nullptr;
        LPSPropValue value = nullptr;
        ULONG count = 0, type = 0;
        bool initialised = note("MAPIInitialize", MAPIInitialize(nullptr));
        if (initialised && note("MAPILogonEx", MAPILogonEx(0, nullptr, nullptr, 8, &session)) &&
            note("IMAPISession::GetMsgStoresTable",
                 session->GetMsgStoresTable(MAPI_UNICODE, &stores))) {
            std::vector<BYTE> smsId;
            // Ends on a failed fetch or on the empty row set after the last store.
            while (note("IMAPITable::QueryRows@stores", stores->QueryRows(1, 0, &rows)) &&
                   rows->cRows == 1) {
                if (std::u16string(rows->aRow[0].lpProps[1].Value.lpszW) == u"SMS") {
                    const SBinary& id = rows->aRow[0].lpProps[0].Value.bin;
                    smsId.assign(id.lpb, id.lpb + id.cb);
                }
                FreeProws(rows);
                // Reset so that the FreeProws after the loop does not free the same rows again.
                rows = nullptr;
            }
            // The empty row set that ended the loop is an allocation too and has to be freed.
            FreeProws(rows);
            rows = nullptr;
            SizedSPropTagArray(1, inboxTag) = {1, {PR_CE_IPM_INBOX_ENTRYID}};
            SizedSPropTagArray(1, subjectTag) = {1, {PR_SUBJECT}};
            SizedSPropTagArray(1, entryColumn) = {1, {PR_ENTRYID}};
            SizedSSortOrderSet(1,
                               order) = {1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND}}};
            // An empty smsId means the SMS row was not reached, for example because the fetch was
            // made to fail.
            if (!smsId.empty() &&
                note("IMAPISession::OpenMsgStore",
                     session->OpenMsgStore(0, static_cast<ULONG>(smsId.size()),
                                           reinterpret_cast<LPENTRYID>(smsId.data()), nullptr, 0,
                                           &store)) &&
                note("IMsgStore::GetProps",
                     store->GetProps(reinterpret_cast<LPSPropTagArray>(&inboxTag), MAPI_UNICODE,
                                     &count, &value)) &&
                note("IMsgStore::OpenEntry",
                     store->OpenEntry(value->Value.bin.cb,
                                      reinterpret_cast<LPENTRYID>(value->Value.bin.lpb), nullptr,
                                      MAPI_MODIFY, &type, &folder))) {
                // folder stays an IUnknown for the common release below; this is the same
                // reference, not a second one.
                auto* inbox = static_cast<IMAPIFolder*>(folder);
                if (note("IMAPIFolder::GetContentsTable", inbox->GetContentsTable(0, &contents)) &&
                    note(
                        "IMAPITable::SetColumns",
                        contents->SetColumns(reinterpret_cast<LPSPropTagArray>(&entryColumn), 0)) &&
                    note("IMAPITable::SortTable",
                         contents->SortTable(reinterpret_cast<LPSSortOrderSet>(&order), 0)) &&
                    note("IMAPITable::QueryRows@contents", contents->QueryRows(1, 0, &rows)) &&
                    rows->cRows == 1 &&
                    note("IMsgStore::OpenEntry",
                         store->OpenEntry(
                             rows->aRow[0].lpProps[0].Value.bin.cb,
                             reinterpret_cast<LPENTRYID>(rows->aRow[0].lpProps[0].Value.bin.lpb),
                             nullptr, 0, &type, &message))) {
                    auto* read = static_cast<IMessage*>(message);
                    LPSPropValue subject = nullptr;
                    // The result is only noted: a failure here does not keep GetRecipientTable
                    // from being tried.
                    note("IMessage::GetProps",
                         read->GetProps(reinterpret_cast<LPSPropTagArray>(&subjectTag),
                                        MAPI_UNICODE, &count, &subject));
                    MAPIFreeBuffer(subject);
                    if (note("IMessage::GetRecipientTable",
                             read->GetRecipientTable(0, &recipients))) {
                        // Released at once, as this table is not in the list of objects released
                        // at the end.
                        recipients->Release();
                    }
                }
                // Stands outside the reading branch, so a message is created even when reading
                // failed. That cannot hide the earlier failure, since note keeps the first.
                if (note("IMAPIFolder::CreateMessage",
                         inbox->CreateMessage(nullptr, 0, &created))) {
                    SPropValue block[3];
                    block[0].ulPropTag = PR_RECIPIENT_TYPE;
                    block[0].Value.l = MAPI_TO;
                    block[1].ulPropTag = PR_ADDRTYPE;
                    block[1].Value.lpszW = const_cast<LPWSTR>(u"SMS");
                    block[2].ulPropTag = PR_EMAIL_ADDRESS;
                    block[2].Value.lpszW = const_cast<LPWSTR>(u"+15550142");
                    // One recipient made of the three properties in block: its type, its address
                    // type and its number.
                    SizedADRLIST(1, list) = {1, {{0, 3, block}}};
                    SPropValue text;
                    text.ulPropTag = PR_SUBJECT;
                    text.Value.lpszW = const_cast<LPWSTR>(u"hi");
                    // Submitting comes last and only if both the recipient and the text were
                    // taken.
                    if (note("IMessage::ModifyRecipients",
                             created->ModifyRecipients(MODRECIP_ADD,
                                                       reinterpret_cast<LPADRLIST>(&list))) &&
                        note("IMessage::SetProps", created->SetProps(1, &text, nullptr))) {
                        note("IMessage::SubmitMessage", created->SubmitMessage(0));
                    }
                    // Released whether or not the message was submitted.
                    created->Release();
                }
            }
            // Reached whenever the stores table could be opened, even if a step in between failed;
            // the rule for Logoff shows only here, after all the rest succeeded.
            note("IMAPISession::Logoff", session->Logoff(0, 0, 0));
        }
        // Holds the contents row until now because its entry id was used to open the message.
        // After a walk that stopped early, rows may still be null.
        FreeProws(rows);
        MAPIFreeBuffer(value);
        // Objects go before what they were opened from, the session last. The list's type is
        // spelled out because the pointers are of different interfaces.
        for (IUnknown* object :
             std::initializer_list<IUnknown*>{message, contents, folder, store, stores, session}) {
            if (object != nullptr) {
                object->Release();
            }
        }
        // A MAPIInitialize that failed has nothing to pair with.
        if (initialised) {
            MAPIUninitialize();
        }
        // Also catches a rule that did not fire: failedCall would then be empty and failed would
        // be S_OK.
        EXPECT_EQ(failedCall, c.call);
        EXPECT_EQ(failed, c.expected);
        // A failure at any step must leave nothing behind, so the counts are checked for each
        // case.
        EXPECT_EQ(LiveInterfaces(), 0u);
        EXPECT_EQ(LiveBuffers(), 0u);
    }
    // The rules outlive this test's objects, so the last one is removed before other tests run.
    handset::faults::Clear();
}

} // namespace
