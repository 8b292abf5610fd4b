// The Options screen, opened from the main window's Menu: its controls, the signature
// field split into the two lines by Ok, Cancel, the Back key and the three counters.
#include <windows.h>

#include <commctrl.h>

#include <ostream>
#include <string>
#include <vector>

#include "common/shell.h"
#include "handset/faults.h"
#include "handset/message_boxes.h"
#include "handset/message_store.h"
#include "handset/utf8.h"
#include "phonebook/phone_book.h"
#include "program_test.h"
#include "signature/signature.h"

using nlohmann::json;

namespace {

// Expected texts are UTF-8 literals, while the program keeps its lines as WCHAR arrays, so the
// globals are converted before they are compared.
std::string Utf8(const WCHAR* text) {
    return handset::utf8::Utf8FromUtf16(text);
}

class SignatureOptions : public ProgramTest {
  protected:
    // A failed ASSERT ends only the helper it stands in, not the calling test: the failure is
    // recorded and the test runs on, perhaps on the wrong screen. Read the first failure before
    // the later ones.
    void OpenOptions() {
        ChooseMenuItem(u"Menu/Options");
        ASSERT_EQ(SoftKeys(), (std::vector<std::string>{"Ok", "Cancel"}));
    }

    json Front() { return Dump()["windows"][0]; }

    // Takes a new dump on every call and returns a copy of the first Edit child. A result kept in
    // a variable therefore does not follow later key presses; ask again after each step.
    json Field() {
        // The window is held in a local because a range-for over Front()["children"] would iterate
        // into a temporary that is already destroyed.
        json front = Front();
        for (const json& child : front["children"]) {
            if (child["class"] == "Edit") {
                return child;
            }
        }
        ADD_FAILURE() << "no signature field";
        return json::object();
    }

    std::string FieldText() { return Field()["text"]; }

    // The texts of the static controls, in creation order.
    std::vector<std::string> Statics() {
        std::vector<std::string> texts;
        json front = Front();
        for (const json& child : front["children"]) {
            if (child["class"] == "Static") {
                texts.push_back(child["text"]);
            }
        }
        return texts;
    }

    // Texts in the order of the dump: the first entry is the key pressed as SOFT1, the second the
    // one pressed as SOFT2.
    std::vector<std::string> SoftKeys() {
        std::vector<std::string> keys;
        json dump = Dump();
        for (const json& key : dump["softkeys"]) {
            keys.push_back(key["text"]);
        }
        return keys;
    }

    void Type(const std::string& utf8) { ASSERT_TRUE(driver_->Type(utf8)) << driver_->Error(); }

    // Erases the field as a person would: to its end, then Back for every character.
    void EraseField() {
        // Counts UTF-16 units, in which a line break is two ("\r\n"). "Best regards\r\nAnn" gives
        // 12 + 2 + 3 = 17 presses of either key, at least one per character. The closing ASSERT
        // checks that nothing is left.
        int length = static_cast<int>(handset::utf8::Utf16FromUtf8(FieldText()).size());
        if (length > 0) {
            Press("RIGHT", length);
            Press("BACK", length);
        }
        ASSERT_EQ(FieldText(), "");
    }

