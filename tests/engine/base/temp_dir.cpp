/*
 * Gives the C++ tests whole-file reading and writing, a recursive file listing, and a search of
 * recent log lines by substring.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "engine/base/log.h"

namespace engine::testing {

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> FilesBelow(const std::string& dir) {
    std::vector<std::string> files;
    // Throws when dir does not exist. The order of the entries is unspecified, so callers must not
    // rely on it.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file()) files.push_back(e.path().string());
    return files;
}

bool LoggedSince(std::size_t since, const std::string& part) {
    for (const auto& line : log::LinesSince(since))
        if (line.text.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace engine::testing
