// The emulator's SDL window on an X server of its own (Xvfb through xvfb-run), looked at
// with ImageMagick's import and typed into with xdotool.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <unistd.h>

#include "emulator_run.h"
#include "handset/control_socket.h"
#include "handset/surface.h"

namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kScale = 2;
constexpr int kScreenWidth = 176;
constexpr int kScreenHeight = 220;

// SDL's D-Bus connection keeps its buffers to the end of the process; under the leak
// checker that one library's blocks are not ours to free.
ChildProcess::Environment WithDisplayLeaksSuppressed(ChildProcess::Environment environment) {
    const char* lsan = std::getenv("LSAN_OPTIONS");
    environment["LSAN_OPTIONS"] = std::string(lsan && *lsan ? std::string(lsan) + ":" : "") +
                                  "suppressions=" VT_SOURCE_DIR
                                  "/tests/emulator/vantorel/display_leaks.supp";
    return environment;
}

class WindowTest : public EmulatorRunTest {
  protected:
    void SetUp() override {
        EmulatorRunTest::SetUp();
        // xvfb-run picks the first free display from the one given; starting from one of
        // our own keeps tests that run side by side apart.
        for (int attempt = 0; attempt < 5 && display_.empty(); ++attempt) {
            StartOnNewDisplay(100 + (getpid() * 7 + attempt * 97) % 800);
        }
        ASSERT_FALSE(display_.empty())
            << "no X server came up: " << (emulator_ ? emulator_->Errors() : "");
        tools_ = {{"DISPLAY", display_}, {"XAUTHORITY", (dir_ / "Xauthority").string()}};

        ProcessResult search =
            RunProcess({"/usr/bin/xdotool", "search", "--sync", "--name", "^Vantorel$"}, "", tools_,
                       seconds(20));
        ASSERT_EQ(search.status, 0) << search.err;
        window_ = search.out.substr(0, search.out.find('\n'));
        ASSERT_FALSE(window_.empty());

        std::string error;
        for (int i = 0; i < 200 && !client_; ++i) {
            client_ = handset::control::Client::Connect(device_, &error);
            if (!client_) {
                std::this_thread::sleep_for(milliseconds(50));
            }
        }
        ASSERT_TRUE(client_) << error;
        // A person first closes the box with which the phone book greets every start.
        ASSERT_EQ(json::parse(Run("dump"))["messagebox"].value("text", ""),
                  "Successfully read SIM and Phone contacts");
        Run("key ACTION");
    }

    void TearDown() override {
        if (emulator_ && client_) {
            // The program's own Exit ends the window, and the run with its exit code.
            Run("menu Menu/Exit");
            EXPECT_EQ(emulator_->Wait(seconds(30)), 0) << emulator_->Errors();
        }
        client_.reset();
        emulator_.reset();
        EmulatorRunTest::TearDown();
    }

    void StartOnNewDisplay(int first) {
        const auto displayFile = dir_ / "display";
        std::filesystem::remove(displayFile);
        emulator_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/usr/bin/xvfb-run", "-a", "-n", std::to_string(first), "-f",
                                     (dir_ / "Xauthority").string(), "-s", "-screen 0 640x800x24",
                                     "/bin/sh", "-c", "echo \"$DISPLAY\" > \"$0\"; exec \"$@\"",
                                     displayFile.string(), VT_VANTOREL, "--device",
                                     device_.string(), "--demo", "--scale", std::to_string(kScale)},
            WithDisplayLeaksSuppressed({}));
        for (int i = 0; i < 400; ++i) {
            std::ifstream file(displayFile);
            std::string display;
            if (std::getline(file, display) && !display.empty()) {
                display_ = display;
                return;
            }
            if (emulator_->Wait(milliseconds(50))) {
                return; // the server did not start on that display
            }
        }
    }

    // An automation command through the control socket; its output.
    std::string Run(const std::string& command) {
        std::string error;
        auto reply = client_->Send({{"op", "run"}, {"command", command}}, &error);
        EXPECT_TRUE(reply) << error;
        if (!reply) {
            return "";
        }
        EXPECT_EQ(reply->value("ok", false), true) << command << ": " << *reply;
        return reply->value("output", "");
    }

    handset::gdi::Surface Capture() {
        const auto file = dir_ / "capture.png";
        ProcessResult import = RunProcess(
            {"/usr/bin/import", "-window", window_, "-depth", "8", "PNG24:" + file.string()}, "",
            tools_);
        EXPECT_EQ(import.status, 0) << import.err;
        handset::gdi::Surface surface;
        EXPECT_TRUE(handset::gdi::ReadPng(file.string(), &surface));
        return surface;
    }

    std::unique_ptr<ChildProcess> emulator_;
    std::string display_;
    ChildProcess::Environment tools_;
    std::string window_;
    std::unique_ptr<handset::control::Client> client_;
};

