// The compose screen: its controls, what it opens with, the counter, the Send key
// following the To field, the caret of the To field and the Back key in the fields.
#include <windows.h>

#include <commctrl.h>

#include <ostream>

#include "screens/compose_fields.h"
#include "screens_test.h"
#include "signature/signature.h"

using nlohmann::json;

namespace {

// Drives the compose screen with keys and typed text and compares the dumped state of its controls
// with what is expected. A test opens the screen with or without a record, sends input and then
// reads fields, counter, soft keys and caret. SetSignature fills the global SignatureLines and has
// to run before the screen opens, because the text field is filled on opening. It clears both
// lines first, so the rest of each array stays zero and ends the text; the lines passed must be
// shorter than those arrays.
void SetSignature(const std::string& line1, const std::string& line2) {
    std::u16string first = U16(line1);
    std::u16string second = U16(line2);
    SignatureLines = {};
    std::copy(first.begin(), first.end(), SignatureLines.line1);
    std::copy(second.begin(), second.end(), SignatureLines.line2);
}

// Appends whole pieces until the length is reached and then cuts the surplus. The piece must not
// be empty, or the loop would not end for a length above 0.
std::string Repeated(const std::string& piece, size_t length) {
    std::string text;
    while (text.size() < length) {
        text += piece;
    }
    text.resize(length);
    return text;
}

// One expected child of the screen. The two style fields list bits that must be present; further
// bits in the window are accepted.
struct ControlCase {
    int id;
    const char* className;
    json rect; // screen pixels
    DWORD style;
    DWORD exStyle;
    int fontHeight; // 0: draws no text
};

TEST_F(ScreensTest, ComposeControlsAreLaidOutInOrder) {
    OpenCompose(Record("", "+15550100", "Hi", 0x01, 2));
    // The up-down control is expected with no width, so it takes its place among the children
    // without covering anything.
    const ControlCase controls[] = {
        {IDC_TO_LABEL, "Static", {2, 22, 20, 40}, WS_VISIBLE, WS_EX_NOACTIVATE, NormalFontHeight},
        {IDC_TO,
         "Edit",
         {24, 22, 170, 40},
         WS_VISIBLE | WS_TABSTOP | ES_MULTILINE,
         0,
         NormalFontHeight},
        {IDC_TO_UPDOWN, "msctls_updown32", {0, 20, 0, 20}, WS_VISIBLE | 0x607, 0, 0},
        {IDC_TEXT,
         "Edit",
         {1, 44, 170, 180},
         WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
         0,
         NormalFontHeight},
        {IDC_COUNTER,
         "Static",
         {120, 182, 170, 198},
         WS_VISIBLE,
         WS_EX_NOACTIVATE,
         SmallFontHeight},
    };
    json children = Front()["children"];
    ASSERT_EQ(children.size(), 6u) << "the bar and the five controls";
    for (size_t i = 0; i < std::size(controls); ++i) {
        const ControlCase& c = controls[i];
        // Child 0 is the bar, so the controls start at index 1. Going by index checks their order
        // as well.
        const json& child = children[i + 1];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(child["id"], c.id);
        EXPECT_EQ(child["class"], c.className);
        EXPECT_EQ(child["rect"], c.rect);
        EXPECT_EQ(child["style"].get<DWORD>() & c.style, c.style);
        EXPECT_EQ(child["exstyle"].get<DWORD>() & c.exStyle, c.exStyle);
        if (c.fontHeight != 0) {
            // This has to stop the test, because the next line reads the first element.
            ASSERT_FALSE(child["drawn"].empty());
            EXPECT_EQ(child["drawn"][0]["font"]["height"], c.fontHeight);
        }
    }
    EXPECT_EQ(Control(IDC_TO)["limit"], 2500);
    EXPECT_EQ(Control(IDC_TO)["inputmode"], "numbers");
    EXPECT_EQ(Control(IDC_TEXT)["limit"], 480);
    EXPECT_EQ(Control(IDC_TEXT)["inputmode"], "text");
    EXPECT_TRUE(Control(IDC_TO)["focused"].get<bool>());
    EXPECT_TRUE(SeparatorAt(22));
    EXPECT_EQ(SoftKeys(), (std::vector<std::string>{"Send", "Menu"}));
}

// One way of opening the screen and what it must show. In the table below mode 0 is a reply, 1 a
// forward and 2 a draft; number, body and mode are not used when withRecord is false.
struct OpeningCase {
    const char* name;
    bool withRecord;
    std::string number;
    std::string body;
    LONG mode;
    std::string line1;
    std::string line2;
    std::string to;
    std::string text;
    std::string counter;
    bool sendEnabled;
};

// GoogleTest prints the parameter of a failing case through this operator.
std::ostream& operator<<(std::ostream& out, const OpeningCase& c) {
    return out << c.name;
}

// ScreensTest is a fixture already, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class ScreensComposeOpening : public ScreensTest,
                              public ::testing::WithParamInterface<OpeningCase> {};

TEST_P(ScreensComposeOpening, FillsTheFieldsAndTheCounter) {
    const OpeningCase& c = GetParam();
    SetSignature(c.line1, c.line2);
    if (c.withRecord) {
        OpenCompose(Record("Ann", c.number, c.body, 0x01, c.mode));
    } else {
        OpenNewCompose();
    }
    EXPECT_EQ(Dump()["caption"], "New SMS");
    EXPECT_EQ(Control(IDC_TO)["text"], c.to);
    EXPECT_EQ(Control(IDC_TEXT)["text"], c.text);
    EXPECT_EQ(Control(IDC_COUNTER)["text"], c.counter);
    // The second key is Menu, which stays enabled in each case.
    EXPECT_EQ(SoftKeysEnabled(), (std::vector<bool>{c.sendEnabled, true}));
    // With a record the screen must point to the hosted record itself, not to a copy.
    EXPECT_EQ(CurrentRecord, c.withRecord ? &HostedRecord() : nullptr);
}

// The piece has 16 characters, so 160 is exactly ten of them.
const std::string kForwarded = Repeated("Forwarded text. ", 160);

// The counter takes each line break as two characters: four for the empty lines, three for "Bob"
// and two for the last break make 9, and "Smith" brings it to 14. Only new messages get the
// signature, and none is added when its first line is empty. An empty draft shows 0, while a reply
// and a new message without signature show nothing.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreensComposeOpening,
    ::testing::Values(
        OpeningCase{"NewWithoutSignature", false, "", "", 0, "", "ignored", "", "", "", true},
        OpeningCase{"NewWithFirstLineOnly", false, "", "", 0, "Bob", "", "", "\r\n\r\nBob\r\n", "9",
                    true},
        OpeningCase{"NewWithSignature", false, "", "", 0, "Bob", "Smith", "",
                    "\r\n\r\nBob\r\nSmith", "14", true},
        OpeningCase{"Reply", true, "+15550100", "Lunch?", 0, "Bob", "Smith", "+15550100", "", "",
                    true},
        OpeningCase{"ReplyToSeveral", true, "+15550100;+15550111;+15550122", "Lunch?", 0, "Bob", "",
                    "+15550100;+15550111;+15550122", "", "", true},
        OpeningCase{"Forward", true, "+15550100", kForwarded, 1, "Bob", "Smith", "", kForwarded,
                    "160", true},
        OpeningCase{"Draft", true, "+15550111;+15550122", "Draft text", 2, "Bob", "Smith",
                    "+15550111;+15550122", "Draft text", "10", true},
        OpeningCase{"EmptyDraft", true, "", "", 2, "Bob", "Smith", "", "", "0", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreensTest, ComposeCounterTakesTheLimitOnTheFirstChange) {
    OpenCompose(Record("Ann", "+15550100", kForwarded, 0x01, 1));
    Press("DOWN");
    ASSERT_TRUE(Control(IDC_TEXT)["focused"].get<bool>());
    Type("!");
    // On opening the counter showed a plain 160. The first change adds the limit, which then stays
    // even when the text is back to its old length.
    EXPECT_EQ(Control(IDC_COUNTER)["text"], "161/480");
    EXPECT_EQ(DrawnText(IDC_COUNTER), "161/480");
    // Back erases in the field instead of leaving the screen.
    Press("BACK");
    EXPECT_EQ(Control(IDC_TEXT)["text"], kForwarded);
    EXPECT_EQ(Control(IDC_COUNTER)["text"], "160/480");
    EXPECT_TRUE(driver_->Running());
}

TEST_F(ScreensTest, ComposeSendKeyFollowsTheToField) {
    OpenCompose(Record("Ann", "12", "", 0x01, 0));
    // The caret starts after the second character; Back erases towards the start.
    Press("BACK");
    EXPECT_EQ(Control(IDC_TO)["text"], "1");
    EXPECT_EQ(SoftKeysEnabled(), (std::vector<bool>{true, true}));
    Press("BACK");
    EXPECT_EQ(Control(IDC_TO)["text"], "");
    EXPECT_EQ(SoftKeysEnabled(), (std::vector<bool>{false, true}));
    // The first soft key is Send, greyed since the field became empty.
    Press("SOFT1");
    EXPECT_TRUE(Dump()["messagebox"].is_null()) << "a greyed Send does nothing";

    // Typing a single character is enough to enable Send again.
    Type("5");
    EXPECT_EQ(SoftKeysEnabled(), (std::vector<bool>{true, true}));
}

TEST_F(ScreensTest, ComposeToFieldTakingTheFocusPutsTheCaretAfterTwoCharacters) {
    OpenCompose(Record("Ann", "+15550100", "", 0x01, 0));
    Press("RIGHT", 3);
    // The caret starts at 2, and three steps to the right bring it to 5.
    EXPECT_EQ(Control(IDC_TO)["selection"], json::array({5, 5}));
    Press("DOWN");
    ASSERT_TRUE(Control(IDC_TEXT)["focused"].get<bool>());
    Press("UP");
    ASSERT_TRUE(Control(IDC_TO)["focused"].get<bool>());
    // The position 5 is not remembered: regaining the focus sets the caret to 2 again.
    EXPECT_EQ(Control(IDC_TO)["selection"], json::array({2, 2}));
}

TEST_F(ScreensTest, ComposeComingBackFromAnotherScreenPutsTheToCaretAtTheEnd) {
    OpenCompose(Record("Ann", "+15550100", "", 0x01, 0));
    Press("DOWN");
    Type("x");
    // Makes sure that the caret is not at the end yet, so the 9 below can only come from the
    // return to this screen.
    ASSERT_EQ(Control(IDC_TO)["selection"], json::array({2, 2}));
    OpenOtherScreen();
    Press("BACK");
    ASSERT_EQ(Dump()["caption"], "New SMS");
    // The number has 9 characters, so 9 is the end of the field.
    EXPECT_EQ(Control(IDC_TO)["selection"], json::array({9, 9}));
    // Moving the caret of the To field must not take the focus from the text being written.
    EXPECT_TRUE(Control(IDC_TEXT)["focused"].get<bool>());
    EXPECT_EQ(Control(IDC_TEXT)["text"], "x");
}

} // namespace
