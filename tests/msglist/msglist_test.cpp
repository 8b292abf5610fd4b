/*
 * Prepares messages for the list tests, steers the running program and reads back what it drew.
 * Messages go into the store under the test's root, keys and clock changes go through the driver,
 * and results come from a JSON dump that List narrows to the list control. DrawnInItem and
 * SelectedItem build on List, so each call sees the current state. The free functions make times,
 * messages and fonts and convert text between UTF-8, which the store and the dump use, and UTF-16.
 */
#include "msglist_test.h"

#include <cemapi.h>

#include "common/shell.h"
#include "handset/clock.h"
#include "handset/menu_walk.h"
#include "handset/surface.h"

using nlohmann::json;

void MsgListTest::SetUp() {
    ProgramTest::SetUp();
    // Fixes "today" for the date texts; a test may set another time before it starts the program.
    handset::clock::Set(Ticks(kToday));
}

void MsgListTest::Deliver(handset::mapi::Folder folder,
                          const std::vector<handset::mapi::StoredMessage>& messages) {
    std::string error;
    auto store = handset::mapi::MessageStore::Open(root_, &error);
    ASSERT_NE(store, nullptr) << error;
    for (const handset::mapi::StoredMessage& message : messages) {
        // The first failure leaves only this function, with the earlier messages already in the
        // store.
        ASSERT_TRUE(store->Deliver(folder, message, &error)) << error;
    }
}

void MsgListTest::Deliver(handset::mapi::Folder folder, int count, const std::string& subject) {
    std::vector<handset::mapi::StoredMessage> messages;
    for (int i = 0; i < count; ++i) {
        handset::mapi::StoredMessage message = Sms(subject + " " + std::to_string(i));
        // Each message is a day older than the one before: a count of 3 gives 19, 18 and 17 March.
        // The order of delivery is thus also newest first.
        message.deliveryTime = Ticks("2024-03-19T10:00:00Z") - i * kTicksPerDay;
        messages.push_back(message);
    }
    Deliver(folder, messages);
}

void MsgListTest::Repaint() {
    ASSERT_TRUE(InvalidateRect(MessageList, nullptr, TRUE));
    // Waits for the paint to finish, as a dump taken earlier could still hold the old texts.
    ASSERT_TRUE(driver_->WaitIdle()) << driver_->Error();
}

json MsgListTest::List() {
    json dump = Dump();
    for (const json& child : dump["windows"][0]["children"]) {
        if (child["class"] == "SysListView32") {
            return child;
        }
    }
    // The empty object lets callers carry on: DrawnInItem then finds no texts and SelectedItem
    // gives -1.
    ADD_FAILURE() << "no MessageList in " << dump.dump();
    return json::object();
}

std::vector<json> MsgListTest::DrawnInItem(int item) {
    std::vector<json> drawn;
    // Held in a variable because the loop below refers into it; a temporary would be gone before
    // the first pass.
    json list = List();
    for (const json& text : list["drawn"]) {
        int top = text["rect"][1];
        // A text belongs to the item its top edge falls in. For item 1 that is 36 to 71, which
        // takes in both rows, at 36 and 54.
        if (top >= item * 36 && top < (item + 1) * 36) {
            drawn.push_back(text);
        }
    }
    return drawn;
}

json MsgListTest::MenuPopup() {
    Press("SOFT2");
    json menu = Dump()["menu"];
    // Closes the menu again, so the next key press reaches the list.
    Press("BACK");
    return menu;
}

void MsgListTest::Choose(const std::u16string& path) {
    // "Menu/..." names the right soft key's text; the walk starts from the bar itself.
    handset::shell::MenuWalk walk = handset::shell::WalkMenu(MainWindow(), path);
    ASSERT_TRUE(walk.ok) << walk.error;
    // Sends real key presses, so the menu is used as a person would use it.
    for (UINT key : walk.keys) {
        ASSERT_TRUE(driver_->KeyCode(key)) << driver_->Error();
    }
}

int MsgListTest::SelectedItem() {
    json items = List()["items"];
    for (size_t i = 0; i < items.size(); ++i) {
        // Bit 2 is LVIS_SELECTED and bit 1 the focus, so a state of 3 counts as selected and a
        // state of 1 does not.
        if (items[i]["state"].get<unsigned>() & 2) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

uint64_t Ticks(const std::string& iso8601) {
    uint64_t ticks = 0;
    // Text that cannot be parsed is recorded as a failure; the test goes on.
    EXPECT_TRUE(handset::clock::ParseIso8601(iso8601.c_str(), &ticks)) << iso8601;
    return ticks;
}

handset::mapi::StoredMessage Sms(const std::string& subject, const std::string& delivered) {
    handset::mapi::StoredMessage message;
    message.subject = subject;
    message.sender = "\"Ann\" <+15550100>";
    message.flags = MSGFLAG_READ;
    message.deliveryTime = Ticks(delivered);
    return message;
}

HFONT ProgramFont(int height, int weight) {
    LOGFONTW font = {};
    font.lfHeight = height;
    font.lfWeight = weight;
    // Five units, for the four letters and the terminating zero.
    std::char_traits<char16_t>::copy(font.lfFaceName, u"Nina", 5);
    // The caller owns the font and has to delete it.
    return CreateFontIndirectW(&font);
}

int TextWidth(HFONT font, const std::u16string& text, int count) {
    handset::gdi::Surface surface;
    // Nothing is drawn, so one pixel is enough to have a context to measure in.
    surface.Resize(1, 1);
    HDC dc = handset::gdi::CreateSurfaceDC(&surface, POINT{0, 0}, RECT{0, 0, 1, 1}, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size = {};
    // Without a place to store how many characters fit, the maximum width of 0 is ignored and the
    // full extent of the count comes back.
    GetTextExtentExPointW(dc, text.c_str(), count, 0, nullptr, nullptr, &size);
    // The caller may delete the font afterwards, which needs it out of the context.
    SelectObject(dc, old);
    handset::gdi::DeleteSurfaceDC(dc);
    return size.cx;
}

// Encodes each code unit by itself, in one to three bytes, so the text must not contain surrogate
// pairs. U+0301 becomes CC 81 and U+6C38 becomes E6 B0 B8.
std::string Utf8(const std::u16string& text) {
    std::string utf8;
    for (char16_t unit : text) {
        if (unit < 0x80) {
            utf8 += static_cast<char>(unit);
        } else if (unit < 0x800) {
            utf8 += static_cast<char>(0xC0 | (unit >> 6));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | (unit >> 12));
            utf8 += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (unit & 0x3F));
        }
    }
    return utf8;
}

// The reverse of Utf8, for sequences of up to three bytes.
std::u16string Utf16(const std::string& utf8) {
    std::u16string text;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char lead = static_cast<unsigned char>(utf8[i]);
        // The first byte tells how many follow: for E6 that is two, and its low four bits give 6.
        // Adding six bits from B0 and six from B8 leads back to 6C38.
        int trailing = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : 2;
        char16_t unit = trailing == 0 ? lead : trailing == 1 ? (lead & 0x1F) : (lead & 0x0F);
        // The second condition keeps a sequence cut off at the end from reading past the string.
        for (int k = 1; k <= trailing && i + k < utf8.size(); ++k) {
            unit = static_cast<char16_t>((unit << 6) | (utf8[i + k] & 0x3F));
        }
        text += unit;
        i += 1 + trailing;
    }
    return text;
}