// Pixels of the window's screen part that differ from the screenshot scaled up.
int Differences(const handset::gdi::Surface& window, const handset::gdi::Surface& screen) {
    int differences = 0;
    for (int y = 0; y < kScreenHeight * kScale; ++y) {
        for (int x = 0; x < kScreenWidth * kScale; ++x) {
            differences += window.At(x, y) != screen.At(x / kScale, y / kScale);
        }
    }
    return differences;
}

TEST_F(WindowTest, WindowShowsTheScreenScaledUpWithTheKeyLegendBelow) {
    const auto shot = dir_ / "screen.png";
    Run("screenshot " + shot.string());
    handset::gdi::Surface screen;
    ASSERT_TRUE(handset::gdi::ReadPng(shot.string(), &screen));
    ASSERT_EQ(screen.width, kScreenWidth);
    ASSERT_EQ(screen.height, kScreenHeight);

    handset::gdi::Surface window;
    int differences = -1;
    for (int attempt = 0; attempt < 50 && differences != 0; ++attempt) {
        window = Capture();
        ASSERT_EQ(window.width, kScreenWidth * kScale);
        ASSERT_GT(window.height, kScreenHeight * kScale) << "no room for the key legend";
        differences = Differences(window, screen);
        if (differences != 0) {
            std::this_thread::sleep_for(milliseconds(100)); // not painted yet
        }
    }
    EXPECT_EQ(differences, 0);

    // The legend: a dark strip with light text, unlike the screen above it.
    int light = 0;
    for (int y = kScreenHeight * kScale; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            light += (window.At(x, y) & 0xFF) > 0x80;
        }
    }
    EXPECT_EQ(window.At(0, window.height - 1), 0x303030u);
    EXPECT_GT(light, 50) << "no text in the legend";
}

TEST_F(WindowTest, F2TypedIntoTheWindowOpensTheMenu) {
    ASSERT_TRUE(json::parse(Run("dump"))["menu"].is_null());
    ProcessResult key =
        RunProcess({"/usr/bin/xdotool", "key", "--window", window_, "F2"}, "", tools_);
    ASSERT_EQ(key.status, 0) << key.err;
    json dump;
    for (int i = 0; i < 100; ++i) {
        dump = json::parse(Run("dump"));
        if (dump["menu"].is_array()) {
            break;
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    ASSERT_TRUE(dump["menu"].is_array()) << "F2 did not open the menu";
    EXPECT_EQ(dump["menu"].back().value("text", ""), "Exit");
    // Escape is Back: it closes the popup again.
    key = RunProcess({"/usr/bin/xdotool", "key", "--window", window_, "Escape"}, "", tools_);
    for (int i = 0; i < 100 && !dump["menu"].is_null(); ++i) {
        std::this_thread::sleep_for(milliseconds(50));
        dump = json::parse(Run("dump"));
    }
    EXPECT_TRUE(dump["menu"].is_null());
}

TEST_F(WindowTest, SecondStartOpensNoWindowOfItsOwn) {
    ProcessResult second = RunProcess({VT_VANTOREL, "--device", device_.string()}, "",
                                      WithDisplayLeaksSuppressed(tools_));
    EXPECT_EQ(second.status, 0) << second.err;
    ProcessResult search =
        RunProcess({"/usr/bin/xdotool", "search", "--name", "^Vantorel$"}, "", tools_);
    EXPECT_EQ(search.out, window_ + "\n");
}

} // namespace
