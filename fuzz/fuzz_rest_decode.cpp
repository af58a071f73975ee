// Fuzz target: REST answer decoding (jsonrec::Decode) of the game's answer records on arbitrary
// bytes. A text either decodes or fails with a DecodeError; anything else thrown out of Decode
// is a finding. What decodes must survive a round trip: encoding it and decoding that again
// gives the same record (compared by its encoding).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "accounts/auth_records.h"
#include "http/json_record.h"
#include "shell/version_data.h"

namespace {

[[noreturn]] void Finding(const char* record, const char* what) {
    std::fprintf(stderr, "%s: %s\n", record, what);
    std::abort();
}

template <class T>
const T* Present(const std::optional<T>& answer) {
    return answer ? &*answer : nullptr;
}
template <class T>
const T* Present(const T& answer) {
    return &answer;
}

template <class T>
void Check(const char* record, std::string_view text) {
    using Trelvani::jsonrec::DecodeError;
    namespace jr = Trelvani::jsonrec;
    std::string first;
    try {
        auto answer = jr::Decode<T>(text);
        const T* rec = Present(answer);
        if (!rec) {
            if (!jr::IsBlank(text) && text.find("null") == std::string_view::npos)
                Finding(record, "absent record from a text that is neither blank nor null");
            return;
        }
        first = jr::Serialize(*rec);
    } catch (const DecodeError&) {
        return;
    } catch (const std::exception& e) {
        Finding(record, e.what());
    } catch (...) {
        Finding(record, "unknown exception");
    }
    try {
        auto again = jr::Decode<T>(first);
        const T* rec = Present(again);
        if (!rec) Finding(record, "encoding decodes as absent");
        if (jr::Serialize(*rec) != first) Finding(record, "round trip changed the record");
    } catch (const std::exception& e) {
        Finding(record, e.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Check<Trelvani::VersionData>("VersionData", text);
    Check<Trelvani::LoginResult>("LoginResult", text);
    Check<Trelvani::RegisterResult>("RegisterResult", text);
    Check<Trelvani::AuthRequestBody>("AuthRequestBody", text);
    return 0;
}
