// Send through a session on Drafts, its failures, and Cancel Compose.
#include <windows.h>

#include <ostream>

#include "handset/faults.h"
#include "handset/message_store.h"
#include "screens/compose_fields.h"
#include "screens_test.h"
#include "signature/signature.h"

using handset::mapi::Folder;
using handset::mapi::StoredMessage;
using nlohmann::json;

namespace {

// Keeps the order of the recipients, so a comparison with the result also checks their order.
std::vector<std::string> Addresses(const StoredMessage& message) {
    std::vector<std::string> addresses;
    for (const auto& recipient : message.recipients) {
        addresses.push_back(recipient.address);
    }
    return addresses;
}

// A text of `length` characters whose every position can be told apart from its neighbours.
std::string Numbered(size_t length) {
    std::string text;
    for (size_t i = 0; text.size() < length; ++i) {
        // Ten digits and then a letter, "0123456789a0123456789b" and so on. The letter changes
        // with each group of eleven, so the pattern repeats only after 286 characters, and a lost
        // or doubled piece shows up in a comparison.
        text += std::to_string(i % 10);
        if (i % 10 == 9) {
            text += 'a' + static_cast<char>((i / 10) % 26);
        }
    }
    // The last pass may add a digit and a letter at once and overshoot by one character.
    text.resize(length);
    return text;
}

// The folders and the live counts describe the end of a send, so the tests using these checks call
// them after Finish(), except where a send was refused and the screen is still open.
class ScreensSend : public ScreensTest {
  protected:
    void ExpectNothingSent() {
        // Two different names meet here: before the parenthesis Folder is the fixture's method,
        // while before "::" the compiler looks only for scopes and finds the enumeration.
        EXPECT_TRUE(Folder(Folder::SentItems).empty());
        // Drafts and Outbox are checked as well, since a send that stops halfway could leave its
        // message there.
        EXPECT_TRUE(Folder(Folder::Drafts).empty());
        EXPECT_TRUE(Folder(Folder::Outbox).empty());
    }
    // Sent Items holds exactly one message, with this text and these addresses.
    void ExpectOneSent(const std::string& subject, const std::vector<std::string>& addresses) {
        auto sent = Folder(Folder::SentItems);
        // Guards sent[0]. It ends only this helper, and the calling test goes on with the failure
        // recorded.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].subject, subject);
        EXPECT_EQ(Addresses(sent[0]), addresses);
    }
    // Every messaging object and buffer of the send has been released.
    void ExpectSessionGone() {
        // Both counts cover the whole process, so a single unreleased object or buffer shows here.
        EXPECT_EQ(handset::mapi::LiveInterfaces(), 0u);
        EXPECT_EQ(handset::mapi::LiveBuffers(), 0u);
    }
};

// Follows a refused send to its end: the box, the kept text, the focus moved to the To field, and
// then a successful send from the same screen.
TEST_F(ScreensSend, EmptyToFieldKeepsTheScreenAndItsText) {
    OpenNewCompose();
    // The focus starts in the To field, and Down leads to the text.
    Press("DOWN");
    Type("Hello");
    Press("SOFT1");
    json box = Dump()["messagebox"];
    ASSERT_TRUE(box.is_object());
    EXPECT_EQ(box["caption"], "Cannot send SMS");
    EXPECT_EQ(box["text"], "You must specify the recepient address");
    EXPECT_EQ(box["icon"], "information");
    EXPECT_EQ(box["buttons"], json::array({"OK"}));

    // The same key that asked for the send now answers the box. The checks below show that the box
    // is gone while the compose screen is still there.
    Press("SOFT1");
    EXPECT_TRUE(Dump()["messagebox"].is_null());
    EXPECT_EQ(Dump()["caption"], "New SMS");
    EXPECT_EQ(Control(IDC_TEXT)["text"], "Hello");
    EXPECT_TRUE(Control(IDC_TO)["focused"].get<bool>());
    ExpectNothingSent();

    // The focus is on the To field, so what is typed now goes there.
    Type("+15550123");
    Press("SOFT1");
    EXPECT_EQ(Finish(), IDOK);
    ExpectOneSent("Hello", {"+15550123"});
}

TEST_F(ScreensSend, FullTextIsSentWhole) {
    const std::string text = Numbered(TextLimit);
    OpenNewCompose();
    Type("+15550123");
    Press("DOWN");
    // The text fills the field, so the added "!" is character 481 and must be refused.
    Type(text + "!");
    // Stops here if the field holds something else, since the later comparison of the sent message
    // would only repeat the failure.
    ASSERT_EQ(Control(IDC_TEXT)["text"], text) << "the field holds 480 characters";
    EXPECT_EQ(Control(IDC_COUNTER)["text"], "480/480");
    Press("SOFT1");
    EXPECT_EQ(Finish(), IDOK);

    ExpectOneSent(text, {"+15550123"});
    // ExpectOneSent looks at Sent Items alone; this shows that no second copy stayed behind in
    // Drafts.
    EXPECT_TRUE(Folder(Folder::Drafts).empty());
    ExpectSessionGone();
}

// The semicolon-separated numbers must become three recipients in the record's order, not one long
// address. The names take no part in the addresses.
TEST_F(ScreensSend, ReplyGoesToEveryNumberOfTheRecord) {
    OpenCompose(Record("Ann;Bob;Cy", "+15550111;+15550122;+15550133", "Lunch?", 0x21, 0));
    // The numbers take two lines of the To field, and Down goes through both.
    Press("DOWN", 2);
    ASSERT_TRUE(Control(IDC_TEXT)["focused"].get<bool>());
    Type("Yes");
    Press("SOFT1");
    EXPECT_EQ(Finish(), IDOK);
    ExpectOneSent("Yes", {"+15550111", "+15550122", "+15550133"});
}

// With mode 2 the compose screen starts with both the number and the text of the record, so it can
// be sent without typing.
TEST_F(ScreensSend, DraftIsSentAsItStands) {
    OpenCompose(Record("", "+15550111", "Meet at six", 0x08, 2));
    Press("SOFT1");
    EXPECT_EQ(Finish(), IDOK);
    ExpectOneSent("Meet at six", {"+15550111"});
}

// With mode 1 the record's text is kept, and the number typed first is taken as the address. The
// message must then arrive in the Inbox with that text.
TEST_F(ScreensSend, ToTheDevicesOwnNumberComesBackIntoTheInbox) {
    OpenCompose(Record("Ann", "+15550111", "Forward me", 0x01, 1));
    Type("+15550100");
    Press("SOFT1");
    EXPECT_EQ(Finish(), IDOK);
    auto inbox = Folder(Folder::Inbox);
    ASSERT_EQ(inbox.size(), 1u);
    EXPECT_EQ(inbox[0].subject, "Forward me");
}

// The messaging call that is made to fail, and the number the box must show for it. The rule also
// supplies the test's name.
struct SubmitFailure {
    const char* rule;
    int code;
};

std::ostream& operator<<(std::ostream& out, const SubmitFailure& c) {
    return out << c.rule;
}

class ScreensSendFailure : public ScreensSend,
                           public ::testing::WithParamInterface<SubmitFailure> {};

// The calls fail at different stages, some after a message has been created. In all four cases
// nothing may remain in the three folders and no object or buffer may stay alive.
TEST_P(ScreensSendFailure, ShowsTheCodeThenCloses) {
    ASSERT_TRUE(handset::faults::AddFromText(GetParam().rule));
    OpenCompose(Record("Ann", "+15550111", "", 0x01, 0));
    Press("DOWN");
    Type("Not sent");
    Press("SOFT1");
    json box = Dump()["messagebox"];
    ASSERT_TRUE(box.is_object());
    EXPECT_EQ(box["caption"], "Error Msg");
    EXPECT_EQ(box["text"], "Failed to send SMS: " + std::to_string(GetParam().code));
    EXPECT_EQ(box["icon"], "warning");
    Press("SOFT1");
    // Closing the box closes the compose screen as well, and the result is IDOK although nothing
    // was sent.
    EXPECT_EQ(Finish(), IDOK);
    ExpectNothingSent();
    ExpectSessionGone();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensSendFailure,
                         ::testing::Values(SubmitFailure{"IMAPIFolder::CreateMessage", 50006},
                                           SubmitFailure{"IMessage::ModifyRecipients", 50005},
                                           SubmitFailure{"IMessage::SetProps", 50013},
                                           SubmitFailure{"IMessage::SubmitMessage", 50004}),
                         [](const auto& info) {
                             std::string name = info.param.rule;
                             // Keeps what follows "::", as colons are not allowed in test names:
                             // in "IMAPIFolder::CreateMessage" they stand at 11, so the name
                             // starts at 13.
                             return name.substr(name.find("::") + 2);
                         });

class ScreensSendWithoutSession : public ScreensSend,
                                  public ::testing::WithParamInterface<const char*> {};

// These two calls fail before a message is created. No code is shown then, unlike in
// ScreensSendFailure, but the result is IDOK all the same.
TEST_P(ScreensSendWithoutSession, ClosesWithoutABox) {
    ASSERT_TRUE(handset::faults::AddFromText(GetParam()));
    OpenCompose(Record("Ann", "+15550111", "", 0x01, 0));
    Press("SOFT1");
    // A box left up would keep the screen, and the program, running.
    EXPECT_EQ(Finish(), IDOK);
    ExpectNothingSent();
    ExpectSessionGone();
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensSendWithoutSession,
                         ::testing::Values("MAPILogonEx", "IMsgStore::OpenEntry"),
                         [](const auto& info) {
                             std::string name = info.param;
                             // "MAPILogonEx" has no colon and is used whole;
                             // "IMsgStore::OpenEntry" becomes "OpenEntry".
                             return name.substr(
                                 name.find(':') == std::string::npos ? 0 : name.find("::") + 2);
                         });

// With both fields empty there is nothing to lose, so no box appears. The result is IDOK here, but
// 0 after a confirmed cancel.
TEST_F(ScreensTest, CancelComposeOnAnEmptyScreenClosesAtOnce) {
    OpenNewCompose();
    ChooseMenuItem(u"Menu/Cancel Compose");
    EXPECT_EQ(Finish(), IDOK);
}

struct CancelCase {
    const char* name;
    bool reply;     // else a new message with a signature
    bool confirmed; // OK in the box, else Cancel
};

std::ostream& operator<<(std::ostream& out, const CancelCase& c) {
    return out << c.name;
}

class ScreensCancelCompose : public ScreensTest,
                             public ::testing::WithParamInterface<CancelCase> {};

// The two ways of opening fill one field each. A reply has a number and no text, a new message has
// the signature as text and no number, so either field alone must bring up the box.
TEST_P(ScreensCancelCompose, AsksFirstWhenEitherFieldHoldsText) {
    const CancelCase& c = GetParam();
    if (c.reply) {
        OpenCompose(Record("Ann", "+15550111", "", 0x01, 0));
    } else {
        SignatureLines = {};
        // The rest of the signature is zero, so this one character is the whole first line. It
        // must be in place before the screen opens.
        SignatureLines.line1[0] = u'B';
        OpenNewCompose();
    }
    // Taken before the menu is used, to compare the kept fields with later. Children 2 and 4 are
    // the To field and the text, as the comparisons below show.
    json before = Front();
    ChooseMenuItem(u"Menu/Cancel Compose");
    json box = Dump()["messagebox"];
    ASSERT_TRUE(box.is_object());
    EXPECT_EQ(box["caption"], "Compose SMS");
    EXPECT_EQ(box["text"], "Are you sure you want to permanently delete this message?");
    EXPECT_EQ(box["icon"], "information");
    EXPECT_EQ(box["buttons"], json::array({"OK", "Cancel"}));

    Press(c.confirmed ? "SOFT1" : "SOFT2");
    if (c.confirmed) {
        EXPECT_EQ(Finish(), 0);
    } else {
        EXPECT_EQ(Dump()["caption"], "New SMS");
        EXPECT_EQ(Control(IDC_TO)["text"], before["children"][2]["text"]);
        EXPECT_EQ(Control(IDC_TEXT)["text"], before["children"][4]["text"]);
    }
    // Holds in all four cases, whether the screen has closed or is still open.
    EXPECT_EQ(CurrentRecord, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensCancelCompose,
                         ::testing::Values(CancelCase{"NumberConfirmed", true, true},
                                           CancelCase{"NumberKept", true, false},
                                           CancelCase{"TextConfirmed", false, true},
                                           CancelCase{"TextKept", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
