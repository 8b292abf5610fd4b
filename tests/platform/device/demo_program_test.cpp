// The demonstration program under the headless driver: the dump lists its windows, their
// texts and the drawn texts, the screenshots show them, and its modal dialog comes and goes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "demo_program.h"
#include "device_test_support.h"
#include "handset/driver.h"
#include "handset/screen.h"

namespace {

using nlohmann::json;

// Every test gets its own driver and a newly started program, so no window or focus carries over
// from one test to the next. lastDialogResult is a global and does carry over within a process.
class DeviceDemoProgram : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(driver.Start(vt_test::DemoWinMain)) << driver.Error(); }
    json Dump() { return json::parse(driver.Dump()); }
    // The device root is named after the running test, which is already known while the fixture is
    // constructed.
    handset::Driver driver{vt_test::FreshDeviceRoot()};
};

TEST_F(DeviceDemoProgram, DumpListsTheMainWindowItsChildAndWhatItDrew) {
    json dump = Dump();
    EXPECT_EQ(dump["caption"], "Demo");
    EXPECT_EQ(dump["softkeys"], json::array());
    EXPECT_TRUE(dump["menu"].is_null());
    EXPECT_TRUE(dump["menu_highlight"].is_null());
    EXPECT_TRUE(dump["messagebox"].is_null());
    ASSERT_EQ(dump["windows"].size(), 1u);
    const json& main = dump["windows"][0];
    EXPECT_EQ(main["class"], "DemoMain");
    EXPECT_EQ(main["text"], "Demo");
    // Left, top, right and bottom on the screen: the window is 176 wide and 180 high and begins
    // below the 20 rows of the caption bar.
    EXPECT_EQ(main["rect"], json({0, 20, 176, 200}));
    EXPECT_EQ(main["style"], WS_VISIBLE | WS_CLIPCHILDREN);
    EXPECT_EQ(main["visible"], true);
    EXPECT_EQ(main["enabled"], true);
    EXPECT_EQ(main["focused"], true);
    // MainProc paints no text itself. What is seen inside the window belongs to the child.
    EXPECT_EQ(main["drawn"], json::array());
    ASSERT_EQ(main["children"].size(), 1u);
    const json& label = main["children"][0];
    EXPECT_EQ(label["class"], "DemoLabel");
    EXPECT_EQ(label["id"], 1);
    EXPECT_EQ(label["text"], "Hello handset");
    // Created at 4,4 with size 168 x 20 in the parent's client area, which starts at 0,20 on the
    // screen: 4,24 to 172,44.
    EXPECT_EQ(label["rect"], json({4, 24, 172, 44}));
    EXPECT_EQ(label["focused"], false);
    ASSERT_EQ(label["drawn"].size(), 1u);
    const json& drawn = label["drawn"][0];
    EXPECT_EQ(drawn["text"], "Hello handset");
    // Drawn rectangles count from the label's own client area, unlike the window rectangles above.
    EXPECT_EQ(drawn["rect"], json({0, 0, 168, 20}));
    EXPECT_EQ(drawn["color"], RGB(0, 0, 128));
    EXPECT_EQ(drawn["bkmode"], TRANSPARENT);
    EXPECT_EQ(drawn["font"]["face"], "System");
    EXPECT_EQ(drawn["font"]["files"], json::array({"DejaVuSans.ttf"}));
}

TEST_F(DeviceDemoProgram, ScreenshotMatchesTheStoredOne) {
    handset::gdi::Surface screen = handset::screen::Compose();
    EXPECT_EQ(vt_test::CompareWithGolden(screen, "demo_main.png"), "");
    // Independently of the stored picture: the text lies inside the label, nowhere else.
    int inked = 0;
    // Rows 20 to 199 are the main window's area; the caption bar above is left out because it is
    // not white.
    for (int y = 20; y < 200; ++y) {
        for (int x = 0; x < 176; ++x) {
            if (screen.At(x, y) != 0xFFFFFF) {
                EXPECT_TRUE(x >= 4 && x < 172 && y >= 24 && y < 44) << x << "," << y;
                ++inked;
            }
        }
    }
    // Without a minimum, a label that painted nothing would pass the loop above.
    EXPECT_GT(inked, 50);
    EXPECT_NE(screen.At(1, 1), 0xFFFFFFu); // the caption bar
    auto png = std::filesystem::path(VT_BINARY_DIR) / "DeviceDemoProgram.png";
    // At scale 2 the width of 176 becomes 352, and screen pixel 10,100 is found at 20,200 in the
    // file.
    ASSERT_TRUE(driver.Screenshot(png, 2));
    handset::gdi::Surface written;
    ASSERT_TRUE(handset::gdi::ReadPng(png.string(), &written));
    EXPECT_EQ(written.width, 352);
    EXPECT_EQ(written.At(2 * 10, 2 * 100), screen.At(10, 100));
}

TEST_F(DeviceDemoProgram, TheDialogComesInFrontOfItsDisabledOwnerAndGoesWithBack) {
    ASSERT_TRUE(driver.Key("ACTION")) << driver.Error();
    json dump = Dump();
    EXPECT_EQ(dump["caption"], "Settings");
    ASSERT_EQ(dump["windows"].size(), 2u);
    // Windows are listed from front to back, so the dialog precedes its owner.
    const json& dialog = dump["windows"][0];
    EXPECT_EQ(dialog["class"], "Dialog");
    EXPECT_EQ(dialog["rect"], json({0, 20, 176, 200}));
    EXPECT_EQ(dialog["focused"], true);
    EXPECT_EQ(dialog["children"][0]["drawn"][0]["text"], "Inside the dialog");
    EXPECT_EQ(dump["windows"][1]["class"], "DemoMain");
    EXPECT_EQ(dump["windows"][1]["enabled"], false);
    EXPECT_EQ(vt_test::CompareWithGolden(handset::screen::Compose(), "demo_dialog.png"), "");

    // Back reaches the dialog as the command IDCANCEL. SettingsProc ends the dialog with it, and
    // the owner must then be enabled and focused again.
    ASSERT_TRUE(driver.Key("BACK")) << driver.Error();
    EXPECT_EQ(vt_test::lastDialogResult, IDCANCEL);
    dump = Dump();
    EXPECT_EQ(dump["caption"], "Demo: Cancel");
    ASSERT_EQ(dump["windows"].size(), 1u);
    EXPECT_EQ(dump["windows"][0]["enabled"], true);
    EXPECT_EQ(dump["windows"][0]["focused"], true);

    // The first press opens the dialog, the second answers it with IDOK.
    ASSERT_TRUE(driver.Key("ACTION", 2)) << driver.Error();
    EXPECT_EQ(vt_test::lastDialogResult, IDOK);
    EXPECT_EQ(Dump()["caption"], "Demo: OK");
}

TEST_F(DeviceDemoProgram, EndsWithItsExitCode) {
    EXPECT_TRUE(driver.Running());
    // SOFT2 is VK_F2, on which MainProc destroys the window and so ends the loop with 7.
    ASSERT_TRUE(driver.Key("SOFT2")) << driver.Error();
    EXPECT_EQ(driver.Finish(std::chrono::seconds(5)), 7);
    EXPECT_FALSE(driver.Running());
    EXPECT_EQ(Dump()["windows"], json::array());
}

} // namespace
