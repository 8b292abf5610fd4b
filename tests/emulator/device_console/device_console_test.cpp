// vantorel-device run as a person runs it: its output, errors and exit statuses.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "console_test_support.h"

namespace {

using namespace vt_console;
namespace fs = std::filesystem;

// The older message is received first, so the expected list, newest first, cannot come from the
// order of storing alone.
TEST_F(DeviceConsole, ReceivedMessagesShowInTheListNewestFirst) {
    ASSERT_EQ(OnDevice({"sms", "receive", "--from", "+15550142", "--name", "Anna Keller", "--at",
                        "2024-03-05T10:00:00Z", "See you at 8"})
                  .status,
              0);
    // The "--" ends the options; without it the text would be read as an unknown option. With no
    // --name the list shows the bare address, while the first message shows its name in quotes and
    // its address in brackets.
    ASSERT_EQ(OnDevice({"sms", "receive", "--from", "+15550124", "--at", "2024-03-06T09:30:00Z",
                        "--", "--not an option"})
                  .status,
              0);
    ConsoleRun list = OnDevice({"sms", "list"});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out,
              "2024-03-06T09:30:00Z  unread  +15550124  --not an option\n"
              "2024-03-05T10:00:00Z  unread  \"Anna Keller\" <+15550142>  See you at 8\n");
    EXPECT_EQ(list.err, "");
}

TEST_F(DeviceConsole, ImportedMessagesListAsTheLinesTheyCameFrom) {
    // The first line carries recipients, flags and a modification time, the second only a folder
    // and a subject with a line break in it. Together they show that given fields come back and
    // absent ones are not made up.
    std::string lines =
        "{\"folder\":\"drafts\",\"subject\":\"Dinner?\",\"flags\":41,"
        "\"modification_time\":\"2024-03-05T21:05:00Z\",\"recipients\":"
        "[{\"name\":\"Anna\",\"address\":\"+15550142\"},{\"address\":\"+15550124\"}]}\n"
        "{\"folder\":\"drafts\",\"subject\":\"Two\\r\\nlines\"}\n";
    ConsoleRun import = OnDevice({"sms", "import", WriteFile("in.jsonl", lines).string()});
    ASSERT_EQ(import.status, 0) << import.err;
    EXPECT_EQ(import.out, "imported 2 messages\n");
    ConsoleRun json = OnDevice({"sms", "list", "--folder", "drafts", "--json"});
    EXPECT_EQ(json.status, 0);
    // Both lack a delivery time; the one stored last comes first. Each line tells too
    // how its text travels as SMS, which an import passes over.
    const std::string segments = ",\"encoding\":\"gsm7\",\"parts\":1}\n";
    // The imported line ends in a brace just before its newline. Cutting at the newline's index
    // less one drops that brace, so that segments can add its two fields and close the object
    // again.
    EXPECT_EQ(json.out, "{\"folder\":\"drafts\",\"subject\":\"Two\\r\\nlines\"" + segments +
                            lines.substr(0, lines.find('\n') - 1) + segments);
    ConsoleRun text = OnDevice({"sms", "list", "--folder", "drafts"});
    // For people the list differs from the JSON: a line break in a subject becomes a visible \n so
    // that each message keeps to one line, a dash stands for a missing time, and a draft with
    // recipients shows them after "to".
    EXPECT_EQ(text.out, "-  read    (no sender)  Two\\nlines\n"
                        "2024-03-05T21:05:00Z  read    to Anna <+15550142>, +15550124  Dinner?\n");
    // What list --json prints can be imported again as it is, with the encoding and parts fields
    // that the first import did not have.
    EXPECT_EQ(OnDevice({"sms", "import", WriteFile("again.jsonl", json.out).string()}).status, 0);
}

TEST_F(DeviceConsole, ABadImportLineIsNamedAndNothingIsImported) {
    std::string lines =
        "{\"folder\":\"inbox\",\"subject\":\"fine\",\"sender\":\"+1\"}\n"
        "\n"
        "{\"folder\":\"inbox\",\"subject\":\"bad\",\"delivery_time\":\"5 March\"}\n";
    ConsoleRun import = OnDevice({"sms", "import", WriteFile("bad.jsonl", lines).string()});
    EXPECT_EQ(import.status, 1);
    EXPECT_EQ(Lines(import.err), 1u);
    EXPECT_NE(import.err.find("line 3: \"delivery_time\" must be an ISO 8601 UTC time"),
              std::string::npos)
        << import.err;
    // The first line was good, so this shows that the whole file is checked before a device is
    // made or a message stored.
    EXPECT_FALSE(fs::exists(device)) << "a failed import made the device";
}