    // Read from the program's global, neither from the field nor from signature.dat, so the tests
    // can tell what Ok took from what is merely typed or saved.
    std::string Line1() const { return Utf8(SignatureLines.line1); }
    std::string Line2() const { return Utf8(SignatureLines.line2); }
};

// One expected child of the Options window. The rectangle is left, top, right, bottom in screen
// pixels: a top of 22 is 2 pixels below the start of the client area.
struct ControlCase {
    const char* className;
    const char* text; // null: not checked here
    json rect;        // screen pixels: the dialog's client area starts at y 20
    int fontHeight;
    DWORD style;
    DWORD exStyle;
};

// Pins order, position, style and font of the controls. The counters have a null text here because
// their values depend on the stores; the counting tests further down check those.
TEST_F(SignatureOptions, OpensWithItsControlsInOrder) {
    WriteProgramFile("signature.dat", "Best regards\nAnn");
    StartProgram();
    OpenOptions();
    const DWORD label = WS_CHILD | WS_VISIBLE;
    const ControlCase controls[] = {
        {"Static", "Signature (2 lines only):", {2, 22, 170, 40}, 16, label, WS_EX_NOACTIVATE},
        {"Edit", "Best regards\r\nAnn", {2, 42, 170, 82}, 17, 0x50011044, 0x40020000},
        {"Static", "Current usage:", {2, 86, 170, 106}, 16, label, WS_EX_NOACTIVATE},
        {"Static", "Distribution List:", {2, 108, 100, 128}, 16, label, WS_EX_NOACTIVATE},
        {"Static", nullptr, {102, 108, 170, 128}, 17, label, WS_EX_NOACTIVATE},
        {"Static", "Phone Book:", {2, 130, 100, 150}, 16, label, WS_EX_NOACTIVATE},
        {"Static", nullptr, {102, 130, 170, 150}, 17, label, WS_EX_NOACTIVATE},
        {"Static", "SMS:", {2, 152, 100, 172}, 16, label, WS_EX_NOACTIVATE},
        {"Static", nullptr, {102, 152, 170, 172}, 17, label, WS_EX_NOACTIVATE},
    };
    json children = Front()["children"];
    // An ASSERT, since the loop indexes the children by position. Child 0 is the bar, so expected
    // control i is compared with child i + 1.
    ASSERT_EQ(children.size(), std::size(controls) + 1) << "the bar, then the controls";
    for (size_t i = 0; i < std::size(controls); ++i) {
        const ControlCase& c = controls[i];
        const json& child = children[i + 1];
        SCOPED_TRACE(i);
        EXPECT_EQ(child["class"], c.className);
        if (c.text != nullptr) {
            EXPECT_EQ(child["text"], c.text);
        }
        EXPECT_EQ(child["rect"], c.rect);
        EXPECT_EQ(child["style"].get<DWORD>(), c.style);
        EXPECT_EQ(child["exstyle"].get<DWORD>(), c.exStyle);
        // Has to hold before drawn[0] is read below; the font height is that of the first text
        // drawn into the control.
        ASSERT_FALSE(child["drawn"].empty());
        EXPECT_EQ(child["drawn"][0]["font"]["height"], c.fontHeight);
    }
    json field = Field();
    // The break is the two units "\r\n": 49 + 2 + 49 = 100. With a lower limit, two full lines
    // could not both be typed.
    EXPECT_EQ(field["limit"], 100) << "two lines of 49 and the break between them";
    EXPECT_EQ(field["inputmode"], "text");
    EXPECT_TRUE(field["focused"].get<bool>());
}

TEST_F(SignatureOptions, SecondLineWithoutFirstOpensEmpty) {
    // A first line that is only a line break: the signature counts as absent.
    WriteProgramFile("signature.dat", "\nAnn");
    StartProgram();
    // Shows that loading did keep the second line, so the empty field below is the doing of the
    // screen and not of the loader.
    ASSERT_EQ(Line2(), "Ann");
    OpenOptions();
    EXPECT_EQ(FieldText(), "");
}

// What the field holds when Ok is pressed -> the two lines taken.
struct OkCase {
    const char* title;
    std::string file;  // signature.dat at start
    bool erase;        // the field is emptied first
    std::string typed; // then this is typed ("\r" is the line break the action key makes)
    std::string line1;
    std::string line2;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// OkCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OkCase& c, std::ostream* out) {
    *out << c.title;
}

// A class of its own because GoogleTest does not allow TEST_F and TEST_P in the same suite.
class SignatureOptionsOk : public SignatureOptions, public ::testing::WithParamInterface<OkCase> {};

// Only the first break separates the two lines; later ones stay in the second as "\r\n". Typing
// "One\rTwo\rThree" gives "One" and "Two\r\nThree". With no break at all, the second line becomes
// empty.
TEST_P(SignatureOptionsOk, SplitsTheFieldAtItsFirstLineBreak) {
    const OkCase& c = GetParam();
    WriteProgramFile("signature.dat", c.file);
    StartProgram();
    OpenOptions();
    if (c.erase) {
        EraseField();
    }
    Type(c.typed);
    Press("SOFT1");
    EXPECT_EQ(Dump()["caption"], "SMS: Inbox") << "Ok closes the screen";
    EXPECT_EQ(Line1(), c.line1);
    EXPECT_EQ(Line2(), c.line2);
}

// 26 small letters and the 23 capitals up to W: 49 characters, the longest line that Ok accepts.
// They differ from one another, so a lost or shifted character shows. It has to be defined before
// k30, which is cut from it.
const std::string k49 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW";
const std::string k30 = k49.substr(0, 30);

// Where nothing is typed, the case checks that opening and Ok alone change nothing. In the case
// with further lines, the file's "B\r\r\nC\n" is loaded as "B\r\nC\n", because "\r\n" reads as one
// newline, and the field has to give back even the lone "\n" at the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, SignatureOptionsOk,
    ::testing::Values(
        OkCase{"TwoShortLinesUnchanged", "Best regards\nAnn", false, "", "Best regards", "Ann"},
        // The field holds both lines whole, however long within their limits.
        OkCase{"ThirtyAndThirtyUnchanged", k30 + "\n" + k30, false, "", k30, k30},
        OkCase{"FortyNineAndFortyNineUnchanged", k49 + "\n" + k49, false, "", k49, k49},
        OkCase{"FurtherLinesFromTheFileUnchanged", "Ann\nB\r\r\nC\n", false, "", "Ann", "B\r\nC\n"},
        OkCase{"OneLine", "", false, "Cheers", "Cheers", ""},
        OkCase{"Empty", "Best regards\nAnn", true, "", "", ""},
        OkCase{"LeadingLineBreak", "", false, "\rAnn", "", "Ann"},
        OkCase{"ThreeLines", "", false, "One\rTwo\rThree", "One", "Two\r\nThree"},
        OkCase{"TwoLinesOf49Typed", "", false, k49 + "\r" + k49, k49, k49}),
    [](const ::testing::TestParamInfo<OkCase>& info) { return std::string(info.param.title); });

