#include <gtest/gtest.h>

#include "options.h"

namespace {

using vantorel::Options;
using vantorel::ParseOptions;

Options Parsed(const std::vector<std::string>& args) {
    std::string error;
    auto options = ParseOptions(args, &error);
    EXPECT_TRUE(options) << error;
    return options.value_or(Options{});
}

TEST(EmulatorOptions, NoArgumentRunsTheDefaultDeviceInAWindow) {
    Options options = Parsed({});
    EXPECT_FALSE(options.device);
    EXPECT_EQ(options.scale, 3);
    EXPECT_FALSE(options.headless);
    EXPECT_FALSE(options.script);
    EXPECT_TRUE(options.faults.empty());
    EXPECT_FALSE(options.demo);
}

TEST(EmulatorOptions, EveryOptionInBothSpellings) {
    for (bool joined : {false, true}) {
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
        args.push_back("--headless");
        args.push_back("--demo");
        Options options = Parsed(args);
        SCOPED_TRACE(joined ? "--name=value" : "--name value");
        EXPECT_EQ(options.device, std::filesystem::path("/tmp/d"));
        EXPECT_EQ(options.network, std::filesystem::path("/tmp/n"));
        EXPECT_EQ(options.scale, 5);
        EXPECT_TRUE(options.headless);
        EXPECT_EQ(options.script, "-");
        EXPECT_EQ(options.faults,
                  (std::vector<std::string>{"CreateThread", "LocalAlloc@2216:2:0"}));
        EXPECT_TRUE(options.demo);
    }
}

TEST(EmulatorOptions, HelpWinsOverWhatFollows) {
    EXPECT_TRUE(Parsed({"--help", "--no-such-option"}).help);
    EXPECT_TRUE(Parsed({"-h"}).help);
    const std::string usage = vantorel::Usage();
    for (const char* option : {"--device", "--network", "--scale", "--headless", "--script",
                               "--fault", "--demo", "--help", "F1", "Escape"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(EmulatorOptions, MalformedArgumentsAreRejectedWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"--scale"}, "--scale needs a value"},
        {{"--scale", "0"}, "--scale takes a whole number from 1 to 8"},
        {{"--scale", "9"}, "--scale takes a whole number from 1 to 8"},
        {{"--scale", "2x"}, "--scale takes a whole number"},
        {{"--scale", "-1"}, "--scale takes a whole number"},
        {{"--device"}, "--device needs a value"},
        {{"--device="}, "--device needs a directory"},
        {{"--network="}, "--network needs a directory"},
        {{"--fault"}, "--fault needs a value"},
        {{"--script", "x"}, "--script runs only with --headless"},
        {{"--headless"}, "--headless needs --script"},
        {{"--headless", "--script="}, "--script needs a file name"},
        {{"--scales", "2"}, "unknown argument \"--scales\""},
        {{"file.txt"}, "unknown argument \"file.txt\""},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ParseOptions(c.args, &error)) << c.args[0];
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

} // namespace