// Every bad line is refused with one line, before the device is made or changed.
TEST_F(DeviceConsole, BadArgumentsAreOneLineErrorsAndChangeNothing) {
    struct Case {
        std::vector<std::string> words;
        int status;
        const char* says;
    };
    // The scratch directory itself serves as the argument wherever a row gives a directory in
    // place of a file.
    const std::string dir = scratch.string();
    // Status 2 means the words themselves were refused; status 1 means they were well formed but
    // no device or running handset was found. A row's text is only a part of the message, so it
    // can leave out paths and lists that may grow.
    const Case cases[] = {
        {{}, 2, "a command is needed (sms, store, config, network, sim, contacts, modem, key"},
        {{"sms"}, 2, "sms: a command is needed (receive, import, list)"},
        {{"sms", "send"}, 2, "sms: unknown command \"send\" (receive, import, list)"},
        {{"sms", "receive", "hello"}, 2, "--from is required"},
        {{"sms", "receive", "--from", "+1"}, 2, "TEXT is required"},
        {{"sms", "receive", "--from", "+1", "a", "b"}, 2, "unexpected argument \"b\""},
        {{"sms", "receive", "--from", "+1", "--at", "noon", "hi"}, 2, "\"noon\" is not a UTC time"},
        {{"sms", "receive", "--from", "+1", "--at", "2024-03-05T10:00:00", "hi"},
         2,
         "\"2024-03-05T10:00:00\" is not a UTC time YYYY-MM-DDTHH:MM:SS[.fff]Z"},
        {{"sms", "receive", "--from"}, 2, "--from needs a value"},
        {{"sms", "receive", "--from", "+1", "--from", "+2", "hi"},
         2,
         "--from given more than once"},
        {{"sms", "list", "--folder", "spam"}, 2, "\"spam\" is none of inbox, drafts"},
        {{"sms", "list", "--colour"}, 2, "unknown option --colour"},
        {{"sms", "list", "--json", "--json"}, 2, "--json given more than once"},
        {{"sms", "import"}, 2, "FILE is required"},
        {{"sms", "import", "/nonexistent/messages.jsonl"}, 2, "does not exist"},
        {{"sms", "import", dir}, 2, dir.c_str()},
        {{"store", "add-store"}, 2, "NAME is required"},
        {{"store", "remove"}, 2, "unknown command \"remove\" (add-store)"},
        {{"sim"}, 2, "sim: a command is needed (list, store, delete, import, clear, pull)"},
        {{"sim", "insert"}, 2, "sim: unknown command \"insert\""},
        {{"sim", "store", "Ann"}, 2, "NUMBER is required"},
        {{"sim", "store", "--at", "0", "Ann", "+1"}, 2, "--at: takes a location from 1"},
        {{"sim", "store", "--at", "x", "Ann", "+1"}, 2, "--at: takes a location from 1"},
        {{"sim", "delete"}, 2, "LOC is required"},
        {{"sim", "delete", "-3"}, 2, "takes a location from 1"},
        {{"sim", "import"}, 2, "FILE is required"},
        {{"sim", "import", "/nonexistent/sim.csv"}, 2, "does not exist"},
        {{"sim", "import", dir}, 2, "is a directory, not a file"},
        {{"sim", "clear", "now"}, 2, "unexpected argument \"now\""},
        {{"sim", "list", "all"}, 2, "unexpected argument \"all\""},
        {{"nothing"}, 2, "unknown command \"nothing\""},
        {{"contacts"}, 2, "contacts: a command is needed (list, add, import)"},
        {{"contacts", "delete"}, 2, "contacts: unknown command \"delete\""},
        {{"contacts", "add", "--mobile", "+1"}, 2, "--name is required"},
        {{"contacts", "add", "--name", ""}, 2, "--name: needs a name"},
        {{"contacts", "add", "--name", "Ann", "+1"}, 2, "unexpected argument \"+1\""},
        {{"contacts", "add", "--name", "Ann", "--fax", "+1"}, 2, "unknown option --fax"},
        {{"contacts", "list", "all"}, 2, "unexpected argument \"all\""},
        {{"contacts", "add", "--name", "Ann", "--home", "+1;+2"},
         2,
         "--home: the number holds ';', which parts two numbers"},
        {{"contacts", "add", "--name", "Ann", "--work", "-"},
         2,
         "--work: the number holds no digit"},
        {{"contacts", "import"}, 2, "FILE is required"},
        {{"contacts", "import", "/nonexistent/contacts.vcf"}, 2, "does not exist"},
        {{"config", "own-number", "call me"}, 2, "\"call me\" is not a phone number"},
        {{"network", "join", "now"}, 2, "unexpected argument \"now\""},
        {{"--network", "", "network", "list"}, 2, "vantorel-device: --network: needs a directory"},
        {{"--wat", "sms", "list"}, 2, "unknown option --wat"},
        {{"--demo", "--demo", "sms", "list"}, 2, "--demo given more than once"},
        {{"config", "show", "--json", "--json"}, 2, "--json given more than once"},
        {{"network", "list", "--xml"}, 2, "unknown option --xml"},
        {{"devices", "all"}, 2, "unexpected argument \"all\""},
        {{"wait-for-device", "--timeout", "0"}, 2, "takes whole seconds from 1 to 3600"},
        {{"wait-for-device", "--timeout", "soon"}, 2, "takes whole seconds from 1 to 3600"},
        // Commands that only read find no device to read.
        {{"config", "show"}, 1, "no device at"},
        {{"config", "show", "--json"}, 1, "no device at"},
        {{"network", "list"}, 1, "no device at"},
        {{"sms", "list"}, 1, "no device at"},
        {{"sim", "list"}, 1, "no device at"},
        {{"contacts", "list"}, 1, "no device at"},
        // The handset's commands: their words are checked first, then a handset is needed.
        {{"key", "SIDEWAYS"}, 2, "unknown key \"SIDEWAYS\""},
        {{"key", "UP", "0"}, 2, "key count must be a whole number from 1 to 1000"},
        {{"wait", "soon"}, 2, "wait takes milliseconds"},
        {{"clock", "2024-03-05T10:00:00"}, 2, "is not a UTC time"},
        {{"script", dir}, 2, "is a directory, not a file"},
        {{"dump", "now"}, 2, "unexpected argument \"now\""},
        {{"dump"}, 1, "no handset is running on"},
        {{"power-off"}, 1, "no handset is running on"},
        {{"wait-for-device", "--timeout", "1"}, 1, "no handset was ready on"},
        {{"key", "UP"}, 1, "(start one with: vantorel --device"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"--device", device.string()};
        words.insert(words.end(), c.words.begin(), c.words.end());
        ConsoleRun run = Console(words);
        std::string shown;
        for (const std::string& word : c.words) {
            shown += word + " ";
        }
        EXPECT_EQ(run.status, c.status) << shown << run.err;
        EXPECT_EQ(Lines(run.err), 1u) << shown << run.err;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the program's name.
        EXPECT_EQ(run.err.rfind("vantorel-device: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << shown << run.err;
        EXPECT_EQ(run.out, "") << shown;
        // Checked in every round because the rows share one device path: a device made by one row
        // would also change the later rows that expect "no device at".
        EXPECT_FALSE(fs::exists(device)) << shown;
    }
    // --demo applies to a device named with --device only.
    ConsoleRun demo = Console({"--demo", "sms", "list"});
    EXPECT_EQ(demo.status, 2);
    EXPECT_NE(demo.err.find("--demo requires --device"), std::string::npos) << demo.err;
    // Console keeps the default device under this directory, so its absence shows that the refused
    // command did not fall back to making that device.
    EXPECT_FALSE(fs::exists(scratch / "xdg"));
}

// The contacts and the SIM card are imported from standard input too (sms import: below).
TEST_F(DeviceConsole, ContactsAndSimImportsReadStandardInput) {
    struct Case {
        std::vector<std::string> import, list;
        std::string input;
        const char* listed;
    };
    // The card uses CRLF line ends as vCard files do, the SIM row a plain name and number parted
    // by a comma. Both rows use one device, but contacts and SIM entries are listed by separate
    // commands, so they do not mix.
    const Case cases[] = {
        {{"contacts", "import", "-"},
         {"contacts", "list"},
         "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zed Piped\r\nTEL;TYPE=CELL:+15550999\r\nEND:VCARD\r\n",
         "Zed Piped  mobile +15550999"},
        {{"sim", "import", "-"}, {"sim", "list"}, "Sim Piped,+15550888\n", "Sim Piped  +15550888"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.import[0]);
        // The "-" among the words asks for standard input; the path passed beside them is what
        // Console redirects into it.
        ConsoleRun import = OnDevice(c.import, WriteFile("piped", c.input).string());
        ASSERT_EQ(import.status, 0) << import.err;
        ConsoleRun list = OnDevice(c.list);
        EXPECT_NE(list.out.find(c.listed), std::string::npos) << list.out;
    }
}

TEST_F(DeviceConsole, AddStorePutsTheNewStoreLastOrBeforeSms) {
    ASSERT_EQ(OnDevice({"store", "add-store", "Archive"}).status, 0);
    ASSERT_EQ(OnDevice({"store", "add-store", "Work", "--before-sms"}).status, 0);
    // The order of the stores is read straight from the database, as the store command offers only
    // add-store.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((device / "store.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT display_name FROM stores ORDER BY position", -1, &stmt,
                                 nullptr),
              SQLITE_OK);
    std::vector<std::string> names;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // SQLite owns the text it returns and may free it at the next step, so each name is copied
        // into a string at once.
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    // A new device starts with Mail and SMS. Archive goes to the end, then Work goes in just
    // before SMS, which moves SMS and Archive one place on.
    EXPECT_EQ(names, (std::vector<std::string>{"Mail", "Work", "SMS", "Archive"}));
}

