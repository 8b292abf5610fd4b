// Reading a folder into the message table: order, limits, the fields of a record,
// and every failure on the way.
#include "store_test_support.h"

namespace {

using FolderReaderTest = StoreTest;

// Reads a folder through a fresh session, as the folder view does.
struct ReadResult {
    // make_unique value-initialises the table, so it starts out all zero. The tests rely on that
    // when they look at records[0] after a read that stored nothing.
    std::unique_ptr<MessageTable> table = std::make_unique<MessageTable>();
    LONG error = 0;
};
// The session lives only inside this function. Its error is copied out before the destructor runs,
// and by the time the caller has the result the session is gone, so live counts can be checked at
// once. The error covers opening the folder as well as reading it.
ReadResult Read(FolderId folder) {
    ReadResult result;
    StoreSession session(folder);
    session.ReadFolder(result.table.get());
    result.error = session.LastError();
    return result;
}

TEST_F(FolderReaderTest, AFullerFolderGivesItsTwoHundredNewestNewestFirst) {
    std::string lines;
    for (int i = 0; i < 250; ++i) {
        // Delivered in a scrambled order, one minute apart.
        int minute = (i * 97) % 250;
        char line[200];
        // The subject carries the minute, which lets the order be checked by text alone. Minute
        // 249 becomes "m249", delivered at 04:09.
        std::snprintf(
            line, sizeof line,
            "{\"folder\": \"inbox\", \"subject\": \"m%d\", \"flags\": 1,"
            " \"sender\": \"+1555%04d\", \"delivery_time\": \"2024-03-05T%02d:%02d:00Z\"}\n",
            minute, minute, minute / 60, minute % 60);
        lines += line;
    }
    std::string error;
    ASSERT_TRUE(device.Store().ImportJsonLines(lines, &error)) << error;

    ReadResult result = Read(FolderInbox);
    EXPECT_EQ(result.error, 0);
    // An assertion rather than an expectation, because the loop below indexes 200 records.
    ASSERT_EQ(result.table->count, 200);
    for (int i = 0; i < 200; ++i) {
        // Record 0 is m249 and record 199 is m50; the fifty oldest, m0 to m49, are left out.
        EXPECT_EQ(Text(result.table->records[i].body), U16("m" + std::to_string(249 - i))) << i;
    }
    EXPECT_EQ(TimeOf(result.table->records[0]), Ticks("2024-03-05T04:09:00Z"));
    EXPECT_GT(TimeOf(result.table->records[0]), TimeOf(result.table->records[199]));
}

TEST_F(FolderReaderTest, AnEmptyFolderLeavesTheTableEmpty) {
    ReadResult result = Read(FolderOutbox);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.table->count, 0);
    EXPECT_EQ(result.table->records[0].body[0], 0);
}

// The 600 characters of text are more than a body takes, so this also shows the plain cut to 479.
// The quoted part of the sender lands in the name, the bracketed part in the number.
TEST_F(FolderReaderTest, ARecordTakesTextFlagsSenderAndTime) {
    device.Deliver(Folder::Inbox, Sms(std::string(600, 'x'), "\"Anna\" <+15550142>",
                                      Ticks("2024-03-05T10:00:00Z"), MSGFLAG_READ));
    ReadResult result = Read(FolderInbox);
    ASSERT_EQ(result.table->count, 1);
    const MessageRecord& record = result.table->records[0];
    EXPECT_EQ(Text(record.body), std::u16string(479, u'x'));
    EXPECT_EQ(record.flags, MSGFLAG_READ);
    EXPECT_EQ(Text(record.name), u"Anna");
    EXPECT_EQ(Text(record.number), u"+15550142");
    EXPECT_EQ(TimeOf(record), Ticks("2024-03-05T10:00:00Z"));
    EXPECT_EQ(record.mode, 0);
}

