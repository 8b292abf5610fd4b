// Contents tables, messages and their recipient tables.
#include <cemapi.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <thread>

#include "mapi_open_store.h"
#include "mapi_test_device.h"

using handset::mapi::Folder;
using handset::mapi::LiveBuffers;
using handset::mapi::LiveInterfaces;
using handset::mapi::StoredMessage;

namespace {

// Plants messages through the simulated device, or creates one in Drafts, then reads them back
// through MAPI: a folder gives a contents table, its rows give entry ids, an id opens a message,
// and a message gives its properties and a recipient table. The describing helpers turn messages
// and recipient tables into plain text or strings, so whole results compare in one step. The tests
// share no state beyond the fixture, whose teardown counts the interfaces and buffers still alive.
// A table, message, row set or property array obtained in a test therefore has to be given back
// before the test ends, or the teardown fails.
class MapiFolder : public ::testing::Test {
  protected:
    void TearDown() override {
        // The teardown runs after the locals of the test body are destroyed but before the device
        // member is. The opened folders have gone by now, while the device still exists, so what
        // is counted here is what the test itself did not release.
        EXPECT_EQ(LiveInterfaces(), 0u);
        EXPECT_EQ(LiveBuffers(), 0u);
    }
    TestDevice device;
};

TEST_F(MapiFolder, ContentsSortByDeliveryTimeBothWays) {
    // The three dated messages are delivered as middle, newest, oldest, so creation order matches
    // neither sort and a table that ignored the sort would be noticed.
    device.Deliver(Folder::Inbox, Sms("middle", "+1", Ticks("2024-03-05T10:00:00Z")));
    device.Deliver(Folder::Inbox, Sms("newest", "+1", Ticks("2024-03-06T10:00:00Z")));
    device.Deliver(Folder::Inbox, Sms("oldest", "+1", Ticks("2024-03-04T10:00:00Z")));
    // This has the latest time of all. If the table mixed folders, it would lead the descending
    // list and end the ascending one.
    device.Deliver(Folder::Drafts, Sms("elsewhere", "+1", Ticks("2024-03-07T10:00:00Z")));
    // Without a delivery time the message has no sort key and is expected to rank below every
    // date: last when descending, first when ascending.
    StoredMessage undated;
    undated.subject = "undated";
    device.Deliver(Folder::Inbox, undated);

    OpenSmsFolder inbox(PR_CE_IPM_INBOX_ENTRYID);
    auto subjects = [&inbox](ULONG order) {
        std::vector<std::u16string> texts;
        for (auto& id : inbox.EntryIds(order)) {
            // The text is copied into a string of its own, so the message can be released before
            // the next id is opened.
            IMessage* message = inbox.Open(id);
            texts.push_back(TextOf(message, PR_SUBJECT));
            message->Release();
        }
        return texts;
    };
    EXPECT_EQ(subjects(TABLE_SORT_DESCEND),
              (std::vector<std::u16string>{u"newest", u"middle", u"oldest", u"undated"}));
    EXPECT_EQ(subjects(TABLE_SORT_ASCEND),
              (std::vector<std::u16string>{u"undated", u"oldest", u"middle", u"newest"}));
}

TEST_F(MapiFolder, AMessageGivesItsPropertiesAndMissingOnesAsErrors) {
    StoredMessage draft;
    draft.subject = "see you";
    draft.modificationTime = Ticks("2024-03-05T10:00:00Z");
    // The second recipient has no name. Its row is expected to come without a display name, which
    // the loop further down shows by leaving the name at its starting value "(none)".
    draft.recipients = {{std::string("Anna"), "+15550142"}, {std::nullopt, "+15550124"}};
    device.Deliver(Folder::Drafts, draft);

    OpenSmsFolder drafts(PR_CE_IPM_DRAFTS_ENTRYID);
    auto ids = drafts.EntryIds(TABLE_SORT_DESCEND);
    ASSERT_EQ(ids.size(), 1u);
    IMessage* message = drafts.Open(ids[0]);

    // The values come back in the order of these tags, so the checks go by index: 0 is the
    // subject, 1 the flags, 2 the sender, 3 the modification time, 4 the entry id.
    SizedSPropTagArray(5, tags) = {5,
                                   {PR_SUBJECT, PR_MESSAGE_FLAGS, PR_SENDER_EMAIL_ADDRESS,
                                    PR_LAST_MODIFICATION_TIME, PR_ENTRYID}};
    ULONG count = 0;
    LPSPropValue values = nullptr;
    // MAPI_W_ERRORS_RETURNED is a warning, not a failure: the array is filled and must be freed.
    // The draft has neither flags nor a sender, so those two slots keep their property id but
    // carry the type PT_ERROR instead of a value.
    ASSERT_EQ(
        message->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), MAPI_UNICODE, &count, &values),
        MAPI_W_ERRORS_RETURNED);
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(std::u16string(values[0].Value.lpszW), u"see you");
    EXPECT_EQ(values[1].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_MESSAGE_FLAGS)));
    EXPECT_EQ(values[2].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_SENDER_EMAIL_ADDRESS)));
    EXPECT_EQ(values[3].ulPropTag, PR_LAST_MODIFICATION_TIME);
    // A FILETIME holds its 64 bits as two 32-bit halves. The high half is widened before the
    // shift, because shifting a 32-bit value by 32 is undefined.
    uint64_t ticks = (static_cast<uint64_t>(values[3].Value.ft.dwHighDateTime) << 32) |
                     values[3].Value.ft.dwLowDateTime;
    EXPECT_EQ(ticks, Ticks("2024-03-05T10:00:00Z"));
    ASSERT_EQ(values[4].ulPropTag, PR_ENTRYID);
    // The id a message reports about itself has to be byte for byte the one its folder listed, so
    // that either can be used to open it.
    EXPECT_EQ(std::vector<BYTE>(values[4].Value.bin.lpb,
                                values[4].Value.bin.lpb + values[4].Value.bin.cb),
              ids[0]);
    // The strings and the binary id hang on the same allocation as the array, so this one call
    // ends them all. Nothing may point into the values afterwards.
    MAPIFreeBuffer(values);

    IMAPITable* recipients = nullptr;
    ASSERT_EQ(message->GetRecipientTable(0, &recipients), S_OK);
    std::vector<std::pair<std::u16string, std::u16string>> seen;
    for (;;) {
        LPSRowSet rows = nullptr;
        // Each call moves the table's cursor on by the rows it returns. The end is shown by S_OK
        // with an empty row set, not by an error, and that empty set has to be freed too.
        ASSERT_EQ(recipients->QueryRows(1, 0, &rows), S_OK);
        if (rows->cRows == 0) {
            FreeProws(rows);
            break;
        }
        // Both strings start anew for each row, so a row that lacks a name cannot inherit the one
        // before it.
        std::u16string name = u"(none)", address;
        for (ULONG i = 0; i < rows->aRow[0].cValues; ++i) {
            const SPropValue& value = rows->aRow[0].lpProps[i];
            if (value.ulPropTag == PR_DISPLAY_NAME) {
                name = value.Value.lpszW;
            } else if (value.ulPropTag == PR_EMAIL_ADDRESS) {
                address = value.Value.lpszW;
            } else if (value.ulPropTag == PR_ADDRTYPE) {
                EXPECT_EQ(std::u16string(value.Value.lpszW), u"SMS");
            } else if (value.ulPropTag == PR_RECIPIENT_TYPE) {
                EXPECT_EQ(value.Value.l, MAPI_TO);
            }
        }
        seen.emplace_back(name, address);
        FreeProws(rows);
    }
    recipients->Release();
    EXPECT_EQ(seen, (std::vector<std::pair<std::u16string, std::u16string>>{
                        {u"Anna", u"+15550142"}, {u"(none)", u"+15550124"}}));
    message->Release();
}

