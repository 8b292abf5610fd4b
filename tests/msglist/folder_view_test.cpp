// The folder view: the list built from a folder, the Folders menu, the caption, Reply and
// Forward following the selection, and the failures of a reload.
#include <windows.h>

#include <cemapi.h>
#include <commctrl.h>

#include "store/message_table.h"

#include "common/shell.h"
#include "handset/faults.h"
#include "handset/message_boxes.h"
#include "msglist/folder_view.h"
#include "msglist_test.h"
#include "resources/resource_ids.h"

namespace {

using handset::mapi::Folder;
using nlohmann::json;

class MsgListFolderView : public MsgListTest {};

// Looks at the top level of the menu only, not inside submenus. A missing item is recorded as a
// failure besides returning false, so an `EXPECT_FALSE` on it cannot pass unnoticed.
bool MenuItemEnabled(const json& menu, int id) {
    for (const json& item : menu) {
        if (item["id"] == id) {
            return item["enabled"];
        }
    }
    ADD_FAILURE() << "no item " << id;
    return false;
}

// Collects every checked entry one submenu down. Comparing the result with a single id thus proves
// two things: the new folder has its mark and the former one has lost it.
std::vector<int> CheckedFolders(const json& menu) {
    std::vector<int> checked;
    for (const json& item : menu) {
        if (item["popup"].is_array()) {
            for (const json& folder : item["popup"]) {
                if (folder["checked"]) {
                    checked.push_back(folder["id"]);
                }
            }
        }
    }
    return checked;
}

// These are the texts stored in the list's items, which can differ from what is drawn: after a
// failed reload the items stay while the records behind them change.
std::vector<std::string> ItemBodies(const json& list) {
    std::vector<std::string> bodies;
    for (const json& item : list["items"]) {
        bodies.push_back(item["texts"][0]);
    }
    return bodies;
}

TEST_F(MsgListFolderView, EmptyFolderHasNoItemsAndGreysReplyAndForward) {
    StartProgram();
    EXPECT_TRUE(List()["items"].empty());
    json menu = MenuPopup();
    EXPECT_FALSE(MenuItemEnabled(menu, IDM_REPLY));
    EXPECT_FALSE(MenuItemEnabled(menu, IDM_FORWARD));

    Press("ACTION");
    // A greyed item stops a person but not a message sent straight to the window, so the command
    // handler has to refuse by itself when nothing is selected.
    SendMessageW(MainWindow(), WM_COMMAND, IDM_REPLY, 0);
    SendMessageW(MainWindow(), WM_COMMAND, IDM_FORWARD, 0);
    EXPECT_EQ(LastMessageHandover().screen, MessageScreen::None);
    EXPECT_EQ(Dump()["windows"].size(), 1u) << "a screen opened";
}

TEST_F(MsgListFolderView, ItemsHoldBodyAndDateWithTheFirstSelectedAndFocused) {
    Deliver(Folder::Inbox,
            {Sms("Newer", "2024-03-05T10:00:00Z"), Sms("Older", "2023-12-31T23:59:00Z")});
    StartProgram();
    json items = List()["items"];
    ASSERT_EQ(items.size(), 2u);
    // The date is shown as month and day without leading zeros or year: 2024-03-05 gives "3/5" and
    // 2023-12-31 gives "12/31".
    EXPECT_EQ(items[0]["texts"], json::array({"Newer", "3/5"}));
    EXPECT_EQ(items[1]["texts"], json::array({"Older", "12/31"}));
    // Compared as a whole and not by mask, so an extra state bit would fail the test as well.
    EXPECT_EQ(items[0]["state"], LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(items[1]["state"], 0);
    json menu = MenuPopup();
    EXPECT_TRUE(MenuItemEnabled(menu, IDM_REPLY));
    EXPECT_TRUE(MenuItemEnabled(menu, IDM_FORWARD));
}

// A number of messages in the Inbox and the first column's width expected for it. The second
// column is 40 wide in each case.
struct WidthCase {
    int messages;
    int senderWidth;
};

class MsgListColumnWidths : public MsgListTest, public ::testing::WithParamInterface<WidthCase> {};

TEST_P(MsgListColumnWidths, NarrowTheFirstColumnFromFiveMessagesOn) {
    Deliver(Folder::Inbox, GetParam().messages);
    StartProgram();
    json list = List();
    EXPECT_EQ(list["items"].size(), static_cast<size_t>(GetParam().messages));
    EXPECT_EQ(list["columns"], json::array({GetParam().senderWidth, 40}));
}

// 4 and 5 stand on either side of the switch from 134 to 128; 0 and 200 show that the width stays
// the same further out on both sides.
INSTANTIATE_TEST_SUITE_P(MsgList, MsgListColumnWidths,
                         ::testing::Values(WidthCase{0, 134}, WidthCase{4, 134}, WidthCase{5, 128},
                                           WidthCase{200, 128}),
                         [](const auto& info) {
                             return std::to_string(info.param.messages) + "Messages";
                         });

TEST_F(MsgListFolderView, ChoosingTheFolderShownReadsNothingAndKeepsTheSelection) {
    Deliver(Folder::Inbox, 3);
    StartProgram();
    // Moves off the first item, because a rebuilt list selects item 0 again and a needless reload
    // would otherwise go unseen.
    Press("DOWN");
    ASSERT_EQ(SelectedItem(), 1);
    // Reading a folder logs on to MAPI, so an unchanged count of logons shows that nothing was
    // read.
    unsigned logons = handset::faults::CallCount("MAPILogonEx");

    ChooseFolder(u"Inbox");
    EXPECT_EQ(SelectedItem(), 1);
    EXPECT_EQ(handset::faults::CallCount("MAPILogonEx"), logons);
    EXPECT_EQ(Dump()["caption"], "SMS: Inbox");
}

TEST_F(MsgListFolderView, SwitchingFoldersMovesTheCheckMarkAndTheCaption) {
    Deliver(Folder::Inbox, 2);
    Deliver(Folder::Outbox, {Sms("Pending")});
    StartProgram();
    EXPECT_EQ(CheckedFolders(MenuPopup()), std::vector<int>{IDM_INBOX});

    ChooseFolder(u"Outbox");
    EXPECT_EQ(Dump()["caption"], "SMS: Outbox");
    // The program keeps the title in `TitleText` as well as in the window's caption, and the two
    // must change together.
    EXPECT_EQ(std::u16string(TitleText), u"SMS: Outbox");
    EXPECT_EQ(CheckedFolders(MenuPopup()), std::vector<int>{IDM_OUTBOX});
    EXPECT_EQ(ItemBodies(List()), std::vector<std::string>{"Pending"});
    EXPECT_EQ(SelectedItem(), 0);

    // Going back shows that the mark leaves the Outbox too, and that the Inbox is read again with
    // its own two messages.
    ChooseFolder(u"Inbox");
    EXPECT_EQ(Dump()["caption"], "SMS: Inbox");
    EXPECT_EQ(CheckedFolders(MenuPopup()), std::vector<int>{IDM_INBOX});
    EXPECT_EQ(ItemBodies(List()), (std::vector<std::string>{"Hello 0", "Hello 1"}));
}

struct FolderCase {
    const char* name;
    Folder folder;
    const char16_t* menuText;
    const char* caption;
};

// The handover cases below pick folders by index, 0 for the Inbox up to 4 for the Outbox, so a new
// folder belongs at the end; a changed order would silently test other folders.
const FolderCase kFolders[] = {
    {"Inbox", Folder::Inbox, u"Inbox", "SMS: Inbox"},
    {"SentItems", Folder::SentItems, u"Sent Items", "SMS: Sent Items"},
    {"DeletedItems", Folder::DeletedItems, u"Deleted Items", "SMS: Deleted Items"},
    {"Drafts", Folder::Drafts, u"Drafts", "SMS: Drafts"},
    {"Outbox", Folder::Outbox, u"Outbox", "SMS: Outbox"},
};

// How a command hands the selected message to a screen, by folder.
struct HandoverCase {
    const char* name;
    FolderCase folder;
    const char16_t* command; // a menu path, or null for the action key
    MessageScreen screen;
    // The mode expected in the record handed over: 0 for the read view, one of the Compose values
    // for the compose screen.
    LONG mode;
};

class MsgListHandover : public MsgListTest, public ::testing::WithParamInterface<HandoverCase> {};

// Two messages are delivered and the second is selected, so a command that always handed over the
// first record would fail on the body "Hello 1".
TEST_P(MsgListHandover, GivesTheScreenACopyOfTheSelectedRecordWithItsMode) {
    const HandoverCase& c = GetParam();
    Deliver(c.folder.folder, 2);
    StartProgram();
    // The program starts in the Inbox, so there is nothing to choose for it.
    if (c.folder.folder != Folder::Inbox) {
        ChooseFolder(c.folder.menuText);
    }
    ASSERT_EQ(Dump()["caption"], c.folder.caption);
    Press("DOWN");

    if (c.command == nullptr) {
        Press("ACTION");
    } else {
        Choose(c.command);
    }
    MessageHandover handover = LastMessageHandover();
    EXPECT_EQ(handover.screen, c.screen);
    json dump = Dump();
    // The main window and the one screen just opened. The left soft key's text then tells which
    // screen it is, independently of what the handover reports.
    EXPECT_EQ(dump["windows"].size(), 2u);
    EXPECT_EQ(dump["softkeys"][0]["text"], c.screen == MessageScreen::ReadView ? "Reply" : "Send");
    ASSERT_NE(handover.record, nullptr);
    EXPECT_EQ(handover.record->mode, c.mode);
    EXPECT_EQ(std::u16string(handover.record->body), u"Hello 1");
    EXPECT_EQ(std::u16string(handover.record->name), u"Ann");
    EXPECT_EQ(std::u16string(handover.record->number), u"+15550100");
    // A copy: the table's record keeps mode 0.
    ASSERT_NE(MessageTable, nullptr);
    EXPECT_NE(handover.record, &MessageTable->records[1]);
    EXPECT_EQ(MessageTable->records[1].mode, 0);
}

const char16_t kReply[] = u"Menu/Reply";
const char16_t kForward[] = u"Menu/Forward";

// The action key depends on the folder: it reads in the Inbox, Sent Items and Deleted Items, and
// edits in Drafts and the Outbox. Reply and Forward keep their mode whatever the folder, which a
// few folders each are enough to show.
INSTANTIATE_TEST_SUITE_P(
    MsgList, MsgListHandover,
    ::testing::Values(
        HandoverCase{"ActionInInbox", kFolders[0], nullptr, MessageScreen::ReadView, 0},
        HandoverCase{"ActionInSentItems", kFolders[1], nullptr, MessageScreen::ReadView, 0},
        HandoverCase{"ActionInDeletedItems", kFolders[2], nullptr, MessageScreen::ReadView, 0},
        HandoverCase{"ActionInDrafts", kFolders[3], nullptr, MessageScreen::Compose, ComposeEdit},
        HandoverCase{"ActionInOutbox", kFolders[4], nullptr, MessageScreen::Compose, ComposeEdit},
        HandoverCase{"ReplyInInbox", kFolders[0], kReply, MessageScreen::Compose, ComposeReply},
        HandoverCase{"ReplyInSentItems", kFolders[1], kReply, MessageScreen::Compose, ComposeReply},
        HandoverCase{"ReplyInDrafts", kFolders[3], kReply, MessageScreen::Compose, ComposeReply},
        HandoverCase{"ForwardInInbox", kFolders[0], kForward, MessageScreen::Compose,
                     ComposeForward},
        HandoverCase{"ForwardInOutbox", kFolders[4], kForward, MessageScreen::Compose,
                     ComposeForward}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgListFolderView, NewComposesWithoutARecord) {
    // With a message in the list there is a record that could be handed over, so the null below
    // shows that New ignores the selection.
    Deliver(Folder::Inbox, 1);
    StartProgram();
    Press("SOFT1");
    MessageHandover handover = LastMessageHandover();
    EXPECT_EQ(handover.screen, MessageScreen::Compose);
    EXPECT_EQ(handover.record, nullptr);
    EXPECT_EQ(Dump()["softkeys"][0]["text"], "Send");
}

class MsgListReloadFailure : public MsgListTest {
  protected:
    // Boxes are answered automatically because a modal box would otherwise hold up the run. The
    // record is cleared so that `ExpectOneError` counts only boxes shown from here on.
    void SetUp() override {
        MsgListTest::SetUp();
        handset::user::AutoAnswerMessageBoxes(true);
        handset::user::ClearRecordedMessageBoxes();
    }

    // `call` is a function's name, optionally narrowed after an @, as with the size given to
    // `LocalAlloc`. `nth` is measured on the same running count that `CallCount` reports, not from
    // the moment of this call; 0 singles out no particular call.
    void Fail(const std::string& call, unsigned nth = 0) { handset::faults::Add({call, nth, 0}); }

    // Exactly one box is allowed, so a failure reported twice on its way up fails here too. The
    // box must also have an owner window.
    void ExpectOneError(const char16_t* text) {
        auto boxes = RecordedBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, u"Error Msg");
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].type, static_cast<unsigned>(MB_ICONWARNING));
        EXPECT_TRUE(boxes[0].owned);
    }
};

