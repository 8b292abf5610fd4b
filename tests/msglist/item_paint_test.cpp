// The item drawing handler on a device context of its own, without the window system:
// what it leaves in the context, and the requests it answers without drawing.
#include <windows.h>

#include <cemapi.h>

#include "store/message_table.h"

#include "common/shell.h"
#include "handset/surface.h"
#include "msglist/item_drawing.h"
#include "msglist_test.h"

namespace {

// Plain numbers with no windows behind them. They only have to differ, so that the handler can
// tell its own list from another.
const HWND kList = reinterpret_cast<HWND>(0x5101);
const HWND kOtherList = reinterpret_cast<HWND>(0x5102);
const HWND kOwner = reinterpret_cast<HWND>(0x5103);

// Set in the context before drawing; finding them there afterwards shows that the handler put back
// what it changed.
constexpr COLORREF kText = RGB(1, 2, 3);
constexpr COLORREF kBackground = RGB(4, 5, 6);

// Stands in for the running program by filling the globals the handler reads: the table and the
// list's handle. Each test then draws into a memory surface and looks at the pixels, the recorded
// texts and the state of the context.
class MsgListItemPaint : public ::testing::Test {
  protected:
    void SetUp() override {
        // The variable has the same name as its type, so the type needs "struct" in front. LPTR
        // clears the memory, and TearDown has to release it with LocalFree.
        MessageTable =
            static_cast<struct MessageTable*>(LocalAlloc(LPTR, sizeof(struct MessageTable)));
        ASSERT_NE(MessageTable, nullptr);
        MessageTable->count = 2;
        // Fills all the records, also those past the count, so an item beyond the count has text
        // that would show if it were drawn.
        for (MessageRecord& record : MessageTable->records) {
            // Four units are the three letters and the terminating zero; the body's 39 are 38 and
            // the zero.
            std::char_traits<char16_t>::copy(record.name, u"Ann", 4);
            std::char_traits<char16_t>::copy(record.body, u"Long enough to be cut off, surely, yes",
                                             39);
            record.flags = MSGFLAG_READ;
        }
        MessageList = kList;
        font_ = ProgramFont(17, FW_NORMAL);
        dc_ = NewDc(&surface_);
    }

    void TearDown() override {
        // The context goes first, because the font is still selected in it.
        handset::gdi::DeleteSurfaceDC(dc_);
        DeleteObject(font_);
        // May be null after the case without a table, which LocalFree accepts.
        LocalFree(MessageTable);
        MessageTable = nullptr;
        MessageList = nullptr;
        // Texts are recorded by owner and not by context, so without this they would be counted in
        // the next test.
        handset::gdi::ClearDrawnTexts(kOwner);
    }

    // Gives a context over a surface of two items' height, with two columns to spare right of the
    // 174 the items use. Needs font_ to exist already, and the caller has to delete the context
    // before the surface goes away.
    HDC NewDc(handset::gdi::Surface* surface) {
        surface->Resize(176, 72);
        HDC dc = handset::gdi::CreateSurfaceDC(surface, POINT{0, 0}, RECT{0, 0, 176, 72}, kOwner);
        SelectObject(dc, font_);
        SetTextColor(dc, kText);
        SetBkColor(dc, kBackground);
        SetBkMode(dc, OPAQUE);
        return dc;
    }

    // Fills in the request as a list view would send it, with the rectangle worked out from the
    // item's number.
    static DRAWITEMSTRUCT Item(UINT id, UINT action, UINT state, HDC dc, HWND list = kList) {
        DRAWITEMSTRUCT item = {};
        item.CtlType = ODT_LISTVIEW;
        item.itemID = id;
        item.itemAction = action;
        item.itemState = state;
        item.hwndItem = list;
        item.hDC = dc;
        // An ID of -1 stands for an empty list and gets the first item's place, while item 1 gets
        // 36 to 72.
        int top = id == static_cast<UINT>(-1) ? 0 : static_cast<int>(id) * 36;
        item.rcItem = RECT{0, top, 174, top + 36};
        return item;
    }

    // Calls the handler directly, so the request only has to live until it returns.
    static LRESULT Draw(const DRAWITEMSTRUCT& item) {
        return DrawMessageListItem(nullptr, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&item));
    }

    HFONT font_ = nullptr;
    handset::gdi::Surface surface_;
    HDC dc_ = nullptr;
};

