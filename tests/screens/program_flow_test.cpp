// The screens opened from the program's folder view: reading and replying to a received
// message, and sending a draft, each found afterwards where the folder view shows it.
#include <windows.h>

#include "handset/clock.h"
#include "handset/message_store.h"
#include "screens/compose_fields.h"
#include "screens_test.h"

using handset::mapi::Folder;
using handset::mapi::StoredMessage;
using nlohmann::json;

namespace {

class ScreensProgram : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        handset::clock::Set(Ticks(2024, 3, 20, 12, 0, 0));
    }

    // The texts of the items of the folder shown.
    std::vector<std::string> ListedTexts() {
        json dump = Dump();
        for (const json& child : dump["windows"][0]["children"]) {
            if (child["class"] == "SysListView32") {
                std::vector<std::string> texts;
                for (const json& item : child["items"]) {
                    texts.push_back(item["texts"][0]);
                }
                return texts;
            }
        }
        ADD_FAILURE() << "no message list in front";
        return {};
    }
};

TEST_F(ScreensProgram, ReplyFromTheReadViewIsSentAndListedInSentItems) {
    StoredMessage received;
    received.subject = "Lunch at one?";
    received.flags = 0x01;
    received.sender = "\"Ann\" <+15550111>";
    received.deliveryTime = Ticks(2004, 4, 5, 9, 7, 3);
    Deliver(Folder::Inbox, received);
    StartProgram();

    Press("ACTION");
    ASSERT_EQ(Dump()["caption"], "SMS");
    EXPECT_EQ(Control(1001)["text"], "Sent: 4/5/2004 9:07:03");
    EXPECT_EQ(Control(1002)["text"], "From: Ann <+15550111>");
    EXPECT_EQ(Control(1003)["text"], "Lunch at one?");

    Press("SOFT1");
    ASSERT_EQ(Dump()["caption"], "New SMS");
    EXPECT_EQ(Control(IDC_TO)["text"], "+15550111");
    Press("DOWN");
    Type("Yes");
    Press("SOFT1");

    // Both screens are gone; the list is as it was until a folder is loaded again.
    EXPECT_EQ(Dump()["caption"], "SMS: Inbox");
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"Lunch at one?"}));
    ChooseMenuItem(u"Menu/Folders/Sent Items");
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"Yes"}));
}

TEST_F(ScreensProgram, DraftOpensForEditingAndIsSent) {
    StoredMessage draft;
    draft.subject = "See you at six";
    draft.flags = 0x08 | 0x20;
    draft.modificationTime = Ticks(2024, 3, 19, 18, 0, 0);
    draft.recipients = {{std::string("Bob"), "+15550122"}};
    Deliver(Folder::Drafts, draft);
    StartProgram();

    ChooseMenuItem(u"Menu/Folders/Drafts");
    Press("ACTION");
    ASSERT_EQ(Dump()["caption"], "New SMS");
    EXPECT_EQ(Control(IDC_TO)["text"], "+15550122");
    EXPECT_EQ(Control(IDC_TEXT)["text"], "See you at six");
    EXPECT_EQ(Control(IDC_COUNTER)["text"], "14");
    Press("SOFT1");

    EXPECT_EQ(Dump()["caption"], "SMS: Drafts");
    ChooseMenuItem(u"Menu/Folders/Sent Items");
    EXPECT_EQ(ListedTexts(), (std::vector<std::string>{"See you at six"}));
}

} // namespace
