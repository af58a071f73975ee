/*
 * Turns a picture file into a small RGBA surface, and a surface into JPEG bytes or an engine
 * picture. Each step reports failure through an empty result instead of throwing an error of its
 * own, so callers must test what they get. The source surface stays the caller's in both
 * conversions.
 */
#include "features/profiles/avatar_picture.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/gfx/picture.h"

namespace Trelvani::avatar_picture {

SurfacePtr LoadScaled(const std::string& path, int maxSize) {
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    // The size is checked before decoding, so an oversized file never reaches memory.
    if (ec || bytes == 0 || bytes > kMaxFileBytes) return nullptr;
    SurfacePtr loaded(IMG_Load(path.c_str()));
    if (!loaded || loaded->w <= 0 || loaded->h <= 0 || maxSize <= 0) return nullptr;
    // The stretch below needs source and target in the same 32-bit format, so every input is
    // converted first.
    SurfacePtr rgba(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
    if (!rgba) return nullptr;
    const int side = std::max(rgba->w, rgba->h);
    if (side <= maxSize) return rgba;
    // The longer side sets the scale: 4000 by 3000 with a limit of 500 gives 0.125, hence 500 by
    // 375.
    const double scale = static_cast<double>(maxSize) / side;
    // The lower bound keeps very thin pictures valid: 2000 by 4 at a limit of 100 would round to a
    // height of 0 and becomes 1.
    const int w = std::clamp(static_cast<int>(std::lround(rgba->w * scale)), 1, maxSize);
    const int h = std::clamp(static_cast<int>(std::lround(rgba->h * scale)), 1, maxSize);
    SurfacePtr scaled(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!scaled) return nullptr;
    // Bilinear, so a photo stays readable at avatar size.
    if (SDL_SoftStretchLinear(rgba.get(), nullptr, scaled.get(), nullptr) != 0) return nullptr;
    return scaled;
}

std::optional<std::string> EncodeJpeg(SDL_Surface* surface, int quality) {
    if (!surface) return std::nullopt;
    // A JPEG of a picture this size is far below the raw pixel count; twice that plus a margin
    // always holds it.
    std::vector<unsigned char> buffer(static_cast<size_t>(surface->w) * surface->h * 8 + 65536);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (!rw) return std::nullopt;
    std::optional<std::string> out;
    // The 0 leaves the stream open, because its position afterwards is the JPEG's length.
    if (IMG_SaveJPG_RW(surface, rw, 0, quality) == 0) {
        const Sint64 written = SDL_RWtell(rw);
        if (written > 0)
            out.emplace(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(written));
    }
    SDL_RWclose(rw);
    return out;
}

std::shared_ptr<engine::Picture> ToPicture(SDL_Surface* surface) {
    if (!surface) return nullptr;
    SDL_Surface* copy = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!copy) return nullptr;
    return std::make_shared<engine::Picture>(copy);
}

}  // namespace Trelvani::avatar_picture
