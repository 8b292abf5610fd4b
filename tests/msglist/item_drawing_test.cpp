// The two-row items as the program draws them on the handset: the quarter boxes, the
// sender, the date or time, and the preview rule against measured widths.
#include <windows.h>

#include <cemapi.h>

#include "handset/clock.h"
#include "msglist_test.h"

#include "common/shell.h"

namespace {

using handset::mapi::Folder;
using nlohmann::json;

// Too wide for one preview row in either weight, so each item drawn with it has a fourth text, the
// "...".
constexpr char16_t kLongBody[] =
    u"Meet me at the station at half past six, bring both tickets and an umbrella!";

class MsgListItemDrawing : public MsgListTest {
  protected:
    // The item's drawn texts in order: sender, date, preview and, when cut, "...".
    std::vector<std::string> Texts(int item) {
        // Keeps the draw order of the dump and drops the rectangles and colours, so a test can
        // compare a whole item with one list.
        std::vector<std::string> texts;
        for (const json& text : DrawnInItem(item)) {
            texts.push_back(text["text"]);
        }
        return texts;
    }
};

// Same order of edges as "rect" in the dump, so one comparison covers all four and a failure
// prints both arrays.
json Rect(int left, int top, int right, int bottom) {
    return json::array({left, top, right, bottom});
}

// One layout of the item for a given number of messages. The expected edges fit four fifths and
// nine tenths of the width, rounded down: 174 gives 139 for dateLeft and 156 for ellipsisLeft, 168
// gives 134 and 151. The box to the left of each split ends one pixel before it.
struct BoxCase {
    int messages;
    int right; // of the items: the columns' total width
    int senderRight, dateLeft, previewRight, ellipsisLeft;
};

class MsgListQuarterBoxes : public MsgListItemDrawing,
                            public ::testing::WithParamInterface<BoxCase> {};

// The fifth message narrows the items from 174 to 168, and all the inner edges have to move with
// the right one. A layout computed from a fixed width would pass one case and fail the other.
TEST_P(MsgListQuarterBoxes, SplitTheItemAtItsRealRightEdge) {
    const BoxCase& c = GetParam();
    // Deliver dates the messages one day apart, going back from 19 March, so the first two items
    // show 3/19 and 3/18.
    Deliver(Folder::Inbox, c.messages, Utf8(kLongBody));
    StartProgram();
    for (int item = 0; item < 2; ++item) {
        // An item is 36 pixels high, split into two rows of 18. Item 1 therefore has its sender
        // and date at 36 to 54 and its preview at 54 to 72.
        int top = item * 36;
        std::vector<json> drawn = DrawnInItem(item);
        // Has to stop the test here, because the checks below index up to drawn[3].
        ASSERT_EQ(drawn.size(), 4u) << "item " << item;
        EXPECT_EQ(drawn[0]["text"], "Ann");
        EXPECT_EQ(drawn[0]["rect"], Rect(1, top, c.senderRight, top + 18));
        EXPECT_EQ(drawn[1]["text"], item == 0 ? "3/19" : "3/18");
        EXPECT_EQ(drawn[1]["rect"], Rect(c.dateLeft, top, c.right, top + 18));
        EXPECT_EQ(drawn[2]["rect"], Rect(1, top + 18, c.previewRight, top + 36));
        EXPECT_EQ(drawn[3]["text"], "...");
        EXPECT_EQ(drawn[3]["rect"], Rect(c.ellipsisLeft, top + 18, c.right, top + 36));
    }
}

INSTANTIATE_TEST_SUITE_P(MsgList, MsgListQuarterBoxes,
                         ::testing::Values(BoxCase{4, 174, 138, 139, 155, 156},
                                           BoxCase{5, 168, 133, 134, 150, 151}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, and the
                             // message count keeps the two apart.
                             return std::to_string(info.param.messages) + "Messages";
                         });

// Sms gives a sender with a quoted name and the number in angle brackets, of which only the name
// is drawn. Here the address is a bare number, which has to come through unchanged.
TEST_F(MsgListItemDrawing, SenderWithoutANameShowsItsNumber) {
    handset::mapi::StoredMessage bare = Sms("Hi");
    bare.sender = "+15550199";
    Deliver(Folder::Inbox, {bare});
    StartProgram();
    // Three texts and no "...", since "Hi" fits its row.
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"+15550199", "3/5", "Hi"}));
}

// One delivery time and the text expected for it; the name becomes the test's name.
struct DateCase {
    const char* name;
    const char* delivered;
    const char* drawn;
};

class MsgListItemDate : public MsgListItemDrawing,
                        public ::testing::WithParamInterface<DateCase> {};

