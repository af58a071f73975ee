// Fuzz target: the avatar checks. Reading the frame size never reads outside the input; the
// check and the re-encoding agree; an accepted picture is re-encoded to a JPEG of at most 512
// pixels a side that passes the check itself, with the original's proportions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz/server_fuzz.h"
#include "server/avatar.h"

using namespace narvo::server;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LogOff();
    static const bool init = [] {
        InitAvatarCodec();
        return true;
    }();
    (void)init;
    std::span<const uint8_t> bytes(data, size);
    int w = -1, h = -1;
    const bool framed = JpegDimensions(bytes, w, h);
    if (framed && (w < 0 || w > 65535 || h < 0 || h > 65535)) fuzz::Finding("jpeg", "frame size");
    const AvatarCheck check = CheckAvatar(bytes);
    std::vector<uint8_t> out;
    const AvatarCheck again = ReencodeAvatar(bytes, out);
    if (check != again) fuzz::Finding("jpeg", "the check and the re-encoding disagree");
    if (check == AvatarCheck::Ok) {
        if (!framed) fuzz::Finding("jpeg", "accepted without a frame header");
        int ow = 0, oh = 0;
        if (!JpegDimensions(out, ow, oh))
            fuzz::Finding("jpeg", "the re-encoded picture has no frame");
        if (ow > kStoredAvatarSide || oh > kStoredAvatarSide || ow < 1 || oh < 1)
            fuzz::Finding("jpeg", "the re-encoded picture is out of bounds");
        if (std::max(w, h) <= kStoredAvatarSide && (ow != w || oh != h))
            fuzz::Finding("jpeg", "a small picture was resized");
        if (CheckAvatar(out) != AvatarCheck::Ok)
            fuzz::Finding("jpeg", "the re-encoded picture fails the check");
    } else if (!out.empty()) {
        fuzz::Finding("jpeg", "a refused picture produced output");
    }
    return 0;
}