// The names and addresses of the rows left in a recipient table, "name <address>".
std::vector<std::u16string> RowsOf(IMAPITable* recipients) {
    // Reading starts at the table's cursor and never rewinds. Rows fetched earlier are missing
    // from the result, and a second call on the same table returns an empty list. A row without a
    // name gets "-", so the bare number +1 reads "- <+1>".
    std::vector<std::u16string> seen;
    for (;;) {
        LPSRowSet rows = nullptr;
        EXPECT_EQ(recipients->QueryRows(1, 0, &rows), S_OK);
        // EXPECT_EQ records a failure and carries on, unlike ASSERT_EQ, so the pointer may still
        // be null here and is tested before the row count is read.
        if (rows == nullptr || rows->cRows == 0) {
            FreeProws(rows);
            break;
        }
        std::u16string name = u"-", address;
        for (ULONG i = 0; i < rows->aRow[0].cValues; ++i) {
            const SPropValue& value = rows->aRow[0].lpProps[i];
            if (value.ulPropTag == PR_DISPLAY_NAME) {
                name = value.Value.lpszW;
            } else if (value.ulPropTag == PR_EMAIL_ADDRESS) {
                address = value.Value.lpszW;
            }
        }
        seen.push_back(name + u" <" + address + u">");
        FreeProws(rows);
    }
    return seen;
}

