/*
 * Turns a date-time text into a clock instant, and time spans or amounts into int32 values.
 * ParseDateTime trims the text, lets ParseFields split it into a Fields record, checks the ranges
 * and then converts: by calendar arithmetic when the text names a zone, through mktime when it
 * does not. The parsing helpers share one cursor, which each moves past what it has read, and a
 * text counts as valid only when the cursor ends at its last character. SecondsBetween relies on
 * Truncate for its limits.
 */
#include "features/champs/champs_text.h"

#include <cmath>
#include <ctime>
#include <limits>

#include "ui/int_extensions.h"

namespace Trelvani::champs_text {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads exactly `count` digits at `i`.
bool Digits(std::string_view s, std::size_t& i, int count, int& out) {
    if (i + static_cast<std::size_t>(count) > s.size()) return false;
    int v = 0;
    for (int k = 0; k < count; ++k) {
        char c = s[i + static_cast<std::size_t>(k)];
        if (!IsDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    // Cursor and result change only after all digits are read, so a failed call leaves both as
    // they were.
    i += static_cast<std::size_t>(count);
    out = v;
    return true;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must already be 1 to 12, since it indexes the table; ParseDateTime tests it
    // earlier in the same condition.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // therefore belong to the year before.
    y -= m <= 2 ? 1 : 0;
    // Division rounds toward zero, so negative years are shifted by 399 first to land in the right
    // 400-year era.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
    // 135080 - 719468 = 0.
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

struct Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    double fraction = 0;
    std::optional<int> offsetMinutes;  // present: the text named its zone
};

// Reads HH:mm with optional seconds and fraction; the slash form passes secondsRequired and so
// refuses a text that stops at the minutes.
bool ParseTime(std::string_view s, std::size_t& i, Fields& f, bool secondsRequired) {
    if (!Digits(s, i, 2, f.hour) || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!Digits(s, i, 2, f.minute)) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        if (!Digits(s, i, 2, f.second)) return false;
        if (i < s.size() && s[i] == '.') {
            ++i;
            double scale = 0.1;
            std::size_t start = i;
            // Takes at most seven digits, so ".25" adds 0.2 and 0.05. An eighth digit stays unread
            // and makes ParseZone fail.
            while (i < s.size() && IsDigit(s[i]) && i - start < 7) {
                f.fraction += (s[i] - '0') * scale;
                scale /= 10;
                ++i;
            }
            if (i == start) return false;
        }
    } else if (secondsRequired) {
        return false;
    }
    return true;
}

bool ParseZone(std::string_view s, std::size_t& i, Fields& f) {
    // A text that ends here leaves offsetMinutes empty, which later selects local time.
    if (i >= s.size()) return true;
    if (s[i] == 'Z' || s[i] == 'z') {
        f.offsetMinutes = 0;
        ++i;
        return true;
    }
    if (s[i] != '+' && s[i] != '-') return false;
    const int sign = s[i] == '-' ? -1 : 1;
    ++i;
    int hours = 0, minutes = 0;
    if (!Digits(s, i, 2, hours)) return false;
    if (i < s.size() && s[i] == ':') ++i;
    if (i < s.size() && !Digits(s, i, 2, minutes)) return false;
    if (hours > 14 || minutes > 59) return false;
    // The sign covers hours and minutes alike: "+07" gives 420 and "-0530" gives -330.
    f.offsetMinutes = sign * (hours * 60 + minutes);
    return true;
}

bool ParseFields(std::string_view s, Fields& f) {
    std::size_t i = 0;
    // The length is tested first because s[2] and s[5] are read at once, and the date part then
    // reads its ten characters with no further test on the separators.
    if (s.size() >= 10 && s[2] == '/' && s[5] == '/') {
        // MM/dd/yyyy HH:mm:ss
        if (!Digits(s, i, 2, f.month) || s[i++] != '/' || !Digits(s, i, 2, f.day) ||
            s[i++] != '/' || !Digits(s, i, 4, f.year))
            return false;
        if (i == s.size()) return true;
        if (s[i++] != ' ' || !ParseTime(s, i, f, true)) return false;
        return ParseZone(s, i, f) && i == s.size();
    }
    if (!Digits(s, i, 4, f.year) || i >= s.size() || s[i++] != '-' || !Digits(s, i, 2, f.month) ||
        i >= s.size() || s[i++] != '-' || !Digits(s, i, 2, f.day))
        return false;
    if (i == s.size()) return true;
    if (s[i] != 'T' && s[i] != ' ') return false;
    ++i;
    if (!ParseTime(s, i, f, false)) return false;
    // Text left over after the zone makes the whole parse fail.
    return ParseZone(s, i, f) && i == s.size();
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> ParseDateTime(std::string_view text) {
    Fields f;
    text = Trim(text);
    if (text.empty() || !ParseFields(text, f)) return std::nullopt;
    // The order matters: year and month are checked before DaysInMonth uses them. A second of 60
    // or an hour of 24 is refused.
    if (f.year < 1 || f.month < 1 || f.month > 12 || f.day < 1 ||
        f.day > DaysInMonth(f.year, f.month) || f.hour > 23 || f.minute > 59 || f.second > 59)
        return std::nullopt;
    std::int64_t seconds = 0;
    if (f.offsetMinutes) {
        // The offset is subtracted to reach UTC: 07:00 at "+07:00" loses 420 * 60 = 25200 seconds
        // and becomes midnight.
        seconds = DaysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 +
                  f.second - std::int64_t(*f.offsetMinutes) * 60;
    } else {
        std::tm tm{};
        tm.tm_year = f.year - 1900;
        tm.tm_mon = f.month - 1;
        tm.tm_mday = f.day;
        tm.tm_hour = f.hour;
        tm.tm_min = f.minute;
        tm.tm_sec = f.second;
        // A negative value lets mktime work out for itself whether daylight saving time applies on
        // that date.
        tm.tm_isdst = -1;
        const std::time_t t = std::mktime(&tm);
        // mktime returns -1 on failure, but also for the second just before the epoch, so -1 is
        // accepted only in the two years where it can be a real instant.
        if (t == static_cast<std::time_t>(-1) && !(f.year == 1969 || f.year == 1970))
            return std::nullopt;
        seconds = static_cast<std::int64_t>(t);
    }
    using namespace std::chrono;
    // The sum is computed in seconds as a double and then cut to the clock's own tick.
    return system_clock::time_point(
        duration_cast<system_clock::duration>(seconds * 1s + duration<double>(f.fraction)));
}

std::int32_t SecondsBetween(std::chrono::system_clock::time_point now,
                            std::chrono::system_clock::time_point end) {
    // Negative once `end` has passed; the fraction is kept until Truncate drops it.
    const double seconds = std::chrono::duration<double>(end - now).count();
    return Truncate(seconds);
}

std::int32_t Truncate(double value) {
    // NaN is tested first because it fails both comparisons below, and the limits come before the
    // cast because casting a double outside int32 is undefined. 59.9 becomes 59 and -0.5 becomes
    // 0.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace Trelvani::champs_text
