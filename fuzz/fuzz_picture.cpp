// Fuzz target: picture decoding (PNG and JPEG from the network). Decoding never crashes; a
// decoded picture has a size of 1 to kMaxPictureSide on each side.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/gfx/picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto picture = engine::DecodePicture(bytes);
    if (picture && (picture->Width() < 1 || picture->Height() < 1 ||
                    picture->Width() > engine::kMaxPictureSide ||
                    picture->Height() > engine::kMaxPictureSide)) {
        std::fprintf(stderr, "picture: decoded size %dx%d out of range\n", picture->Width(),
                     picture->Height());
        std::abort();
    }
    return 0;
}
