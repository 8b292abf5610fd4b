/*
 * Checks the command line parser by handing it argument lists and looking at what comes back: an
 * exit status, filled options, and the text meant for the two output streams. Parsed runs
 * ParseOptions against string streams, with fresh options for each call, so the cases share no
 * state. An absent status means the program goes on to run, 0 ends it after a request such as
 * --help, and 2 refuses the arguments.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "options.h"

namespace {

using vantorel::Options;

struct Parse {
    std::optional<int> status; // absent: vantorel runs
    Options options;
    std::string out, err;
};

// The parser fills the options in place, so they may hold partial values when it refuses the
// arguments. The tests read them only after asserting that the status is absent.
Parse Parsed(const std::vector<std::string>& args) {
    Parse parse;
    std::ostringstream out, err;
    parse.status = vantorel::ParseOptions(args, &parse.options, out, err);
    parse.out = out.str();
    parse.err = err.str();
    return parse;
}

TEST(EmulatorOptions, NoArgumentRunsTheDefaultDeviceInAWindow) {
    Parse parse = Parsed({});
    // This asks whether a status is present, not what it is: a status of 0 would fail here too,
    // since it also ends the run.
    ASSERT_FALSE(parse.status) << parse.err;
    EXPECT_FALSE(parse.options.device);
    EXPECT_EQ(parse.options.scale, 0) << "0: the window picks the scale that fits";
    EXPECT_FALSE(parse.options.headless);
    EXPECT_FALSE(parse.options.script);
    EXPECT_TRUE(parse.options.faults.empty());
    EXPECT_FALSE(parse.options.demo);
    EXPECT_FALSE(parse.options.verbose);
}

TEST(EmulatorOptions, EveryOptionInBothSpellings) {
    for (bool joined : {false, true}) {
        // Joined, {"--scale", "5"} becomes the single argument "--scale=5"; otherwise the pair
        // stays two arguments.
        auto arg = [joined](std::vector<std::string> pair) {
            return joined ? std::vector<std::string>{pair[0] + "=" + pair[1]} : pair;
        };
        std::vector<std::string> args;
        for (auto part :
             {arg({"--device", "/tmp/d"}), arg({"--network", "/tmp/n"}), arg({"--scale", "5"}),
              arg({"--script", "-"}), arg({"--fault", "CreateThread"}),
              arg({"--fault", "LocalAlloc@2216:2:0"})}) {
            args.insert(args.end(), part.begin(), part.end());
        }
        // Flags take no value, so they are the same in both rounds.
        args.insert(args.end(), {"--headless", "--demo", "--verbose"});
        SCOPED_TRACE(joined ? "--name=value" : "--name value");
        Parse parse = Parsed(args);
        ASSERT_FALSE(parse.status) << parse.err;
        const Options& options = parse.options;
        EXPECT_EQ(options.device, std::filesystem::path("/tmp/d"));
        EXPECT_EQ(options.network, std::filesystem::path("/tmp/n"));
        EXPECT_EQ(options.scale, 5);
        EXPECT_TRUE(options.headless);
        EXPECT_EQ(options.script, "-");
        // --fault may be repeated and its values keep their order, unlike --scale, which is
        // refused the second time.
        EXPECT_EQ(options.faults,
                  (std::vector<std::string>{"CreateThread", "LocalAlloc@2216:2:0"}));
        EXPECT_TRUE(options.demo);
        EXPECT_TRUE(options.verbose);
    }
}

TEST(EmulatorOptions, HelpVersionAndTheFaultNamesEndTheRunAtOnce) {
    Parse help = Parsed({"--help"});
    EXPECT_EQ(help.status, 0);
    // Only fragments are looked for, so the help can be reworded as long as these topics stay in
    // it.
    for (const char* text :
         {"--device", "--network", "--scale", "--headless", "--script", "--fault", "--demo",
          "--verbose", "--list-faults", "--version", "--help", "F1", "Escape", "BackSpace",
          "Exit status", "vantorel-device script", "sim store", "power-off", "Examples:"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    }
    EXPECT_EQ(Parsed({"-h"}).out, help.out);

    Parse version = Parsed({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 matches only at the start, so this means "begins with".
    EXPECT_EQ(version.out.rfind("vantorel ", 0), 0u) << version.out;

    Parse faults = Parsed({"--list-faults"});
    EXPECT_EQ(faults.status, 0);
    // The newlines on both sides require the name to have a line of its own. A longer name that
    // contains it does not count, and neither does a match on the very first line.
    EXPECT_NE(faults.out.find("\nLocalAlloc\n"), std::string::npos) << faults.out;
    EXPECT_NE(faults.out.find("\nSHCreateMenuBar\n"), std::string::npos) << faults.out;
}

TEST(EmulatorOptions, MalformedArgumentsAreRefusedWithOneLine) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    // 0 and 9 lie just outside the accepted scales 1 to 8. An empty value is told apart by its
    // spelling: "--device=" counts as no value at all, while a separate empty argument is a value
    // that names no directory.
    const Case cases[] = {
        {{"--scale"}, "--scale needs a value"},
        {{"--scale", "0"}, "--scale: takes a whole number from 1 to 8, not \"0\""},
        {{"--scale=9"}, "--scale: takes a whole number from 1 to 8"},
        {{"--scale", "2x"}, "--scale: takes a whole number"},
        {{"--scale", "2", "--scale", "3"}, "--scale given more than once"},
        {{"--device"}, "--device needs a value"},
        {{"--device="}, "--device needs a value"},
        {{"--device", ""}, "--device: needs a directory"},
        {{"--device", "a", "--device", "b"}, "--device given more than once"},
        {{"--network", ""}, "--network: needs a directory"},
        {{"--network", "a", "--network=b"}, "--network given more than once"},
        {{"--demo"}, "--demo requires --device"},
        {{"--fault"}, "--fault needs a value"},
        {{"--fault", "NoSuchCall"}, "no call named \"NoSuchCall\" can fail"},
        {{"--fault", "LocalAlloc:x"}, "malformed fault \"LocalAlloc:x\""},
        {{"--fault", "LocalAlloc:1:2:3"}, "malformed fault"},
        {{"--script", "-"}, "--script requires --headless"},
        {{"--headless", "--headless", "--script", "-"}, "--headless given more than once"},
        {{"--headless", "--script", "/"}, "--script: / is a directory, not a file"},
        {{"--headless", "--script", "/no/such/script"}, "/no/such/script does not exist"},
        {{"--scales", "2"}, "unknown option --scales"},
        {{"file.txt"}, "unexpected argument \"file.txt\""},
    };
    for (const auto& c : cases) {
        Parse parse = Parsed(c.args);
        SCOPED_TRACE(c.args[0]);
        EXPECT_EQ(parse.status, 2);
        EXPECT_EQ(parse.out, "");
        EXPECT_NE(parse.err.find(c.reason), std::string::npos) << parse.err;
        EXPECT_EQ(parse.err.rfind("vantorel: ", 0), 0u) << parse.err;
        // Exactly one newline keeps a refusal to a single line, without the usage text after it.
        EXPECT_EQ(std::count(parse.err.begin(), parse.err.end(), '\n'), 1) << parse.err;
    }
}

} // namespace
