#pragma once
// The image loader: shows the picture at an address in an image element, fading it in. Pictures
// come through the REST client's picture download and its cache, so an address is fetched once
// per run unless its cache entry is removed. The picture is drawn by a RemotePicture on the
// image's node, over the image's own sprite.
#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/widgets.h"

namespace Trelvani {

// A decoded picture (RGBA pixels), shared by the cache and every element that shows it.
class SurfacePicture;

class RemotePicture : public engine::Graphic {
    NARVO_COMPONENT(RemotePicture)
public:
    RemotePicture() { raycastTarget = false; }

    // Shows `picture`, fading from transparent to opaque over `fadeInSeconds`.
    void SetPicture(std::shared_ptr<SurfacePicture> picture, float fadeInSeconds);
    bool HasPicture() const { return static_cast<bool>(_picture); }
    float Fade() const { return _fade; }

    void Draw(engine::Renderer& renderer, const engine::RectF& rect, float degrees, engine::Vec2f pivot,
              float alpha) override;
    void OnDestroy() override;

private:
    void DropTexture();
    std::shared_ptr<SurfacePicture> _picture;
    SDL_Texture* _texture = nullptr;
    SDL_Renderer* _textureOwner = nullptr;
    float _fade = 1;
};

class ImageLoader {
public:
    ImageLoader() = delete;

    // Loads `url` into `image` (its RemotePicture, added when missing) with a fade-in of
    // `fadeInSeconds`. `onError` receives a short reason when no picture could be shown (no REST
    // client, the address answered no picture, the bytes are not a picture). A destroyed image
    // is skipped without an error.
    static void Load(const std::string& url, engine::Image* image, float fadeInSeconds,
                     std::function<void(const std::string&)> onError = {});
    // Removes one address from the cache, so the next load downloads it again.
    static void RemoveCached(const std::string& url);
};

}  // namespace Trelvani
