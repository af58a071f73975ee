#pragma once
// The JSON writer of the client commands: an object of fields in the order they are written, no
// whitespace, ints as numbers, strings as strings. Every character above 127 is written as a
// \u escape (UTF-16 units), so the text is pure ASCII and nothing turns into "?" on the wire.
#include <cstdint>
#include <string>
#include <string_view>

namespace Trelvani::Networking {

// Appends `text` (UTF-8) as a JSON string literal, quotes included. A byte sequence that is not
// valid UTF-8 is written as U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

class JsonObjectWriter {
public:
    explicit JsonObjectWriter(std::string& out) : out_(out) { out_.push_back('{'); }
    JsonObjectWriter(const JsonObjectWriter&) = delete;
    JsonObjectWriter& operator=(const JsonObjectWriter&) = delete;

    JsonObjectWriter& Int(std::string_view name, int64_t value);
    JsonObjectWriter& String(std::string_view name, std::string_view value);
    // Writes `json` (already JSON text) unchanged as the value.
    JsonObjectWriter& Raw(std::string_view name, std::string_view json);
    void End() { out_.push_back('}'); }

private:
    void Key(std::string_view name);
    std::string& out_;
    bool first_ = true;
};

}  // namespace Trelvani::Networking
