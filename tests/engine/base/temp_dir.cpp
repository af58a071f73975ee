/*
 * Gives tests a private directory plus small helpers for files and the log. A TempDir creates its
 * directory in the constructor and deletes the whole tree in the destructor, so it should be
 * declared before the objects that use files inside it.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "engine/log.h"

namespace engine::testing {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp replaces the XXXXXX in place, so the pattern itself
    // becomes the path.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/narvo-base-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing, which matters in a destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> FilesBelow(const std::string& dir) {
    std::vector<std::string> files;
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