// Each new device of a network can be reached at once: it takes the first free number.
// `devices` lists the default device and the devices of the network, none of them running.
TEST_F(DeviceConsole, NewDevicesOfOneNetworkGetNumbersOfTheirOwn) {
    const std::vector<std::string> receive{"sms", "receive", "--from", "+1", "hello"};
    // The order of these three runs decides the numbers: the default device is made first and
    // takes +15550100, this test's device takes +15550101 and the other one +15550102.
    ASSERT_EQ(Console(receive).status, 0);
    ASSERT_EQ(OnDevice(receive).status, 0);
    const fs::path other = scratch / "other";
    ASSERT_EQ(Console({"--device", other.string(), "sms", "receive", "--from", "+1", "hi"}).status,
              0);
    ConsoleRun show = OnDevice({"config", "show", "--json"});
    ASSERT_EQ(show.status, 0) << show.err;
    EXPECT_EQ(nlohmann::json::parse(show.out)["own_number"], "+15550101");
    EXPECT_EQ(nlohmann::json::parse(show.out)["registered"], true);

    ConsoleRun devices = Console({"devices"});
    ASSERT_EQ(devices.status, 0) << devices.err;
    // The console prints resolved paths. The temporary directory may itself be reached through a
    // link, so the expected paths are resolved in the same way before they are compared.
    const auto canonical = [](const fs::path& root) { return fs::weakly_canonical(root).string(); };
    // The lines do not follow the numbers: the default device took the first number but is listed
    // last, its path under xdg sorting after "device" and "other".
    EXPECT_EQ(devices.out,
              canonical(device) + "  +15550101  off\n" + canonical(other) + "  +15550102  off\n" +
                  canonical(scratch / "xdg" / "vantorel" / "device") + "  +15550100  off\n");
}

