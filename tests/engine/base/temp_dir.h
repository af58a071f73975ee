#pragma once
#include <string>
#include <vector>

namespace engine::testing {

// A fresh directory per test (mkdtemp), removed with everything in it at the end.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Every regular file below dir, recursively.
std::vector<std::string> FilesBelow(const std::string& dir);
// True when some line logged at index >= since contains part.
bool LoggedSince(std::size_t since, const std::string& part);

}  // namespace engine::testing
