/*
 * Checks the clock built by MakeGameClock, which adds a fixed offset and the number held in a file
 * to the system time, and the two options that supply them. The system clock is passed in as a
 * function with a constant result, so the sums are exact. The file cases share one clock and run
 * in order, because text that cannot be used leaves the offset of an earlier case in force.
 */
#include "server/game_clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "server/options.h"

namespace {

using narvo::server::MakeGameClock;
namespace fs = std::filesystem;

// Written the way a test moves the clock: a new file renamed over the old one.
void WriteOffset(const fs::path& file, const std::string& text) {
    // The new file lies beside the old one, so the rename stays within one file system and swaps
    // it in a single step; a reader never meets half-written text.
    const fs::path tmp = file.string() + ".new";
    std::ofstream(tmp) << text;
    fs::rename(tmp, file);
}

TEST(GameClock, OffsetsAddToTheSystemClock) {
    const auto system = [] { return int64_t(1'800'000'000); };
    EXPECT_EQ(MakeGameClock(0, "", system)(), 1'800'000'000);
    EXPECT_EQ(MakeGameClock(-3600, "", system)(), 1'799'996'400);

    const fs::path dir = fs::temp_directory_path() / ("narvo-clock-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path file = dir / "offset";
    auto clock = MakeGameClock(25, file.string(), system);
    EXPECT_EQ(clock(), 1'800'000'025) << "a missing file adds nothing";
    struct Case {
        const char* text;
        int64_t expected;
    } cases[] = {
        {"21\n", 1'800'000'046},           {"-5", 1'800'000'020},
        {"soon", 1'800'000'020},            // not a number: the last value stays
        {"99999999999999", 1'800'000'020},  // beyond a century
        {"3600", 1'800'003'625},           {"", 1'800'000'025},  // empty: nothing more
    };
    // With the fixed 25, "21" gives 46 and "-5" gives 20; the two unusable texts after it stay at
    // 20.
    for (const auto& c : cases) {
        WriteOffset(file, c.text);
        EXPECT_EQ(clock(), c.expected) << '"' << c.text << '"';
    }
    fs::remove_all(dir);
}

TEST(GameClock, CommandLine) {
    using narvo::server::Options;
    using narvo::server::ParseOptions;
    auto parsed = ParseOptions({"--clock-offset", "-90", "--clock-offset-file", "/tmp/x"});
    ASSERT_TRUE(std::holds_alternative<Options>(parsed));
    EXPECT_EQ(std::get<Options>(parsed).clockOffsetSeconds, -90);
    EXPECT_EQ(std::get<Options>(parsed).clockOffsetFile, "/tmp/x");
    // 4000000000 is a valid number but stands for about 127 years, so it is refused for its size.
    for (const auto& bad : {std::vector<std::string>{"--clock-offset", "later"},
                            std::vector<std::string>{"--clock-offset", "4000000000"},
                            std::vector<std::string>{"--clock-offset"},
                            std::vector<std::string>{"--clock-offset-file", ""}})
        EXPECT_TRUE(std::holds_alternative<std::string>(ParseOptions(bad))) << bad[0];
}

}  // namespace
