#pragma once
// Files that only this user may read: the one writer of whole files (tokens, keys, sealed
// records), and the guard of files that a library writes itself (the store's database, the log).
#include <string>
#include <string_view>

namespace engine {

// Replaces the file at path with bytes, mode 0600, all or nothing: the bytes go to a temporary
// file beside it (created new, mode 0600, a symbolic link never followed), are flushed to the
// disk, and the temporary file is then renamed over path, so a reader sees the old content or
// the new one, never a part. A path that is a symbolic link or not a regular file is refused
// and left as it is. False on any failure, with errno telling why; the old file is then intact
// and no temporary file is left.
bool WritePrivateFile(const std::string& path, std::string_view bytes);

// Makes sure the file at path exists with mode 0600 before a library opens it: created so when
// missing (a symbolic link is not followed), its mode tightened when it has group or other
// bits. False when it cannot be created or opened; the caller's own error path takes over.
bool EnsurePrivateFile(const std::string& path);

}  // namespace engine