// Bash completes the console's words from its own help, and its man page is made from
// that help too: both know every command, also one added later.
TEST_F(DeviceConsole, CompletionAndTheManPageKnowEveryCommand) {
    struct Case {
        const char* words; // as typed, the last one being completed
        std::vector<std::string> offered;
    };
    // The rows cover a command's first letter, a command after a global option with a value, an
    // empty word, which offers all that fits there, and the options, option values and key names
    // of single commands.
    const Case cases[] = {
        {"s", {"sms", "store", "sim", "screenshot", "script"}},
        {"--device /tmp/x p", {"power-off"}},
        {"sms ''", {"receive", "import", "list"}},
        {"config show --", {"--help", "--json"}},
        {"sms list --folder s", {"sent"}},
        {"key SO", {"SOFT1", "SOFT2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // Does by hand what Bash does on Tab: loads the completion script, fills COMP_WORDS, sets
        // COMP_CWORD to the last index, calls the function and prints COMPREPLY one entry to a
        // line. For "s" the array holds the program and "s", so the index is 1. The row's words go
        // in without further quoting, so that '' becomes an empty last word.
        const std::string command =
            "bash -c " +
            Quoted("source " VT_SOURCE_DIR "/emulator/completion/vantorel-device; COMP_WORDS=(" +
                   Quoted(VT_BINARY_DIR "/emulator/device_console/vantorel-device") + " " +
                   c.words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vantorel_device; " +
                   "printf '%s\\n' \"${COMPREPLY[@]}\"") +
            " >" + Quoted((scratch / "out").string());
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::vector<std::string> offered;
        std::istringstream lines(ReadAll(scratch / "out"));
        for (std::string line; std::getline(lines, line);) {
            offered.push_back(line);
        }
        // Only the set of words matters here, so both sides are sorted before they are compared.
        std::sort(offered.begin(), offered.end());
        std::vector<std::string> expected = c.offered;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(offered, expected);
    }
    const std::string page = ReadAll(VT_BINARY_DIR "/emulator/man/vantorel-device.1");
    // The man page source writes a hyphen that is to be typed as a backslash and a minus, hence
    // power\-off here where the help says power-off.
    for (const char* text : {".SH NAME", "vantorel-device \\- work on a handset", "power\\-off",
                             "wait\\-for\\-device", ".SH EXAMPLES"}) {
        EXPECT_NE(page.find(text), std::string::npos) << text;
    }
    EXPECT_FALSE(fs::exists(device));
}

// A write that fails says what the system said.
TEST_F(DeviceConsole, ASettingThatCannotBeWrittenGivesTheSystemsReason) {
    // Makes the device first, so that the later failure comes from the settings file and not from
    // a missing device.
    ASSERT_EQ(OnDevice({"sms", "receive", "--from", "+1", "hi"}).status, 0);
    fs::remove(device / "settings.ini");
    // A directory in the file's place makes the write fail for any user. Taking away write
    // permission would not stop root, and the test would then depend on who runs it.
    fs::create_directory(device / "settings.ini");
    ConsoleRun run = OnDevice({"config", "own-number", "+15557777"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "vantorel-device: cannot write the settings of " + device.string() +
                           ": Is a directory\n");
}

// A PNG's bytes would garble a terminal: `screenshot -` wants its output sent elsewhere.
TEST_F(DeviceConsole, AScreenshotIsNotWrittenOnATerminal) {
    const std::string console = VT_BINARY_DIR "/emulator/device_console/vantorel-device";
    // The script tool runs the command on a pseudo-terminal, which Console cannot offer as it
    // sends output to files. Its -e passes on the command's exit status, and its own record goes
    // to /dev/null. The words are quoted twice: once for the shell that script starts and once
    // more for the shell of std::system.
    const std::string command =
        "script -qec " +
        Quoted(Quoted(console) + " --device " + Quoted(device.string()) + " screenshot -") +
        " /dev/null >" + Quoted((scratch / "out").string());
    const int status = std::system(command.c_str());
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2);
    // On the pseudo-terminal output and errors arrive as one stream, so the error message is
    // looked for in the captured output.
    EXPECT_NE(ReadAll(scratch / "out").find("screenshot -: standard output is a terminal"),
              std::string::npos)
        << ReadAll(scratch / "out");
    EXPECT_FALSE(fs::exists(device));
}

TEST_F(DeviceConsole, OnlyTheDefaultDeviceOrDemoAskedForGetsTheDemonstration) {
    const std::vector<std::string> receive{"sms", "receive", "--from", "+1", "hello"};
    ASSERT_EQ(Console(receive).status, 0);
    ConsoleRun defaultDevice = Console({"sms", "list"});
    EXPECT_EQ(defaultDevice.status, 0);
    // One message was received, so five lines or more can only come with the demonstration. The
    // device named with --device below gets the same command and lists exactly one.
    EXPECT_GE(Lines(defaultDevice.out), 5u);
    EXPECT_TRUE(fs::exists(scratch / "xdg" / "vantorel" / "device" / "store.db"));
    // Only when the device is made: a second run adds nothing.
    EXPECT_EQ(Console({"sms", "list"}).out, defaultDevice.out);

    ASSERT_EQ(OnDevice(receive).status, 0);
    EXPECT_EQ(Lines(OnDevice({"sms", "list"}).out), 1u);
    // OnDevice reads this member at each call, so the last listing is taken from the new device.
    device = scratch / "demo";
    // The --demo option is global and stands before the command. The vector names the device
    // itself and is therefore run with Console; OnDevice would give --device a second time.
    std::vector<std::string> withDemo{"--device", device.string(), "--demo"};
    withDemo.insert(withDemo.end(), receive.begin(), receive.end());
    ASSERT_EQ(Console(withDemo).status, 0);
    EXPECT_GE(Lines(OnDevice({"sms", "list"}).out), 5u);
}

TEST_F(DeviceConsole, AddedContactsListInTheOrderTheyWereAdded) {
    // The contact that sorts last by name is added first, so a list ordered by name would fail.
    // Its letters beyond ASCII must come through the command line, the database and both kinds of
    // output unchanged.
    ASSERT_EQ(OnDevice({"contacts", "add", "--name", "Zoë Øster", "--first", "Zoë", "--last",
                        "Øster", "--mobile", "+4512345678"})
                  .status,
              0);
    ASSERT_EQ(OnDevice({"contacts", "add", "--name", "Adam", "--home", "+15550102", "--work",
                        "+15550103"})
                  .status,
              0);
    ConsoleRun plain = OnDevice({"contacts", "list"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.out, "Zoë Øster  mobile +4512345678\n"
                         "Adam  home +15550102  work +15550103\n");
    ConsoleRun json = OnDevice({"contacts", "list", "--json"});
    // Only the fields that were given appear: Adam has no first, last or mobile key, and not an
    // empty one either.
    EXPECT_EQ(json.out, "{\"name\":\"Zoë Øster\",\"first\":\"Zoë\",\"last\":\"Øster\","
                        "\"mobile\":\"+4512345678\"}\n"
                        "{\"name\":\"Adam\",\"home\":\"+15550102\",\"work\":\"+15550103\"}\n");
}

TEST_F(DeviceConsole, ImportTakesEveryCardOrNoneNamingTheBadLine) {
    ASSERT_EQ(OnDevice({"contacts", "add", "--name", "Kept", "--mobile", "1"}).status, 0);
    // Two cards in different dialects. The first is vCard 2.1 with CRLF ends and a
    // quoted-printable name, where =C5=82 is the UTF-8 for ł; the second is 4.0 with bare LF ends
    // and its number as a tel: URI.
    const std::string good = "BEGIN:VCARD\r\nVERSION:2.1\r\n"
                             "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Pawe=C5=82 Nowak\r\n"
                             "TEL;CELL:+48601234567\r\nTEL;WORK;FAX:+48221111111\r\n"
                             "END:VCARD\r\n"
                             "BEGIN:VCARD\nVERSION:4.0\nFN:李娜\n"
                             "TEL;VALUE=uri;TYPE=home:tel:+86-10-1234-5678\nEND:VCARD\n";
    ConsoleRun bad = OnDevice(
        {"contacts", "import",
         WriteFile("bad.vcf", good + "BEGIN:VCARD\nVERSION:3.0\nFN:Bo\nTEL;CELL\nEND:VCARD\n")
             .string()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "vantorel-device: " + (scratch / "bad.vcf").string() +
                           ": line 15: not a property (no ':')\n");
    // Both good cards came before the bad line, and neither was kept; the contact added earlier is
    // untouched.
    EXPECT_EQ(OnDevice({"contacts", "list"}).out, "Kept  mobile 1\n");

    ConsoleRun imported = OnDevice({"contacts", "import", WriteFile("good.vcf", good).string()});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(imported.out, "imported 2 contacts\n");
    // The fax number is left out, though it is marked WORK as well, and the tel: prefix is dropped
    // while the hyphens in the number stay.
    EXPECT_EQ(OnDevice({"contacts", "list"}).out, "Kept  mobile 1\n"
                                                  "Paweł Nowak  mobile +48601234567\n"
                                                  "李娜  home +86-10-1234-5678\n");

    ConsoleRun one = OnDevice({"contacts", "import",
                               WriteFile("one.vcf", "BEGIN:VCARD\nVERSION:3.0\nFN:Cy\n"
                                                    "TEL;CELL:+15550177\nEND:VCARD\n")
                                   .string()});
    // A single card is reported in the singular, unlike the "2 contacts" above.
    EXPECT_EQ(one.out, "imported 1 contact\n");
}

TEST_F(DeviceConsole, TheDefaultDeviceGetsTheDemonstrationContacts) {
    const std::vector<std::string> receive{"sms", "receive", "--from", "+1", "hello"};
    ASSERT_EQ(Console(receive).status, 0); // makes the default device
    ConsoleRun demo = Console({"contacts", "list"});
    EXPECT_EQ(demo.status, 0) << demo.err;
    EXPECT_EQ(Lines(demo.out), 12u);
    // Some without a mobile number, some with names beyond ASCII.
    EXPECT_NE(demo.out.find("Dag Sørensen  home"), std::string::npos) << demo.out;
    EXPECT_NE(demo.out.find("李娜  mobile"), std::string::npos) << demo.out;
    // Listing again gives the same text, so the demonstration contacts are put in when the device
    // is made and not at each run.
    EXPECT_EQ(Console({"contacts", "list"}).out, demo.out);
    ASSERT_EQ(OnDevice(receive).status, 0);
    // A device named with --device gets the same message but no demonstration contacts.
    EXPECT_EQ(OnDevice({"contacts", "list"}).out, "");
}

TEST_F(DeviceConsole, HelpShowsEveryCommand) {
    ConsoleRun help = Console({"--help"});
    EXPECT_EQ(help.status, 0);
    // A command added to the console belongs in this list too; the test looks for these names only
    // and would not notice that one is missing from it.
    for (const char* command :
         {"sms", "store", "config", "network", "sim", "contacts", "key", "type", "menu", "dump",
          "screenshot", "wait", "clock", "script", "devices", "wait-for-device", "power-off",
          "--device DIR", "--network DIR", "--demo", "--verbose", "--version", "Examples:"}) {
        EXPECT_NE(help.out.find(command), std::string::npos) << command;
    }
    ConsoleRun receive = Console({"sms", "receive", "--help"});
    EXPECT_EQ(receive.status, 0);
    EXPECT_NE(receive.out.find("vantorel-device sms receive"), std::string::npos) << receive.out;
    EXPECT_NE(receive.out.find("--from"), std::string::npos) << receive.out;
    ConsoleRun version = Console({"--version"});
    // Only the start is compared, so the test holds whatever version number follows.
    EXPECT_EQ(version.out.rfind("vantorel-device ", 0), 0u) << version.out;
}

TEST_F(DeviceConsole, ImportReadsStandardInputAndRefusesWhatIsNoFile) {
    const std::string line =
        "{\"folder\":\"inbox\",\"subject\":\"from a pipe\",\"sender\":\"+1\"}\n";
    ASSERT_EQ(OnDevice({"sms", "import", "-"}, WriteFile("in.jsonl", line).string()).status, 0);
    // An imported message without a delivery time shows a dash, and without flags it counts as
    // read, whereas one taken in by sms receive is unread.
    ASSERT_EQ(OnDevice({"sms", "list"}).out, "-  read    +1  from a pipe\n");
    // Nothing ever writes to this pipe. Opening it for reading in the usual way would wait for a
    // writer, so the import has to turn it down without waiting, or the test hangs.
    ASSERT_EQ(mkfifo((scratch / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string file;
        std::string input;
        int status; // 2: refused with the command line
        const char* says;
    };
    // Status 2 is for what is refused along with the command line, here a directory; the other
    // files are refused only when they are to be read, with status 1. The last row's input ends in
    // "|", so Console runs it as a command piped into the import. Its third line has 2000000
    // characters, over the limit of 1048576, and is the one named.
    const Case cases[] = {
        {"a directory", scratch.string(), "", 2, "is a directory, not a file"},
        {"a device that never ends", "/dev/zero", "", 1, "is not a regular file"},
        {"a pipe by name", (scratch / "fifo").string(), "", 1, "is not a regular file"},
        {"standard input that never ends", "-", "/dev/zero", 1,
         "stdin:1: line longer than 1048576 bytes"},
        {"a line too long after good ones", "-",
         "{ printf 'a\\nb\\n'; head -c 2000000 /dev/zero | tr '\\0' x; } |", 1,
         "stdin:3: line longer than"},
    };
    // Every command that reads a file reads it under the same rule.
    for (const char* command : {"sms", "sim", "contacts"}) {
        // Each import command goes through all the cases, and each must give one line of error, so
        // the limits cannot differ between messages, SIM entries and contacts.
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command) + " import: " + c.what);
            ConsoleRun run = OnDevice({command, "import", c.file}, c.input);
            EXPECT_EQ(run.status, c.status);
            EXPECT_EQ(Lines(run.err), 1u) << run.err;
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
    }
    for (const Case& c : cases) {
        if (c.file != "-") { // a script's lines go to a running handset, read as they come
            SCOPED_TRACE(std::string("script: ") + c.what);
            ConsoleRun run = OnDevice({"script", c.file});
            EXPECT_EQ(run.status, c.status);
            EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        }
    }
    // The one line is the message imported from standard input at the start. The SIM card and the
    // contacts, which had no good import, must still be empty.
    EXPECT_EQ(Lines(OnDevice({"sms", "list"}).out), 1u) << "a refused import stored something";
    EXPECT_EQ(OnDevice({"sim", "list"}).out, "0 of 250 locations used\n");
    EXPECT_EQ(OnDevice({"contacts", "list"}).out, "");
}

TEST_F(DeviceConsole, ASenderThatWouldNameAnotherNumberIsRefused) {
    struct Case {
        const char* what;
        std::vector<std::string> words;
        std::string says;
    };
    // The two length rows lie one past their limits. A name of 242 characters with quotes, a space
    // and the bracketed address of 9 makes a sender of 256, while 241 makes 255 and is accepted
    // below. The address is 8 characters and 43 zeros, 51 against a limit of 50.
    const Case cases[] = {
        {"a number in the name",
         {"--name", "Bank <+19990000>", "--from", "+15550100"},
         "--name cannot hold"},
        {"a quote in the name",
         {"--name", "Bank\" <+1999>", "--from", "+15550100"},
         "--name cannot hold"},
        {"brackets in the address", {"--from", "x<+19990000>"}, "--from cannot hold"},
        {"a quote in the address", {"--name", "Bank", "--from", "\"+1\""}, "--from cannot hold"},
        // Read back cut, the address would be lost or another number.
        {"a name that pushes the address out of the sender",
         {"--name", std::string(242, 'N'), "--from", "+15550100"},
         "--name is too long"},
        {"an address cut at 50 characters",
         {"--from", "+1555010" + std::string(43, '0')},
         "--from is longer than the 50 characters"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = {"sms", "receive"};
        words.insert(words.end(), c.words.begin(), c.words.end());
        // The text comes after the row's options and is the same for all rows, so that only the
        // sender can be the reason for the refusal.
        words.push_back("Your account is locked");
        ConsoleRun run = OnDevice(words);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.what << ": " << run.err;
    }
    // In a file the sender is one ready-made string, so each shape has to be caught there: a
    // bracketed number inside a quoted name, the same without quotes, a quote inside the quoted
    // name, and a closing bracket with no opening one.
    const char* spoofing[] = {
        R"({"folder":"inbox","subject":"x","sender":"\"Bank <+1999>\" <+1555>"})",
        R"({"folder":"inbox","subject":"x","sender":"Bank <+1999> <+1555>"})",
        R"({"folder":"inbox","subject":"x","sender":"\"A\"B\" <+1555>"})",
        R"({"folder":"inbox","subject":"x","sender":"+1555>"})",
    };
    // The same two lengths as in the table above, a name of 242 characters and an address of 51,
    // this time through an import.
    const std::string cut[] = {
        R"({"folder":"inbox","subject":"x","sender":"\")" + std::string(242, 'N') +
            R"(\" <+15550100>"})",
        R"({"folder":"inbox","subject":"x","sender":"+1555010)" + std::string(43, '0') + R"("})",
    };
    for (const char* message : spoofing) {
        ConsoleRun run = OnDevice({"sms", "import", WriteFile("s.jsonl", message).string()});
        // The fault lies in the file's contents and not in the command line, so the status is 1
        // where sms receive gives 2.
        EXPECT_EQ(run.status, 1) << message;
        EXPECT_NE(run.err.find("would seem to come from another number"), std::string::npos)
            << message << ": " << run.err;
    }
    for (const std::string& message : cut) {
        ConsoleRun run = OnDevice({"sms", "import", WriteFile("s.jsonl", message).string()});
        EXPECT_EQ(run.status, 1) << message;
        EXPECT_NE(run.err.find("characters the handset reads"), std::string::npos)
            << message << ": " << run.err;
    }
    EXPECT_EQ(OnDevice({"sms", "list"}).out, "");
    // What the sender form carries is taken as it is.
    ASSERT_EQ(OnDevice({"sms", "receive", "--name", "Bank & Co (Mail)", "--from", "+15550100",
                        "--at", "2024-03-05T10:00:00Z", "hi"})
                  .status,
              0);
    // Up to the length the handset reads whole.
    ASSERT_EQ(OnDevice({"sms", "receive", "--name", std::string(241, 'N'), "--from", "+15550100",
                        "--at", "2024-03-04T10:00:00Z", "hi"})
                  .status,
              0);
    EXPECT_EQ(OnDevice({"sms", "list"}).out,
              "2024-03-05T10:00:00Z  unread  \"Bank & Co (Mail)\" <+15550100>  hi\n"
              "2024-03-04T10:00:00Z  unread  \"" +
                  std::string(241, 'N') + "\" <+15550100>  hi\n");
}