// A line longer than a signature line keeps: the box says so, and the screen stays
// with the text as typed.
struct TooLongCase {
    const char* title;
    std::string typed;
};

void PrintTo(const TooLongCase& c, std::ostream* out) {
    *out << c.title;
}

class SignatureOptionsTooLong : public SignatureOptions,
                                public ::testing::WithParamInterface<TooLongCase> {};

// The length is checked at Ok, not while typing: the field takes 100 units in all, so a line of 50
// fits, also as the second one (3 + 2 + 50 = 55 units).
TEST_P(SignatureOptionsTooLong, RefusesOkAndKeepsTheText) {
    WriteProgramFile("signature.dat", "Best regards\nAnn");
    StartProgram();
    OpenOptions();
    EraseField();
    Type(GetParam().typed);
    // Taken from the field before Ok, in the field's own form with "\r\n" for a typed "\r", so
    // that it can be compared directly after the box is closed.
    std::string typed = FieldText();
    Press("SOFT1");
    json box = Dump()["messagebox"];
    ASSERT_TRUE(box.is_object());
    EXPECT_EQ(box["text"], "A signature line cannot hold more than 49 characters");
    EXPECT_EQ(box["caption"], "Error Msg");
    Press("ACTION");
    EXPECT_EQ(SoftKeys(), (std::vector<std::string>{"Ok", "Cancel"}));
    EXPECT_EQ(FieldText(), typed);
    // The focus matters for the next step: the Back key has to reach the field and remove the
    // final "x", which brings the line down to 49.
    EXPECT_TRUE(Field()["focused"].get<bool>());
    EXPECT_EQ(Line1(), "Best regards");
    EXPECT_EQ(Line2(), "Ann");
    // One character less, and Ok takes it.
    Press("BACK");
    Press("SOFT1");
    EXPECT_EQ(Dump()["caption"], "SMS: Inbox");
}

INSTANTIATE_TEST_SUITE_P(Lines, SignatureOptionsTooLong,
                         ::testing::Values(TooLongCase{"FirstLineOf50", k49 + "x"},
                                           TooLongCase{"SecondLineOf50", "Ann\r" + k49 + "x"}),
                         [](const ::testing::TestParamInfo<TooLongCase>& info) {
                             return std::string(info.param.title);
                         });

// The field is changed first, so that Cancel has something to discard; an untouched field would
// pass even if Cancel stored the text.
TEST_F(SignatureOptions, CancelKeepsTheLines) {
    WriteProgramFile("signature.dat", "Best regards\nAnn");
    StartProgram();
    OpenOptions();
    EraseField();
    Type("Other\rText");
    Press("SOFT2");
    EXPECT_EQ(Dump()["caption"], "SMS: Inbox");
    EXPECT_EQ(Line1(), "Best regards");
    EXPECT_EQ(Line2(), "Ann");
}

TEST_F(SignatureOptions, BackErasesInTheFieldAndKeepsTheScreen) {
    WriteProgramFile("signature.dat", "Hi\nAnn");
    StartProgram();
    OpenOptions();
    // The caret starts at the beginning of the field. Two steps put it behind "Hi", so Back
    // removes the "i" and leaves the break and the second line alone.
    Press("RIGHT", 2);
    Press("BACK");
    EXPECT_EQ(SoftKeys(), (std::vector<std::string>{"Ok", "Cancel"}));
    EXPECT_EQ(FieldText(), "H\r\nAnn");
}

