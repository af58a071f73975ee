// Fuzz target: what a log line becomes. The input is a text handed to the log. Masking secrets is
// idempotent in one pass (masking the masked text changes nothing), and a sanitized line is one
// line of valid UTF-8 without control characters, never much longer than the cap.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/base/log.h"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& text) {
    std::fprintf(stderr, "log line: %s (%zu bytes)\n", what, text.size());
    std::abort();
}

bool ValidUtf8WithoutControls(const std::string& s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80                 ? 1
                        : c >= 0xc2 && c <= 0xdf ? 2
                        : c >= 0xe0 && c <= 0xef ? 3
                        : c >= 0xf0 && c <= 0xf4 ? 4
                                                 : 0;
        if (n == 0 || i + n > s.size()) return false;
        if (n == 1 && (c < 0x20 || c == 0x7f)) return false;
        char32_t v = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xc0) != 0x80) return false;
            v = (v << 6) | (b & 0x3f);
        }
        if ((n == 3 && v < 0x800) || (n == 4 && v < 0x10000) || v > 0x10ffff ||
            (v >= 0xd800 && v <= 0xdfff) || (v >= 0x80 && v <= 0x9f) || v == 0x2028 || v == 0x2029)
            return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::string once = engine::log::MaskSecrets(input);
    if (engine::log::MaskSecrets(once) != once) Finding("masking twice differs from once", once);
    const std::string line = engine::log::SanitizeLine(once);
    if (!ValidUtf8WithoutControls(line)) Finding("sanitized line not clean UTF-8", line);
    if (line.size() > engine::log::kMaxLineBytes + 48) Finding("sanitized line too long", line);
    // A byte becomes at most 4 bytes (\xNN), so a text of a quarter of the cap is never cut.
    if (once.size() <= engine::log::kMaxLineBytes / 4 &&
        line.find(" [cut: ") != std::string::npos && once.find(" [cut: ") == std::string::npos)
        Finding("short line marked as cut", line);
    return 0;
}
