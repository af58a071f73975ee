#pragma once
// Parses a received multipart/form-data body with Python's email parser (a real MIME parser,
// not ours). Returns {"multipart", "subtype", "defects", "parts": [{disposition, name, filename,
// type, data}]}, with part data as Latin-1 code points.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

namespace narvo_test {

inline nlohmann::json ParseMultipart(const std::string& contentType, const std::string& body) {
    static int counter = 0;
    auto dir = std::filesystem::temp_directory_path() /
               ("narvo-multipart-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "type", std::ios::binary) << contentType;
    std::ofstream(dir / "body", std::ios::binary) << body;
    std::string cmd = std::string("\"") + NARVO_PYTHON + "\" \"" + NARVO_MULTIPART_SCRIPT +
                      "\" \"" + (dir / "type").string() + "\" \"" + (dir / "body").string() + "\"";
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    std::filesystem::remove_all(dir);
    return nlohmann::json::parse(out);
}

// The Latin-1 code points of raw bytes, UTF-8 encoded (how the parser reports part data).
inline std::string Latin1(const std::string& bytes) {
    std::string out;
    for (unsigned char ch : bytes) {
        if (ch < 0x80) {
            out.push_back(static_cast<char>(ch));
        } else {
            out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
            out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
        }
    }
    return out;
}

}  // namespace narvo_test