TEST_F(DeviceConsole, AForeignDatabaseIsRefusedUnchanged) {
    fs::create_directories(device);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((device / "store.db").c_str(), &db), SQLITE_OK);
    // A valid SQLite file that holds somebody else's table. It has to be told from a message store
    // by its contents, since it opens without an error.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE invoices(total); INSERT INTO invoices VALUES(12)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Closed before its bytes are read, so that "before" is the finished file and no connection of
    // the test's own is open while the console runs.
    sqlite3_close(db);
    const std::string before = ReadAll(device / "store.db");
    // One command that only reads and one that writes: both must refuse the database, and the read
    // must not prepare it for use either.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"sms", "list"},
          std::vector<std::string>{"sms", "receive", "--from", "+1", "hi"}}) {
        ConsoleRun run = OnDevice(words);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("not a message store: an SQLite database with the table invoices"),
                  std::string::npos)
            << run.err;
    }
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary files when they
    // differ.
    EXPECT_TRUE(ReadAll(device / "store.db") == before);
    // SQLite keeps these two files beside a database in write-ahead mode. Their absence shows that
    // the refused runs left no journal behind.
    EXPECT_FALSE(fs::exists(device / "store.db-wal"));
    EXPECT_FALSE(fs::exists(device / "store.db-shm"));
}