TEST_F(MsgListReloadFailure, MissingTableEmptiesTheListAndStillNamesTheFolder) {
    Deliver(Folder::Inbox, 2);
    Deliver(Folder::Outbox, 1);
    StartProgram();
    // Matching the exact size makes the allocation of the table fail and lets allocations of other
    // sizes through. It is set after the start, so the Inbox has loaded normally and there are
    // items to be removed.
    Fail("LocalAlloc@" + std::to_string(sizeof(struct MessageTable)));

    ChooseFolder(u"Outbox");
    ExpectOneError(u"Out of memory");
    EXPECT_EQ(MessageTable, nullptr);
    EXPECT_EQ(Dump()["caption"], "SMS: Outbox");
    json menu = MenuPopup();
    EXPECT_EQ(CheckedFolders(menu), std::vector<int>{IDM_OUTBOX});
    EXPECT_FALSE(MenuItemEnabled(menu, IDM_REPLY));
    // A fresh paint is forced so that "drawn" reflects the state without a table. The drawing code
    // has to cope with the null pointer.
    Repaint();
    json list = List();
    EXPECT_TRUE(list["items"].empty());
    EXPECT_TRUE(list["drawn"].empty());
    // The action key and both commands are tried, since each would need a record and there is no
    // table to take it from.
    Press("ACTION");
    SendMessageW(MainWindow(), WM_COMMAND, IDM_REPLY, 0);
    SendMessageW(MainWindow(), WM_COMMAND, IDM_FORWARD, 0);
    EXPECT_EQ(LastMessageHandover().screen, MessageScreen::None);
    EXPECT_EQ(Dump()["windows"].size(), 1u) << "a screen opened";

    // Without a table even the folder named by the marks is loaded again.
    handset::faults::Clear();
    ChooseFolder(u"Outbox");
    ASSERT_NE(MessageTable, nullptr);
    EXPECT_EQ(ItemBodies(List()), std::vector<std::string>{"Hello 0"});
}