// The names and addresses of a message's recipient table, "name <address>".
std::vector<std::u16string> RecipientsOf(IMessage* message) {
    IMAPITable* recipients = nullptr;
    EXPECT_EQ(message->GetRecipientTable(0, &recipients), S_OK);
    if (recipients == nullptr) {
        // An empty list is also what a message without recipients gives. The two differ only in
        // the failure that the expectation above has already recorded.
        return {};
    }
    std::vector<std::u16string> seen = RowsOf(recipients);
    recipients->Release();
    return seen;
}

// Sets a message's recipients to `numbers` (MODRECIP_ADD adds them instead).
HRESULT SetRecipients(IMessage* message, ULONG flags, std::vector<std::u16string> numbers) {
    // The vector gets its full size at once because the address list stores pointers to its
    // elements, and growing it later would move them.
    std::vector<SPropValue> values(numbers.size());
    // An ADRLIST ends in an array of entries whose length is not part of its type. The macro gives
    // the bytes needed for the header and this many entries, and the list is laid out in that raw
    // buffer.
    std::vector<BYTE> list(CbNewADRLIST(numbers.size()));
    auto* adrlist = reinterpret_cast<LPADRLIST>(list.data());
    adrlist->cEntries = static_cast<ULONG>(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) {
        values[i].ulPropTag = PR_EMAIL_ADDRESS;
        values[i].Value.lpszW = numbers[i].data();
        // The entry holds a reserved zero, the number of properties, and a pointer to them. The
        // property in turn points at text owned by the by-value parameter, so the list is valid
        // only until this function returns.
        adrlist->aEntries[i] = {0, 1, &values[i]};
    }
    return message->ModifyRecipients(flags, adrlist);
}

// A recipient table lists the recipients as they were when it was asked for.
TEST_F(MapiFolder, ARecipientTableKeepsTheRecipientsItWasMadeFrom) {
    OpenSmsFolder drafts(PR_CE_IPM_DRAFTS_ENTRYID);
    IMessage* message = nullptr;
    ASSERT_EQ(drafts.folder->CreateMessage(nullptr, 0, &message), S_OK);
    IMAPITable* empty = nullptr;
    // One table is taken before there are any recipients and another after +1 and +2 are added.
    // Both are read only after the list was replaced by +3, so a table that looked at the message
    // while being read would show +3 instead.
    ASSERT_EQ(message->GetRecipientTable(0, &empty), S_OK);
    ASSERT_EQ(SetRecipients(message, MODRECIP_ADD, {u"+1", u"+2"}), S_OK);
    IMAPITable* two = nullptr;
    ASSERT_EQ(message->GetRecipientTable(0, &two), S_OK);
    // Without MODRECIP_ADD the call replaces the whole list: +1 and +2 go and +3 stays alone. The
    // later call with the flag appends, giving +3 and +4.
    ASSERT_EQ(SetRecipients(message, 0, {u"+3"}), S_OK);
    EXPECT_EQ(RowsOf(empty), std::vector<std::u16string>{});
    EXPECT_EQ(RowsOf(two), (std::vector<std::u16string>{u"- <+1>", u"- <+2>"}));
    EXPECT_EQ(RecipientsOf(message), std::vector<std::u16string>{u"- <+3>"});
    ASSERT_EQ(SetRecipients(message, MODRECIP_ADD, {u"+4"}), S_OK);
    EXPECT_EQ(RecipientsOf(message), (std::vector<std::u16string>{u"- <+3>", u"- <+4>"}));
    empty->Release();
    two->Release();
    message->Release();
}

