// The main window as the program starts it, its command table and its orderly shutdown.
#include <windows.h>

#include <commctrl.h>

#include <ostream>

#include "common/shell.h"
#include "handset/heap.h"
#include "program_test.h"
#include "resources/resource_ids.h"

namespace {

using nlohmann::json;

// Returns the first direct child of that class, or null. The pointer leads into the window passed
// in, so the dump behind it must outlive the result.
const json* FindChild(const json& window, const std::string& className) {
    for (const json& child : window["children"]) {
        if (child["class"] == className) {
            return &child;
        }
    }
    return nullptr;
}

class AppStartUp : public ProgramTest {};

TEST_F(AppStartUp, ShowsTheInboxCaptionAndTheNewAndMenuKeys) {
    StartProgram();
    json dump = Dump();
    EXPECT_EQ(dump["caption"], "SMS: Inbox");
    // Comparing the whole array also catches an extra key or a change of order.
    EXPECT_EQ(dump["softkeys"], json::parse(R"([{"text": "New", "enabled": true},
                                                {"text": "Menu", "enabled": true}])"));
    EXPECT_TRUE(dump["messagebox"].is_null());
    EXPECT_TRUE(dump["menu"].is_null());

    ASSERT_EQ(dump["windows"].size(), 1u);
    const json& window = dump["windows"][0];
    EXPECT_EQ(window["class"], "Vantorel");
    EXPECT_EQ(window["rect"], json::array({0, 20, 176, 200}));
    const json* list = FindChild(window, "SysListView32");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->at("rect"), json::array({0, 20, 176, 200}));
    // WS_VISIBLE is masked out because visibility has its own check below.
    EXPECT_EQ(list->at("style").get<unsigned>() & ~WS_VISIBLE, 0x4001440Du);
    EXPECT_EQ(list->at("exstyle"), 0x20000);
    EXPECT_EQ(list->at("visible"), true);
    EXPECT_EQ(list->at("focused"), true);
    EXPECT_EQ(list->at("columns").size(), 2u);
}

TEST_F(AppStartUp, MenuKeyOpensTheCommandsInOrder) {
    StartProgram();
    Press("SOFT2");
    json menu = Dump()["menu"];
    ASSERT_TRUE(menu.is_array());
    EXPECT_EQ(MenuTexts(menu),
              (std::vector<std::string>{"Reply", "Forward", "-", "Manage List", "Folders",
                                        "Options", "-", "About", "Exit"}));
    std::vector<json> ids;
    for (const json& item : menu) {
        ids.push_back(item["id"]);
        EXPECT_FALSE(item["checked"].get<bool>()) << item["text"];
    }
    // The nulls at positions 2 and 6 are separators; the one at 4 is Folders, which opens a popup
    // and so has no command of its own.
    EXPECT_EQ(ids, (std::vector<json>{40006, 40008, nullptr, 40048, nullptr, 40067, nullptr, 40061,
                                      40016}));
}

TEST_F(AppStartUp, FoldersPopupHasTheInboxChecked) {
    StartProgram();
    Press("SOFT2");
    // Position 4 is Folders. Its popup is part of the dump without being opened, so no further key
    // is needed.
    json folders = Dump()["menu"][4]["popup"];
    ASSERT_TRUE(folders.is_array());
    EXPECT_EQ(MenuTexts(folders), (std::vector<std::string>{"Deleted Items", "Drafts", "Inbox",
                                                            "Outbox", "Sent Items"}));
    const int ids[] = {40011, 40012, 40013, 40014, 40015};
    for (size_t i = 0; i < folders.size(); ++i) {
        EXPECT_EQ(folders[i]["id"], ids[i]);
        EXPECT_EQ(folders[i]["checked"], ids[i] == IDM_INBOX) << folders[i]["text"];
    }
}

// Holds the address of the program's font variable, not its handle: the case table is built before
// the program starts, and the handle is read through the pointer only after StartProgram().
struct FontCase {
    const char* name;
    HFONT* font;
    LONG height;
    LONG weight;
};

std::ostream& operator<<(std::ostream& out, const FontCase& c) {
    return out << c.name;
}