TEST_F(FolderReaderTest, TheCutAt479NeverSplitsACharacter) {
    const std::string grin = "\xF0\x9F\x98\x80"; // one character, two units
    struct Case {
        const char* what;
        std::string text;
        std::u16string body;
    };
    // The limit counts UTF-16 units. After 478 letters the emoji would fill units 479 and 480, so
    // both go and 478 remain; after 477 it ends exactly at 479 and stays. In the flag case the
    // first half alone would fit, yet the whole flag is dropped, since half of it would show as
    // something else.
    const Case cases[] = {
        {"pair across the cut is dropped whole", std::string(478, 'x') + grin + "tail",
         std::u16string(478, u'x')},
        {"pair ending at the cut is kept", std::string(477, 'x') + grin + "tail",
         std::u16string(477, u'x') + u"\U0001F600"},
        {"pair after the cut", std::string(479, 'x') + grin, std::u16string(479, u'x')},
        // Nor inside a letter with its accent, or an emoji sequence.
        {"accent after the cut", std::string(478, 'x') + "e\xCC\x81", std::u16string(478, u'x')},
        {"flag across the cut", std::string(477, 'x') + "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA",
         std::u16string(477, u'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Emptying the tables leaves each case with a single message, so records[0] is always the
        // text under test.
        Sql("DELETE FROM recipients; DELETE FROM messages");
        device.Deliver(Folder::Inbox, Sms(c.text, "+15550142", Ticks("2024-03-05T10:00:00Z"), 0));
        ReadResult result = Read(FolderInbox);
        ASSERT_EQ(result.table->count, 1);
        EXPECT_EQ(Text(result.table->records[0].body), c.body);
    }
}

TEST_F(FolderReaderTest, MissingFlagsAndTimesHaveTheirStandIns) {
    StoredMessage noFlags = Sms("no flags", "+1", Ticks("2024-03-05T12:00:00Z"));
    // Absent flags differ from flags of 0: they must come out as -1.
    noFlags.flags.reset();
    StoredMessage modifiedOnly;
    modifiedOnly.subject = "modified only";
    modifiedOnly.sender = "+2";
    modifiedOnly.modificationTime = Ticks("2024-03-04T12:00:00Z");
    StoredMessage noTimes;
    noTimes.subject = "no times";
    noTimes.sender = "+3";
    device.Deliver(Folder::Inbox, noFlags);
    device.Deliver(Folder::Inbox, modifiedOnly);
    device.Deliver(Folder::Inbox, noTimes);

    ReadResult result = Read(FolderInbox);
    EXPECT_EQ(result.error, 0);
    ASSERT_EQ(result.table->count, 3);
    EXPECT_EQ(Text(result.table->records[0].body), u"no flags");
    EXPECT_EQ(result.table->records[0].flags, -1);
    // Without a delivery time a message sorts last and shows its modification time.
    EXPECT_EQ(TimeOf(result.table->records[1]) + TimeOf(result.table->records[2]),
              Ticks("2024-03-04T12:00:00Z"));
    // The order of the two messages without a delivery time is not fixed, so the body decides
    // which time is expected. The sum above works either way, because one of the two times is 0.
    for (int i = 1; i < 3; ++i) {
        const MessageRecord& record = result.table->records[i];
        EXPECT_EQ(TimeOf(record),
                  Text(record.body) == u"no times" ? 0 : Ticks("2024-03-04T12:00:00Z"));
    }
}

TEST_F(FolderReaderTest, AMessageWithoutTextEndsTheReadKeepingTheEarlierOnes) {
    // The falling times put the message without a subject last in the newest-first order, so two
    // records are complete when the read reaches it.
    device.Deliver(Folder::Inbox, Sms("newest", "+1", 3000));
    device.Deliver(Folder::Inbox, Sms("middle", "+1", 2000));
    StoredMessage noSubject = Sms("", "+1", 1000);
    // The subject is removed, not just empty; it is the missing property that ends the read with
    // 50014.
    noSubject.subject.reset();
    device.Deliver(Folder::Inbox, noSubject);
    ReadResult result = Read(FolderInbox);
    EXPECT_EQ(result.error, 50014);
    ASSERT_EQ(result.table->count, 2);
    EXPECT_EQ(Text(result.table->records[1].body), u"middle");
}

// With no sender to parse, name and number are filled from the recipients, joined by semicolons in
// their stored order and with none at the end.
TEST_F(FolderReaderTest, ADraftWithoutSenderShowsAllItsRecipients) {
    StoredMessage draft;
    draft.subject = "Dinner on Friday?";
    draft.modificationTime = Ticks("2024-03-05T21:05:00Z");
    draft.recipients = {{std::string("Anna Keller"), "+15550142"},
                        {std::string("Marco"), "+15550124"}};
    device.Deliver(Folder::Drafts, draft);
    ReadResult result = Read(FolderDrafts);
    EXPECT_EQ(result.error, 0);
    ASSERT_EQ(result.table->count, 1);
    EXPECT_EQ(Text(result.table->records[0].name), u"Anna Keller;Marco");
    EXPECT_EQ(Text(result.table->records[0].number), u"+15550142;+15550124");
}

TEST_F(FolderReaderTest, RecipientTextsStopBeforeTheFieldIsFull) {
    StoredMessage draft;
    draft.subject = "to many";
    // The first number is cut to 50; later ones go whole while they fit in 1023.
    draft.recipients.push_back({std::nullopt, std::string(60, '1')});
    // Forty are more than can fit. Each adds a semicolon and 30 characters, so after 31 of them
    // the text has 1011, and one more would make 1042, past 1023.
    for (int i = 0; i < 40; ++i) {
        draft.recipients.push_back({std::nullopt, std::string(30, 'a' + i % 26)});
    }
    device.Deliver(Folder::Drafts, draft);
    ReadResult result = Read(FolderDrafts);
    ASSERT_EQ(result.table->count, 1);
    std::u16string number = Text(result.table->records[0].number);
    EXPECT_EQ(number.substr(0, 51), std::u16string(50, u'1') + u";");
    EXPECT_EQ(number.size(), 50u + 31u * 31u); // 31 more fit: 50 + 31 * 31 = 1011
    // Recipients without a name add nothing here, not even a semicolon.
    EXPECT_EQ(Text(result.table->records[0].name), u"");
}

// Times rise with i, so m2 is read first. With five GetProps calls per message, calls 1 to 5
// belong to m2 and 6 to 10 to m1. A failure in the second group therefore leaves one complete
// record.
TEST_F(FolderReaderTest, EachFailureOfTheReadHasItsCodeAndReleasesEverything) {
    for (int i = 0; i < 3; ++i) {
        device.Deliver(Folder::Inbox, Sms("m" + std::to_string(i), "+1", 1000 + i));
    }
    struct Case {
        const char* rule;
        LONG code;
        int count; // records complete before the failure
    };
    // Each message is read as: subject, entry id, flags, sender, delivery time.
    const Case cases[] = {
        {"IMAPIFolder::GetContentsTable", 50003, 0},
        {"IMAPITable::SetColumns@contents", 50015, 0},
        {"IMAPITable::SortTable@contents", 50016, 0},
        {"IMAPITable::QueryRows@contents:2", 50007, 1},
        {"IMsgStore::OpenEntry:3", 50008, 1}, // the folder was the first entry opened
        {"IMessage::GetProps:6", 50014, 1},   // the second message's subject
        {"IMessage::GetProps:8", 50014, 1},   // its flags
        {"IMessage::GetProps:9", 50014, 1},   // its sender
        {"IMessage::GetProps:10", 50014, 1},  // its delivery time
        {"IMessage::GetProps:7", 0, 3},       // the entry id is read and not needed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        handset::faults::Clear();
        // A rule that was not accepted would let the read succeed and make the case meaningless.
        ASSERT_TRUE(handset::faults::AddFromText(c.rule));
        ReadResult result = Read(FolderInbox);
        EXPECT_EQ(result.error, c.code);
        EXPECT_EQ(result.table->count, c.count);
        EXPECT_EQ(Text(result.table->records[0].body), c.count ? u"m2" : u"");
        // Checked in every pass, not just at teardown, so that a leak is reported under the rule
        // that caused it.
        ExpectAllReleased();
    }
}

// A modification time that is simply absent gives 0, but a failed call for it ends the read. The
// draft has no delivery time, which is what makes the sixth call happen.
TEST_F(FolderReaderTest, ALostModificationTimeReadIsAFailureToo) {
    StoredMessage draft;
    draft.subject = "draft";
    draft.sender = "+1";
    device.Deliver(Folder::Drafts, draft);
    // subject, entry id, flags, sender, delivery time, then the modification time.
    ASSERT_TRUE(handset::faults::AddFromText("IMessage::GetProps:6"));
    ReadResult result = Read(FolderDrafts);
    EXPECT_EQ(result.error, 50014);
    // The record being filled when the failure came is not counted.
    EXPECT_EQ(result.table->count, 0);
}

TEST_F(FolderReaderTest, ARecipientTableThatCannotBeHadIsNotedAndTheReadGoesOn) {
    StoredMessage draft;
    draft.subject = "draft";
    draft.recipients = {{std::nullopt, "+15550142"}};
    device.Deliver(Folder::Drafts, draft);
    device.Deliver(Folder::Drafts, draft);
    // Only the first call fails, so the first draft read loses its recipients and the second keeps
    // them.
    ASSERT_TRUE(handset::faults::AddFromText("IMessage::GetRecipientTable:1"));
    ReadResult result = Read(FolderDrafts);
    // The code stays set although the next draft was read without trouble, so an error here does
    // not mean that the table is incomplete.
    EXPECT_EQ(result.error, 50017);
    ASSERT_EQ(result.table->count, 2);
    EXPECT_EQ(Text(result.table->records[0].number), u"");
    EXPECT_EQ(Text(result.table->records[1].number), u"+15550142");
}

// Unlike a recipient table that cannot be opened, a fetch that fails midway leaves the error at 0.
// The recipient fetched before it stays in the record.
TEST_F(FolderReaderTest, AFailedRecipientFetchEndsOnlyTheRecipients) {
    StoredMessage draft;
    draft.subject = "draft";
    draft.recipients = {{std::nullopt, "+15550142"}, {std::nullopt, "+15550124"}};
    device.Deliver(Folder::Drafts, draft);
    ASSERT_TRUE(handset::faults::AddFromText("IMAPITable::QueryRows@recipients:2"));
    ReadResult result = Read(FolderDrafts);
    EXPECT_EQ(result.error, 0);
    ASSERT_EQ(result.table->count, 1);
    EXPECT_EQ(Text(result.table->records[0].number), u"+15550142");
}

// Needs no device or session, hence the plain TEST without the fixture.
TEST(ParseSender, SplitsNameAndNumber) {
    struct Case {
        std::u16string address;
        std::u16string name;
        std::u16string number;
    };
    const std::u16string longName(70, u'n');
    // Text with neither a closed quoted name nor a filled pair of brackets in the right order goes
    // whole into the number, as with a lone quote, "<>" or reversed brackets. A closed name
    // without brackets leaves the number empty. Name and number are each cut to 50. In the last
    // case the bracket sits at index 264, beyond the 255 characters examined.
    const Case cases[] = {
        {u"\"Anna Keller\" <+15550142>", u"Anna Keller", u"+15550142"},
        {u"+15550142", u"", u"+15550142"},
        {u"\"+15550142", u"", u"\"+15550142"},
        {u"\"Anna Keller\"", u"Anna Keller", u""},
        {u"+1555>0142<", u"", u"+1555>0142<"},
        {u"\"" + longName + u"\" <+1>", std::u16string(50, u'n'), u"+1"},
        {u"<>", u"", u"<>"},
        {u"\"\" <+1>", u"", u"+1"},
        {u"", u"", u""},
        {std::u16string(60, u'9'), u"", std::u16string(50, u'9')},
        // Only the first 255 characters are looked at: the bracket beyond is not seen.
        {u"\"a\" " + std::u16string(260, u' ') + u"<+1>", u"a", u""},
    };
    for (const Case& c : cases) {
        auto record = std::make_unique<MessageRecord>();
        *record = MessageRecord{};
        ParseSender(c.address.c_str(), record.get());
        EXPECT_EQ(Text(record->name), c.name) << std::string(c.address.begin(), c.address.end());
        EXPECT_EQ(Text(record->number), c.number)
            << std::string(c.address.begin(), c.address.end());
    }
}

} // namespace