// Messages opened while their folder is listed, as a folder read does: those without a
// sender come with the recipients read along the listing, in both orders, whichever of
// them are opened and whichever have recipients.
TEST_F(MapiFolder, MessagesOpenedWhileListedHaveTheirOwnRecipients) {
    // By these times the descending order is m3, m1, m2, m0, m4. It differs from creation order in
    // both directions, so recipients matched to messages by position in the wrong order would land
    // on the wrong subject.
    const char* times[] = {"2024-03-05T10:00:00Z", "2024-03-07T10:00:00Z", "2024-03-06T10:00:00Z",
                           "2024-03-08T10:00:00Z", "2024-03-04T10:00:00Z"};
    for (int i = 0; i < 5; ++i) {
        StoredMessage message;
        message.subject = "m" + std::to_string(i);
        message.deliveryTime = Ticks(times[i]);
        for (int r = 0; r < i % 3; ++r) { // none, one, two
            message.recipients.push_back({"R" + std::to_string(i) + std::to_string(r),
                                          "+" + std::to_string(i) + std::to_string(r)});
        }
        if (i == 2) {
            message.sender = "+15550100"; // a sender: listed without its recipients
        }
        device.Deliver(Folder::Outbox, message);
    }
    // The expectation is keyed by subject, so it holds for whichever row a message was opened
    // from. m2 has a sender and is still expected to give both of its recipients when its own
    // table is asked for.
    const std::map<std::u16string, std::vector<std::u16string>> expected = {
        {u"m0", {}},
        {u"m1", {u"R10 <+10>"}},
        {u"m2", {u"R20 <+20>", u"R21 <+21>"}},
        {u"m3", {}},
        {u"m4", {u"R40 <+40>"}}};

    OpenSmsFolder outbox(PR_IPM_OUTBOX_ENTRYID);
    for (ULONG order : {TABLE_SORT_DESCEND, TABLE_SORT_ASCEND}) {
        // Opens all rows, every second one, or every third one, so the listing also passes over
        // messages whose recipients nobody asks for.
        for (int skip : {0, 1, 2}) {
            // A new table for each pass starts at the first row. It stays open while the messages
            // are opened and read, which is the situation under test.
            IMAPITable* contents = nullptr;
            ASSERT_EQ(outbox.folder->GetContentsTable(0, &contents), S_OK);
            SizedSSortOrderSet(1, sort) = {1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, order}}};
            ASSERT_EQ(contents->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0), S_OK);
            int opened = 0;
            for (int row = 0;; ++row) {
                LPSRowSet rows = nullptr;
                ASSERT_EQ(contents->QueryRows(1, 0, &rows), S_OK);
                if (rows->cRows == 0) {
                    FreeProws(rows);
                    break;
                }
                // No columns were chosen, so this relies on the entry id being the first of the
                // table's default columns.
                const SBinary& id = rows->aRow[0].lpProps[0].Value.bin;
                // The id points into the row set, so its bytes are copied before the rows are
                // freed.
                std::vector<BYTE> entry(id.lpb, id.lpb + id.cb);
                FreeProws(rows);
                // With skip 1 the rows 0, 2 and 4 are opened, with skip 2 the rows 0 and 3. That
                // makes the 5, 3 and 2 messages counted after the loop.
                if (skip != 0 && row % (skip + 1) != 0) {
                    continue; // listed, not opened
                }
                IMessage* message = outbox.Open(entry);
                ASSERT_NE(message, nullptr);
                const std::u16string subject = TextOf(message, PR_SUBJECT);
                EXPECT_EQ(RecipientsOf(message), expected.at(subject))
                    << "order " << order << ", every " << skip + 1 << ", "
                    << std::string(subject.begin(), subject.end());
                message->Release();
                ++opened;
            }
            EXPECT_EQ(opened, skip == 0 ? 5 : skip == 1 ? 3 : 2);
            contents->Release();
        }
    }
}

