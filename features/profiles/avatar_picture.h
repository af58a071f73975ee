#pragma once
// The picture a player picks for their avatar: loaded from a file and scaled down so that
// neither side exceeds a limit, then encoded as JPEG through SDL_image.
#include <SDL.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Picture;
}

namespace Trelvani::avatar_picture {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// Files larger than this are not read (a picture from the folder is decoded whole).
inline constexpr std::uintmax_t kMaxFileBytes = 32u * 1024 * 1024;

// The picture at `path` as RGBA, scaled (aspect kept) so that neither side exceeds `maxSize`;
// null when the file is missing, empty, larger than kMaxFileBytes or not a picture.
SurfacePtr LoadScaled(const std::string& path, int maxSize);
// JPEG bytes of `surface` at `quality` (0..100); none when encoding fails.
std::optional<std::string> EncodeJpeg(SDL_Surface* surface, int quality);
// A copy of `surface` as an engine picture (in the pixel format the engine draws).
std::shared_ptr<engine::Picture> ToPicture(SDL_Surface* surface);

}  // namespace Trelvani::avatar_picture
