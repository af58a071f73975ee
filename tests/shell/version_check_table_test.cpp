/*
 * Tables for the check that decides on a forced update: it parses both version texts, answers true
 * only if the client is strictly older, and throws if either text is malformed.
 */
#include <stdexcept>

#include <gtest/gtest.h>

#include "shell/version_manager.h"

namespace Trelvani {
namespace {

TEST(VersionCheckTableTest, ForcedUpdateOnlyWhenStrictlyOlder) {
    struct Case {
        const char* client;
        const char* minimum;
        bool force;
    };
    // A missing part ranks below zero, so 1.0 is older than 1.0.0. Parts compare as numbers, so
    // 1.9 is older than 1.10.
    const Case cases[] = {
        {"1.0", "1.0.0", true},  {"2.0", "1.9.9", false},  {"1.0.0", "1.0.0", false},
        {"1.0.0", "1.0", false}, {"1.0.0", "1.0.1", true}, {"1.0.0", "1.0.0.0", true},
        {"1.9", "1.10", true},   {"1.0.0", "0.9", false},  {"10.0", "9.99.99", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionManager::IsOlderThanMinimum(c.client, c.minimum), c.force)
            << c.client << " against " << c.minimum;
    }
}

TEST(VersionCheckTableTest, MalformedVersionsFailTheCheck) {
    const char* malformed[] = {"", "1", "1.0-beta", "v2.0", "-1.0", "1.0.0.0.0", "latest"};
    for (const char* text : malformed) {
        // Each text is tried on both sides, with a valid version opposite.
        EXPECT_THROW(VersionManager::IsOlderThanMinimum("1.0.0", text), std::runtime_error) << text;
        EXPECT_THROW(VersionManager::IsOlderThanMinimum(text, "1.0.0"), std::runtime_error) << text;
    }
}

}  // namespace
}  // namespace Trelvani
