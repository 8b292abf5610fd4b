// How the items look on the screen: selection colours, unread messages, line breaks in
// the preview and the separator lines.
#include <windows.h>

#include <cemapi.h>

#include "handset/screen.h"
#include "handset/surface.h"
#include "msglist_test.h"

#include "common/shell.h"

namespace {

using handset::mapi::Folder;
using nlohmann::json;

// MessageList's client area starts below the caption bar.
constexpr int kListTop = handset::screen::kCaptionHeight;

// Surface pixels and COLORREF values are different types of number, so a colour has to go through
// this before it is compared with At().
uint32_t Pixel(COLORREF color) {
    return handset::gdi::PixelFromColor(color);
}

class MsgListItemLook : public MsgListTest {
  protected:
    // A snapshot: after a key press it has to be taken again to show the change.
    handset::gdi::Surface Screen() { return handset::screen::Compose(); }

    // Every text of the item drawn in this colour, background colour and mode.
    void ExpectTexts(int item, COLORREF color, int bkmode, int height, int weight) {
        std::vector<json> drawn = DrawnInItem(item);
        // An item without texts would pass the loop below unchecked. The assertion leaves only
        // this helper, and the calling test goes on with the failure recorded.
        ASSERT_FALSE(drawn.empty()) << "item " << item;
        for (const json& text : drawn) {
            EXPECT_EQ(text["color"], color) << "item " << item << ": " << text["text"];
            EXPECT_EQ(text["bkmode"], bkmode) << "item " << item << ": " << text["text"];
            EXPECT_EQ(text["font"]["height"], height) << "item " << item << ": " << text["text"];
            EXPECT_EQ(text["font"]["weight"], weight) << "item " << item << ": " << text["text"];
        }
    }
};

TEST_F(MsgListItemLook, SelectedItemIsHighlightedAndTheOthersDrawTransparent) {
    Deliver(Folder::Inbox, 3);
    StartProgram();
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);

    ExpectTexts(0, highlightText, OPAQUE, 17, FW_NORMAL);
    // The background colour is checked only here, since transparent text does not use it.
    for (const json& text : DrawnInItem(0)) {
        EXPECT_EQ(text["bkcolor"], highlight) << text["text"];
    }
    ExpectTexts(1, windowText, TRANSPARENT, 17, FW_NORMAL);
    handset::gdi::Surface screen = Screen();
    // Column 0 lies left of the texts, which start at 1, and one pixel down is below the separator
    // line. What shows there is the item's own fill.
    EXPECT_EQ(screen.At(0, kListTop + 1), Pixel(highlight));
    EXPECT_NE(screen.At(0, kListTop + 36 + 1), Pixel(highlight));

    Press("DOWN");
    ExpectTexts(0, windowText, TRANSPARENT, 17, FW_NORMAL);
    ExpectTexts(1, highlightText, OPAQUE, 17, FW_NORMAL);
    // The old surface still holds the picture from before the key press.
    screen = Screen();
    EXPECT_NE(screen.At(0, kListTop + 1), Pixel(highlight));
    EXPECT_EQ(screen.At(0, kListTop + 36 + 1), Pixel(highlight));
}