TEST_F(MsgListReloadFailure, UnreadableFolderKeepsTheOldItemsAndNamesTheNewFolder) {
    Deliver(Folder::Inbox, 2);
    Deliver(Folder::Outbox, 1);
    StartProgram();
    // Set after the start, because loading the Inbox logs on as well.
    Fail("MAPILogonEx");

    ChooseFolder(u"Outbox");
    ExpectOneError(u"Failure encountered while retrieving SMS");
    EXPECT_EQ(Dump()["caption"], "SMS: Outbox");
    EXPECT_EQ(CheckedFolders(MenuPopup()), std::vector<int>{IDM_OUTBOX});
    // Here a table was allocated, unlike in the test above, but reading failed before the first
    // record. The Inbox's items therefore stay, while the table already belongs to the Outbox and
    // is empty.
    EXPECT_EQ(ItemBodies(List()), (std::vector<std::string>{"Hello 0", "Hello 1"}));
    ASSERT_NE(MessageTable, nullptr);
    EXPECT_EQ(MessageTable->folder, FolderOutbox);
    EXPECT_EQ(MessageTable->count, 0);
    // The items have no records behind them any more: nothing draws or opens them.
    Repaint();
    EXPECT_TRUE(List()["drawn"].empty());
    Press("ACTION");
    EXPECT_EQ(LastMessageHandover().screen, MessageScreen::None);
    EXPECT_EQ(Dump()["windows"].size(), 1u) << "a screen opened";
}

