// The edit field: its text and limit, typing at the caret, EN_UPDATE, the keys it leaves
// to the dialog manager, and read-only and disabled fields.
#include <aygshell.h>
#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "handset/surface.h"
#include "multitap.h"
#include "parent_window.h"

namespace {

using Lines = std::vector<std::string>;

// Drives an edit field by window messages and simulated keys, then checks its text, selection,
// drawn output and the lines its parent window recorded. The fixture creates the field as child 5
// of that parent, and Take returns the recorded lines and empties the record, so tests call it
// first to drop what their setup caused. Questions about arrow keys and Return go through
// WM_GETDLGCODE, the way a dialog manager asks them. A last test covers the static label. The
// constant here is the line recorded for one EN_UPDATE of the field.
const std::string kUpdate = "COMMAND 5 " + std::to_string(EN_UPDATE);

// Holds one parent and the field created last. Create does not destroy an earlier field, so a test
// that creates several destroys each one itself.
class ControlsEdit : public ::testing::Test {
  protected:
    HWND Create(DWORD style, RECT rect = {2, 22, 170, 42}, const char16_t* text = u"") {
        edit_ = parent_.CreateChild(WC_EDITW, WS_VISIBLE | WS_TABSTOP | style, rect, 5, text);
        // Drops whatever creating the field reported, so that a later Take shows only what the
        // test did.
        parent_.Take();
        return edit_;
    }

