// Distribution lists through the real emulator: a list made in the editor outlives the
// handset's restart, and one message goes to all its members.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "emulator_run.h"
#include "handset/message_store.h"

namespace {

using nlohmann::json;

// Binary mode leaves the bytes as the program wrote them, so a comparison also checks the line
// ends. A file that cannot be opened reads as an empty string, which fails the caller's comparison
// without a separate check.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes the first match among the front window's direct children, in the order of the dump. The
// empty object for a missing class lets the caller go on: looking up a field in it gives null,
// which matches no expected text or list.
json FrontChild(const json& dump, const std::string& cls) {
    for (const json& child : dump["windows"][0]["children"]) {
        if (child["class"] == cls) {
            return child;
        }
    }
    return json::object();
}

TEST_F(EmulatorRunTest, AListOfThreeMadeInTheEditorOutlivesARestartAndAddressesOneMessage) {
    // Every start is greeted by the phone book's box, closed first as a person would.
    ProcessResult made = RunHeadless("key ACTION\n"
                                     "menu Menu/Manage List\n"
                                     "menu Menu/Add New List\n"
                                     "type Family\n"
                                     "key DOWN\n"
                                     "type Mum\n"
                                     "key DOWN\n"
                                     "type 5550111\n"
                                     "key SOFT1\n"
                                     "type Dad\n"
                                     "key DOWN\n"
                                     "type 5550122\n"
                                     "key SOFT1\n"
                                     "type Ann\n"
                                     "key DOWN\n"
                                     "type 5550133\n"
                                     "key SOFT1\n"
                                     "menu Menu/Close\n"
                                     "menu Save\n"
                                     "dump\n");
    ASSERT_EQ(made.status, 0) << made.err; // the script ran; the handset was powered off
    std::vector<json> dumps = Dumps(made.out);
    ASSERT_EQ(dumps.size(), 1u) << made.out;
    EXPECT_EQ(dumps[0]["caption"], "SMS: Inbox");
    // The members come back in the reverse of the order they were typed, which with these three
    // names is alphabetical too. A line is the list's name, then a bar before each `name;phone`
    // pair, then a newline.
    EXPECT_EQ(ReadFile(device_ / "fs/Program Files/Vantorel/maillist.dat"),
              "Family|Ann;5550133|Dad;5550122|Mum;5550111\n");

    // No list is typed in this run, so whatever the screens show was read from the device. The
    // four dumps are, in order, the list manager, the same screen as a picker, the compose screen
    // with the list inserted, and the main window after sending.
    ProcessResult shown = RunHeadless("key ACTION\n"
                                      "menu Menu/Manage List\n"
                                      "dump\n"
                                      "menu Menu/Close\n"
                                      "key SOFT1\n"
                                      "menu Menu/Insert List\n"
                                      "dump\n"
                                      "key SOFT1\n"
                                      "dump\n"
                                      "key DOWN\n"
                                      "type See you at 8\n"
                                      "key SOFT1\n"
                                      "dump\n");
    ASSERT_EQ(shown.status, 0) << shown.err;
    dumps = Dumps(shown.out);
    ASSERT_EQ(dumps.size(), 4u) << shown.out;
    json names = FrontChild(dumps[0], "listbox");
    EXPECT_EQ(names["strings"], json::array({"Family"}));
    EXPECT_EQ(names["cursel"], 0);
    std::vector<std::string> rows;
    json members = FrontChild(dumps[0], "SysListView32");
    // Column 0 holds the name and column 1 the phone. If the list view were missing, the loop
    // would run zero times and the comparison below would fail on an empty vector.
    for (const json& item : members["items"]) {
        rows.push_back(item["texts"][0].get<std::string>() + " " +
                       item["texts"][1].get<std::string>());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Ann 5550133", "Dad 5550122", "Mum 5550111"}));

    // Insert List: the same screen picks the list, and its phones join the To field.
    EXPECT_EQ(dumps[1]["caption"], "Select a Contact");
    EXPECT_EQ(dumps[1]["softkeys"][0]["text"], "Select");
    EXPECT_EQ(dumps[2]["caption"], "New SMS");
    // A semicolon follows each phone, the last one included, and the phones keep the order of the
    // rows above.
    EXPECT_EQ(FrontChild(dumps[2], "Edit")["text"], "5550133;5550122;5550111;");
    EXPECT_EQ(dumps[3]["caption"], "SMS: Inbox");

    std::string error;
    // The store is opened on the device directly once the run has ended, so the check does not
    // depend on what the program's own screens say was sent.
    auto store = handset::mapi::MessageStore::Open(device_, &error);
    ASSERT_NE(store, nullptr) << error;
    auto sent = store->List(handset::mapi::Folder::SentItems, &error);
    ASSERT_TRUE(sent.has_value()) << error;
    // One message with three recipients is expected, not three messages with one recipient each.
    ASSERT_EQ(sent->size(), 1u);
    EXPECT_EQ((*sent)[0].subject, "See you at 8");
    std::vector<std::string> addresses;
    for (const auto& recipient : (*sent)[0].recipients) {
        addresses.push_back(recipient.address);
    }
    EXPECT_EQ(addresses, (std::vector<std::string>{"5550133", "5550122", "5550111"}));
}

} // namespace