TEST_F(MsgListReloadFailure, PartlyReadFolderShowsWhatWasReadInTheOldItems) {
    Deliver(Folder::Inbox, 3);
    Deliver(Folder::Outbox, 2, "Pending");
    StartProgram();
    // The store opens the folder, then each message: the Outbox's second cannot be opened.
    Fail("IMsgStore::OpenEntry", handset::faults::CallCount("IMsgStore::OpenEntry") + 3);

    ChooseFolder(u"Outbox");
    ExpectOneError(u"Failure encountered while retrieving SMS");
    ASSERT_NE(MessageTable, nullptr);
    EXPECT_EQ(MessageTable->count, 1);
    // The three items still hold the Inbox's texts, while the table has one record from the
    // Outbox. Drawing goes by the table: item 0 shows "Pending 0", and items 1 and 2 lie beyond
    // the count of 1 and draw nothing.
    EXPECT_EQ(ItemBodies(List()), (std::vector<std::string>{"Hello 0", "Hello 1", "Hello 2"}));
    Repaint();
    std::vector<json> first = DrawnInItem(0);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0]["text"], "Ann");
    EXPECT_EQ(first[2]["text"], "Pending 0");
    EXPECT_TRUE(DrawnInItem(1).empty());
    EXPECT_TRUE(DrawnInItem(2).empty());

    Press("ACTION");
    // Opening goes by the record as well: the selected item's stored text is "Hello 0", yet the
    // screen receives "Pending 0", the same message that is drawn there.
    ASSERT_NE(LastMessageHandover().record, nullptr);
    EXPECT_EQ(std::u16string(LastMessageHandover().record->body), u"Pending 0");
}

TEST_F(MsgListReloadFailure, UnreadableInboxAtStartLeavesAnEmptyList) {
    Deliver(Folder::Inbox, 2);
    // Set before the start, so the very first load fails. There are no earlier items to keep,
    // which is why the list is empty here although a failed switch leaves the old ones.
    Fail("IMAPISession::GetMsgStoresTable");
    StartProgram();
    ExpectOneError(u"Failure encountered while retrieving SMS");
    EXPECT_EQ(Dump()["caption"], "SMS: Inbox");
    json list = List();
    EXPECT_TRUE(list["items"].empty());
    // The list view must still be there and the program still running, so that a failed first read
    // does not end the start.
    EXPECT_EQ(list["visible"], true);
    EXPECT_TRUE(driver_->Running());
}

} // namespace
