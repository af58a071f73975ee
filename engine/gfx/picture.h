#pragma once
// Pictures decoded from bytes (a downloaded avatar, a tip's image): PNG or JPEG through
// SDL_image, kept as pixels and turned into a texture the first time an Image draws them. One
// texture per picture object, shared by every Image that shows it.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

class Renderer;

class Picture {
public:
    // Takes ownership of an RGBA surface.
    explicit Picture(SDL_Surface* pixels);
    ~Picture();
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    int Width() const { return pixels_ ? pixels_->w : 0; }
    int Height() const { return pixels_ ? pixels_->h : 0; }
    // The picture's texture for this renderer, made on first use; null when it cannot be made.
    SDL_Texture* Texture(Renderer& renderer);
    // True once a texture exists for the open renderer (for tests).
    bool HasTexture() const;
    // Different for every picture made in this process (a new picture at the address of a freed
    // one is still a different picture to draw).
    std::uint64_t Serial() const { return serial_; }

private:
    SDL_Surface* pixels_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::uint64_t rendererId_ = 0;
    std::uint64_t serial_ = 0;
};

// Largest width or height a decoded picture may have.
constexpr int kMaxPictureSide = 4096;

// Decodes PNG or JPEG bytes. Null for anything else, for bytes that do not decode, and for
// pictures larger than kMaxPictureSide on a side.
std::shared_ptr<Picture> DecodePicture(const std::string& bytes);

}  // namespace engine