TEST_F(DeviceConsole, ADatabaseLinkIsRefusedAndNothingOutsideChanges) {
    struct Case {
        const char* file;
        // Used twice: first on the other device to make a real database, then through the link,
        // where the same words must fail. The link is thus the only difference between the two
        // runs.
        std::vector<std::string> change; // a command that writes to that database
    };
    const Case cases[] = {
        {"store.db", {"sms", "receive", "--from", "+1", "hi"}},
        {"sim.db", {"sim", "store", "Ann", "+15550101"}},
        {"contacts.db", {"contacts", "add", "--name", "Ann", "--mobile", "+15550101"}},
    };
    // Another device's databases, which a link would let this one write.
    const fs::path other = scratch / "other";
    for (const Case& c : cases) {
        device = other;
        ASSERT_EQ(OnDevice(c.change).status, 0) << c.file;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each file gets a device directory of its own that holds nothing but the link, so that
        // the refusal can only be about that one database.
        device = scratch / (std::string("device-") + c.file);
        fs::create_directories(device);
        const std::string before = ReadAll(other / c.file);
        fs::create_symlink(other / c.file, device / c.file);
        ConsoleRun run = OnDevice(c.change);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(std::string(c.file) + " is a link"), std::string::npos) << run.err;
        // The status alone would not show a write made before the refusal, so the bytes of the
        // link's target are compared too.
        EXPECT_TRUE(ReadAll(other / c.file) == before);
        // A dangling one: its target is never made.
        fs::remove(device / c.file);
        // Opening a database through a link whose target is missing would create the target. The
        // link must therefore be noticed itself, and not judged by whether the file behind it
        // exists.
        fs::create_symlink(scratch / "made-outside.db", device / c.file);
        EXPECT_EQ(OnDevice(c.change).status, 1);
        EXPECT_FALSE(fs::exists(scratch / "made-outside.db"));
    }
}

TEST_F(DeviceConsole, ARootWhoseDirectoryIsALinkIsNoDevice) {
    const fs::path shared = scratch / "shared";
    fs::create_directories(shared);
    // Open to everyone, so that any tightening of the permissions through the link would show in
    // the last check of the loop.
    fs::permissions(shared, fs::perms::all);
    for (const char* directory : {"run", "fs", "pending"}) {
        SCOPED_TRACE(directory);
        device = scratch / (std::string("device-") + directory);
        fs::create_directories(device);
        // All three links lead to the same shared directory, while each device root is new, so
        // that one directory name is tried at a time.
        fs::create_symlink(shared, device / directory);
        ConsoleRun run = OnDevice({"sms", "receive", "--from", "+1", "hi"});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find(directory + std::string(" is a link")), std::string::npos)
            << run.err;
        // The root is refused before a database is made in it, though store.db itself is no link
        // here.
        EXPECT_FALSE(fs::exists(device / "store.db"));
        EXPECT_EQ(fs::status(shared).permissions(), fs::perms::all);
    }
}

} // namespace
