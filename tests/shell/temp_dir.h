#pragma once
// A fresh directory under the system's temporary directory, unique per call.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

namespace narvo_test {

inline std::string MakeTempDir(const std::string& prefix) {
    const std::string pattern =
        (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) != nullptr ? std::string(buffer.data()) : std::string();
}

}  // namespace narvo_test