// A selected item needs both colours changed for its texts, and the context has to get the old
// ones back.
TEST_F(MsgListItemPaint, SelectedItemRestoresBothColoursAndKeepsTheMode) {
    EXPECT_EQ(Draw(Item(0, ODA_DRAWENTIRE, ODS_SELECTED, dc_)), 1);
    EXPECT_EQ(GetTextColor(dc_), kText);
    EXPECT_EQ(GetBkColor(dc_), kBackground);
    EXPECT_EQ(GetBkMode(dc_), OPAQUE);

    auto drawn = handset::gdi::DrawnTexts(kOwner);
    ASSERT_EQ(drawn.size(), 4u);
    for (const auto& text : drawn) {
        EXPECT_EQ(text.color, GetSysColor(COLOR_HIGHLIGHTTEXT));
        EXPECT_EQ(text.bkcolor, GetSysColor(COLOR_HIGHLIGHT));
    }
    // Left of the texts and below the top line, so this pixel shows the fill.
    EXPECT_EQ(surface_.At(0, 20), handset::gdi::PixelFromColor(GetSysColor(COLOR_HIGHLIGHT)));
}

TEST_F(MsgListItemPaint, UnselectedItemDrawsTransparentInTheContextsColour) {
    EXPECT_EQ(Draw(Item(1, ODA_DRAWENTIRE, 0, dc_)), 1);
    // Unlike the colours, the mode is not put back: the context arrived opaque and leaves
    // transparent.
    EXPECT_EQ(GetBkMode(dc_), TRANSPARENT);
    EXPECT_EQ(GetTextColor(dc_), kText);

    auto drawn = handset::gdi::DrawnTexts(kOwner);
    ASSERT_EQ(drawn.size(), 4u);
    for (const auto& text : drawn) {
        EXPECT_EQ(text.color, kText);
        EXPECT_EQ(text.bkmode, TRANSPARENT);
    }
    // Nothing fills the item: only the lines and the glyphs touch it.
    EXPECT_EQ(surface_.At(0, 36 + 20), 0xFFFFFFu);
}

TEST_F(MsgListItemPaint, SelectionChangeAloneRedrawsTheItem) {
    // ODA_SELECT comes without ODA_DRAWENTIRE here, and all four texts still have to be drawn.
    EXPECT_EQ(Draw(Item(0, ODA_SELECT, ODS_SELECTED, dc_)), 1);
    EXPECT_EQ(handset::gdi::DrawnTexts(kOwner).size(), 4u);
}

TEST_F(MsgListItemPaint, FocusedStateAddsNothingToTheItem) {
    handset::gdi::Surface focused;
    // A second surface with the same starting state, so any difference in the pixels comes from
    // the focus flag.
    HDC focusedDc = NewDc(&focused);
    Draw(Item(0, ODA_DRAWENTIRE, ODS_SELECTED, dc_));
    Draw(Item(0, ODA_DRAWENTIRE, ODS_SELECTED | ODS_FOCUS, focusedDc));
    // Has to happen before TearDown deletes the font that is selected here too.
    handset::gdi::DeleteSurfaceDC(focusedDc);
    EXPECT_EQ(focused.pixels, surface_.pixels);
}

struct NothingCase {
    const char* name;
    UINT id;
    UINT action;
    HWND list;
    int count; // records in the table, -1 for no table
};

class MsgListItemNotDrawn : public MsgListItemPaint,
                            public ::testing::WithParamInterface<NothingCase> {};

TEST_P(MsgListItemNotDrawn, AnswersOneAndLeavesTheContextUntouched) {
    const NothingCase& c = GetParam();
    // Clears the pointer as well, so TearDown does not free the table twice.
    if (c.count < 0) {
        LocalFree(MessageTable);
        MessageTable = nullptr;
    } else {
        MessageTable->count = c.count;
    }
    std::vector<uint32_t> before = surface_.pixels;
    // Asks for the selected look, whose fill would change the pixels at once if anything were
    // drawn.
    EXPECT_EQ(Draw(Item(c.id, c.action, ODS_SELECTED | ODS_FOCUS, dc_, c.list)), 1);
    EXPECT_EQ(surface_.pixels, before);
    EXPECT_TRUE(handset::gdi::DrawnTexts(kOwner).empty());
    EXPECT_EQ(GetBkMode(dc_), OPAQUE);
}

// The count is the limit, not what the records hold: item 1 is refused with a count of 1 although
// its record is filled. A change of focus alone is answered without drawing even for a valid item.
INSTANTIATE_TEST_SUITE_P(
    MsgList, MsgListItemNotDrawn,
    ::testing::Values(NothingCase{"FocusOnly", 0, ODA_FOCUS, kList, 2},
                      NothingCase{"EmptyListFocused", static_cast<UINT>(-1), ODA_FOCUS, kList, 0},
                      NothingCase{"EmptyListDrawn", static_cast<UINT>(-1), ODA_DRAWENTIRE, kList,
                                  0},
                      NothingCase{"AnotherList", 0, ODA_DRAWENTIRE, kOtherList, 2},
                      NothingCase{"ItemBeyondTheRecordsRead", 1, ODA_DRAWENTIRE, kList, 1},
                      NothingCase{"NoTable", 0, ODA_DRAWENTIRE, kList, -1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
