/*
 * Chooses the storage engine from the form of a location, masks passwords in URLs, and turns the
 * lock markers in SQL text into what the engine runs. OpenDatabase relies on IsDatabaseUrl alone,
 * so text without one of its two prefixes becomes an SQLite path. The two text helpers edit a copy
 * and keep no state.
 */
#include "server/database.h"

#include "server/storage_postgres.h"
#include "server/storage_sqlite.h"

namespace narvo::server {

bool IsDatabaseUrl(std::string_view location) {
    return location.starts_with("postgresql://") || location.starts_with("postgres://");
}

std::string MaskDatabaseUrl(std::string_view url) {
    std::string out(url);
    // user:password@ in the authority part.
    if (auto scheme = out.find("://"); scheme != std::string::npos) {
        const size_t start = scheme + 3;
        size_t end = out.find_first_of("/?#", start);
        if (end == std::string::npos) end = out.size();
        // The last '@' before the path ends the credentials, so a password holding '@' is masked
        // whole: "u:p@q@h" becomes "u:***@h".
        const size_t at = out.rfind('@', end);
        if (at != std::string::npos && at >= start) {
            const size_t colon = out.find(':', start);
            if (colon != std::string::npos && colon < at)
                out.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // password=... among the parameters.
    if (auto query = out.find('?'); query != std::string::npos) {
        for (size_t at = out.find("password=", query); at != std::string::npos;
             at = out.find("password=", at + 1)) {
            // The search starts at the '?', so at - 1 is a valid index here.
            if (out[at - 1] != '?' && out[at - 1] != '&') continue;
            const size_t value = at + 9;
            size_t end = out.find('&', value);
            if (end == std::string::npos) end = out.size();
            out.replace(value, end - value, "***");
        }
    }
    return out;
}

std::unique_ptr<Database> OpenDatabase(const std::string& location) {
    if (IsDatabaseUrl(location)) return OpenPostgresDatabase(location);
    return OpenSqliteDatabase(location);
}

std::string WithRowLocks(std::string_view sql, bool locks) {
    std::string out(sql);
    const std::pair<std::string_view, std::string_view> markers[] = {
        {"{row lock skip}", "FOR UPDATE SKIP LOCKED"},
        {"{row lock wait}", "FOR UPDATE"},
        {"{row lock}", "FOR UPDATE"}};
    for (const auto& [marker, text] : markers) {
        // No replacement text holds a marker, so searching again from the same place ends, even
        // when the marker is dropped.
        for (size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at))
            out.replace(at, marker.size(), locks ? text : std::string_view());
    }
    return out;
}

}  // namespace narvo::server
