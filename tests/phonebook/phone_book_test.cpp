#include "phone_book_test.h"

#include "handset/utf8.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "handset/faults.h"
#include "screens/compose_fields.h"

void PrintTo(const Entry& entry, std::ostream* out) {
    *out << "{\"" << entry.name << "\", \"" << entry.number << "\", source " << entry.source
         << ", SIM " << entry.simIndex << "}";
}

Entry SimEntry(const std::string& name, const std::string& number, LONG location) {
    return {name, number, PHONE_BOOK_SIM, location};
}

Entry PhoneEntry(const std::string& name, const std::string& number) {
    return {name, number, PHONE_BOOK_PHONE, -1};
}

void PrintTo(const Box& box, std::ostream* out) {
    *out << "{" << box.caption << ": \"" << box.text << "\", type " << box.type
         << (box.owned ? ", owned}" : "}");
}

// MB_OK is zero, so this box and SimError's have the same type and differ only in their caption.
Box ErrorMsg(const std::string& text) {
    return {"Error Msg", text, MB_ICONWARNING, false};
}

Box SimError(const std::string& text) {
    return {"Error", text, MB_OK | MB_ICONWARNING, false};
}

Box Warning(const std::string& text) {
    return {"Warning", text, MB_OK, false};
}

Box Greeting() {
    return ErrorMsg("Successfully read SIM and Phone contacts");
}

std::string Utf8(const WCHAR* text) {
    return handset::utf8::Utf8FromUtf16(text);
}

void PhoneBookTest::SetUp() {
    ProgramTest::SetUp();
    // Without automatic answers the loader would wait at its greeting.
    handset::user::AutoAnswerMessageBoxes(true);
    handset::user::ClearRecordedMessageBoxes();
}

handset::sim::SimCard& PhoneBookTest::Card(int locations) {
    std::string error;
    if (!card_) {
        card_ = handset::sim::SimCard::Open(root_, &error);
        EXPECT_NE(card_, nullptr) << error;
    }
    // Zero leaves the number of locations as it is, so a later plain Card() does not resize the
    // card.
    if (locations > 0) {
        EXPECT_TRUE(card_->SetLocations(locations, &error)) << error;
    }
    return *card_;
}

void PhoneBookTest::OnSim(const std::vector<handset::sim::NewEntry>& entries, int locations) {
    std::string error;
    ASSERT_TRUE(Card(locations).StoreAll(entries, &error)) << error;
}

void PhoneBookTest::InContacts(const std::vector<handset::poom::StoredContact>& contacts) {
    std::string error;
    auto store = handset::poom::ContactStore::Open(root_, &error);
    ASSERT_NE(store, nullptr) << error;
    ASSERT_TRUE(store->AddAll(contacts, &error)) << error;
}

// With automatic answers switched off, this returns while the loader's box is still open.
void PhoneBookTest::Load() {
    StartEntry(WinMain);
}

std::vector<Entry> PhoneBookTest::Table() {
    std::vector<Entry> entries;
    // The lock is held for the whole copy, so a SIM change arriving meanwhile cannot leave it half
    // old and half new.
    LockPhoneBook();
    if (PhoneBook != nullptr) {
        for (LONG i = 0; i < PhoneBook->count; ++i) {
            const PhoneBookEntry& e = PhoneBook->entries[i];
            entries.push_back({Utf8(e.name), Utf8(e.number), e.source, e.simIndex});
        }
    }
    UnlockPhoneBook();
    return entries;
}

std::vector<Box> PhoneBookTest::Boxes() {
    std::vector<Box> boxes;
    for (const auto& box : handset::user::RecordedMessageBoxes()) {
        boxes.push_back({Utf8(box.caption.c_str()), Utf8(box.text.c_str()), box.type, box.owned});
    }
    return boxes;
}

namespace {

nlohmann::json Child(const nlohmann::json& window, const std::string& className) {
    for (const nlohmann::json& child : window["children"]) {
        if (child["class"] == className) {
            return child;
        }
    }
    ADD_FAILURE() << "no " << className << " in " << window["text"];
    return nlohmann::json::object();
}

} // namespace

nlohmann::json PhoneBookTest::List() {
    return Child(Dump()["windows"][0], "SysListView32");
}

std::vector<std::string> PhoneBookTest::Rows() {
    std::vector<std::string> rows;
    const nlohmann::json list = List();
    for (const nlohmann::json& item : list["items"]) {
        rows.push_back(item["texts"][0].get<std::string>() + "|" +
                       item["texts"][1].get<std::string>());
    }
    return rows;
}

int PhoneBookTest::SelectedRow() {
    const nlohmann::json items = List()["items"];
    for (size_t row = 0; row < items.size(); ++row) {
        if ((items[row]["state"].get<unsigned>() & LVIS_SELECTED) != 0) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

nlohmann::json PhoneBookTest::ToField() {
    nlohmann::json compose = Dump()["windows"][0];
    EXPECT_EQ(compose["text"], "New SMS");
    for (const nlohmann::json& child : compose["children"]) {
        if (child["id"] == IDC_TO) {
            return child;
        }
    }
    ADD_FAILURE() << "no To field";
    return nlohmann::json::object();
}

handset::poom::StoredContact Contact(const std::string& name, const std::string& mobile) {
    handset::poom::StoredContact contact;
    contact.fileAs = name;
    contact.mobile = mobile;
    return contact;
}
