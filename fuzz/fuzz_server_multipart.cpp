// Fuzz target: multipart form parsing. The input's first line is a Content-Type header, the rest
// the body. A boundary is never empty; a found part is named as asked and its body is a view
// into the request body, between a header block and a delimiter.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/server_fuzz.h"
#include "server/multipart.h"

using namespace narvo::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LogOff();
    auto [contentType, body] = fuzz::SplitLine({reinterpret_cast<const char*>(data), size});
    auto boundary = MultipartBoundary(contentType);
    if (boundary && boundary->empty()) fuzz::Finding("multipart", "an empty boundary");
    // The body also with a boundary of its own, so parts are found often.
    for (const std::string& b : {boundary.value_or("b"), std::string("b")}) {
        for (std::string_view field : {"file", "other"}) {
            auto part = FindFormPart(body, b, field);
            if (!part) continue;
            if (part->name != field) fuzz::Finding("multipart", "a part of another name");
            const char* begin = body.data();
            if (part->body.data() < begin ||
                part->body.data() + part->body.size() > begin + body.size())
                fuzz::Finding("multipart", "a part body outside the request body");
            std::string_view after =
                body.substr(size_t(part->body.data() - begin) + part->body.size());
            if (after.substr(0, 4 + b.size()) != "\r\n--" + b)
                fuzz::Finding("multipart", "a part body not ended by the delimiter");
        }
    }
    return 0;
}
