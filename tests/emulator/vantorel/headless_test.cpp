/*
 * Runs the real executable as a child process, mostly headless, and checks what shows from
 * outside: exit status, standard error, the JSON dumps it prints and the files it leaves. A run
 * carries out its script command by command until the script ends, the program exits or a command
 * fails, and Dumps then gives one JSON value per output line. RunHeadless covers runs on device_;
 * tests that need another command line call RunProcess themselves. The fixture's directory is
 * fresh for each test, so a device is there only once a run or the test has made it, and later
 * runs in that test go on from what it holds. Where output is not enough, the stores are opened
 * directly after the run has ended.
 */
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

#include "emulator_run.h"
#include "handset/contacts_store.h"
#include "handset/sim_card.h"

namespace {

using nlohmann::json;

// An item without a text gives an empty string, so count and positions match the dump. A null
// value has no items and gives an empty vector.
std::vector<std::string> Texts(const json& items) {
    std::vector<std::string> texts;
    for (const auto& item : items) {
        texts.push_back(item.value("text", ""));
    }
    return texts;
}

TEST_F(EmulatorRunTest, ScriptDrivesTheProgramToItsExit) {
    // The three dumps show the greeting box, the inbox after ACTION has closed the box, and the
    // menu opened by SOFT2. The last command makes the program exit by itself.
    ProcessResult run =
        RunHeadless("dump\nkey ACTION\ndump\nkey SOFT2\ndump\nmenu Menu/Exit\n", {"--demo"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    auto dumps = Dumps(run.out);
    ASSERT_EQ(dumps.size(), 3u) << run.out;
    // The phone book greets every start; OK closes its box.
    EXPECT_EQ(dumps[0]["messagebox"].value("text", ""), "Successfully read SIM and Phone contacts");
    EXPECT_EQ(Texts(dumps[0]["softkeys"]), std::vector<std::string>{"OK"}) << "the box's own";
    EXPECT_TRUE(dumps[1]["messagebox"].is_null());
    // With the greeting's dump dropped the indexes move down by one: dumps[0] is now the inbox and
    // dumps[1] the open menu.
    dumps.erase(dumps.begin());
    EXPECT_EQ(dumps[0]["caption"], "SMS: Inbox");
    EXPECT_EQ(Texts(dumps[0]["softkeys"]), (std::vector<std::string>{"New", "Menu"}));
    EXPECT_TRUE(dumps[0]["menu"].is_null());
    EXPECT_GT(MessageListItems(dumps[0]), 0);
    ASSERT_TRUE(dumps[1]["menu"].is_array());
    auto items = Texts(dumps[1]["menu"]);
    EXPECT_NE(std::find(items.begin(), items.end(), "Exit"), items.end());
}

TEST_F(EmulatorRunTest, ScriptThatRanToItsEndExitsZeroThoughTheHandsetIsPoweredOff) {
    // The script stops with the greeting still open and no exit command, so the status 0 speaks
    // for the script and not for an exit the program chose.
    ProcessResult run = RunHeadless("dump\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Dumps(run.out).size(), 1u);
}

// SDL and the libraries it brings are loaded for a window only, fontconfig only to find
// the font files when the user's cache of them is missing: the dynamic loader's own
// record of a headless run names neither SDL nor the window module, and fontconfig only
// on the first start.
TEST_F(EmulatorRunTest, HeadlessRunLoadsNeitherSdlNorTheWindowModule) {
    // The loader adds a dot and the process id to this name, so a run leaves files such as
    // "loaded.1234"; that is why they are looked up by prefix.
    const std::filesystem::path record = dir_ / "loaded";
    // A cache directory inside dir_ does not exist at first, which makes the first run one without
    // a font cache whatever the user's own holds.
    const std::filesystem::path cache = dir_ / "cache";
    auto loadedByARun = [&] {
        ProcessResult run = RunHeadless("dump\n", {},
                                        {{"LD_DEBUG", "files"},
                                         {"LD_DEBUG_OUTPUT", record.string()},
                                         {"XDG_CACHE_HOME", cache.string()}});
        EXPECT_EQ(run.status, 0) << run.err;
        std::string loaded;
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            if (entry.path().filename().string().rfind("loaded.", 0) == 0) {
                std::ifstream file(entry.path());
                loaded += std::string(std::istreambuf_iterator<char>(file), {});
                // The record is removed once read, so that the second run's text holds nothing of
                // the first.
                std::filesystem::remove(entry.path());
            }
        }
        // This proves that the record was written at all. Without it the checks for absent
        // libraries would pass on an empty string.
        EXPECT_NE(loaded.find("file=libfreetype"), std::string::npos) << "no record of the loading";
        return loaded;
    };
    const std::string first = loadedByARun();
    EXPECT_NE(first.find("libfontconfig"), std::string::npos) << "the cache was there already";
    // This run has to follow the first, whose cache it finds in place; that alone makes the
    // difference in fontconfig.
    const std::string again = loadedByARun();
    EXPECT_EQ(again.find("libfontconfig"), std::string::npos);
    for (const std::string& loaded : {first, again}) {
        EXPECT_EQ(loaded.find("libSDL2"), std::string::npos);
        EXPECT_EQ(loaded.find("vantorel-window"), std::string::npos);
    }
}

// The compose screen's To field takes numbers, its text field text: the same key presses
// give digits in one and letters by multi-tap in the other.
TEST_F(EmulatorRunTest, DigitKeysGiveDigitsInTheNumberFieldAndLettersInTheTextField) {
    // Two presses of 4 give "44" in the number field but "h", the second letter of g-h-i, in the
    // text field. The wait lets the multi-tap time run out, so the next three presses begin a new
    // letter, "i", and do not go on from the "h".
    ProcessResult run = RunHeadless(
        "key ACTION\nkey SOFT1\nkey 4 2\nkey DOWN\nkey 4 2\nwait 1100\nkey 4 3\ndump\n");
    ASSERT_EQ(run.status, 0) << run.err;
    auto dumps = Dumps(run.out);
    ASSERT_EQ(dumps.size(), 1u);
    std::vector<std::pair<std::string, std::string>> edits; // text, input mode
    for (const auto& window : dumps[0]["windows"]) {
        for (const auto& child : window["children"]) {
            if (child.value("class", "") == "Edit") {
                edits.emplace_back(child.value("text", ""), child.value("inputmode", ""));
            }
        }
    }
    EXPECT_EQ(edits, (std::vector<std::pair<std::string, std::string>>{{"44", "numbers"},
                                                                       {"hi", "text"}}));
}

TEST_F(EmulatorRunTest, CommandThatCannotBeCarriedOutEndsTheRunWithStatus2) {
    struct Case {
        std::string script;
        // Dumps printed before the failing command. Each script also has a dump at or after that
        // point, so a run that carried on would print more.
        size_t dumpsBefore;
        const char* reason;
    };
    // The number after "stdin:" counts every script line, comments included: in the last case the
    // comment is 1 and the exit 3, so the dump at 4 is the first command to find the program gone.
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
    // A store without --at takes the lowest free location: Ann gets 1, Bob asks for 9 and Cy gets
    // 2, not 10. The first delete empties 2, so the second one fails as the sixth command and the
    // last dump is not reached.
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
    // The card is opened only after the run is over. What the earlier commands changed has to be
    // there although the run ended with status 2.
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
    // The checks in here are EXPECT, because ASSERT returns without a value and cannot be used in
    // a function that returns one. A card that does not open gives an empty vector.
    auto entriesOf = [](const std::filesystem::path& device) {
        std::string error;
        auto card = handset::sim::SimCard::Open(device, &error);
        EXPECT_TRUE(card) << error;
        return card ? card->List(&error).value_or(std::vector<handset::sim::SimEntry>{})
                    : std::vector<handset::sim::SimEntry>{};
    };
    EXPECT_EQ(RunHeadless("dump\n", {"--demo"}).status, 0);
    auto demo = entriesOf(device_);
    ASSERT_GE(demo.size(), 4u);
    // Entries without gaps would sit at 1 to n, with the last location equal to the count. Four
    // entries at 1, 2, 3 and 5 would give 5 > 4, which shows a gap.
    EXPECT_GT(demo.back().location, static_cast<int>(demo.size()));
    // The same start without --demo, on another new device, is the counterpart: its card has to be
    // empty.
    EXPECT_EQ(RunProcess({VT_VANTOREL, "--headless", "--script", "-", "--device",
                          (dir_ / "named").string()},
                         "dump\n")
                  .status,
              0);
    EXPECT_TRUE(entriesOf(dir_ / "named").empty());
}

TEST_F(EmulatorRunTest, ScriptFromAFileNamesItInErrors) {
    const auto script = dir_ / "steps.txt";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the run reads it. The blank line counts, which puts the unknown key at 4.
    std::ofstream(script) << "dump\n\nkey LEFT\nkey SIDEWAYS\n";
    ProcessResult run = RunProcess(
        {VT_VANTOREL, "--device", device_.string(), "--headless", "--script", script.string()}, "");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(script.string() + ":4: unknown key \"SIDEWAYS\""), std::string::npos)
        << run.err;
}

TEST_F(EmulatorRunTest, FaultsReachThePlatformCallsTheyName) {
    struct Case {
        std::vector<std::string> faults;
        int status;
        bool runs;           // the program got as far as its message loop
        const char* boxText; // a message box it shows, or null
    };
    // A bare name stops the start, while ":2" spares the first call and lets the program come up.
    // The fourth case adds a second fault to that one, and the start fails again, so every --fault
    // given takes effect. The status stays 0 even then, as it is the program's own exit code.
    const Case cases[] = {
        {{}, 0, true, nullptr},
        {{"SHCreateMenuBar"}, 0, false, nullptr},
        {{"SHCreateMenuBar:2"}, 0, true, nullptr},
        {{"SHCreateMenuBar:2", "CreateMutexW"}, 0, false, nullptr},
        {{"LocalAlloc@2216"}, 0, true, "Out of memory"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args;
        for (const auto& fault : c.faults) {
            args.insert(args.end(), {"--fault", fault});
        }
        std::error_code ignored;
        // Each case begins with a first start, so nothing a faulted run left behind can change the
        // next one.
        std::filesystem::remove_all(device_, ignored);
        ProcessResult run = RunHeadless("dump\n", args);
        const std::string label = c.faults.empty() ? "no fault" : c.faults[0];
        EXPECT_EQ(run.status, c.status) << label << run.err;
        auto dumps = Dumps(run.out);
        // A program that ended while starting has its exit code taken at once: the script
        // does not run.
        ASSERT_EQ(dumps.size(), c.runs ? 1u : 0u) << label;
        if (c.boxText) {
            // A box caused by a fault is searched for a phrase, while the greeting below has to
            // match in full, so that an extra box cannot pass for it.
            EXPECT_NE(dumps[0]["messagebox"].value("text", "").find(c.boxText), std::string::npos)
                << dumps[0]["messagebox"];
        } else if (c.runs) {
            // Nothing but the phone book's greeting.
            EXPECT_EQ(dumps[0]["messagebox"].value("text", ""),
                      "Successfully read SIM and Phone contacts")
                << label;
        }
    }
}

TEST_F(EmulatorRunTest, OnlyTheDefaultDeviceIsMadeADemonstrationHandset) {
    const ChildProcess::Environment home{{"XDG_DATA_HOME", (dir_ / "data").string()}};
    const auto defaultDevice = dir_ / "data" / "vantorel" / "device";
    // The command line is built here because RunHeadless always names a device, and the default
    // one is used only when none is named. The result is -1 when the run did not print exactly one
    // dump or the dump has no list.
    auto itemsOf = [&](std::vector<std::string> args) {
        std::vector<std::string> argv{VT_VANTOREL, "--headless", "--script", "-"};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult run = RunProcess(argv, "dump\n", home);
        EXPECT_EQ(run.status, 0) << run.err;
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
    // The first start creates the default device and fills it; its count is the measure for the
    // runs below.
    const int demo = itemsOf({});
    EXPECT_GT(demo, 0);
    EXPECT_TRUE(std::filesystem::exists(defaultDevice / "store.db"));
    EXPECT_EQ(contactsOf(defaultDevice), 12u);
    EXPECT_TRUE(std::filesystem::is_directory(defaultDevice / "fs" / "Program Files" / "Vantorel"));
    EXPECT_EQ(itemsOf({}), demo) << "the demonstration messages came in twice";
    // This has to come before the --demo run on the same directory, which needs a device that
    // already exists and is empty.
    EXPECT_EQ(itemsOf({"--device", (dir_ / "named").string()}), 0);
    EXPECT_EQ(itemsOf({"--device", (dir_ / "shown").string(), "--demo"}), demo);
    EXPECT_EQ(itemsOf({"--device", (dir_ / "named").string(), "--demo"}), 0)
        << "--demo fills only a device it creates";
    EXPECT_EQ(contactsOf(dir_ / "shown"), 12u);
    EXPECT_EQ(contactsOf(dir_ / "named"), 0u);
}

TEST_F(EmulatorRunTest, WithoutADisplayItSaysSoInOneLineAndSuggestsHeadless) {
    for (const char* display : {"", ":7777"}) {
        // Both variables are removed so that the session the tests run in cannot offer SDL another
        // way to a display.
        ChildProcess::Environment environment{{"WAYLAND_DISPLAY", std::nullopt},
                                              {"SDL_VIDEODRIVER", std::nullopt}};
        // The empty string stands for no variable at all: it becomes nullopt, which removes
        // DISPLAY. The other value names a display that is not expected to exist.
        environment["DISPLAY"] = *display ? std::optional<std::string>(display) : std::nullopt;
        ProcessResult run = RunProcess({VT_VANTOREL, "--device", device_.string()}, "",
                                       WithDisplayLeaksSuppressed(environment));
        SCOPED_TRACE(*display ? display : "no DISPLAY");
        EXPECT_EQ(run.status, 1);
        // Ours is the only line: what the display libraries say while probing is not shown.
        EXPECT_EQ(run.err.rfind("vantorel: no display", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("--headless"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(device_)) << "a device was made for nothing";
    }
}

// A bad command line is one line and a status, and no device is made or changed.
TEST_F(EmulatorRunTest, BadCommandLinesAreRefusedBeforeAnythingIsMade) {
    std::filesystem::create_directories(dir_ / "scripts.d");
    // Opening a FIFO for reading blocks until a writer comes, and /dev/zero never ends. The kind
    // of file therefore has to be checked before it is read, or these cases would run into the
    // time limit.
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"--headless", "--script", (dir_ / "scripts.d").string()}, "is a directory, not a file"},
        {{"--headless", "--script", (dir_ / "missing.txt").string()}, "missing.txt does not exist"},
        {{"--headless", "--script", "/dev/zero"}, "/dev/zero is not a regular file"},
        {{"--headless", "--script", (dir_ / "fifo").string()}, "fifo is not a regular file"},
        {{"--fault", "NoSuchCall"}, "no call named \"NoSuchCall\" can fail"},
        {{"--fault", "SHCreateMenuBar:x"}, "malformed fault \"SHCreateMenuBar:x\""},
        {{"--demo"}, "--demo requires --device"},
        {{"--scale", "0"}, "--scale: takes a whole number from 1 to 8"},
        {{"--scale", "2", "--scale=3"}, "--scale given more than once"},
        {{"--script", "-"}, "--script requires --headless"},
        {{"--no-such-option"}, "unknown option --no-such-option"},
        {{"stray"}, "unexpected argument \"stray\""},
    };
    const ChildProcess::Environment home{{"XDG_DATA_HOME", (dir_ / "data").string()}};
    for (const Case& c : cases) {
        std::vector<std::string> argv{VT_VANTOREL};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Standard input holds a valid command, so the empty output below shows that no script was
        // started.
        ProcessResult run = RunProcess(argv, "dump\n", home);
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the text begins with the prefix.
        EXPECT_EQ(run.err.rfind("vantorel: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir_ / "data")) << "the default device was made";
    }
}

TEST_F(EmulatorRunTest, ADeviceRootThatIsNotUtf8IsRefusedInOneLineByBothExecutables) {
    // The byte 0xFF occurs in no valid UTF-8 text, yet a Linux file name may hold it, so the path
    // reaches both programs as it is.
    const std::string root = (dir_ / "phone\xFF").string();
    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{VT_VANTOREL, "--headless", "--script", "-", "--device", root},
          std::vector<std::string>{VT_VANTOREL_DEVICE, "--device", root, "sim", "store", "A",
                                   "+1"}}) {
        ProcessResult run = RunProcess(argv, "dump\n");
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find("not valid UTF-8"), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(root));
    }
}

TEST_F(EmulatorRunTest, AScriptLineLongerThanTheInputRuleAllowsEndsTheRun) {
    // The second line has 1048577 bytes, one more than the limit of 1 << 20. The dump before it is
    // still printed, so the script is not checked as a whole before it starts.
    ProcessResult run =
        RunProcess({VT_VANTOREL, "--headless", "--script", "-", "--device", (dir_ / "d").string()},
                   "dump\n" + std::string((1 << 20) + 1, 'x'));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Dumps(run.out).size(), 1u) << "the lines before it ran";
    EXPECT_NE(run.err.find("stdin:2: line longer than 1048576 bytes"), std::string::npos)
        << run.err;
}

TEST_F(EmulatorRunTest, HelpVersionAndVerbose) {
    ProcessResult help = RunProcess({VT_VANTOREL, "--help"}, "");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Usage: vantorel"), std::string::npos);
    ProcessResult version = RunProcess({VT_VANTOREL, "--version"}, "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("vantorel ", 0), 0u) << version.out;

    // An empty script is enough: the handset starts, reports its paths on standard error and ends
    // with status 0.
    ProcessResult verbose = RunHeadless("", {"--verbose"});
    EXPECT_EQ(verbose.status, 0) << verbose.err;
    const std::string root = std::filesystem::absolute(device_).string();
    EXPECT_NE(verbose.err.find("device " + root + "\n"), std::string::npos) << verbose.err;
    EXPECT_NE(verbose.err.find("control socket " + root + "/run/control.sock\n"), std::string::npos)
        << verbose.err;
}

TEST_F(EmulatorRunTest, AStartOnAForeignDatabaseRefusesItUnchanged) {
    std::filesystem::create_directories(device_);
    const std::string other = "CREATE TABLE photos(path); INSERT INTO photos VALUES('a.jpg');";
    // The shell sees the path in single quotes and the SQL in double quotes, which lets the SQL
    // keep its own single quotes.
    ASSERT_EQ(std::system(
                  ("sqlite3 '" + (device_ / "store.db").string() + "' \"" + other + "\"").c_str()),
              0);
    std::ifstream in(device_ / "store.db", std::ios::binary);
    const std::string before(std::istreambuf_iterator<char>(in), {});
    // Without this an unreadable or empty file would make the comparison below pass with two empty
    // strings.
    ASSERT_FALSE(before.empty());

    ProcessResult run = RunHeadless("dump\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("not a message store: an SQLite database with the table photos"),
              std::string::npos)
        << run.err;
    std::ifstream after(device_ / "store.db", std::ios::binary);
    // The plain comparison keeps the binary contents out of the failure message. A "-wal" file
    // beside the database would show that SQLite had begun to work on it in write-ahead mode.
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
    // The mask keeps the permission bits along with set-user-ID, set-group-ID and sticky, and
    // drops the file type.
    EXPECT_EQ(root.st_mode & 07777, 0700u);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device_)) {
        struct stat status {};
        ASSERT_EQ(lstat(entry.path().c_str(), &status), 0);
        // Sockets are not held to the 0600 of files; the 0700 of the root, checked above, already
        // bars other users from the path to them.
        if (S_ISSOCK(status.st_mode)) {
            continue;
        }
        // The program's directory inside fs/ too.
        EXPECT_EQ(status.st_mode & 07777, S_ISDIR(status.st_mode) ? 0700u : 0600u) << entry.path();
    }
    // The walk checks only what it meets, so these lines make sure that the files it is meant to
    // cover were really created.
    EXPECT_TRUE(std::filesystem::exists(program / "maillist.dat"));
    EXPECT_TRUE(std::filesystem::exists(device_ / "sim.db"));
    EXPECT_TRUE(std::filesystem::exists(device_ / "contacts.db"));
}

} // namespace
