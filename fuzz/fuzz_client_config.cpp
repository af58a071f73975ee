// Fuzz target: the client's configuration file. Parsing never throws; it yields either a
// configuration and no error, or no configuration and a one-line reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "shell/main_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const Trelvani::MainConfigLoadResult result = Trelvani::ParseMainConfig(input);
    const bool ok = result.config.has_value();
    if (ok == !result.error.empty() || result.error.find('\n') != std::string::npos) {
        std::fprintf(stderr, "config: result and error disagree\n");
        std::abort();
    }
    if (ok && result.config->CaFile() && result.config->CaFile()->empty()) {
        std::fprintf(stderr, "config: an empty caFile was accepted\n");
        std::abort();
    }
    return 0;
}