    void SetText(const std::u16string& text) {
        SendMessageW(edit_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }

    std::pair<DWORD, DWORD> Selection() {
        // Starts from values outside the short texts used here, so a message that fills in nothing
        // is noticed. The packed return value must agree with both ends.
        DWORD start = 99;
        DWORD end = 99;
        LRESULT packed = SendMessageW(edit_, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                      reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(packed, MAKELRESULT(start, end));
        return {start, end};
    }

    void Select(int start, int end) {
        SendMessageW(edit_, EM_SETSEL, static_cast<WPARAM>(start), end);
    }

    // Asks, as a dialog manager does before it uses an arrow key itself, whether the field wants
    // this key now. The answer depends on the key and on where the caret or the scrolled view
    // stands.
    bool WantsArrow(UINT key) {
        MSG message{edit_, WM_KEYDOWN, key, 1, 0, {}};
        return (SendMessageW(edit_, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&message)) &
                DLGC_WANTARROWS) != 0;
    }

    std::vector<std::u16string> DrawnLines() {
        // Invalidates the whole field, because a partial repaint might draw only some of its
        // lines; UpdateWindow then paints at once instead of waiting for the message loop.
        InvalidateRect(edit_, nullptr, TRUE);
        UpdateWindow(edit_);
        std::vector<std::u16string> lines;
        for (const handset::gdi::DrawnText& text : handset::gdi::DrawnTexts(edit_)) {
            lines.push_back(text.text);
        }
        return lines;
    }

    vt_test::ParentWindow parent_;
    HWND edit_ = nullptr;
};

TEST_F(ControlsEdit, TheTextIsKeptWholeUpToTheLimit) {
    Create(ES_MULTILINE);
    struct Case {
        int limit; // 0: the default
        std::u16string set;
        std::u16string kept;
    };
    const std::u16string text2500(2500, u'7');
    // The rows share one field, so a limit stays until a later row replaces it. With limit 3 the
    // cut would fall between \r and \n, and both are dropped, leaving two characters.
    const Case cases[] = {
        {0, u"hello", u"hello"}, {5, u"abcdefg", u"abcde"}, {2500, text2500, text2500},
        {3, u"ab\r\ncd", u"ab"}, // never half a line break
        {480, u"", u""},
    };
    for (const Case& c : cases) {
        // The first row must find the default in place, so no limit is sent for it.
        if (c.limit != 0) {
            SendMessageW(edit_, EM_LIMITTEXT, static_cast<WPARAM>(c.limit), 0);
        }
        SetText(c.set);
        EXPECT_EQ(SendMessageW(edit_, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(c.kept.size()));
        EXPECT_EQ(vt_test::WindowText(edit_), c.kept);
    }
    // Reads back the limit set by the last row.
    EXPECT_EQ(SendMessageW(edit_, EM_GETLIMITTEXT, 0, 0), 480);
}

TEST_F(ControlsEdit, GettingTheTextRespectsTheBufferSize) {
    Create(0, {2, 22, 170, 42}, u"Member");
    struct Case {
        int size;
        std::u16string text;
    };
    // The size counts the terminating null: 7 holds all of "Member", 6 leaves room for five
    // letters, and 1 for the null alone.
    const Case cases[] = {{50, u"Member"}, {7, u"Member"}, {6, u"Membe"}, {1, u""}};
    for (const Case& c : cases) {
        // The filler makes a missing terminator show, since the comparison below takes in one
        // character past the text.
        std::u16string buffer(static_cast<size_t>(c.size), u'#');
        auto copied = SendMessageW(edit_, WM_GETTEXT, static_cast<WPARAM>(c.size),
                                   reinterpret_cast<LPARAM>(buffer.data()));
        EXPECT_EQ(copied, static_cast<LRESULT>(c.text.size()));
        EXPECT_EQ(buffer.substr(0, c.text.size() + 1), c.text + u'\0');
    }
    // With no room at all, nothing is copied and the null buffer is not touched.
    EXPECT_EQ(SendMessageW(edit_, WM_GETTEXT, 0, 0), 0);
}

TEST_F(ControlsEdit, SelectionsAreKeptInsideTheText) {
    Create(ES_MULTILINE, {2, 22, 170, 60}, u"ab\r\ncd");
    struct Case {
        int start, end;
        DWORD gotStart, gotEnd;
    };
    // The text is six characters long, with the line break at 2 and 3. An end of -1 means the end
    // of the text, reversed ends are swapped, 9 is cut to 6, and 3, between \r and \n, moves back
    // to 2. The last row relies on the one before it, which leaves the caret at 1.
    const Case cases[] = {
        {0, -1, 0, 6}, {2, 2, 2, 2}, {4, 1, 1, 4},  {3, 3, 2, 2},
        {9, 9, 6, 6},  {1, 1, 1, 1}, {-1, 0, 1, 1}, // -1 drops the selection and leaves the caret
    };
    for (const Case& c : cases) {
        Select(c.start, c.end);
        EXPECT_EQ(Selection(), std::make_pair(c.gotStart, c.gotEnd)) << c.start << "," << c.end;
    }
}

TEST_F(ControlsEdit, TypedCharactersGoInAtTheCaretUpToTheLimit) {
    Create(0);
    SendMessageW(edit_, EM_LIMITTEXT, 6, 0);
    SetText(u"+441");
    // Drops the report of SetText, so the four updates expected at the end are those of "0", "9",
    // "a" and "b"; the refused "c" reports nothing.
    parent_.Take();
    Select(1, 1);
    vt_test::TypeText(edit_, u"0");
    EXPECT_EQ(vt_test::WindowText(edit_), u"+0441");
    EXPECT_EQ(Selection(), std::make_pair(DWORD{2}, DWORD{2}));
    // Selects "+0". The typed 9 takes the place of both, which leaves four characters and room for
    // two more under the limit of 6.
    Select(0, 2);
    vt_test::TypeText(edit_, u"9"); // over the selection
    EXPECT_EQ(vt_test::WindowText(edit_), u"9441");
    vt_test::TypeText(edit_, u"abc"); // the third does not fit
    EXPECT_EQ(vt_test::WindowText(edit_), u"9ab441");
    EXPECT_EQ(parent_.Take(), (Lines{kUpdate, kUpdate, kUpdate, kUpdate}));
}

// Typing and erasing paint again only the lines they touched, and the field then looks
// exactly as when it is painted whole.
TEST_F(ControlsEdit, AChangeRepaintsItsLinesAndLeavesTheFieldAsAWholePaintWould) {
    Create(ES_MULTILINE | ES_WANTRETURN, RECT{2, 22, 170, 122},
           u"The first line of the text\r\nthe second line\r\nand the third");
    SetFocus(edit_);
    // Finishes any pending paint first, then reads the client area pixel by pixel.
    auto pixels = [this] {
        UpdateWindow(edit_);
        RECT client;
        GetClientRect(edit_, &client);
        std::vector<COLORREF> all;
        HDC dc = GetDC(edit_);
        for (int y = 0; y < client.bottom; ++y) {
            for (int x = 0; x < client.right; ++x) {
                all.push_back(GetPixel(dc, x, y));
            }
        }
        ReleaseDC(edit_, dc);
        return all;
    };
    // The reference picture: everything invalidated and painted anew.
    auto whole = [&] {
        InvalidateRect(edit_, nullptr, TRUE);
        return pixels();
    };
    struct Step {
        const char* what;
        int caret;
        const char16_t* typed;
    };
    // Positions in the text: the first line is 26 characters long, the second starts at 28 and the
    // whole text ends at 58. Position 33 is therefore five characters into the second line, and
    // Back at 1 erases the first letter.
    const Step steps[] = {{"at the end", 58, u"!"},
                          {"in the middle line", 33, u"x"},
                          {"a line break", 33, u"\r"},
                          {"erased", 1, u"\b"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Called for its painting alone: the step must start from a field with nothing left to
        // paint.
        pixels();
        Select(step.caret, step.caret);
        // Paints whatever moving the caret invalidated, so that the update rectangle read below
        // comes from the typing alone.
        UpdateWindow(edit_);
        vt_test::TypeText(edit_, step.typed);
        RECT update{};
        ASSERT_TRUE(GetUpdateRect(edit_, &update, FALSE));
        RECT client;
        GetClientRect(edit_, &client);
        EXPECT_LT(update.bottom - update.top, client.bottom) << "the whole field is painted";
        // A caret beyond 26 is behind the first line, so the rectangle must start below that line;
        // for the erase at 1 it must include it.
        EXPECT_EQ(update.top > 8, step.caret > 26); // the first line in it, or not
        // Must be taken before whole(), which paints over the partial result.
        const std::vector<COLORREF> changed = pixels();
        EXPECT_EQ(changed, whole());
    }
}

TEST_F(ControlsEdit, EveryChangeIsReportedAndNothingElse) {
    Create(ES_MULTILINE | ES_WANTRETURN);
    SetText(u"Hi");
    EXPECT_EQ(parent_.Take(), Lines{kUpdate});
    // Neither setting the selection nor moving the caret changes the text, so no report may
    // follow. The caret ends at 1, and the Back below therefore erases the "H".
    Select(2, 2);
    vt_test::PressKey(edit_, VK_LEFT);
    EXPECT_EQ(parent_.Take(), Lines{});
    vt_test::TypeText(edit_, u"\b");
    EXPECT_EQ(vt_test::WindowText(edit_), u"i");
    EXPECT_EQ(parent_.Take(), Lines{kUpdate});
    Select(0, 0);
    vt_test::TypeText(edit_, u"\b"); // nothing before the caret
    EXPECT_EQ(parent_.Take(), Lines{});
    SetText(u"");
    EXPECT_EQ(parent_.Take(), Lines{kUpdate});
}

// The caret moves, and Back erases, whole user-perceived characters, in the text's
// logical order whatever its direction: a letter with its accent, a Devanagari
// syllable, a family emoji, an Arabic letter.
TEST_F(ControlsEdit, CaretAndEraseTakeWholeCharacters) {
    Create(ES_MULTILINE);
    const std::u16string family = u"\U0001F468\u200D\U0001F469\u200D\U0001F467";
    const std::u16string text = u"e\u0301" + family + u"\u0915\u093F\u0645\u0631";
    SetText(text);
    Select(0, 0);
    // Offsets in UTF-16 units: the accented e takes 2, the family 8 (three surrogate pairs and two
    // joiners), the syllable 2 and the Arabic letters 1 each.
    const DWORD stops[] = {2, 10, 12, 13, 14};
    for (DWORD stop : stops) {
        vt_test::PressKey(edit_, VK_RIGHT);
        EXPECT_EQ(Selection(), std::make_pair(stop, stop));
    }
    // Back from 14 over 13 and 12 to 10, just behind the family, so that the Back that follows has
    // to remove all eight units.
    for (int i = 3; i >= 1; --i) {
        vt_test::PressKey(edit_, VK_LEFT);
        EXPECT_EQ(Selection(), std::make_pair(stops[i], stops[i]));
    }
    vt_test::TypeText(edit_, u"\b");
    EXPECT_EQ(vt_test::WindowText(edit_), u"e\u0301\u0915\u093F\u0645\u0631");
}

TEST_F(ControlsEdit, ReturnBreaksTheLineOnlyInAFieldThatWantsIt) {
    struct Case {
        DWORD style;
        std::u16string after;
        bool wantsAllKeys;
    };
    const Case cases[] = {
        {ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL, u"a\r\nb", true},
        {ES_MULTILINE, u"ab", false},
        {ES_AUTOHSCROLL, u"ab", false},
    };
    for (const Case& c : cases) {
        // A new field per row, as the styles differ; the caret then goes between "a" and "b".
        Create(c.style, {2, 22, 170, 62}, u"ab");
        Select(1, 1);
        vt_test::PressKey(edit_, VK_RETURN);
        EXPECT_EQ(vt_test::WindowText(edit_), c.after) << c.style;
        // The same style decides both answers: a field that breaks lines must also claim Return,
        // or a dialog manager would take the key for its default button.
        MSG message{edit_, WM_KEYDOWN, VK_RETURN, 1, 0, {}};
        LRESULT code =
            SendMessageW(edit_, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&message));
        EXPECT_EQ((code & DLGC_WANTALLKEYS) != 0, c.wantsAllKeys) << c.style;
        if (c.wantsAllKeys) {
            // The line break goes as a whole.
            vt_test::TypeText(edit_, u"\b");
            EXPECT_EQ(vt_test::WindowText(edit_), u"ab");
        }
        DestroyWindow(edit_);
    }
}

// Keys as a script gives them: a digit key, "pause" (longer than a multi-tap waits for a
// further press), "back" (the Back key handed to the field), or "type:X" (a character
// typed without a key).
void Press(HWND edit, const std::string& key) {
    if (key == "pause") {
        Sleep(handset::controls::MultiTap::kPauseMs + 50);
        MSG message;
        // Timer messages are delivered only when the queue is read, so sleeping alone would not
        // let one that came due during the pause reach the field.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
    } else if (key == "back") {
        // Sent as a character only, with no key press before it.
        SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    } else if (key.rfind("type:", 0) == 0) {
        // The character follows the five of "type:", and just that one is used.
        vt_test::TypeText(edit, std::u16string(1, static_cast<char16_t>(key[5])));
    } else {
        // The star and hash keys arrive as VK_F8 and VK_F9, while the virtual key code of a digit
        // equals its character.
        vt_test::PressKey(edit, key == "*"   ? VK_F8
                                : key == "#" ? VK_F9
                                             : static_cast<UINT>(key[0]));
    }
}

TEST_F(ControlsEdit, DigitKeysTypeLettersByMultiTapInTextModeAndDigitsInNumberMode) {
    struct Case {
        LPARAM mode;
        std::vector<std::string> keys;
        std::u16string text;
    };
    // Each press of the same key steps to its next letter: 4 gives g, h, i. In the first row two
    // presses make "h", the pause settles it, and three more add "i". Without a pause a different
    // key settles the letter, as in "go", where 6 steps through m and n to o.
    const Case cases[] = {
        {EIM_TEXT, {"4", "4", "pause", "4", "4", "4"}, u"hi"},
        {EIM_NUMBERS, {"4", "4"}, u"44"},
        {EIM_NUMBERS, {"0", "7", "type:+"}, u"07+"},
        {EIM_TEXT, {"2", "2", "2", "2"}, u"2"},      // past its letters a key gives its digit
        {EIM_TEXT, {"2", "2", "2", "2", "2"}, u"a"}, // and then starts over
        {EIM_TEXT, {"7", "7", "7", "7", "9", "9", "9", "9"}, u"sz"},
        {EIM_TEXT, {"4", "6", "6", "6"}, u"go"}, // another key keeps the letter
        {EIM_TEXT, {"0", "1"}, u" ."},
        {EIM_TEXT, {"4", "4", "back", "4"}, u"g"}, // Back takes the pending letter away
        {EIM_TEXT, {"4", "type:4", "4"}, u"g4g"},  // typed text keeps the letter too
        // # is the case key; * gives a plus, then itself.
        {EIM_TEXT, {"#", "4", "4", "#", "4"}, u"Hg"},
        {EIM_TEXT, {"#", "4", "4", "4", "4", "#"}, u"4"}, // a digit has no capital
        {EIM_TEXT, {"*", "5"}, u"+j"},
        {EIM_TEXT, {"*", "*"}, u"*"},
        {EIM_NUMBERS, {"*", "1", "5"}, u"+15"},
        {EIM_NUMBERS, {"#"}, u"#"},
    };
    Create(ES_MULTILINE);
    for (const Case& c : cases) {
        // The rows have no names, so the trace shows the mode and the keys of a failing one.
        std::string shown;
        for (const auto& key : c.keys) {
            shown += key + " ";
        }
        SCOPED_TRACE((c.mode == EIM_TEXT ? "text: " : "numbers: ") + shown);
        SendMessageW(edit_, EM_SETINPUTMODE, 0, c.mode);
        // The rows share one field, so each must start without the text of the one before.
        SetText(u"");
        for (const auto& key : c.keys) {
            Press(edit_, key);
        }
        EXPECT_EQ(vt_test::WindowText(edit_), c.text);
    }
}

TEST_F(ControlsEdit, MultiTapStaysWithinTheLimit) {
    Create(0);
    // Room for a single character, so stepping from g to h works only if the new letter replaces
    // the old one and does not count as an addition.
    SendMessageW(edit_, EM_LIMITTEXT, 1, 0);
    for (const char* key : {"4", "4", "5"}) {
        Press(edit_, key);
    }
    // The second press changes the one letter in place; the third finds no room.
    EXPECT_EQ(vt_test::WindowText(edit_), u"h");
}

TEST_F(ControlsEdit, UpOnTheFirstLineAndDownOnTheLastAreLeftToTheDialog) {
    // Three lines: the first wraps at the field's width, the second ends at a break.
    Create(ES_MULTILINE | ES_WANTRETURN, {1, 24, 170, 160},
           u"one two three four five six seven eight nine ten\r\nlast");
    Select(0, 0);
    EXPECT_FALSE(WantsArrow(VK_UP));
    int downs = 0;
    // The bound of 10 ends the loop if the field never gives up the Down key, so that the test
    // fails instead of hanging.
    while (WantsArrow(VK_DOWN) && downs < 10) {
        vt_test::PressKey(edit_, VK_DOWN);
        ++downs;
        EXPECT_TRUE(WantsArrow(VK_UP));
    }
    EXPECT_GE(downs, 2);               // through the wrapped line to the one after the break
    // The first line has 48 characters and its break two more, so "last" starts at 50.
    EXPECT_EQ(Selection().first, 50u); // the start of "last"
    vt_test::PressKey(edit_, VK_DOWN); // the dialog's key: the caret stays
    EXPECT_EQ(Selection().first, 50u);
    // As many Ups as there were Downs lead back over the same lines. The caret stayed in the first
    // column, so it ends at 0.
    for (int i = 0; i < downs; ++i) {
        vt_test::PressKey(edit_, VK_UP);
    }
    EXPECT_EQ(Selection().first, 0u);

    // In a single-line field the only line is both first and last, so both arrows are left to the
    // dialog.
    HWND single =
        parent_.CreateChild(WC_EDITW, WS_VISIBLE | ES_AUTOHSCROLL, {2, 170, 170, 190}, 6, u"x");
    MSG up{single, WM_KEYDOWN, VK_UP, 1, 0, {}};
    MSG down{single, WM_KEYDOWN, VK_DOWN, 1, 0, {}};
    EXPECT_EQ(SendMessageW(single, WM_GETDLGCODE, VK_UP, reinterpret_cast<LPARAM>(&up)) &
                  DLGC_WANTARROWS,
              0);
    EXPECT_EQ(SendMessageW(single, WM_GETDLGCODE, VK_DOWN, reinterpret_cast<LPARAM>(&down)) &
                  DLGC_WANTARROWS,
              0);
}

TEST_F(ControlsEdit, AReadOnlyFieldScrollsAndTakesNoText) {
    LOGFONTW face{};
    // Two lines of 17 take 34 of the field's 35 pixels, so exactly two of the four lines are shown
    // at a time.
    face.lfHeight = 17;
    HFONT font = CreateFontIndirectW(&face);
    Create(ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_WANTRETURN, {2, 24, 175, 59},
           u"line 1\r\nline 2\r\nline 3\r\nline 4");
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    EXPECT_EQ(DrawnLines(), (std::vector<std::u16string>{u"line 1", u"line 2"}));
    // Here the answer depends on whether there is more text to scroll to: Down is wanted at the
    // top and, once the last line shows, no longer.
    EXPECT_TRUE(WantsArrow(VK_DOWN));
    EXPECT_FALSE(WantsArrow(VK_UP));
    vt_test::PressKey(edit_, VK_DOWN);
    vt_test::PressKey(edit_, VK_DOWN);
    EXPECT_EQ(DrawnLines(), (std::vector<std::u16string>{u"line 3", u"line 4"}));
    EXPECT_FALSE(WantsArrow(VK_DOWN));
    vt_test::TypeText(edit_, u"x\b");
    EXPECT_EQ(vt_test::WindowText(edit_), u"line 1\r\nline 2\r\nline 3\r\nline 4");
    // The field goes before the font, which it uses until then.
    DestroyWindow(edit_);
    DeleteObject(font);
}

TEST_F(ControlsEdit, AFieldDisabledByReplacingItsStyleStaysVisibleAndTakesNoInput) {
    Create(ES_AUTOHSCROLL, {2, 22, 170, 42}, u"Family");
    // Replaces the whole style with this one bit, leaving out WS_CHILD and WS_VISIBLE. The field
    // must keep both and still become disabled.
    SetWindowLongW(edit_, GWL_STYLE, WS_DISABLED);
    DWORD style = static_cast<DWORD>(GetWindowLongW(edit_, GWL_STYLE));
    EXPECT_EQ(style & (WS_CHILD | WS_VISIBLE | WS_DISABLED), WS_CHILD | WS_VISIBLE | WS_DISABLED);
    EXPECT_TRUE(IsWindowVisible(edit_));
    EXPECT_FALSE(IsWindowEnabled(edit_));
    // The selection can still be set by message. With the caret at 6, an accepted Back or Left
    // would show in the text or the position.
    Select(6, 6);
    vt_test::TypeText(edit_, u"x\b");
    vt_test::PressKey(edit_, VK_LEFT);
    EXPECT_EQ(vt_test::WindowText(edit_), u"Family");
    EXPECT_EQ(Selection(), std::make_pair(DWORD{6}, DWORD{6}));
    SetText(u"Friends"); // the program still fills it
    UpdateWindow(edit_);
    auto drawn = handset::gdi::DrawnTexts(edit_);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, u"Friends");
    EXPECT_EQ(drawn[0].color, GetSysColor(COLOR_GRAYTEXT));
}

TEST_F(ControlsEdit, FocusChangesAreReportedToTheParent) {
    Create(ES_MULTILINE);
    SetFocus(edit_);
    SetFocus(parent_.Handle());
    // The notification codes are unsigned expressions for negative numbers, so the cast makes them
    // print with their sign. Both reports come in the order in which focus arrived and left.
    EXPECT_EQ(parent_.Take(),
              (Lines{"NOTIFY 5 " + std::to_string(static_cast<int>(NM_SETFOCUS)),
                     "NOTIFY 5 " + std::to_string(static_cast<int>(NM_KILLFOCUS))}));
}

TEST(ControlsStatic, ShowsItsTextInItsFontAndIsNeverFocused) {
    vt_test::ParentWindow parent;
    LOGFONTW face{};
    face.lfHeight = 16;
    face.lfWeight = FW_BOLD;
    HFONT bold = CreateFontIndirectW(&face);
    HWND label = parent.CreateChild(WC_STATICW, WS_VISIBLE, {2, 2, 170, 20}, 0, u"Member name:",
                                    WS_EX_NOACTIVATE);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(bold), TRUE);
    // Replaces the text after the font was set, so the drawing has to combine the new text with
    // the bold font.
    SetWindowTextW(label, u"Member Phone:");
    UpdateWindow(label);
    auto drawn = handset::gdi::DrawnTexts(label);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].text, u"Member Phone:");
    EXPECT_EQ(drawn[0].rect.left, 0);
    EXPECT_EQ(drawn[0].weight, FW_BOLD);
    // This code tells a dialog manager that the control is a label that takes no input.
    EXPECT_EQ(SendMessageW(label, WM_GETDLGCODE, 0, 0), DLGC_STATIC);
    // Even a direct request must not give the label the focus.
    SetFocus(label);
    EXPECT_NE(GetFocus(), label);
    DestroyWindow(label);
    DeleteObject(bold);
}

} // namespace
