// Fuzz target: the automation command channel. Every line of the input is one command handed to
// the parser, without a running game; each gets an answer that is an object, or waits for
// frames.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/log.h"
#include "engine/gfx/automation.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::log::SetConsole(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    long long frames = 0;
    engine::Automation::Host host;
    host.sceneName = [] { return std::string("Fuzz"); };
    host.frameCount = [&] { return frames; };
    host.time = [&] { return double(frames) / 60.0; };
    engine::Automation automation(std::move(host), /*fixedStep=*/true, -1, nullptr);
    std::size_t start = 0;
    int lines = 0;
    while (start < input.size() && lines++ < 16) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string line(input.substr(start, end - start));
        start = end + 1;
        auto answer = automation.Handle(line);
        if (answer && !answer->is_object()) {
            std::fprintf(stderr, "automation: an answer is not an object\n");
            std::abort();
        }
    }
    return 0;
}
