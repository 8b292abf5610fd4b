// A headless handset started without a script, as CI starts one: it says when it is
// ready, the console drives it, lists it and powers it off, and a signal ends it the same
// way.
#include <signal.h>

#include <memory>

#include "emulator_run.h"

namespace {

using nlohmann::json;
using std::chrono::seconds;

class StayUpTest : public EmulatorRunTest {
  protected:
    // vantorel --headless --device ROOT --demo, once it has said that it is ready.
    std::unique_ptr<ChildProcess> Start(const std::filesystem::path& root) {
        auto handset = std::make_unique<ChildProcess>(std::vector<std::string>{
            VT_VANTOREL, "--headless", "--device", root.string(), "--demo"});
        std::optional<std::string> ready = handset->ReadLine(seconds(60));
        EXPECT_TRUE(ready.has_value()) << handset->Errors();
        EXPECT_EQ(ready.value_or("").rfind("vantorel: ready on " + root.string() + " (pid " +
                                               std::to_string(handset->pid()) + ")",
                                           0),
                  0u)
            << ready.value_or("");
        return handset;
    }

    // vantorel-device --device ROOT WORDS.
    ProcessResult Console(const std::filesystem::path& root, std::vector<std::string> words) {
        words.insert(words.begin(), {VT_VANTOREL_DEVICE, "--device", root.string()});
        return RunProcess(words, "");
    }

    // Runs an automation command that must succeed; what it printed.
    std::string Run(const std::filesystem::path& root, std::vector<std::string> words) {
        ProcessResult run = Console(root, words);
        EXPECT_EQ(run.status, 0) << words[0] << ": " << run.err;
        return run.out;
    }

    // The JSON lines a command printed.
    static std::vector<json> Lines(const std::string& out) {
        std::vector<json> lines = Dumps(out);
        if (!lines.empty() && lines.back().is_discarded()) {
            lines.pop_back();
        }
        return lines;
    }
};

TEST_F(StayUpTest, TheConsoleRepliesListsAndPowersItOff) {
    auto handset = Start(device_);
    EXPECT_EQ(Console(device_, {"wait-for-device", "--timeout", "30"}).status, 0);

    const std::vector<json> devices = Lines(Console(device_, {"devices", "--json"}).out);
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]["device"], device_.string());
    EXPECT_EQ(devices[0]["mode"], "headless");
    EXPECT_EQ(devices[0]["pid"], handset->pid());
    EXPECT_EQ(devices[0]["ready"], true);
    EXPECT_EQ(devices[0]["own_number"], "+15550100");

    // The greeting's box covers the main window's soft keys: a walk of the main window's
    // menu is refused and the handset goes on as it was.
    ProcessResult refused = Console(device_, {"menu", "Menu/Exit"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("no soft key \"Menu\" on the screen"), std::string::npos)
        << refused.err;
    json greeting = json::parse(Run(device_, {"dump"}));
    EXPECT_EQ(greeting["messagebox"].value("text", ""), "Successfully read SIM and Phone contacts");
    EXPECT_EQ(greeting["softkeys"], json::parse(R"([{"text": "OK", "enabled": true}])"));

    // A file that cannot be written is refused with the system's reason.
    ProcessResult unwritable =
        Console(device_, {"screenshot", (dir_ / "no-such-dir" / "screen.png").string()});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_NE(unwritable.err.find("screen.png: No such file or directory"), std::string::npos)
        << unwritable.err;

    // The first message of the Inbox, Reply, the text, Send.
    Run(device_, {"menu", "OK"});
    const std::vector<json> inbox = Lines(Run(device_, {"sms", "list", "--json"}));
    ASSERT_FALSE(inbox.empty());
    Run(device_, {"key", "ACTION"});
    Run(device_, {"menu", "Reply"});
    Run(device_, {"key", "DOWN"});
    Run(device_, {"type", "See you there"});
    Run(device_, {"menu", "Send"});
    EXPECT_EQ(json::parse(Run(device_, {"dump"}))["caption"], "SMS: Inbox");

    ProcessResult off = Console(device_, {"power-off"});
    EXPECT_EQ(off.status, 0) << off.err;
    EXPECT_EQ(handset->Wait(seconds(30)), 0) << handset->Errors();
    EXPECT_EQ(handset->Errors(), "");

    const std::vector<json> sent =
        Lines(Run(device_, {"sms", "list", "--folder", "sent", "--json"}));
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent[0]["subject"], "See you there");
    const std::string sender = inbox[0].value("sender", "");
    ASSERT_EQ(sent[0]["recipients"].size(), 1u);
    const std::string to = sent[0]["recipients"][0].value("address", "");
    EXPECT_NE(to, "");
    EXPECT_NE(sender.find("<" + to + ">"), std::string::npos) << sender << " / " << to;
    EXPECT_EQ(Lines(Console(device_, {"devices", "--json"}).out)[0]["mode"], "off");
}

// A signal powers the handset off as power-off does: status 0, and what it stored stays.
TEST_F(StayUpTest, SigtermAndSigintPowerItOff) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        const auto root = dir_ / ("device-" + std::to_string(signal));
        auto handset = Start(root);
        Run(root, {"key", "ACTION"});
        Run(root, {"menu", "New"});
        Run(root, {"type", "+15550199"});
        Run(root, {"key", "DOWN"});
        Run(root, {"type", "kept"});
        Run(root, {"menu", "Send"});
        ASSERT_EQ(kill(handset->pid(), signal), 0);
        EXPECT_EQ(handset->Wait(seconds(30)), 0) << handset->Errors();
        const std::vector<json> sent =
            Lines(Run(root, {"sms", "list", "--folder", "sent", "--json"}));
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent[0]["subject"], "kept");
        EXPECT_EQ(Console(root, {"dump"}).status, 1) << "the handset still runs";
    }
}

} // namespace
