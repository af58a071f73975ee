/*
 * MultipartBoundary takes the boundary from the content type, and FindFormPart uses it to walk the
 * body part by part until a name matches. Each part is parsed in full before its name is compared,
 * and a part with no delimiter after it makes the search fail. Only the small header values are
 * copied; the content is returned as a view, so the request body must outlive the result.
 */
#include "server/multipart.h"

#include <cctype>

namespace narvo::server {

namespace {
std::string Lower(std::string_view s) {
    std::string out(s);
    // The cast is needed because tolower is undefined for negative char values.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A trailing carriage return is dropped as well, but a leading one is kept.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The value of `param` in a header such as: form-data; name="file"; filename="avatar.jpg".
std::optional<std::string> HeaderParam(std::string_view header, std::string_view param) {
    size_t pos = 0;
    while (pos < header.size()) {
        size_t semi = header.find(';', pos);
        std::string_view item = Trim(header.substr(
            pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos));
        pos = semi == std::string_view::npos ? header.size() : semi + 1;
        size_t eq = item.find('=');
        // Items without an equals sign, such as the leading form-data, are skipped.
        if (eq == std::string_view::npos) continue;
        // Only the header's key is lowered, so callers must pass param in lower case.
        if (Lower(Trim(item.substr(0, eq))) != param) continue;
        std::string_view value = Trim(item.substr(eq + 1));
        // The length check stops a lone quote from counting as both the opening and the closing
        // one.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
    }
    return std::nullopt;
}
}  // namespace

std::optional<std::string> MultipartBoundary(std::string_view contentType) {
    std::string lower = Lower(contentType);
    if (lower.rfind("multipart/form-data", 0) != 0) return std::nullopt;
    // Read from the original text, because boundaries are case-sensitive; the lowered copy serves
    // only the type check.
    auto boundary = HeaderParam(contentType, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
    return boundary;
}

std::optional<FormPart> FindFormPart(std::string_view body, std::string_view boundary,
                                     std::string_view field) {
    const std::string delimiter = "--" + std::string(boundary);
    size_t pos = body.find(delimiter);
    if (pos == std::string_view::npos) return std::nullopt;
    for (;;) {
        pos += delimiter.size();
        // The position is at most the body's size here, so substr cannot throw, even when the body
        // ends right after the delimiter.
        if (body.substr(pos, 2) == "--") return std::nullopt;  // closing delimiter
        size_t headersStart = body.find("\r\n", pos);
        if (headersStart == std::string_view::npos) return std::nullopt;
        headersStart += 2;
        size_t headersEnd = body.find("\r\n\r\n", headersStart);
        if (headersEnd == std::string_view::npos) return std::nullopt;
        size_t contentStart = headersEnd + 4;
        // A delimiter is a line of its own: "--boundary" then the line end, or "--" for the last.
        const std::string marker = "\r\n" + delimiter;
        size_t next = contentStart;
        for (;;) {
            next = body.find(marker, next);
            if (next == std::string_view::npos) return std::nullopt;
            // Tells a delimiter from content that merely starts like one. With boundary abc, a
            // content line "--abcd" is followed by "d", so the search moves on.
            std::string_view after = body.substr(next + marker.size(), 2);
            if (after == "\r\n" || after == "--") break;
            next += marker.size();
        }

        FormPart part;
        std::string_view headers = body.substr(headersStart, headersEnd - headersStart);
        size_t line = 0;
        // A line start equal to the size is allowed: substr then gives an empty view, which has no
        // colon, and the loop ends.
        while (line <= headers.size()) {
            size_t eol = headers.find("\r\n", line);
            std::string_view h = headers.substr(
                line, eol == std::string_view::npos ? std::string_view::npos : eol - line);
            size_t colon = h.find(':');
            if (colon != std::string_view::npos) {
                std::string key = Lower(Trim(h.substr(0, colon)));
                std::string_view value = Trim(h.substr(colon + 1));
                if (key == "content-disposition") {
                    // A part without a name gets an empty one, and the search goes on unless the
                    // field asked for is empty too.
                    part.name = HeaderParam(value, "name").value_or("");
                    part.filename = HeaderParam(value, "filename").value_or("");
                } else if (key == "content-type") {
                    part.contentType = std::string(value);
                }
            }
            if (eol == std::string_view::npos) break;
            line = eol + 2;
        }
        // The line break before the delimiter belongs to the delimiter, so it is left out of the
        // content.
        part.body = body.substr(contentStart, next - contentStart);
        if (part.name == field) return part;
        // Skips that line break and lands on the dashes of the next delimiter, where the top of
        // the loop expects to be.
        pos = next + 2;
    }
}

}  // namespace narvo::server
