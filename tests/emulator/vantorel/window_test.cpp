// The emulator's SDL window on an X server of its own (Xvfb through xvfb-run), looked at
// with ImageMagick's import, typed into with xdotool, and driven from another process
// with vantorel-device alone, as a person drives it from a second terminal.
#include <fstream>
#include <memory>
#include <thread>

#include <unistd.h>

#include "emulator_run.h"
#include "handset/surface.h"

namespace {

using nlohmann::json;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kScale = 2;
constexpr int kScreenWidth = 176;
constexpr int kScreenHeight = 220;
constexpr int kScreenLeft = 6; // where the drawn handset has its screen, in screen pixels
constexpr int kScreenTop = 6;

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

        // The title names the device, so that two handsets can be told apart.
        ProcessResult search = RunProcess(
            {"/usr/bin/xdotool", "search", "--sync", "--name", "^Vantorel - device$"}, "", tools_,
            seconds(20));
        ASSERT_EQ(search.status, 0) << search.err;
        window_ = search.out.substr(0, search.out.find('\n'));
        ASSERT_FALSE(window_.empty());

        ProcessResult dump;
        for (int i = 0; i < 200 && dump.status != 0; ++i) {
            dump = Console({"dump"});
            if (dump.status != 0) {
                std::this_thread::sleep_for(milliseconds(50));
            }
        }
        ASSERT_EQ(dump.status, 0) << dump.err;
        serving_ = true;
        // A person first closes the box with which the phone book greets every start.
        ASSERT_EQ(json::parse(dump.out)["messagebox"].value("text", ""),
                  "Successfully read SIM and Phone contacts");
        Run("key", {"ACTION"});
    }

    void TearDown() override {
        if (emulator_ && serving_) {
            // The program's own Exit ends the window, and the run with its exit code.
            Run("menu", {"Menu/Exit"});
            EXPECT_EQ(emulator_->Wait(seconds(30)), 0) << emulator_->Errors();
        }
        emulator_.reset();
        EmulatorRunTest::TearDown();
    }

    // vantorel-device --device <device_> WORDS, from the test's directory.
    ProcessResult Console(std::vector<std::string> words, const std::string& input = "") {
        words.insert(words.begin(), {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir_.string(),
                                     VT_VANTOREL_DEVICE, "--device", device_.string()});
        return RunProcess(words, input);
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

    // An automation command run by vantorel-device; what it printed.
    std::string Run(const std::string& command, std::vector<std::string> args = {}) {
        args.insert(args.begin(), command);
        ProcessResult run = Console(args);
        EXPECT_EQ(run.status, 0) << command << ": " << run.err;
        return run.out;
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
    bool serving_ = false;
};

// Pixels of the window's screen part that differ from the screenshot scaled up.
int Differences(const handset::gdi::Surface& window, const handset::gdi::Surface& screen) {
    int differences = 0;
    for (int y = 0; y < kScreenHeight * kScale; ++y) {
        for (int x = 0; x < kScreenWidth * kScale; ++x) {
            differences += window.At(kScreenLeft * kScale + x, kScreenTop * kScale + y) !=
                           screen.At(x / kScale, y / kScale);
        }
    }
    return differences;
}

TEST_F(WindowTest, ConsoleDrivesTheWindowedHandset) {
    json dump = json::parse(Run("dump"));
    EXPECT_EQ(dump["caption"], "SMS: Inbox");
    EXPECT_TRUE(dump["menu"].is_null());

    // Keys wait until the handset is idle: the dump after them shows what they did.
    Run("key", {"SOFT2"});
    dump = json::parse(Run("dump"));
    ASSERT_TRUE(dump["menu"].is_array());
    EXPECT_EQ(dump["menu"].back().value("text", ""), "Exit");
    Run("key", {"BACK"});

    // A script from standard input, line by line.
    ProcessResult script = Console({"script", "-"}, "key SOFT2\ndump\nkey BACK\ndump\n");
    ASSERT_EQ(script.status, 0) << script.err;
    auto dumps = Dumps(script.out);
    ASSERT_EQ(dumps.size(), 2u) << script.out;
    EXPECT_TRUE(dumps[0]["menu"].is_array());
    EXPECT_TRUE(dumps[1]["menu"].is_null());

    // A failing line ends the script with its number; the lines before it ran.
    struct Failing {
        const char* script;
        const char* says;
    };
    for (const Failing& failing : {
             Failing{"dump\nkey SIDEWAYS\ndump\n", "stdin:2: unknown key \"SIDEWAYS\""},
             Failing{"dump\nmenu Menu/No Such Item\ndump\n", "stdin:2: "},
             Failing{"dump\nscreenshot -\ndump\n", "stdin:2: screenshot - (standard output)"},
         }) {
        script = Console({"script", "-"}, failing.script);
        EXPECT_EQ(script.status, 2) << failing.script;
        EXPECT_EQ(Dumps(script.out).size(), 1u) << failing.script;
        EXPECT_NE(script.err.find(failing.says), std::string::npos) << script.err;
    }
}

TEST_F(WindowTest, WindowShowsTheDevicesOwnScreenInsideTheDrawnHandset) {
    // A relative file is the caller's: it lands in the console's directory.
    Run("screenshot", {"screen.png"});
    handset::gdi::Surface screen;
    ASSERT_TRUE(handset::gdi::ReadPng((dir_ / "screen.png").string(), &screen));
    ASSERT_EQ(screen.width, kScreenWidth);
    ASSERT_EQ(screen.height, kScreenHeight);
    // The same screen on standard output.
    ProcessResult piped = Console({"screenshot", "-"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    std::ifstream saved(dir_ / "screen.png", std::ios::binary);
    EXPECT_EQ(piped.out, std::string(std::istreambuf_iterator<char>(saved), {}));

    handset::gdi::Surface window;
    int differences = -1;
    for (int attempt = 0; attempt < 50 && differences != 0; ++attempt) {
        window = Capture();
        ASSERT_GT(window.width, (kScreenLeft + kScreenWidth) * kScale);
        ASSERT_GT(window.height, (kScreenTop + kScreenHeight) * kScale + 100 * kScale)
            << "no room for the keys";
        differences = Differences(window, screen);
        if (differences != 0) {
            std::this_thread::sleep_for(milliseconds(100)); // not painted yet
        }
    }
    EXPECT_EQ(differences, 0);
    // The handset's body around the screen, not the screen's colours.
    EXPECT_EQ(window.At(1, 1), 0x26282Cu);
    EXPECT_EQ(window.At(window.width / 2, window.height - 2), 0x26282Cu);
}

TEST_F(WindowTest, KeyboardKeysReachTheHandset) {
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
    // BackSpace is Back too: it closes the popup again.
    key = RunProcess({"/usr/bin/xdotool", "key", "--window", window_, "BackSpace"}, "", tools_);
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
    EXPECT_NE(second.err.find("its window was brought to the front"), std::string::npos)
        << second.err;
    ProcessResult search =
        RunProcess({"/usr/bin/xdotool", "search", "--name", "^Vantorel"}, "", tools_);
    EXPECT_EQ(search.out, window_ + "\n");
}

} // namespace
