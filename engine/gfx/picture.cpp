/*
 * Decodes PNG or JPEG bytes into a surface that a Picture owns, and makes a texture from it on
 * demand. The pixels are kept after that, so the texture can be made again for another renderer.
 */
#include "engine/gfx/picture.h"

#include <SDL_image.h>

#include <atomic>
#include <cstdint>

#include "engine/base/log.h"
#include "engine/gfx/renderer.h"

namespace engine {
namespace {

std::uint32_t BigEndian32(const unsigned char* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 |
           std::uint32_t(p[3]);
}

// A PNG names its size in its first chunk: refuse an oversized one before decoding it.
bool PngHeaderTooLarge(const std::string& bytes) {
    // The 8-byte signature and the first chunk's length and type take 16 bytes; width and height
    // follow, 4 bytes each.
    if (bytes.size() < 24) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    return BigEndian32(p + 16) > std::uint32_t(kMaxPictureSide) ||
           BigEndian32(p + 20) > std::uint32_t(kMaxPictureSide);
}

}  // namespace

Picture::Picture(SDL_Surface* pixels) : pixels_(pixels) {
    // Atomic, so serials stay distinct even when pictures are made on several threads.
    static std::atomic<std::uint64_t> lastSerial{0};
    serial_ = ++lastSerial;
}

Picture::~Picture() {
    // Textures of a renderer that was closed went with it.
    Renderer* r = Renderer::Current();
    // A texture may be destroyed only while its own renderer is the open one, hence the id check.
    if (texture_ && r && r->Id() == rendererId_) SDL_DestroyTexture(texture_);
    if (pixels_) SDL_FreeSurface(pixels_);
}

bool Picture::HasTexture() const {
    Renderer* r = Renderer::Current();
    return texture_ && r && r->Id() == rendererId_;
}

SDL_Texture* Picture::Texture(Renderer& renderer) {
    if (texture_ && rendererId_ == renderer.Id()) return texture_;
    // Dropped without destroying: it belonged to another renderer.
    texture_ = nullptr;
    if (!pixels_ || !renderer.Sdl()) return nullptr;
    texture_ = SDL_CreateTextureFromSurface(renderer.Sdl(), pixels_);
    if (!texture_) return nullptr;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    rendererId_ = renderer.Id();
    return texture_;
}

std::shared_ptr<Picture> DecodePicture(const std::string& bytes) {
    // SDL takes the size as an int.
    if (bytes.empty() || bytes.size() > std::size_t(INT32_MAX)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return nullptr;
    const bool png = IMG_isPNG(rw) != 0;
    const char* type = png ? "PNG" : IMG_isJPG(rw) ? "JPG" : nullptr;
    if (!type || (png && PngHeaderTooLarge(bytes))) {
        SDL_RWclose(rw);
        return nullptr;
    }
    // The 1 makes SDL_image close `rw`, also on failure; the early return above has to close it
    // itself.
    SDL_Surface* decoded = IMG_LoadTyped_RW(rw, 1, type);
    if (!decoded) return nullptr;
    SDL_Surface* rgba = nullptr;
    // Checks the real size after decoding, which for a JPEG is the only size check.
    if (decoded->w > 0 && decoded->h > 0 && decoded->w <= kMaxPictureSide &&
        decoded->h <= kMaxPictureSide)
        rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (!rgba) return nullptr;
    return std::make_shared<Picture>(rgba);
}

}  // namespace engine