TEST_F(MsgListItemLook, UnreadMessagesAreBoldInTheirColourUntilSelected) {
    handset::mapi::StoredMessage unread = Sms("Unread", "2024-03-04T10:00:00Z");
    // Flags that are present without the read bit mean unread; a message with no flags at all,
    // like the next one, is drawn as read.
    unread.flags = 0;
    handset::mapi::StoredMessage withoutFlags = Sms("No flags", "2024-03-03T10:00:00Z");
    withoutFlags.flags.reset();
    // The list shows the newest first, so the dates fix the items: "Read" is 0, the unread message
    // 1 and the one without flags 2.
    Deliver(Folder::Inbox, {Sms("Read"), unread, withoutFlags});
    StartProgram();
    const COLORREF windowText = GetSysColor(COLOR_WINDOWTEXT);

    // The bold font is one unit lower than the normal one, 16 against 17.
    ExpectTexts(1, 0x964B96, TRANSPARENT, 16, FW_BOLD);
    ExpectTexts(2, windowText, TRANSPARENT, 17, FW_NORMAL);

    Press("DOWN");
    // Selection replaces the colour of an unread message but not its font.
    ExpectTexts(1, GetSysColor(COLOR_HIGHLIGHTTEXT), OPAQUE, 16, FW_BOLD);
    ExpectTexts(0, windowText, TRANSPARENT, 17, FW_NORMAL);

    // The screens work on a copy: opening the message leaves its item as it was.
    Press("ACTION");
    ASSERT_EQ(Dump()["windows"].size(), 2u) << "the read view did not open";
    Press("SOFT2");
    ASSERT_EQ(Dump()["windows"].size(), 1u) << "the read view did not close";
    // Moves the selection away, because the highlight colour would hide the unread one.
    Press("UP");
    ExpectTexts(1, 0x964B96, TRANSPARENT, 16, FW_BOLD);
}

TEST_F(MsgListItemLook, PreviewShowsOnlyTheTextBeforeALineBreak) {
    // The twenty wide letters would cover most of the row if anything after the line break were
    // drawn.
    Deliver(Folder::Inbox, {Sms("ab\nWWWWWWWWWWWWWWWWWWWW")});
    StartProgram();
    HFONT normal = ProgramFont(17, FW_NORMAL);
    // The preview box starts at column 1, so the ink of "ab" ends before 1 plus its width.
    const int end = TextWidth(normal, u"ab", 2) + 1;
    DeleteObject(normal);
    const uint32_t highlight = Pixel(GetSysColor(COLOR_HIGHLIGHT));

    handset::gdi::Surface screen = Screen();
    // The first line of the bottom row: "ab" and nothing after it.
    bool inked = false;
    // The only item is selected, so its background is the highlight and any other pixel counts as
    // ink. The row starts 18 pixels below the item's top, and 17 is the height of the font.
    for (int y = kListTop + 18; y < kListTop + 18 + 17; ++y) {
        for (int x = 1; x < end; ++x) {
            inked = inked || screen.At(x, y) != highlight;
        }
        // Starts one column past the end of "ab" and stops short of the place for "...".
        for (int x = end + 1; x < 150; ++x) {
            ASSERT_EQ(screen.At(x, y), highlight) << "ink at " << x << ", " << y - kListTop;
        }
    }
    EXPECT_TRUE(inked) << "\"ab\" is not where the preview starts";
}

TEST_F(MsgListItemLook, EveryItemHasALineAtItsTopAndBottomEdges) {
    Deliver(Folder::Inbox, 2);
    StartProgram();
    handset::gdi::Surface screen = Screen();
    const uint32_t black = 0x000000;
    // Two items share the middle line: 36 is the bottom edge of the first and the top edge of the
    // second, and 72 closes the second.
    for (int y : {0, 36, 72}) {
        for (int x = 0; x < 174; ++x) {
            ASSERT_EQ(screen.At(x, kListTop + y), black) << x << ", " << y;
        }
        // Columns 0 to 173 belong to the item, so 174 is the first one outside.
        EXPECT_NE(screen.At(174, kListTop + y), black) << "past the item's right edge at " << y;
    }
    // 108 is where a third item would end.
    EXPECT_NE(screen.At(0, kListTop + 108), black) << "a line below the last item";
    // No focus rectangle inside the focused, selected item: its edges are the highlight.
    const uint32_t highlight = Pixel(GetSysColor(COLOR_HIGHLIGHT));
    // Leaves out the separator lines at 0 and 36, which are black even on a selected item.
    for (int y = 1; y < 36; ++y) {
        EXPECT_EQ(screen.At(0, kListTop + y), highlight) << y;
        EXPECT_EQ(screen.At(173, kListTop + y), highlight) << y;
    }
}

} // namespace
