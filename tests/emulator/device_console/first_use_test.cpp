// The first commands on a new device, run at once by several processes: each makes the
// databases it needs or finds them made, and none is refused or locked out.
#include "console_test_support.h"

namespace vt_console {
namespace {

TEST_F(DeviceConsole, ConcurrentFirstCommandsOnANewDeviceAllSucceed) {
    const fs::path card = WriteFile("one.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\n"
                                               "TEL;TYPE=CELL:+15550101\nEND:VCARD\n");
    const std::vector<std::string> commands = {
        "sim store Ann +15550101",
        "contacts import " + Quoted(card.string()),
        "sms receive --from +15550101 hi",
    };
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        device = scratch / ("device-" + std::to_string(round));
        // A network of its own: the devices of the rounds share a number.
        const std::string console =
            "XDG_DATA_HOME=" + Quoted((scratch / ("xdg-" + std::to_string(round))).string()) + " " +
            Quoted(VT_BINARY_DIR "/emulator/device_console/vantorel-device");
        std::string script;
        for (int copy = 0; copy < 4; ++copy) {
            for (const std::string& command : commands) {
                script += "(" + console + " --device " + Quoted(device.string()) + " " + command +
                          " >/dev/null || echo failed) & ";
            }
        }
        script += "wait";
        std::string command = "{ " + script + "; } >" + Quoted((scratch / "out").string()) + " 2>" +
                              Quoted((scratch / "err").string());
        ASSERT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(ReadAll(scratch / "out"), "");
        EXPECT_EQ(ReadAll(scratch / "err"), "");
        EXPECT_EQ(Lines(OnDevice({"sim", "list"}).out), 5u) << "four entries and the count";
        EXPECT_EQ(Lines(OnDevice({"contacts", "list"}).out), 4u);
        EXPECT_EQ(Lines(OnDevice({"sms", "list"}).out), 4u);
    }
}

} // namespace
} // namespace vt_console
