#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

#include "emulator_run.h"
#include "handset/contacts_store.h"
#include "handset/sim_card.h"

namespace {

using nlohmann::json;

std::vector<std::string> Texts(const json& items) {
    std::vector<std::string> texts;
    for (const auto& item : items) {
        texts.push_back(item.value("text", ""));
    }
    return texts;
}

TEST_F(EmulatorRunTest, ScriptDrivesTheProgramToItsExit) {
    ProcessResult run =
        RunHeadless("dump\nkey ACTION\ndump\nkey SOFT2\ndump\nmenu Menu/Exit\n", {"--demo"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto dumps = Dumps(run.out);
    ASSERT_EQ(dumps.size(), 3u) << run.out;
    // The phone book greets every start; OK closes its box.
    EXPECT_EQ(dumps[0]["messagebox"].value("text", ""), "Successfully read SIM and Phone contacts");
    EXPECT_TRUE(dumps[1]["messagebox"].is_null());
    dumps.erase(dumps.begin());
    EXPECT_EQ(dumps[0]["caption"], "SMS: Inbox");
    EXPECT_EQ(Texts(dumps[0]["softkeys"]), (std::vector<std::string>{"New", "Menu"}));
    EXPECT_TRUE(dumps[0]["menu"].is_null());
    EXPECT_GT(MessageListItems(dumps[0]), 0);
    ASSERT_TRUE(dumps[1]["menu"].is_array());
    auto items = Texts(dumps[1]["menu"]);
    EXPECT_NE(std::find(items.begin(), items.end(), "Exit"), items.end());
}

TEST_F(EmulatorRunTest, ScriptEndingWhileTheProgramRunsPowersTheHandsetOff) {
    ProcessResult run = RunHeadless("dump\n");
    EXPECT_EQ(run.status, 3) << run.err;
    EXPECT_EQ(Dumps(run.out).size(), 1u);
}

TEST_F(EmulatorRunTest, CommandThatCannotBeCarriedOutEndsTheRunWithStatus2) {
    struct Case {
        std::string script;
        size_t dumpsBefore;
        const char* reason;
    };
    const Case cases[] = {
        {"key ACTION\ndump\nmenu Menu/No Such Item\ndump\n", 1, "stdin:3: "},
        {"dump\nfrobnicate\ndump\n", 1, "stdin:2: unknown command \"frobnicate\""},
        {"key UP 0\ndump\n", 0, "stdin:1: key count"},
        {"# exit first\nkey ACTION\nmenu Menu/Exit\ndump\n", 0, "stdin:4: the program has ended"},
    };
    for (const auto& c : cases) {
        ProcessResult run = RunHeadless(c.script);
        EXPECT_EQ(run.status, 2) << c.script;
        EXPECT_EQ(Dumps(run.out).size(), c.dumpsBefore) << c.script;
        EXPECT_NE(run.err.find(c.reason), std::string::npos) << c.script << run.err;
    }
}

TEST_F(EmulatorRunTest, SimCommandsChangeTheRunningHandsetsCard) {
    ProcessResult run = RunHeadless("sim store \"Ann Keller\" +15550111\n"
                                    "sim store --at 9 Bob +15550122\n"
                                    "sim store Cy +15550133\n"
                                    "sim delete 2\n"
                                    "dump\n"
                                    "sim delete 2\n"
                                    "dump\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Dumps(run.out).size(), 1u);
    EXPECT_NE(run.err.find("stdin:6: location 2 holds no entry"), std::string::npos) << run.err;
    std::string error;
    auto card = handset::sim::SimCard::Open(device_, &error);
    ASSERT_TRUE(card) << error;
    auto entries = card->List(&error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].location, 1);
    EXPECT_EQ((*entries)[0].name, "Ann Keller");
    EXPECT_EQ((*entries)[1].location, 9);
    EXPECT_EQ((*entries)[1].number, "+15550122");
}

TEST_F(EmulatorRunTest, TheDemonstrationHandsetHasASimCardWithGaps) {
    auto entriesOf = [](const std::filesystem::path& device) {
        std::string error;
        auto card = handset::sim::SimCard::Open(device, &error);
        EXPECT_TRUE(card) << error;
        return card ? card->List(&error).value_or(std::vector<handset::sim::SimEntry>{})
                    : std::vector<handset::sim::SimEntry>{};
    };
    EXPECT_EQ(RunHeadless("dump\n", {"--demo"}).status, 3);
    auto demo = entriesOf(device_);
    ASSERT_GE(demo.size(), 4u);
    EXPECT_GT(demo.back().location, static_cast<int>(demo.size()));
    EXPECT_EQ(RunHeadless("dump\n", {"--device", (dir_ / "named").string()}).status, 3);
    EXPECT_TRUE(entriesOf(dir_ / "named").empty());
}

TEST_F(EmulatorRunTest, ScriptFromAFileNamesItInErrors) {
    const auto script = dir_ / "steps.txt";
    std::ofstream(script) << "dump\n\nkey LEFT\nkey SIDEWAYS\n";
    ProcessResult run = RunProcess(
        {VT_VANTOREL, "--device", device_.string(), "--headless", "--script", script.string()}, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(script.string() + ":4: unknown key \"SIDEWAYS\""), std::string::npos)
        << run.err;

    run = RunProcess({VT_VANTOREL, "--device", device_.string(), "--headless", "--script",
                      (dir_ / "missing.txt").string()},
                     "");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("cannot read the script"), std::string::npos) << run.err;
}

TEST_F(EmulatorRunTest, FaultsReachThePlatformCallsTheyName) {
    struct Case {
        std::vector<std::string> faults;
        int status;
        bool runs;           // the program got as far as its message loop
        const char* boxText; // a message box it shows, or null
    };
    const Case cases[] = {
        {{}, 3, true, nullptr},
        {{"SHCreateMenuBar"}, 0, false, nullptr},
        {{"SHCreateMenuBar:2"}, 3, true, nullptr},
        {{"SHCreateMenuBar:2", "CreateMutexW"}, 0, false, nullptr},
        {{"LocalAlloc@2216"}, 3, true, "Out of memory"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const auto& fault : c.faults) {
            args.insert(args.end(), {"--fault", fault});
        }
        std::error_code ignored;
        std::filesystem::remove_all(device_, ignored);
        ProcessResult run = RunHeadless("dump\n", args);
        const std::string label = c.faults.empty() ? "no fault" : c.faults[0];
        EXPECT_EQ(run.status, c.status) << label << run.err;
        auto dumps = Dumps(run.out);
        // A program that ended while starting has its exit code taken at once: the script
        // does not run.
        ASSERT_EQ(dumps.size(), c.runs ? 1u : 0u) << label;
        if (c.boxText) {
            EXPECT_NE(dumps[0]["messagebox"].value("text", "").find(c.boxText), std::string::npos)
                << dumps[0]["messagebox"];
        } else if (c.runs) {
            // Nothing but the phone book's greeting.
            EXPECT_EQ(dumps[0]["messagebox"].value("text", ""),
                      "Successfully read SIM and Phone contacts")
                << label;
        }
    }

    ProcessResult run = RunHeadless("dump\n", {"--fault", "SHCreateMenuBar:x"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("malformed fault \"SHCreateMenuBar:x\""), std::string::npos) << run.err;
}

TEST_F(EmulatorRunTest, OnlyTheDefaultDeviceIsMadeADemonstrationHandset) {
    const ChildProcess::Environment home{{"XDG_DATA_HOME", (dir_ / "data").string()}};
    const auto defaultDevice = dir_ / "data" / "vantorel" / "device";
    auto itemsOf = [&](std::vector<std::string> args) {
        std::vector<std::string> argv{VT_VANTOREL, "--headless", "--script", "-"};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult run = RunProcess(argv, "dump\n", home);
        EXPECT_EQ(run.status, 3) << run.err;
        auto dumps = Dumps(run.out);
        return dumps.size() == 1 ? MessageListItems(dumps[0]) : -1;
    };
    auto contactsOf = [](const std::filesystem::path& device) {
        std::string error;
        auto store = handset::poom::ContactStore::Open(device, &error);
        EXPECT_NE(store, nullptr) << error;
        return store ? store->List(&error)
                           .value_or(std::vector<handset::poom::StoredContact>{})
                           .size()
                     : 0;
    };
    const int demo = itemsOf({});
    EXPECT_GT(demo, 0);
    EXPECT_TRUE(std::filesystem::exists(defaultDevice / "store.db"));
    EXPECT_EQ(contactsOf(defaultDevice), 12u);
    EXPECT_TRUE(std::filesystem::is_directory(defaultDevice / "fs" / "Program Files" / "Vantorel"));
    EXPECT_EQ(itemsOf({}), demo) << "the demonstration messages came in twice";
    EXPECT_EQ(itemsOf({"--device", (dir_ / "named").string()}), 0);
    EXPECT_EQ(itemsOf({"--device", (dir_ / "shown").string(), "--demo"}), demo);
    EXPECT_EQ(itemsOf({"--device", (dir_ / "named").string(), "--demo"}), 0)
        << "--demo fills only a device it creates";
    EXPECT_EQ(contactsOf(dir_ / "shown"), 12u);
    EXPECT_EQ(contactsOf(dir_ / "named"), 0u);
}

TEST_F(EmulatorRunTest, WithoutADisplayItSuggestsHeadless) {
    const ChildProcess::Environment noDisplay{{"DISPLAY", std::nullopt},
                                              {"WAYLAND_DISPLAY", std::nullopt},
                                              {"SDL_VIDEODRIVER", std::nullopt}};
    ProcessResult run = RunProcess({VT_VANTOREL, "--device", device_.string()}, "", noDisplay);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(device_)) << "a device was made for nothing";
}

TEST_F(EmulatorRunTest, HelpAndUsageErrors) {
    ProcessResult help = RunProcess({VT_VANTOREL, "--help"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: vantorel"), std::string::npos);

    ProcessResult wrong = RunProcess({VT_VANTOREL, "--scale", "0"}, "");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("--scale"), std::string::npos);
    EXPECT_NE(wrong.err.find("vantorel --help"), std::string::npos);
}

TEST_F(EmulatorRunTest, AStartOnAForeignDatabaseRefusesItUnchanged) {
    std::filesystem::create_directories(device_);
    const std::string other = "CREATE TABLE photos(path); INSERT INTO photos VALUES('a.jpg');";
    ASSERT_EQ(std::system(
                  ("sqlite3 '" + (device_ / "store.db").string() + "' \"" + other + "\"").c_str()),
              0);
    std::ifstream in(device_ / "store.db", std::ios::binary);
    const std::string before(std::istreambuf_iterator<char>(in), {});
    ASSERT_FALSE(before.empty());

    ProcessResult run = RunHeadless("dump\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not a message store: an SQLite database with the table photos"),
              std::string::npos)
        << run.err;
    std::ifstream after(device_ / "store.db", std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(after), {}) == before);
    EXPECT_FALSE(std::filesystem::exists(device_ / "store.db-wal"));
}

TEST_F(EmulatorRunTest, AFirstStartLeavesNothingForOtherUsers) {
    // The phone book's greeting is closed first, as a person would.
    ProcessResult run = RunHeadless("key ACTION\nmenu Menu/Exit\n");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::filesystem::path program = device_ / "fs" / "Program Files" / "Vantorel";
    struct stat root {};
    ASSERT_EQ(stat(device_.c_str(), &root), 0);
    EXPECT_EQ(root.st_mode & 07777, 0700u);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device_)) {
        struct stat status {};
        ASSERT_EQ(lstat(entry.path().c_str(), &status), 0);
        if (S_ISSOCK(status.st_mode)) {
            continue;
        }
        // The program's directory inside fs/ too.
        EXPECT_EQ(status.st_mode & 07777, S_ISDIR(status.st_mode) ? 0700u : 0600u)
            << entry.path();
    }
    EXPECT_TRUE(std::filesystem::exists(program / "maillist.dat"));
    EXPECT_TRUE(std::filesystem::exists(device_ / "sim.db"));
    EXPECT_TRUE(std::filesystem::exists(device_ / "contacts.db"));
}

} // namespace