TEST_F(SignatureOptions, CountsTheMessagesListsAndPhoneBookAtOpening) {
    {
        // The inner block ends the test's use of the store before the program starts.
        std::string error;
        auto store = handset::mapi::MessageStore::Open(root_, &error);
        ASSERT_NE(store, nullptr) << error;
        for (int i = 0; i < 3; ++i) {
            handset::mapi::StoredMessage message;
            message.subject = "Message " + std::to_string(i);
            message.flags = 1;
            ASSERT_TRUE(store->Deliver(handset::mapi::Folder::Inbox, message, &error)) << error;
        }
    }
    WriteProgramFile("maillist.dat", "Team|Ann;+15550101\n");
    StartProgram();
    ASSERT_NE(PhoneBook, nullptr);
    LockPhoneBook();
    // Only the count is set, under the lock, and no entries are filled in: the counter goes by
    // this field.
    PhoneBook->count = 120;
    UnlockPhoneBook();
    OpenOptions();
    std::vector<std::string> statics = Statics();
    // Static 0 is the heading and 1 the usage line; then label and value alternate, so the values
    // are at 3 (lists), 5 (phone book) and 7 (messages).
    ASSERT_EQ(statics.size(), 8u);
    EXPECT_EQ(statics[3], "1/2");
    EXPECT_EQ(statics[5], "120/512");
    EXPECT_EQ(statics[7], "3/200");
}

TEST_F(SignatureOptions, PhoneBookCounterShowsTheEntriesReadSoFarWhileLoading) {
    StartProgram();
    ASSERT_NE(PhoneBook, nullptr);
    LockPhoneBook();
    // Both values are kept and put back at the end, so that whatever runs after the checks finds
    // the state the program itself had reached.
    LONG busy = PhoneBookBusy;
    LONG count = PhoneBook->count;
    PhoneBookBusy = 1; // the loader is still reading
    PhoneBook->count = 37;
    UnlockPhoneBook();
    OpenOptions();
    std::vector<std::string> statics = Statics();
    ASSERT_EQ(statics.size(), 8u);
    EXPECT_EQ(statics[5], "37/512");
    LockPhoneBook();
    PhoneBookBusy = busy;
    PhoneBook->count = count;
    UnlockPhoneBook();
}

TEST_F(SignatureOptions, TablesThatDoNotExistCountZero) {
    // Neither the Inbox's table nor the phone book can be had.
    ASSERT_TRUE(handset::faults::AddFromText("LocalAlloc@1014408"));
    // The faults have to be set before StartProgram, as the tables are allocated during the start.
    // The two null checks after it prove that the rules took effect.
    ASSERT_TRUE(handset::faults::AddFromText("LocalAlloc@106504"));
    // Boxes shown during the start are answered automatically, so none of them waits for a key.
    handset::user::AutoAnswerMessageBoxes(true);
    StartProgram();
    ASSERT_EQ(MessageTable, nullptr);
    ASSERT_EQ(PhoneBook, nullptr);
    OpenOptions();
    std::vector<std::string> statics = Statics();
    ASSERT_EQ(statics.size(), 8u);
    EXPECT_EQ(statics[3], "0/2");
    EXPECT_EQ(statics[5], "0/512");
    EXPECT_EQ(statics[7], "0/200");
}

// The file is read only after Finish, since the signature is saved on the way out. The break typed
// as "\r" arrives there as a single "\n".
TEST_F(SignatureOptions, SignatureReachesTheFileAtExitAndStartsTheNextMessage) {
    StartProgram();
    OpenOptions();
    Type("Best regards\rAnn");
    Press("SOFT1");
    ChooseMenuItem(u"Menu/Exit");
    ASSERT_EQ(Finish(), 0);
    EXPECT_EQ(ReadProgramFile("signature.dat"), "Best regards\nAnn");
}

TEST_F(SignatureOptions, NextNewMessageStartsWithTheSignature) {
    WriteProgramFile("signature.dat", "");
    StartProgram();
    OpenOptions();
    Type("Best regards\rAnn");
    Press("SOFT1");
    // The same key as the line before, but the Options screen has closed by now and the main
    // window gives it another meaning.
    Press("SOFT1"); // New
    json dump = Dump();
    ASSERT_EQ(dump["caption"], "New SMS");
    std::vector<std::string> texts;
    for (const json& child : dump["windows"][0]["children"]) {
        if (child["class"] == "Edit" && child["text"] != "") {
            texts.push_back(child["text"]);
        }
    }
    // Empty Edit controls were skipped above, so exactly one field of the new message may hold
    // text: the one with the signature.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0], "\r\n\r\nBest regards\r\nAnn");
    bool counted = false;
    for (const json& child : dump["windows"][0]["children"]) {
        // The two leading breaks count as well: 4 + 12 + 2 + 3 = 21 units.
        counted = counted || (child["class"] == "Static" && child["text"] == "21");
    }
    EXPECT_TRUE(counted) << "the counter counts the signature's 21 characters";
}

} // namespace
