#pragma once
// The C++ tests' temporary directory: a fresh directory under the system's temporary directory
// (mkdtemp: the prefix and six random characters), removed with everything in it when the
// object goes. An empty path when it could not be made.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace narvo::test {

class TempDir {
public:
    explicit TempDir(const std::string& prefix = "narvo-test-") {
        const std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) != nullptr) path_ = buffer.data();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // The path of `name` inside the directory.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace narvo::test
