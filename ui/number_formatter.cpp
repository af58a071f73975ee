/*
 * Turns numbers into text with digits in groups of three, plus a short form with a suffix for
 * values from a million up. Integers are written from the last digit backwards into a stack
 * buffer, since grouping counts from the right. Doubles are rounded and take that same path while
 * they fit 64 bits; larger ones are expanded from their scientific form. shortNotation scales the
 * value and leaves the digits to AppendN0.
 */
#include "ui/number_formatter.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

namespace Trelvani {
namespace {

// Writes the grouped digits of `magnitude` backwards, ending at `end`; returns the first char.
char* WriteGroupedBackwards(char* end, std::uint64_t magnitude, char sep) {
    char* p = end;
    int inGroup = 0;
    do {
        // The separator waits until another digit follows, so 123456 gives 123.456 with none in
        // front.
        if (inGroup == 3) {
            *--p = sep;
            inGroup = 0;
        }
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++inGroup;
    } while (magnitude != 0);
    return p;
}

void AppendGroupedDigits(std::string& out, std::string_view digits, char sep) {
    std::size_t first = digits.size() % 3;
    if (first == 0) first = 3;
    out.append(digits.substr(0, first));
    for (std::size_t i = first; i < digits.size(); i += 3) {
        out.push_back(sep);
        out.append(digits.substr(i, 3));
    }
}

}  // namespace

char* NumberCulture::WriteN0Backwards(char* end, std::int64_t value) const {
    // Negating as unsigned also covers the lowest int64, whose magnitude does not fit the signed
    // type.
    std::uint64_t magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char* p = WriteGroupedBackwards(end, magnitude, groupSeparator);
    if (value < 0) *--p = negativeSign;
    return p;
}

void NumberCulture::AppendN0(std::string& out, std::int64_t value) const {
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = WriteN0Backwards(end, value);
    out.append(p, static_cast<std::size_t>(end - p));
}

void NumberCulture::AppendN0(std::string& out, double value) const {
    if (std::isnan(value)) {
        out.append("NaN");
        return;
    }
    if (std::isinf(value)) {
        if (value < 0) out.push_back(negativeSign);
        out.append("\u221E");
        return;
    }
    double r = std::round(value);  // halves away from zero
    if (r == 0) {
        out.push_back('0');  // no "-0"
        return;
    }
    // 9.0e18 lies below 2^63, about 9.22e18, so the cast cannot overflow.
    if (std::fabs(r) < 9.0e18) {
        AppendN0(out, static_cast<std::int64_t>(r));
        return;
    }
    // Beyond 64 bits: the shortest digits that identify the value, padded with zeros.
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(r), std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t ePos = sci.find('e');
    int exponent = 0;
    // from_chars does not accept a leading plus sign, so it is stepped over.
    std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);
    std::string digits;
    digits.reserve(static_cast<std::size_t>(exponent) + 1);
    for (char c : sci.substr(0, ePos))
        if (c != '.') digits.push_back(c);
    // The exponent is at least 18 here and the shortest form has at most 17 digits, so this only
    // pads: 1.5e+20 turns 15 into 21 digits.
    digits.resize(static_cast<std::size_t>(exponent) + 1, '0');
    if (r < 0) out.push_back(negativeSign);
    AppendGroupedDigits(out, digits, groupSeparator);
}

std::string NumberCulture::N0(std::int64_t value) const {
    std::string s;
    AppendN0(s, value);
    return s;
}

std::string NumberCulture::N0(double value) const {
    std::string s;
    AppendN0(s, value);
    return s;
}

const NumberCulture& NumberFormatter::ci = kIndonesianCulture;

const std::array<std::string_view, NumberFormatter::kShortNameCount> NumberFormatter::shortNames = {
    "M",   "B",   "T",   "Quad", "Quint", "Set", "Seps", "Oc",  "Nils", "Decil", "aaa", "bbb",
    "ccc", "ddd", "eee", "aab",  "aac",   "aad", "aae",  "aba", "abb",  "abc",   "abd", "abe",
    "aca", "acb", "acc", "acd",  "ace",   "ada", "adb",  "adc", "add",  "ade"};

std::string NumberFormatter::shortNotation(double value, std::string_view prefix) const {
    double lg = std::log10(value);
    int e;
    if (std::isnan(lg)) {
        e = 0;
    } else if (std::isinf(lg)) {
        // Zero and positive infinity both land here; like the NaN from a negative value, they take
        // the plain branch below, and no infinity is cast to int.
        e = INT_MIN;
    } else {
        e = static_cast<int>(std::trunc(lg));
    }
    std::string out;
    if (e < 6) {
        out.append(prefix);
        ci.AppendN0(out, value);
        return out;
    }
    int i = e / 3 - 2;
    // From 1e108 on the last suffix is kept and the number grows: 1e108 reads 1.000 ade.
    if (i > 33) i = 33;
    // 2.5e9 has e = 9 and i = 1; divided by 1e9 it is 2.5, which rounds to 3 B.
    ci.AppendN0(out, value / std::pow(10.0, 3 * i + 6));
    out.push_back(' ');
    out.append(shortNames[static_cast<std::size_t>(i)]);
    return out;
}

}  // namespace Trelvani