TEST_F(MapiFolder, ARowCanHoldSeveralRowsAndTheColumnsChosen) {
    for (int i = 0; i < 5; ++i) {
        device.Deliver(Folder::Inbox, Sms("m" + std::to_string(i), "+1", 1000 + i));
    }
    OpenSmsFolder inbox(PR_CE_IPM_INBOX_ENTRYID);
    IMAPITable* contents = nullptr;
    ASSERT_EQ(inbox.folder->GetContentsTable(0, &contents), S_OK);
    // The chosen columns also fix their order in a row: property 0 is the subject and property 1
    // the message status.
    SizedSPropTagArray(2, columns) = {2, {PR_SUBJECT, PR_MSG_STATUS}};
    ASSERT_EQ(contents->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
    LPSRowSet rows = nullptr;
    ASSERT_EQ(contents->QueryRows(3, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 3u);
    EXPECT_EQ(std::u16string(rows->aRow[2].lpProps[0].Value.lpszW), u"m2"); // creation order
    EXPECT_EQ(rows->aRow[2].lpProps[1].Value.l, MSGSTATUS_RECTYPE_SMS);
    FreeProws(rows);
    // The cursor stands after the first three rows. Asking for ten of the two that are left is no
    // error and returns just those two.
    ASSERT_EQ(contents->QueryRows(10, 0, &rows), S_OK);
    EXPECT_EQ(rows->cRows, 2u);
    FreeProws(rows);
    // Two sort keys with no categories. The table takes a single key, as the other tests use it,
    // and answers more with MAPI_E_TOO_COMPLEX.
    SizedSSortOrderSet(2, twoKeys) = {2, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, 0}, {PR_SUBJECT, 0}}};
    EXPECT_EQ(contents->SortTable(reinterpret_cast<LPSSortOrderSet>(&twoKeys), 0),
              MAPI_E_TOO_COMPLEX);
    contents->Release();
}

TEST_F(MapiFolder, ManyRowsAskedForAtOnceComeInOrder) {
    for (int i = 0; i < 9; ++i) {
        device.Deliver(Folder::Inbox, Sms("m" + std::to_string(i), "+1", 1000 + i));
    }
    OpenSmsFolder inbox(PR_CE_IPM_INBOX_ENTRYID);
    IMAPITable* contents = nullptr;
    ASSERT_EQ(inbox.folder->GetContentsTable(0, &contents), S_OK);
    SizedSPropTagArray(1, columns) = {1, {PR_SUBJECT}};
    ASSERT_EQ(contents->SetColumns(reinterpret_cast<LPSPropTagArray>(&columns), 0), S_OK);
    LPSRowSet rows = nullptr;
    // Asks for more rows than there are, so one call has to deliver all nine.
    ASSERT_EQ(contents->QueryRows(20, 0, &rows), S_OK);
    ASSERT_EQ(rows->cRows, 9u);
    for (ULONG i = 0; i < rows->cRows; ++i) {
        // The expected subject is built from a single character after '0', which works only while
        // there are at most ten messages.
        EXPECT_EQ(std::u16string(rows->aRow[i].lpProps[0].Value.lpszW),
                  u"m" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    }
    FreeProws(rows);
    contents->Release();
}

TEST_F(MapiFolder, OpeningAFolderIdOrAMessageOfAnotherStoreIsTold) {
    device.Deliver(Folder::Inbox, Sms("hello", "+1", 1000));
    OpenSmsFolder inbox(PR_CE_IPM_INBOX_ENTRYID);
    auto ids = inbox.EntryIds(TABLE_SORT_DESCEND);
    ASSERT_EQ(ids.size(), 1u);

    SizedSPropTagArray(1, tags) = {1, {PR_ENTRYID}};
    ULONG count = 0;
    LPSPropValue folderId = nullptr;
    ASSERT_EQ(
        inbox.folder->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &count, &folderId),
        S_OK);
    ULONG type = 0;
    IUnknown* opened = nullptr;
    // OpenEntry takes ids of folders as well as of messages and tells through the type which one
    // it opened. The interface has to be released like any other.
    ASSERT_EQ(inbox.store->OpenEntry(folderId->Value.bin.cb,
                                     reinterpret_cast<LPENTRYID>(folderId->Value.bin.lpb), nullptr,
                                     0, &type, &opened),
              S_OK);
    EXPECT_EQ(type, MAPI_FOLDER);
    opened->Release();
    MAPIFreeBuffer(folderId);

    std::vector<BYTE> otherStore = ids[0];
    // XOR with a nonzero mask is sure to change the byte. An id naming another store is refused as
    // invalid, while an id of this store whose message does not exist is reported as not found, so
    // callers can tell the two apart.
    otherStore[5] ^= 0x7F; // the store's id
    EXPECT_EQ(inbox.store->OpenEntry(static_cast<ULONG>(otherStore.size()),
                                     reinterpret_cast<LPENTRYID>(otherStore.data()), nullptr, 0,
                                     &type, &opened),
              MAPI_E_INVALID_ENTRYID);
    std::vector<BYTE> gone = ids[0];
    gone[9] ^= 0x40; // the message's id
    EXPECT_EQ(inbox.store->OpenEntry(static_cast<ULONG>(gone.size()),
                                     reinterpret_cast<LPENTRYID>(gone.data()), nullptr, 0, &type,
                                     &opened),
              MAPI_E_NOT_FOUND);
    // The variable still held the folder released above when the failing calls began, so a null
    // here shows that a failed OpenEntry clears the caller's pointer.
    EXPECT_EQ(opened, nullptr);
}

