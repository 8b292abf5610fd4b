// Distribution lists through the real emulator: a list made in the editor outlives the
// handset's restart.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "emulator_run.h"

namespace {

using nlohmann::json;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

json FrontChild(const json& dump, const std::string& cls) {
    for (const json& child : dump["windows"][0]["children"]) {
        if (child["class"] == cls) {
            return child;
        }
    }
    return json::object();
}

TEST_F(EmulatorRunTest, AListOfThreeMadeInTheEditorIsThereAfterARestart) {
    ProcessResult made = RunHeadless("menu Menu/Manage List\n"
                                     "menu Menu/Add New List\n"
                                     "type Family\n"
                                     "key DOWN\n"
                                     "type Mum\n"
                                     "key DOWN\n"
                                     "type 5550111\n"
                                     "key SOFT1\n"
                                     "key UP\n"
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
    ASSERT_EQ(made.status, 3) << made.err; // powered off with the program running
    std::vector<json> dumps = Dumps(made.out);
    ASSERT_EQ(dumps.size(), 1u) << made.out;
    EXPECT_EQ(dumps[0]["caption"], "SMS: Inbox");
    EXPECT_EQ(ReadFile(device_ / "fs/Program Files/Vantorel/maillist.dat"),
              "Family|Ann;5550133|Dad;5550122|Mum;5550111\n");

    ProcessResult shown = RunHeadless("menu Menu/Manage List\ndump\n");
    ASSERT_EQ(shown.status, 3) << shown.err;
    dumps = Dumps(shown.out);
    ASSERT_EQ(dumps.size(), 1u) << shown.out;
    json names = FrontChild(dumps[0], "listbox");
    EXPECT_EQ(names["strings"], json::array({"Family"}));
    EXPECT_EQ(names["cursel"], 0);
    std::vector<std::string> rows;
    json members = FrontChild(dumps[0], "SysListView32");
    for (const json& item : members["items"]) {
        rows.push_back(item["texts"][0].get<std::string>() + " " +
                       item["texts"][1].get<std::string>());
    }
    EXPECT_EQ(rows, (std::vector<std::string>{"Ann 5550133", "Dad 5550122", "Mum 5550111"}));
}

} // namespace
