// Command line of build/narvo.
#include "engine/core/launch_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the parser on the arguments alone. The vector is taken by value, so the insertion below
// does not touch the caller's list, which BadCommandLines still reads afterwards.
std::optional<engine::LaunchOptions> Parse(std::vector<const char*> args,
                                           std::string* err = nullptr) {
    // Stands in for argv[0], the program name, which comes before the real arguments on a command
    // line.
    args.insert(args.begin(), "narvo");
    return engine::ParseLaunchOptions(static_cast<int>(args.size()), args.data(), err);
}

TEST(LaunchOptionsTest, AllFlags) {
    auto o = Parse({"--config", "c.json", "--data-dir", "/tmp/d", "--headless", "--fixed-step",
                    "--frames", "120", "--screenshot", "s.png", "--automation", "--renderer",
                    "software"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->configFile, "c.json");
    EXPECT_EQ(o->dataDir, "/tmp/d");
    EXPECT_TRUE(o->dataDirGiven);
    EXPECT_TRUE(o->headless);
    EXPECT_TRUE(o->fixedStep);
    EXPECT_EQ(o->frames, 120);
    EXPECT_EQ(o->screenshotFile, "s.png");
    EXPECT_TRUE(o->automation);
    EXPECT_EQ(o->renderer, "software");
    EXPECT_FALSE(o->help);
}

TEST(LaunchOptionsTest, Defaults) {
    auto o = Parse({});
    ASSERT_TRUE(o);
    // Without --frames the count is -1, which no real number of frames can equal.
    EXPECT_EQ(o->frames, -1);
    EXPECT_FALSE(o->headless);
    EXPECT_FALSE(o->dataDirGiven);
    EXPECT_FALSE(o->version);
    EXPECT_TRUE(Parse({"--help"})->help);
    EXPECT_TRUE(Parse({"--version"})->version);
}

TEST(LaunchOptionsTest, BadCommandLines) {
    // Covers flags with their value missing, values that are empty or of the wrong form, and words
    // that are no flag. "12x" shows that the whole argument must be a number, not just its leading
    // digits.
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"},
        {"--frames"},
        {"--frames", "x"},
        {"--frames", "-3"},
        {"--frames", "12x"},
        {"--config"},
        {"--data-dir"},
        {"--screenshot"},
        {"headless"},
        {"--data-dir", ""},
        {"--renderer"},
        {"--renderer", "Open GL"},
        {"--renderer", "../x"},
    };
    for (const auto& args : bad) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
        std::string err;
        EXPECT_FALSE(Parse(args, &err)) << args[0];
        EXPECT_FALSE(err.empty());
    }
    EXPECT_NE(engine::LaunchUsage().find("--fixed-step"), std::string::npos);
}

}  // namespace