class AppStartUpFonts : public ProgramTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(AppStartUpFonts, AreNinaSizedForNinetySixDotsPerInch) {
    StartProgram();
    LOGFONTW font = {};
    ASSERT_NE(*GetParam().font, nullptr);
    // GetObjectW returns the number of bytes it stored, so the full size proves that the whole
    // structure was filled.
    ASSERT_EQ(GetObjectW(*GetParam().font, sizeof font, &font), static_cast<int>(sizeof font));
    // A positive lfHeight asks for the height of the character cell, a negative one for that of
    // the characters alone, so the sign matters here.
    EXPECT_EQ(font.lfHeight, GetParam().height);
    EXPECT_EQ(font.lfWeight, GetParam().weight);
    EXPECT_EQ(std::u16string(font.lfFaceName), u"Nina");
    EXPECT_EQ(font.lfWidth, 0);
    EXPECT_EQ(font.lfItalic, 0);
    EXPECT_EQ(font.lfCharSet, 0);
}

INSTANTIATE_TEST_SUITE_P(App, AppStartUpFonts,
                         ::testing::Values(FontCase{"Normal", &NormalFont, 17, FW_NORMAL},
                                           FontCase{"Small", &SmallFont, 15, FW_NORMAL},
                                           FontCase{"Bold", &BoldFont, 16, FW_BOLD}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppStartUp, MessageListItemsAre36PixelsHigh) {
    StartProgram();
    MEASUREITEMSTRUCT measure = {};
    measure.CtlType = ODT_LISTVIEW;
    // Starts at a value other than 36, so that the height checked below can only come from the
    // window's answer.
    measure.itemHeight = 17;
    EXPECT_EQ(SendMessageW(MainWindow(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), 1);
    EXPECT_EQ(measure.itemHeight, 36u);
}

TEST_F(AppStartUp, CommandOutsideTheTableAnswersZeroAndDoesNothing) {
    StartProgram();
    // Kept as raw text, so that any difference in the dumped state shows up in the comparison
    // below.
    std::string before = driver_->Dump();
    EXPECT_EQ(SendMessageW(MainWindow(), WM_COMMAND, 40099, 0), 0);
    EXPECT_EQ(SendMessageW(MainWindow(), WM_COMMAND, 0, 0), 0);
    // Lets work that a command might have left for later finish before the second dump is taken.
    ASSERT_TRUE(driver_->WaitIdle());
    EXPECT_EQ(driver_->Dump(), before);
    EXPECT_TRUE(driver_->Running());
}

TEST_F(AppStartUp, CommandInTheTableAnswersOneWhateverTheHighWord) {
    StartProgram();
    EXPECT_EQ(SendMessageW(MainWindow(), WM_COMMAND, IDM_INBOX, 0), 1);
    // The high word is 1 when a command comes from an accelerator and 0 when it comes from a menu;
    // both must find the same table entry through the low word.
    EXPECT_EQ(SendMessageW(MainWindow(), WM_COMMAND, MAKEWPARAM(IDM_INBOX, 1), 0), 1);
    EXPECT_TRUE(driver_->Running());
}

// The files are written before the start because the program reads them then. "A", "B", "C" comes
// back as "A", "B", which proves that the exit really wrote the list file and did not just leave
// it alone.
TEST_F(AppStartUp, ExitWritesBothFilesAndEndsWithZero) {
    // Three lists where the table holds two: what the exit writes back differs from
    // the file as it was. The signature, a line without its line break, is read whole
    // and, unchanged, left as it was.
    WriteProgramFile("maillist.dat", "A\nB\nC\n");
    WriteProgramFile("signature.dat", "Hello");
    StartProgram();
    // A failed assertion inside the helper would return only from the helper; the wrapper ends the
    // test too, before it waits for an exit that was never chosen.
    ASSERT_NO_FATAL_FAILURE(ChooseMenuItem(u"Menu/Exit"));

    // Has to come first: it waits for the entry to return, and only then are the files, the
    // globals and the heap count final.
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(MainWindow(), nullptr);
    EXPECT_EQ(ReadProgramFile("maillist.dat"), "A\nB\n");
    EXPECT_EQ(ReadProgramFile("signature.dat"), "Hello");
    EXPECT_EQ(ListTable, nullptr);
    EXPECT_EQ(NormalFont, nullptr);
    EXPECT_EQ(SmallFont, nullptr);
    EXPECT_EQ(BoldFont, nullptr);
    // Checked last, it catches any block that the shutdown did not free, beyond the list table and
    // fonts checked by name above.
    EXPECT_EQ(handset::heap::LiveBlocks(), 0u);
}

} // namespace
