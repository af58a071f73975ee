// Fuzz target: the key-value store and the secure store opening a damaged file. The first byte
// picks the file the input becomes (0: the key-value file, 1: the secure values file, 2: the
// secure key file); the rest is its content. Opening never crashes, reads give a value or the
// default, and the store works afterwards: a value written reads back, also after reopening.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/kv_store.h"
#include "engine/base/log.h"
#include "engine/base/secure_store.h"

namespace {

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "stores: %s\n", what);
    std::abort();
}

const std::string& Dir() {
    static const std::string dir = [] {
        std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/narvo-fuzz-stores-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    return dir;
}

void Clear() {
    for (const auto& e : std::filesystem::directory_iterator(Dir()))
        std::filesystem::remove_all(e.path());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::SetConsole(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Clear();
    const std::string dir = Dir();
    const char* names[] = {"prefs.sqlite3", engine::SecureStore::kStoreFileName,
                           engine::SecureStore::kKeyFileName};
    std::ofstream(dir + "/" + names[data[0] % 3], std::ios::binary)
        .write(reinterpret_cast<const char*>(data) + 1, std::streamsize(size - 1));
    if (data[0] % 3 == 0) {
        {
            engine::KeyValueStore store(dir + "/prefs.sqlite3");
            (void)store.GetInt("tos");
            (void)store.GetString("username");
            store.SetInt("tos", 1);
            store.SetString("username", "budi");
            if (store.GetInt("tos") != 1 || store.GetString("username") != "budi")
                Finding("a value written to a recovered store does not read back");
        }
        engine::KeyValueStore reopened(dir + "/prefs.sqlite3");
        if (reopened.Persistent() && reopened.GetInt("tos") != 1)
            Finding("a value written to a recovered store is lost on reopening");
    } else {
        {
            engine::SecureStore store(dir);
            (void)store.GetString("password");
            if (store.Usable()) {
                if (!store.SetString("password", "rahasia")) Finding("sealing failed");
                if (store.GetString("password") != std::optional<std::string>("rahasia"))
                    Finding("a sealed value does not open");
            }
        }
        engine::SecureStore reopened(dir);
        if (reopened.Usable() &&
            reopened.GetString("password") != std::optional<std::string>("rahasia"))
            Finding("a sealed value is lost on reopening");
    }
    return 0;
}
