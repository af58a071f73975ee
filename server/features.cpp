/*
 * Builds the feature table from one list read twice, and forms the answers REST endpoints return.
 * The first reading declares each kFeature and the second takes its address, so one list entry
 * feeds both.
 */
#include <nlohmann/json.hpp>

#include "server/feature.h"

namespace narvo::server {

#define NARVO_FEATURE(name)        \
    namespace name {               \
    extern const Feature kFeature; \
    }
#include "server/feature_list.h"
#undef NARVO_FEATURE

std::span<const Feature* const> Features() {
#define NARVO_FEATURE(name) &name::kFeature,
    // Static, so the returned span stays valid after the call.
    static const Feature* const kFeatures[] = {
#include "server/feature_list.h"
    };
#undef NARVO_FEATURE
    return kFeatures;
}

RestResponse JsonResponse(unsigned status, const nlohmann::json& body) {
    RestResponse r;
    r.status = status;
    // The -1 keeps the JSON on one line, and non-ASCII text stays unescaped.
    r.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return r;
}

RestResponse RefusalResponse(unsigned status, std::string_view message) {
    return JsonResponse(status, {{"success", false}, {"message", message}});
}

RestResponse JpegResponse(const std::vector<uint8_t>& bytes) {
    RestResponse r;
    r.contentType = "image/jpeg";
    r.body.assign(bytes.begin(), bytes.end());
    return r;
}

}  // namespace narvo::server
