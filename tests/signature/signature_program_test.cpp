// The signature through the real emulator: what the Options screen took comes back
// whole at the next start, and a run that changes nothing leaves the file as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "emulator_run.h"

namespace {

using nlohmann::json;

const std::string k49 = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string SignatureField(const json& dump) {
    for (const json& child : dump["windows"][0]["children"]) {
        if (child["class"] == "Edit") {
            return child["text"];
        }
    }
    return "no field";
}

TEST_F(EmulatorRunTest, ThreeLinesWithAFirstOf49OutliveRestartsUnchanged) {
    // Every start is greeted by the phone book's box, closed first as a person would;
    // the action key makes the field's line breaks.
    ProcessResult typed = RunHeadless("key ACTION\n"
                                      "menu Menu/Options\n"
                                      "type " +
                                      k49 +
                                      "\n"
                                      "key ACTION\n"
                                      "type B\n"
                                      "key ACTION\n"
                                      "type C\n"
                                      "key SOFT1\n"
                                      "menu Menu/Exit\n");
    ASSERT_EQ(typed.status, 0) << typed.err;
    const std::filesystem::path file = device_ / "fs/Program Files/Vantorel/signature.dat";
    const std::string written = ReadFile(file);
    EXPECT_EQ(written, k49 + "\nB\r\r\nC");

    // A start, Options opened and left with Ok unchanged, Exit; then a start and Exit.
    ProcessResult reopened = RunHeadless("key ACTION\n"
                                         "menu Menu/Options\n"
                                         "dump\n"
                                         "key SOFT1\n"
                                         "menu Menu/Exit\n");
    ASSERT_EQ(reopened.status, 0) << reopened.err;
    std::vector<json> dumps = Dumps(reopened.out);
    ASSERT_EQ(dumps.size(), 1u) << reopened.out;
    EXPECT_EQ(SignatureField(dumps[0]), k49 + "\r\nB\r\nC");
    EXPECT_EQ(ReadFile(file), written);

    ProcessResult idle = RunHeadless("key ACTION\nmenu Menu/Exit\n");
    ASSERT_EQ(idle.status, 0) << idle.err;
    EXPECT_EQ(ReadFile(file), written);
}

} // namespace
