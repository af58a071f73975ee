#pragma once
// The database a unit test's back end runs on: the SQLite file in its directory, or, when the
// tests run on PostgreSQL (NARVO_TEST_POSTGRES names what scripts/pg-test-server wrote), a
// schema of its own in the tests' database "narvo", made fresh the first time it is asked for.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "server/database.h"

namespace narvo::server {

inline bool OnPostgres() {
    const char* handle = std::getenv("NARVO_TEST_POSTGRES");
    return handle && *handle;
}

struct TestDatabases {
    std::mutex mutex;
    std::set<std::string> made;
    static TestDatabases& Get() {
        static TestDatabases all;
        return all;
    }
    static std::string Name(const std::filesystem::path& dir) {
        return "u_" + std::to_string(std::hash<std::string>{}(dir.string()));
    }
};

// The next TestDatabase(dir) starts from an empty database again, as a removed directory does.
inline void ForgetTestDatabase(const std::filesystem::path& dir) {
    auto& all = TestDatabases::Get();
    std::lock_guard lock(all.mutex);
    all.made.erase(TestDatabases::Name(dir));
}

inline std::string TestDatabase(const std::filesystem::path& dir) {
    if (!OnPostgres()) return (dir / "narvo.sqlite3").string();
    std::ifstream in(std::filesystem::path(std::getenv("NARVO_TEST_POSTGRES")) / "host");
    std::string host;
    std::getline(in, host);
    const std::string name = TestDatabases::Name(dir);
    auto& all = TestDatabases::Get();
    std::lock_guard lock(all.mutex);
    if (all.made.insert(name).second) {
        auto admin = OpenDatabase("postgresql:///narvo?host=" + host + "&user=narvo");
        admin->Exec("DROP SCHEMA IF EXISTS " + name + " CASCADE; CREATE SCHEMA " + name);
    }
    return "postgresql:///narvo?host=" + host + "&user=narvo&options=-csearch_path%3D" + name;
}

}  // namespace narvo::server
