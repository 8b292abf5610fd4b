// The program on a seeded device with its clock set, read back through the UI dump, the
// screen and what the folder view handed to the screens.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "handset/message_store.h"
#include "msglist/message_handover.h"
#include "program_test.h"

// Every test runs on 20 March 2024 at noon, UTC.
constexpr char kToday[] = "2024-03-20T12:00:00Z";

constexpr uint64_t kTicksPerMinute = 600000000ULL;
constexpr uint64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;

// 100-nanosecond ticks of an ISO 8601 UTC time.
uint64_t Ticks(const std::string& iso8601);

// A read SMS from Ann, delivered on 5 March 2024.
handset::mapi::StoredMessage Sms(const std::string& subject,
                                 const std::string& delivered = "2024-03-05T10:00:00Z");

class MsgListTest : public ProgramTest {
  protected:
    void SetUp() override;

    // Into a folder of the "SMS" store, before the program starts.
    void Deliver(handset::mapi::Folder folder,
                 const std::vector<handset::mapi::StoredMessage>& messages);
    // `count` read messages "Hello 0", "Hello 1" ..., a day apart, the first the newest.
    void Deliver(handset::mapi::Folder folder, int count, const std::string& subject = "Hello");

    // Paints MessageList again, as any later change of the screen would.
    void Repaint();
    // The dumped MessageList.
    nlohmann::json List();
    // The texts drawn into MessageList at its last paint, within the rows of `item`.
    std::vector<nlohmann::json> DrawnInItem(int item);
    // The Menu popup, opened and closed again with Back.
    nlohmann::json MenuPopup();
    // Walks the right soft key's menu to an item and chooses it: "Menu/Folders/Outbox".
    void Choose(const std::u16string& path);
    void ChooseFolder(const std::u16string& name) { Choose(u"Menu/Folders/" + name); }

    // The index of the selected item in the dump, or -1.
    int SelectedItem();
};

// A font like the program's: face "Nina", this cell height and weight.
HFONT ProgramFont(int height, int weight);

// The width in `font` of the first `count` characters of `text`.
int TextWidth(HFONT font, const std::u16string& text, int count);

// Texts of the store and the dump are UTF-8; these tests use the Basic Multilingual Plane.
std::string Utf8(const std::u16string& text);
std::u16string Utf16(const std::string& utf8);
