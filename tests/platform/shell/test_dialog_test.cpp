// A screen of the program's kind, built only from the controls and the shell: a spin box,
// two edit fields, a sorted list and a soft-key bar with a menu, in a modal dialog. It is
// driven by keys alone; the UI dump is checked at each step and a screenshot of each state
// is written to the build tree (tests/platform/shell/screens/).
#include <aygshell.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "handset/driver.h"
#include "handset/menu_walk.h"
#include "test_resources.h"

namespace {

using nlohmann::json;

#pragma pack(push, 2)
// A dialog template in memory is the header followed directly by the menu, class, title and font
// entries, so the packing must leave no gap between them. The face takes seven units: six letters
// and the terminator.
struct EmptyDialog {
    DLGTEMPLATE header;
    WORD menu;
    WORD windowClass;
    WORD title;
    WORD pointSize;
    WCHAR face[7];
};
#pragma pack(pop)

// The item count in the header is zero because BuildScreen creates the controls. The three zero
// words mean no menu, the standard dialog class and an empty title.
const EmptyDialog kTemplate = {{0x800000C0, 0, 0, 0, 0, 112, 126}, 0, 0, 0, 8, u"System"};

// Filled in by BuildScreen. AddColumn and AddRow send to g_list, so they may be called only after
// the list is created.
HWND g_spin = nullptr;
HWND g_number = nullptr;
HWND g_text = nullptr;
HWND g_list = nullptr;

void AddRow(const char16_t* name, const char16_t* phone) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.pszText = const_cast<LPWSTR>(name);
    // The list is sorted, so the row asked for is not the row given; the phone must go to the
    // returned index. With amy and Zed already there, Bob lands at 1, and a fixed index would put
    // his number beside another name.
    int row =
        static_cast<int>(SendMessageW(g_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    item.iSubItem = 1;
    item.pszText = const_cast<LPWSTR>(phone);
    SendMessageW(g_list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

// Each column is inserted at position 0 and pushes the earlier ones right. Adding Phone (70) and
// then Name (100) gives the widths [100, 70], with the name first.
void AddColumn(int width, const char16_t* caption) {
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = width;
    column.pszText = const_cast<LPWSTR>(caption);
    SendMessageW(g_list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
}

// Creation order matters: Down moves the focus from the spin box to the number, the text and then
// the list, and the test's Child counts the two edit fields in this order.
void BuildScreen(HWND dialog) {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    SHMENUBARINFO bar{
        sizeof(SHMENUBARINFO), dialog, 0, vt_test::kMenuBar, instance, 0, 0, nullptr, 0};
    SHCreateMenuBar(&bar);
    SetWindowTextW(dialog, u"Test screen");

    g_spin = CreateWindowExW(0, WC_LISTBOXW, nullptr,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | LBS_NOINTEGRALHEIGHT | LBS_SORT |
                                 LBS_NOTIFY,
                             0, 0, 176, 20, dialog, nullptr, instance, nullptr);
    for (const char16_t* name : {u"Work", u"Family", u"Club"}) {
        SendMessageW(g_spin, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    // Selected after all the strings are in, since sorting shifts the positions. Work, Family,
    // Club become Club, Family, Work, so 0 is Club.
    SendMessageW(g_spin, LB_SETCURSEL, 0, 0);
    // The up-down control turns the one-line list box into a spin box. UDS_WRAP makes a step left
    // from the first entry go to the last one.
    HWND upDown = CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                                  WS_VISIBLE | UDS_WRAP | UDS_SETBUDDYINT | UDS_ALIGNRIGHT |
                                      UDS_ARROWKEYS | UDS_HORZ | UDS_EXPANDABLE,
                                  0, 0, 0, 0, dialog, nullptr, instance, nullptr);
    SendMessageW(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(g_spin), 0);

    g_number =
        CreateWindowExW(0, WC_EDITW, nullptr, WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                        2, 22, 172, 20, dialog, nullptr, instance, nullptr);
    SendMessageW(g_number, EM_SETINPUTMODE, 0, EIM_NUMBERS);
    // The limit of 20 is read back from the dump by the test.
    SendMessageW(g_number, EM_LIMITTEXT, 20, 0);
    g_text = CreateWindowExW(0, WC_EDITW, nullptr,
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL |
                                 ES_WANTRETURN,
                             2, 44, 172, 38, dialog, nullptr, instance, nullptr);
    SendMessageW(g_text, EM_SETINPUTMODE, 0, EIM_TEXT);

    g_list = CreateWindowExW(WS_EX_STATICEDGE, WC_LISTVIEWW, u"",
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER |
                                 LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_SORTASCENDING,
                             0, 84, 176, 96, dialog, nullptr, instance, nullptr);
    // A zero mask means that the whole set of extended styles is replaced by the ones given.
    SendMessageW(g_list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT | LVS_EX_GRADIENT);
    AddColumn(70, u"Phone");
    AddColumn(100, u"Name");
    AddRow(u"Zed", u"+4470");
    AddRow(u"amy", u"+4471");
    AddRow(u"Bob", u"+4472");
    LVITEMW state{};
    // Row 0 is meant after sorting, so amy is selected although Zed was added first. Doing this
    // before the rows are added would find nothing to select.
    state.state = state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(g_list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));

    // Makes Back arrive at the dialog as WM_HOTKEY, which ScreenProc passes on to the focused
    // control.
    SendMessageW(bar.hwndMB, SHCMBM_OVERRIDEKEY, VK_TBACK,
                 MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
}

INT_PTR CALLBACK ScreenProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // The controls have to exist before this returns, because TRUE lets the dialog manager choose
    // the first focus among them; the test expects the list box.
    case WM_INITDIALOG: BuildScreen(dialog); return TRUE;
    case WM_HOTKEY: SHSendBackToFocusWindow(msg, wParam, lParam); return TRUE;
    case WM_COMMAND:
        // The controls were created with id 0, so the low word of their notifications is 0 and
        // none of them can equal a menu command.
        if (wParam == vt_test::kExit) {
            EndDialog(dialog, IDOK);
        } else if (wParam == vt_test::kInbox || wParam == vt_test::kDrafts) {
            // Check the folder chosen, as the message list does.
            HWND bar = SHFindMenuBar(dialog);
            auto popup =
                reinterpret_cast<HMENU>(SendMessageW(bar, SHCMBM_GETSUBMENU, 0, vt_test::kMenu));
            // Both items are set on each choice, so exactly one of the two is checked afterwards
            // whatever the state was before.
            CheckMenuItem(popup, vt_test::kInbox,
                          wParam == vt_test::kInbox ? MF_CHECKED : MF_UNCHECKED);
            CheckMenuItem(popup, vt_test::kDrafts,
                          wParam == vt_test::kDrafts ? MF_CHECKED : MF_UNCHECKED);
        }
        return TRUE;
    default: return FALSE;
    }
}

int WINAPI ProgramMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
    vt_test::RegisterShellTestResources(instance);
    WNDCLASSW cls{};
    cls.lpfnWndProc = DefWindowProcW;
    cls.hInstance = instance;
    cls.lpszClassName = u"TestDialogMain";
    cls.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassW(&cls);
    HWND main =
        CreateWindowExW(0, u"TestDialogMain", u"Main", WS_VISIBLE, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, nullptr);
    // The dialog runs its own message loop, so none is needed here. The value given to EndDialog
    // comes back as the program's result, which the test reads through Finish.
    return static_cast<int>(
        DialogBoxIndirectParamW(instance, &kTemplate.header, main, ScreenProc, 0));
}

// The program is already running with its dialog when a test body begins, because SetUp starts it.
class ShellTestDialog : public ::testing::Test {
  protected:
    void SetUp() override {
        handset::shell::Install();
        char pattern[] = "/tmp/shell-dialog-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        // The screenshots go to the build tree and stay after the run, unlike root_, which
        // TearDown removes.
        screens_ = std::filesystem::path(VT_BINARY_DIR) / "tests/platform/shell/screens";
        std::filesystem::create_directories(screens_);
        driver_ = std::make_unique<handset::Driver>(root_);
        ASSERT_TRUE(driver_->Start(ProgramMain)) << driver_->Error();
    }

    void TearDown() override {
        driver_.reset();
        std::filesystem::remove_all(root_);
    }

    void Press(const char* key, int count = 1) {
        ASSERT_TRUE(driver_->Key(key, count)) << driver_->Error();
    }

    // The dump, after saving a screenshot of the same moment.
    json Shot(const std::string& name) {
        EXPECT_TRUE(driver_->Screenshot(screens_ / (name + ".png"), 2));
        return json::parse(driver_->Dump());
    }

    // The dialog's child of a class, in creation order.
    static json Child(const json& dump, const std::string& cls, int nth = 0) {
        for (const json& window : dump["windows"]) {
            if (window["class"] != "Dialog") {
                continue;
            }
            for (const json& child : window["children"]) {
                // nth is compared and lowered only for children of the right class, so others do
                // not count. For "Edit" with 1, the first edit field lowers it to 0 and the second
                // is returned. No match gives a null value.
                if (child["class"] == cls && nth-- == 0) {
                    return child;
                }
            }
        }
        return json();
    }

    // Gives class and text with a space between, so a control without text leaves a trailing
    // space, as in "listbox ".
    static std::string Focused(const json& dump) {
        for (const json& window : dump["windows"]) {
            for (const json& child : window["children"]) {
                if (child["focused"] == true) {
                    return child["class"].get<std::string>() + " " +
                           child["text"].get<std::string>();
                }
            }
        }
        return "(none)";
    }

    static std::vector<std::string> Rows(const json& list) {
        std::vector<std::string> rows;
        for (const json& item : list["items"]) {
            std::string row =
                item["texts"][0].get<std::string>() + " " + item["texts"][1].get<std::string>();
            // The state is a set of bits, so only the selected one is tested; a row that also has
            // the focus still shows as "[amy +4471]".
            rows.push_back((item["state"].get<int>() & LVIS_SELECTED) ? "[" + row + "]" : row);
        }
        return rows;
    }

    std::filesystem::path root_;
    std::filesystem::path screens_;
    std::unique_ptr<handset::Driver> driver_;
};

// One long run in which each step builds on the state left by the one before, so inserting or
// removing a key changes what later checks see.
TEST_F(ShellTestDialog, IsDrivenByKeysAlone) {
    json dump = Shot("01-opened");
    EXPECT_EQ(dump["caption"], "Test screen");
    EXPECT_EQ(dump["softkeys"][0]["text"], "New");
    EXPECT_EQ(dump["softkeys"][1]["text"], "Menu");
    EXPECT_EQ(Child(dump, "listbox")["strings"], json::parse(R"(["Club", "Family", "Work"])"));
    EXPECT_EQ(Child(dump, "listbox")["cursel"], 0);
    EXPECT_EQ(Rows(Child(dump, "SysListView32")),
              (std::vector<std::string>{"[amy +4471]", "Bob +4472", "Zed +4470"}));
    // The widths come in display order, name before phone.
    EXPECT_EQ(Child(dump, "SysListView32")["columns"], json::parse("[100, 70]"));
    EXPECT_EQ(Focused(dump), "listbox ");

    // The spin box steps and goes round.
    Press("RIGHT");
    EXPECT_EQ(Child(Shot("02-spin-right"), "listbox")["cursel"], 1);
    // From 1 the first Left goes to 0 and the second wraps round to 2.
    Press("LEFT", 2);
    EXPECT_EQ(Child(Shot("03-spin-wrapped"), "listbox")["cursel"], 2);

    // Down to the number field: the digit keys type digits.
    Press("DOWN");
    Press("0");
    Press("7");
    Press("1");
    ASSERT_TRUE(driver_->Type("+44"));
    dump = Shot("04-number-typed");
    EXPECT_EQ(Focused(dump), "Edit 071+44");
    // Three digits and "+44" are six characters, and the caret stands after the last.
    EXPECT_EQ(Child(dump, "Edit", 0)["selection"], json::parse("[6, 6]"));
    EXPECT_EQ(Child(dump, "Edit", 0)["limit"], 20);
    EXPECT_EQ(Child(dump, "Edit", 0)["inputmode"], "numbers");
    EXPECT_EQ(Child(dump, "Edit", 1)["inputmode"], "text");
    Press("BACK"); // erases, as the Back key was taken over
    EXPECT_EQ(Child(Shot("05-number-erased"), "Edit", 0)["text"], "071+4");

    // The text field takes typed text and line breaks.
    Press("DOWN");
    ASSERT_TRUE(driver_->Type("Hello"));
    // The field was created with ES_WANTRETURN, so the key breaks the line instead of going to the
    // dialog.
    Press("ACTION");
    ASSERT_TRUE(driver_->Type("World"));
    dump = Shot("06-text-typed");
    EXPECT_EQ(Child(dump, "Edit", 1)["text"], "Hello\r\nWorld");
    // "Hello" is 5, the line break counts as 2 and "World" is 5, which puts the caret at 12.
    EXPECT_EQ(Child(dump, "Edit", 1)["selection"], json::parse("[12, 12]"));

    // Up leaves the text field only from its first line.
    Press("UP");
    EXPECT_EQ(Focused(Shot("07-text-first-line")), "Edit Hello\r\nWorld");
    // The first Down returns to the second line, and the next one leaves the field for the list.
    Press("DOWN", 2);
    dump = Shot("08-list-focused");
    EXPECT_EQ(Focused(dump), "SysListView32 ");
    // amy to Bob to Zed.
    Press("DOWN", 2);
    EXPECT_EQ(Rows(Child(Shot("09-list-moved"), "SysListView32")),
              (std::vector<std::string>{"amy +4471", "Bob +4472", "[Zed +4470]"}));

    // The soft-key menu, its nested popup and the check marks.
    Press("SOFT2");
    dump = Shot("10-menu-open");
    EXPECT_EQ(dump["menu"].size(), 5u);
    EXPECT_EQ(dump["menu_highlight"], 0);
    EXPECT_EQ(dump["menu"][1]["enabled"], false);
    Press("DOWN");
    Press("RIGHT");
    dump = Shot("11-folders-open");
    EXPECT_EQ(dump["menu"][0]["text"], "Inbox");
    EXPECT_EQ(dump["menu"][0]["checked"], true);
    EXPECT_EQ(dump["menu_depth"], 2);
    // Moves from Inbox to Drafts; ACTION then sends its command, and ScreenProc moves the check
    // mark.
    Press("DOWN");
    Press("ACTION");
    EXPECT_TRUE(Shot("12-menu-closed")["menu"].is_null());
    // The menu is opened afresh to show that the mark was kept in the menu itself and not just in
    // the popup that closed.
    Press("SOFT2");
    Press("DOWN");
    Press("RIGHT");
    dump = Shot("13-drafts-checked");
    EXPECT_EQ(dump["menu"][0]["checked"], false);
    EXPECT_EQ(dump["menu"][1]["checked"], true);
    // Each Back closes one level, the folders first and then the menu.
    Press("BACK", 2);
    EXPECT_TRUE(Shot("14-menu-backed-out")["menu"].is_null());

    // Exit through the menu ends the dialog, and with it the program (so the last
    // key's release finds no window to go to).
    handset::shell::MenuWalk walk = handset::shell::WalkMenu(GetForegroundWindow(), u"Menu/Exit");
    ASSERT_TRUE(walk.ok) << walk.error;
    for (UINT key : walk.keys) {
        // The result is not asserted here, since the program may end while the last key is still
        // being delivered.
        driver_->KeyCode(key);
    }
    // IDOK is the value ScreenProc gives EndDialog, so getting it shows that the program ended
    // through Exit.
    EXPECT_EQ(driver_->Finish(std::chrono::milliseconds(2000)), IDOK);
}

} // namespace