// Every property of a message (GetProps with no tags) and its recipients, as one text.
std::string Described(IMessage* message) {
    ULONG count = 0;
    LPSPropValue values = nullptr;
    std::ostringstream out;
    HRESULT hr = message->GetProps(nullptr, MAPI_UNICODE, &count, &values);
    // The result code comes first, so a read that fails differs from one that finds nothing. The
    // hex setting stays on the stream, and all numbers after it are hex too.
    out << std::hex << hr;
    for (ULONG i = 0; i < count; ++i) {
        const SPropValue& value = values[i];
        out << " " << value.ulPropTag << "=";
        switch (PROP_TYPE(value.ulPropTag)) {
        case PT_UNICODE:
            // Characters are written as the numbers of their UTF-16 units, so non-ASCII text and
            // surrogate pairs compare exactly and need no conversion.
            for (const char16_t* c = value.Value.lpszW; *c != 0; ++c) {
                out << static_cast<unsigned>(*c) << ",";
            }
            break;
        case PT_BINARY:
            for (ULONG b = 0; b < value.Value.bin.cb; ++b) {
                out << static_cast<unsigned>(value.Value.bin.lpb[b]) << ",";
            }
            break;
        case PT_SYSTIME:
            out << value.Value.ft.dwHighDateTime << ":" << value.Value.ft.dwLowDateTime;
            break;
        // Other types are written through the 32-bit integer member of the value union.
        default: out << value.Value.l;
        }
    }
    MAPIFreeBuffer(values);
    for (const std::u16string& recipient : RecipientsOf(message)) {
        out << " to " << std::string(recipient.begin(), recipient.end());
    }
    return out.str();
}

