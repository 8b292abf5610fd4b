// The read view: its header lines for read, unread and own messages, the separator, the
// read-only text, Reply and Back.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <ostream>

#include "golden.h"
#include "handset/faults.h"
#include "screens_test.h"

using nlohmann::json;

namespace {

// Control ids as the dump reports them. The first line is left out for unread messages, so a
// lookup of it may rightly find nothing.
constexpr int kSentLine = 1001;
constexpr int kAddressLine = 1002;
constexpr int kText = 1003;

// Computed during static initialisation. That works across source files because Ticks uses only
// its arguments and its own constants.
const uint64_t kFifthOfApril = Ticks(2004, 4, 5, 9, 7, 3);

// One record and the layout expected for it. addressTop and separator count from the top of the
// client area, textRect from the top of the screen, 20 pixels higher. The text starts two pixels
// below the separator: 20 + 42 + 2 gives 64, and 20 + 22 + 2 gives 44.
struct HeaderCase {
    const char* name;
    std::string recordName;
    LONG flags;
    const char* sentLine; // null: no such line
    std::string addressLine;
    int addressTop; // in the client area
    int separator;
    json textRect; // screen pixels
};

// Lets GoogleTest print a failing case by its name instead of as raw bytes.
std::ostream& operator<<(std::ostream& out, const HeaderCase& c) {
    return out << c.name;
}

class ScreensReadViewHeader : public ScreensTest,
                              public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(ScreensReadViewHeader, ShowsItsLinesOverTheSeparatorAndTheTextBelow) {
    const HeaderCase& c = GetParam();
    OpenReadView(Record(c.recordName, "+15550100", "See you at noon", c.flags, 0, kFifthOfApril));
    json dump = Dump();
    EXPECT_EQ(dump["caption"], "SMS");
    EXPECT_EQ(SoftKeys(), (std::vector<std::string>{"Reply", "Back"}));

    json front = dump["windows"][0];
    // Answers a null value for a missing control, where Control would fail the test: for unread
    // messages the absence is the expected result. It searches the one dump taken above, so the
    // checks on the fields describe the same moment.
    auto find = [&](int id) {
        for (const json& child : front["children"]) {
            if (child["id"] == id) {
                return child;
            }
        }
        return json();
    };
    json sent = find(kSentLine);
    if (c.sentLine == nullptr) {
        EXPECT_TRUE(sent.is_null()) << sent.dump();
    } else {
        ASSERT_TRUE(sent.is_object());
        EXPECT_EQ(sent["text"], c.sentLine);
        EXPECT_EQ(sent["rect"], json::array({2, 22, 175, 40}));
        ASSERT_FALSE(sent["drawn"].empty());
        EXPECT_EQ(sent["drawn"][0]["font"]["height"], NormalFontHeight);
        // Masked, so that other extended styles may be set as well.
        EXPECT_EQ(sent["exstyle"].get<DWORD>() & WS_EX_NOACTIVATE, WS_EX_NOACTIVATE);
    }
    json address = find(kAddressLine);
    ASSERT_TRUE(address.is_object());
    EXPECT_EQ(address["text"], c.addressLine);
    // The 20 is the caption bar above the client area. An addressTop of 22 gives rows 42 to 60;
    // without the line above it, 2 gives 22 to 40.
    EXPECT_EQ(address["rect"], json::array({2, 20 + c.addressTop, 175, 20 + c.addressTop + 18}));
    ASSERT_FALSE(address["drawn"].empty());
    EXPECT_EQ(address["drawn"][0]["font"]["height"], SmallFontHeight);

    json text = find(kText);
    ASSERT_TRUE(text.is_object());
    EXPECT_EQ(text["text"], "See you at noon");
    EXPECT_EQ(text["rect"], c.textRect);
    // The text has the focus from the start, without a key being pressed.
    EXPECT_TRUE(text["focused"].get<bool>());
    ASSERT_FALSE(text["drawn"].empty());
    EXPECT_EQ(text["drawn"][0]["font"]["height"], NormalFontHeight);
    // Takes the client coordinate; SeparatorAt adds the caption bar itself.
    EXPECT_TRUE(SeparatorAt(c.separator));
}

// Bit 0x01 brings the sent line and the name; without it only the number is shown, after "To:",
// and everything below moves up by 20 pixels. With 0x01 set, 0x20 turns "From:" into "To:". A
// value of -1 has every bit set and so reads like 0x21. An empty name still leaves its space,
// hence the two spaces before the bracket.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreensReadViewHeader,
    ::testing::Values(HeaderCase{"ReadReceived", "Ann", 0x01, "Sent: 4/5/2004 9:07:03",
                                 "From: Ann <+15550100>", 22, 42, json::array({2, 64, 175, 200})},
                      HeaderCase{"ReadWrittenHere", "Ann", 0x21, "Sent: 4/5/2004 9:07:03",
                                 "To: Ann <+15550100>", 22, 42, json::array({2, 64, 175, 200})},
                      HeaderCase{"WithoutFlags", "Ann", -1, "Sent: 4/5/2004 9:07:03",
                                 "To: Ann <+15550100>", 22, 42, json::array({2, 64, 175, 200})},
                      HeaderCase{"EmptyName", "", 0x01, "Sent: 4/5/2004 9:07:03",
                                 "From:  <+15550100>", 22, 42, json::array({2, 64, 175, 200})},
                      HeaderCase{"Unread", "Ann", 0x00, nullptr, "To: +15550100", 2, 22,
                                 json::array({2, 44, 175, 200})},
                      HeaderCase{"UnreadWrittenHere", "Ann", 0x20, nullptr, "To: +15550100", 2, 22,
                                 json::array({2, 44, 175, 200})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreensTest, ReadViewTimeHasNoLeadingZerosAndNoTimeZone) {
    // Two seconds before the new year: a shift by a time zone ahead would change the day, month
    // and year, and one behind would change the hour.
    OpenReadView(Record("Ann", "+15550100", "", 0x01, 0, Ticks(2023, 12, 31, 23, 59, 58)));
    EXPECT_EQ(Control(kSentLine)["text"], "Sent: 12/31/2023 23:59:58");
}

TEST_F(ScreensTest, ReadViewTextCannotBeChanged) {
    OpenReadView(Record("Ann", "+15550100", "Fixed", 0x01));
    // One input would add characters and the other would delete one; the text has to survive both.
    Type("xyz");
    Press("BACK");
    EXPECT_EQ(Control(kText)["text"], "Fixed");
}

// Opens the screen with a null record. The header lines and the text field are then not created at
// all, not merely left empty.
TEST_F(ScreensTest, ReadViewWithoutRecordShowsOnlyCaptionAndSoftKeys) {
    OpenReadViewWithoutRecord();
    json dump = Dump();
    EXPECT_EQ(dump["caption"], "SMS");
    EXPECT_EQ(SoftKeys(), (std::vector<std::string>{"Reply", "Back"}));
    for (const json& child : dump["windows"][0]["children"]) {
        EXPECT_EQ(child["class"], "SoftKeyBar") << child.dump();
    }
    // Nothing to reply to: the screen stays; Back closes it.
    Press("SOFT1");
    EXPECT_EQ(Dump()["caption"], "SMS");
    EXPECT_TRUE(driver_->Running());
    Press("SOFT2");
    // The screen's result travels through the host's PostQuitMessage to become the program's exit
    // code, which is what Finish is compared with.
    EXPECT_EQ(Finish(), IDOK);
}

TEST_F(ScreensTest, ReadViewBackClosesWithOk) {
    OpenReadView(Record("Ann", "+15550100", "Hello", 0x01));
    Press("SOFT2");
    EXPECT_EQ(Finish(), IDOK);
}

TEST_F(ScreensTest, ReplyComposesToTheSenderThenTheReadViewClosesToo) {
    // A record handed over for forwarding still replies.
    OpenReadView(Record("Ann", "+15550100", "Lunch?", 0x01, 1));
    Press("SOFT1");
    json dump = Dump();
    EXPECT_EQ(dump["caption"], "New SMS");
    // The dump lists the front window first, so entry 1 is the window directly under the compose
    // screen.
    ASSERT_GE(dump["windows"].size(), 3u);
    EXPECT_EQ(dump["windows"][1]["text"], "SMS") << "the read view stays under the compose screen";
    // The number is taken over from the record, while the received text "Lunch?" is not quoted in
    // the reply.
    EXPECT_EQ(Control(1102)["text"], "+15550100");
    EXPECT_EQ(Control(1104)["text"], "");
    // The record was opened with mode 1; replying has set it to 0 in the host's copy. The next
    // check compares addresses: the compose screen works on that same copy and not on another one.
    EXPECT_EQ(HostedRecord().mode, 0);
    EXPECT_EQ(CurrentRecord, &HostedRecord());

    // Leaving the compose screen leaves the read view as well.
    ChooseMenuItem(u"Menu/Cancel Compose");
    Press("SOFT1");
    EXPECT_EQ(Finish(), IDOK);
}

} // namespace

namespace {

// Runs the same failure against both screens, with the screen itself as the parameter.
class ScreensWithoutBar : public ScreensTest, public ::testing::WithParamInterface<HostedScreen> {};

TEST_P(ScreensWithoutBar, ShowsMenubarFailedAndCreatesNothing) {
    // Has to be in place before the program starts, since the screen asks for its menu bar while
    // it is being created.
    ASSERT_TRUE(handset::faults::AddFromText("SHCreateMenuBar"));
    // Filled directly because the screen comes from the parameter; OpenReadView and OpenCompose
    // each fix it.
    plan_ = {GetParam(), true, Record("Ann", "+15550100", "Hello", 0x01)};
    OpenHosted();
    json box = Dump()["messagebox"];
    ASSERT_TRUE(box.is_object());
    EXPECT_EQ(box["caption"], "Error Msg");
    EXPECT_EQ(box["text"], "Menubar failed");
    EXPECT_TRUE(Front()["children"].empty()) << Front().dump();
    Press("SOFT1");
    // Closing the message box ends the screen with 0, which tells this apart from a normal close
    // with IDOK.
    EXPECT_EQ(Finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreensWithoutBar,
                         ::testing::Values(HostedScreen::ReadView, HostedScreen::Compose),
                         [](const auto& info) {
                             return info.param == HostedScreen::ReadView ? "ReadView" : "Compose";
                         });

// Messages in scripts that need shaping, as the read view shows them, against stored
// screenshots that were looked at: Arabic joined and set from the right, Devanagari with
// its conjuncts and vowel signs in place, a family emoji as one picture. Beside the
// picture, the field's record names the face each script came from.
struct ScriptCase {
    // Also part of the stored picture's file name: "Arabic" is compared with read_view_Arabic.png.
    const char* name;
    std::string body;
    const char* file;
};

std::ostream& operator<<(std::ostream& out, const ScriptCase& c) {
    return out << c.name;
}

class ScreensReadViewScripts : public ScreensTest,
                               public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScreensReadViewScripts, MatchesTheStoredScreenshot) {
    const ScriptCase& c = GetParam();
    // The time is fixed because the sent line is part of the picture; a current time would make
    // each run differ.
    OpenReadView(Record("Ann", "+15550100", c.body, 0x01, 0, kFifthOfApril));
    // What is recorded as drawn is the text as it was stored, so shaping shows only in the picture
    // and in the font files.
    EXPECT_EQ(DrawnText(kText), c.body);
    json files = Control(kText)["drawn"].back()["font"]["files"];
    // The field may draw with several faces, so the expected one only has to be among them.
    EXPECT_NE(std::find(files.begin(), files.end(), c.file), files.end()) << files.dump();

    std::filesystem::path png = root_ / "read_view.png";
    handset::gdi::Surface screen;
    ASSERT_TRUE(driver_->Screenshot(png) && handset::gdi::ReadPng(png.string(), &screen));
    // An empty answer means that the pictures match; otherwise the text appears in the failure.
    EXPECT_EQ(vt_test::CompareWithGoldenIn(
                  screen, std::filesystem::path(VT_SOURCE_DIR) / "tests/screens/data",
                  std::string("read_view_") + c.name + ".png"),
              "");
}

// The bodies are UTF-8 written as byte escapes, so they do not depend on the encoding the compiler
// assumes for the source.
INSTANTIATE_TEST_SUITE_P(
    Screens, ScreensReadViewScripts,
    ::testing::Values(
        // "Hello, how are you?"
        ScriptCase{"Arabic",
                   "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7\xD8\x8C \xD9\x83\xD9\x8A\xD9\x81 "
                   "\xD8\xAD\xD8\xA7\xD9\x84\xD9\x83\xD8\x9F",
                   "DejaVuSansCondensed.ttf"},
        // "Namaste, Kshatriya Hindi"
        ScriptCase{"Devanagari",
                   "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 "
                   "\xE0\xA4\x95\xE0\xA5\x8D\xE0\xA4\xB7\xE0\xA4\xA4\xE0\xA5\x8D\xE0\xA4\xB0\xE0"
                   "\xA4\xBF\xE0\xA4\xAF \xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\xA8\xE0\xA5\x8D\xE0\xA4"
                   "\xA6\xE0\xA5\x80",
                   "NotoSansDevanagari-Regular.ttf"},
        ScriptCase{"ZwjEmoji",
                   "Family \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91"
                   "\xA7 at home",
                   "NotoColorEmoji.ttf"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