// The day has to match in full to be today: the cases include the same day in another month and in
// another year, which still show as month and day. Midnight belongs to the day it starts, so 00:00
// on 20 March is drawn as 0:00.
TEST_P(MsgListItemDate, IsTheTimeTodayAndTheDayOtherwise) {
    Deliver(Folder::Inbox, {Sms("Hi", GetParam().delivered)});
    StartProgram();
    std::vector<std::string> texts = Texts(0);
    // "Hi" is never cut, so there are three texts, and the date at index 1 exists.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], GetParam().drawn);
}

// The device clock says 20 March 2024, 12:00 UTC.
INSTANTIATE_TEST_SUITE_P(
    MsgList, MsgListItemDate,
    ::testing::Values(DateCase{"TodayMinutesInTwoDigits", "2024-03-20T09:05:00Z", "9:05"},
                      DateCase{"TodayFiveMinutesPastTen", "2024-03-20T10:05:00Z", "10:05"},
                      DateCase{"TodayAfternoon", "2024-03-20T14:30:00Z", "14:30"},
                      DateCase{"TodayAtMidnight", "2024-03-20T00:00:00Z", "0:00"},
                      DateCase{"Yesterday", "2024-03-19T23:59:00Z", "3/19"},
                      DateCase{"SameDayLastYear", "2023-03-20T09:05:00Z", "3/20"},
                      DateCase{"SameDayOfAnotherMonth", "2024-02-20T09:05:00Z", "2/20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgListItemDrawing, TimeFollowsTheDeviceClockAcrossMidnight) {
    Deliver(Folder::Inbox, {Sms("Hi", "2024-03-20T23:58:00Z")});
    // Replaces the time that SetUp gave the clock, before the program draws for the first time.
    handset::clock::Set(Ticks("2024-03-20T23:59:00Z"));
    StartProgram();
    EXPECT_EQ(Texts(0)[1], "23:58");
    ASSERT_TRUE(driver_->SetClock("2024-03-21T00:01:00Z"));
    // The choice between time and day is made when the item is drawn, so the list has to paint
    // again before the new clock can show. The message from 23:58 is then from yesterday.
    Repaint();
    EXPECT_EQ(Texts(0)[1], "3/20");
}

// One body and whether it is expected to lose its end. Most cases are read messages, hence the
// default for unread.
struct PreviewCase {
    const char* name;
    std::u16string body;
    bool cut;
    bool unread = false;
};

// The first `count` characters of `body` in `font`, against the limit for the item.
class PreviewWidths {
  public:
    // The limit is rounded down to whole pixels: 174 * 0.9 is 156.6 and becomes 156. The font is
    // borrowed and must outlive the object, while the body is copied.
    PreviewWidths(HFONT font, const std::u16string& body, int itemWidth)
        : font_(font), body_(body), limit_(static_cast<int>(itemWidth * 0.9)) {}
    // A width equal to the limit already counts as reaching it. The count must not exceed the
    // body's length, since TextWidth passes it on as it is.
    bool Reaches(int count) const { return TextWidth(font_, body_, count) >= limit_; }
    int limit() const { return limit_; }

  private:
    HFONT font_;
    std::u16string body_;
    int limit_;
};

class MsgListPreview : public MsgListItemDrawing,
                       public ::testing::WithParamInterface<PreviewCase> {};

// Works out the cut independently, by measuring ever longer prefixes in the item's font, and
// compares it with the preview the program drew. The result is held to a small range instead of
// one number, because a cut may have to move back to keep a letter and its marks together.
TEST_P(MsgListPreview, KeepsThePrefixBeforeTheFirstThatReachesNineTenths) {
    const PreviewCase& c = GetParam();
    handset::mapi::StoredMessage message;
    message.subject = Utf8(c.body);
    message.sender = "Ann <+15550100>";
    // Zero means the property is there but the read bit is not, which makes the item bold.
    message.flags = c.unread ? 0 : MSGFLAG_READ;
    message.deliveryTime = Ticks("2024-03-05T10:00:00Z");
    Deliver(Folder::Inbox, {message});
    StartProgram();

    std::vector<json> drawn = DrawnInItem(0);
    ASSERT_GE(drawn.size(), 3u);
    const std::u16string preview = Utf16(drawn[2]["text"]);
    EXPECT_EQ(drawn.size(), c.cut ? 4u : 3u);
    // Bold and normal text differ in width, so the reference has to use the font of the item under
    // test. 174 is the item width while the list holds few messages.
    PreviewWidths widths(c.unread ? BoldFont : NormalFont, c.body, 174);
    const std::u16string body = c.body;
    // Also fails for a preview longer than the body, because substr stops at the body's end.
    ASSERT_EQ(preview, body.substr(0, preview.size()));
    if (c.cut) {
        EXPECT_EQ(drawn[3]["text"], "...");
        // The search for the cut starts at twelve characters, so at least eleven are kept, however
        // wide they are. Thirteen wide ideographs already reach the limit at twelve and keep
        // exactly eleven.
        ASSERT_GE(preview.size(), 11u);
        ASSERT_LE(preview.size(), 255u);
        // One character before the first prefix that reaches the limit, never inside
        // one: what follows the preview starts a character of its own.
        int reaching = 12;
        // Ends only when a prefix reaches the limit, so a case marked as cut needs a body wide
        // enough for that.
        while (!widths.Reaches(reaching))
            ++reaching;
        // If the prefix of 20 is the first to reach the limit, previews of 17 to 19 characters
        // pass: 19 is the plain cut, and the two below it leave room for stepping back over marks.
        EXPECT_LE(static_cast<int>(preview.size()), reaching - 1);
        EXPECT_GT(static_cast<int>(preview.size()), reaching - 4);
        // A combining accent or vowel sign right after the preview would mean that its base letter
        // was drawn without it.
        EXPECT_NE(body[preview.size()], u'\u0301');
        EXPECT_NE(body[preview.size()], u'\u093F');
        // Checks each kept prefix from twelve on. With eleven characters kept the loop has nothing
        // to do, as shorter prefixes are not held to the limit.
        for (int n = 12; n <= static_cast<int>(preview.size()); ++n) {
            EXPECT_FALSE(widths.Reaches(n))
                << "the prefix of " << n << " reaches " << widths.limit();
        }
    } else {
        EXPECT_EQ(preview, body);
    }
}

// The count must not be negative, or the cast turns it into a huge size.
std::u16string Repeat(char16_t c, int count) {
    return std::u16string(static_cast<size_t>(count), c);
}

// For units of more than one code unit: "e" with its accent, 60 times, gives 120 code units, so an
// odd cut would split a letter.
std::u16string Repeated(const std::u16string& text, int count) {
    std::u16string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    // Empty for a count of zero.
    return repeated;
}

INSTANTIATE_TEST_SUITE_P(
    MsgList, MsgListPreview,
    ::testing::Values(PreviewCase{"LongBodyIsCut", kLongBody, true},
                      PreviewCase{"LongUnreadBodyIsCutInBold", kLongBody, true, true},
                      // Twelve of these (ideographs, from the fallback face) pass the
                      // limit, but the whole text is never measured.
                      PreviewCase{"TwelveWideCharactersStayWhole", Repeat(u'\u6C38', 12), false},
                      PreviewCase{"ThirteenWideCharactersKeepEleven", Repeat(u'\u6C38', 13), true},
                      PreviewCase{"ShortBodyStaysWhole", u"See you", false},
                      PreviewCase{"EmptyBody", u"", false},
                      PreviewCase{"BodyOf300Characters", Repeat(u'x', 300), true},
                      PreviewCase{"AccentedLettersAreKeptWhole", Repeated(u"e\u0301", 60), true},
                      PreviewCase{"VowelSignsStayWithTheirConsonant",
                                  Repeated(u"\u0915\u093F ", 60), true},
                      PreviewCase{"LineBreakIsMeasuredLikeAnyCharacter",
                                  u"Hi\nthere, this is quite a long message for a line", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MsgListItemDrawing, BodyWhoseLastCharacterAloneReachesTheLimitStaysWhole) {
    // The longest run of "i" that stays below the limit, then a "W" that takes the whole
    // text past it: only the full text, which is never measured, reaches the limit.
    HFONT normal = ProgramFont(17, FW_NORMAL);
    // The same rounding as in PreviewWidths, giving 156.
    const int limit = static_cast<int>(174 * 0.9);
    std::u16string body = u"i";
    // Measures the body with one more "i" and adds it only while the result stays below the limit,
    // so the body itself never reaches it.
    while (TextWidth(normal, body + u"i", static_cast<int>(body.size()) + 1) < limit) {
        body += u"i";
    }
    body += u"W";
    // Makes sure the "W" really crosses the limit; otherwise the body would stay whole for the
    // ordinary reason and the test would show nothing.
    ASSERT_GE(TextWidth(normal, body, static_cast<int>(body.size())), limit);
    // Twelve characters or fewer stay whole whatever their width, so the body has to be longer.
    ASSERT_GT(body.size(), 12u);
    // TextWidth has put the old font back into its context, so this one is no longer selected
    // anywhere.
    DeleteObject(normal);

    const std::string text = Utf8(body);
    Deliver(Folder::Inbox, {Sms(text)});
    StartProgram();
    EXPECT_EQ(Texts(0), (std::vector<std::string>{"Ann", "3/5", text}));
}

} // namespace