// A message opened from the row a listing stands on answers as one opened on its own,
// whatever the listing does before it is read: stays, moves on (here or on another thread
// while the message is being read), is sorted again or released, or the store is written.
TEST_F(MapiFolder, AMessageOpenedFromAListingAnswersAsOneOpenedOnItsOwn) {
    // The subject mixes two-byte UTF-8 letters with a character outside the 16-bit range, which
    // takes two UTF-16 units. The sender carries a quoted name besides the number.
    StoredMessage received = Sms("Grüße \xF0\x9F\x98\x80 and more than sixteen", "\"Anna\" <+1555>",
                                 Ticks("2024-03-06T10:00:00Z"));
    received.flags = 0;
    device.Deliver(Folder::Outbox, received);
    StoredMessage draft;
    draft.subject = "";
    draft.modificationTime = Ticks("2024-03-05T10:00:00Z");
    draft.recipients = {{std::string("Bo"), "+1"}, {std::nullopt, "+2"}};
    device.Deliver(Folder::Outbox, draft);

    StoredMessage longer; // texts longer than a message keeps inline
    longer.subject = std::string(800, 's');
    longer.sender = std::string(300, '1');
    longer.deliveryTime = Ticks("2024-03-07T10:00:00Z");
    device.Deliver(Folder::Outbox, longer);

    OpenSmsFolder outbox(PR_IPM_OUTBOX_ENTRYID);
    // Newest first, this makes row 0 the message with the long texts, row 1 the received one and
    // row 2 the draft, which has no delivery time.
    std::vector<std::vector<BYTE>> ids = outbox.EntryIds(TABLE_SORT_DESCEND);
    ASSERT_EQ(ids.size(), 3u);
    std::vector<std::string> alone; // opened with no listing open
    for (const auto& id : ids) {
        IMessage* message = outbox.Open(id);
        alone.push_back(Described(message));
        message->Release();
    }
    // Neighbouring messages must have different descriptions. Otherwise an answer taken from the
    // next row after the table moves would pass unnoticed.
    ASSERT_NE(alone[0], alone[1]);
    ASSERT_NE(alone[1], alone[2]);

    enum class Then { Stays, MovesOn, MovesOnElsewhere, IsSortedAgain, IsReleased, StoreWritten };
    for (Then then : {Then::Stays, Then::MovesOn, Then::MovesOnElsewhere, Then::IsSortedAgain,
                      Then::IsReleased, Then::StoreWritten}) {
        for (size_t row = 0; row < ids.size(); ++row) {
            IMAPITable* contents = nullptr;
            ASSERT_EQ(outbox.folder->GetContentsTable(0, &contents), S_OK);
            SizedSSortOrderSet(1,
                               sort) = {1, 0, 0, {{PR_MESSAGE_DELIVERY_TIME, TABLE_SORT_DESCEND}}};
            ASSERT_EQ(contents->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0), S_OK);
            IMessage* message = nullptr;
            // Rows are fetched one at a time and only the last is opened, so the table stands on
            // exactly the row whose message is then examined.
            for (size_t at = 0; at <= row; ++at) {
                LPSRowSet rows = nullptr;
                ASSERT_EQ(contents->QueryRows(1, 0, &rows), S_OK);
                ASSERT_EQ(rows->cRows, 1u);
                if (at == row) {
                    const SBinary& id = rows->aRow[0].lpProps[0].Value.bin;
                    message = outbox.Open(std::vector<BYTE>(id.lpb, id.lpb + id.cb));
                }
                FreeProws(rows);
            }
            ASSERT_NE(message, nullptr);
            // On the last row this asks past the end, which is still expected to answer S_OK, with
            // an empty set to free.
            auto moveOn = [contents] {
                LPSRowSet rows = nullptr;
                EXPECT_EQ(contents->QueryRows(1, 0, &rows), S_OK);
                FreeProws(rows);
            };
            // The case is printed as its position in the enumeration, counted from 0, so "case 2"
            // is the one that moves on in another thread.
            const std::string context =
                "case " + std::to_string(static_cast<int>(then)) + ", row " + std::to_string(row);
            switch (then) {
            case Then::Stays: break;
            case Then::MovesOn: moveOn(); break;
            case Then::MovesOnElsewhere: {
                // The table moves while this thread reads the message, so the two may overlap in
                // either order. The join comes before the table is released below, as the thread
                // still uses it.
                std::thread elsewhere(moveOn);
                EXPECT_EQ(Described(message), alone[row]) << context;
                elsewhere.join();
                break;
            }
            case Then::IsSortedAgain:
                ASSERT_EQ(contents->SortTable(reinterpret_cast<LPSSortOrderSet>(&sort), 0), S_OK);
                break;
            case Then::IsReleased:
                contents->Release();
                // Cleared so that the common clean-up at the end of the pass does not release the
                // table a second time.
                contents = nullptr;
                break;
            case Then::StoreWritten:
                // The write goes to a folder other than the listed one, so the descriptions taken
                // at the start remain the right answer.
                device.Deliver(Folder::Inbox, Sms("elsewhere", "+3", 1000));
                break;
            }
            // In the threaded case this is a second read, made when the table has certainly moved.
            EXPECT_EQ(Described(message), alone[row]) << context;
            message->Release();
            if (contents != nullptr) {
                contents->Release();
            }
        }
    }
}

TEST_F(MapiFolder, AMessageOpenedReadOnlyRefusesChanges) {
    device.Deliver(Folder::Inbox, Sms("hello", "+1", 1000));
    OpenSmsFolder inbox(PR_CE_IPM_INBOX_ENTRYID);
    IMessage* message = inbox.Open(inbox.EntryIds(TABLE_SORT_DESCEND).at(0));
    SPropValue subject;
    subject.ulPropTag = PR_SUBJECT;
    subject.Value.lpszW = const_cast<LPWSTR>(u"changed");
    EXPECT_EQ(message->SetProps(1, &subject, nullptr), MAPI_E_NO_ACCESS);
    EXPECT_EQ(message->SubmitMessage(0), MAPI_E_NO_ACCESS);
    // Reads the subject again after both refusals, since a change could have been applied to the
    // open message even though the call returned an error.
    EXPECT_EQ(TextOf(message, PR_SUBJECT), u"hello");
    message->Release();
}

} // namespace
