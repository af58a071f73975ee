#pragma once
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace engine::testing {

// The C++ tests' temporary directory (removed with everything in it at the end).
using TempDir = narvo::test::TempDir;

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// Every regular file below dir, recursively.
std::vector<std::string> FilesBelow(const std::string& dir);
// True when some line logged at index >= since contains part.
bool LoggedSince(std::size_t since, const std::string& part);

}  // namespace engine::testing
