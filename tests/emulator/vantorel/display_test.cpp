// The window on an X server of the test's own, 1024 x 768 as many laptops have: at the
// default scale it fits, and when the server goes away the handset is powered off and
// `vantorel` ends with status 1 and one line, keeping what the handset stored.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "emulator_run.h"

namespace {

using nlohmann::json;
using std::chrono::seconds;

// Three kinds of process work together: an X server, the handset drawing on it, and short console
// commands that drive the handset through its device directory.
class DisplayTest : public EmulatorRunTest {
  protected:
    void SetUp() override {
        EmulatorRunTest::SetUp();
        // Xvfb picks a free display itself and names it once it accepts connections.
        server_ = std::make_unique<ChildProcess>(std::vector<std::string>{
            "/usr/bin/Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
        // A server that prints 3 gives the display ":3". Without a number in time the assertion
        // ends SetUp; the test body is then skipped, but TearDown still runs.
        std::optional<std::string> number = server_->ReadLine(seconds(20));
        ASSERT_TRUE(number.has_value()) << server_->Errors();
        display_ = {{"DISPLAY", ":" + *number}};
        handset_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{VT_VANTOREL, "--device", device_.string(), "--demo"},
            WithDisplayLeaksSuppressed(display_));
        // The tests send commands at once, so SetUp returns only when the handset serves its
        // device. The streamed details are evaluated only on failure.
        ASSERT_EQ(Console({"wait-for-device", "--timeout", "60"}).status, 0)
            << handset_->Wait(seconds(1)).value_or(-1) << handset_->Errors();
    }
    void TearDown() override {
        // Destroying a ChildProcess kills it if it still runs. The handset goes first, while its
        // display is there, and both are gone before the directory is removed.
        handset_.reset();
        server_.reset();
        EmulatorRunTest::TearDown();
    }

    ProcessResult Console(std::vector<std::string> words) {
        words.insert(words.begin(), {VT_VANTOREL_DEVICE, "--device", device_.string()});
        return RunProcess(words, "");
    }

    void Run(std::vector<std::string> words) {
        ProcessResult run = Console(words);
        EXPECT_EQ(run.status, 0) << words[0] << ": " << run.err;
    }

    std::unique_ptr<ChildProcess> server_, handset_;
    ChildProcess::Environment display_;
};

TEST_F(DisplayTest, AtTheDefaultScaleTheWindowFitsTheDisplay) {
    // With --sync, xdotool waits for the window to appear; the 20 seconds bound that wait.
    ProcessResult geometry = RunProcess({"/usr/bin/xdotool", "search", "--sync", "--name",
                                         "^Vantorel - device$", "getwindowgeometry", "--shell"},
                                        "", display_, seconds(20));
    ASSERT_EQ(geometry.status, 0) << geometry.err;
    int x = -1, y = -1, width = 0, height = 0;
    for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
        // The newline in front ties the key to the start of a line. For "\nX=12" the value begins
        // at + 1 + 2, and stoi stops at the line's end.
        const size_t at = geometry.out.find(std::string("\n") + key);
        ASSERT_NE(at, std::string::npos) << geometry.out;
        const int value = std::stoi(geometry.out.substr(at + 1 + std::strlen(key)));
        (key[0] == 'X' ? x : key[0] == 'Y' ? y : key[0] == 'W' ? width : height) = value;
    }
    EXPECT_EQ(width, 376) << "the drawn handset at scale 2";
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + width, 1024);
    EXPECT_LE(y + height, 768);

    Run({"power-off"});
    EXPECT_EQ(handset_->Wait(seconds(30)), 0) << handset_->Errors();
}

TEST_F(DisplayTest, WhenTheDisplayGoesAwayTheHandsetIsPoweredOff) {
    Run({"key", "ACTION"});
    Run({"menu", "New"});
    Run({"type", "+15550199"});
    Run({"key", "DOWN"});
    Run({"type", "before the display went"});
    Run({"menu", "Send"});

    ASSERT_EQ(kill(server_->pid(), SIGTERM), 0);
    EXPECT_EQ(handset_->Wait(seconds(30)), 1);
    EXPECT_EQ(handset_->Errors(),
              "vantorel: the X display went away; the handset was powered off\n");

    // The handset has ended, so this reads what it left on disk.
    ProcessResult sent = Console({"sms", "list", "--folder", "sent", "--json"});
    ASSERT_EQ(sent.status, 0) << sent.err;
    // The parser takes a single JSON value, so only the first line is passed on; the new message
    // has to be listed first.
    EXPECT_EQ(json::parse(sent.out.substr(0, sent.out.find('\n')))["subject"],
              "before the display went");
    // Unlike the folder list, a dump needs a running handset.
    EXPECT_EQ(Console({"dump"}).status, 1) << "the handset still serves its device";
}

} // namespace
