/*
 * Downloads a picture by its address and draws it on an image element's node. Load hands the HTTP
 * manager a decoder and a target; the target puts the decoded picture into a RemotePicture on that
 * node, which makes its texture at the first draw. The decoded pixels are shared through
 * SurfacePicture, while each RemotePicture has its own texture and fade. The target holds the
 * image weakly, so the element may vanish during the download.
 */
#include "features/profiles/image_loader.h"

#include <SDL_image.h>

#include <algorithm>

#include "engine/node.h"
#include "engine/tween.h"
#include "http/http_manager.h"

namespace Trelvani {

// Owns its surface and frees it with the last shared reference; copying is disabled because two
// copies would free it twice.
class SurfacePicture : public DecodedPicture {
public:
    explicit SurfacePicture(SDL_Surface* surface) : surface(surface) {}
    ~SurfacePicture() override { SDL_FreeSurface(surface); }
    SurfacePicture(const SurfacePicture&) = delete;
    SurfacePicture& operator=(const SurfacePicture&) = delete;
    SDL_Surface* surface;
};

namespace {

PicturePtr DecodePicture(std::string_view bytes) {
    // SDL takes the length as an int, so larger buffers are refused before the cast.
    if (bytes.empty() || bytes.size() > 0x7fffffff) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw) return nullptr;
    // The 1 makes SDL_image close the stream, also when decoding fails.
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return nullptr;
    return std::make_shared<SurfacePicture>(rgba);
}

// Shows a downloaded picture on the node of an image element, as long as that element exists.
class ImageTarget final : public PictureTarget {
public:
    ImageTarget(engine::Image* image, float fade) : _image(image), _fade(fade) {}
    bool Exists() const override { return static_cast<bool>(_image); }
    void Show(const PicturePtr& picture) override {
        // A picture of another type casts to null and is not shown, which leaves shown false for
        // the error report.
        auto surface = std::dynamic_pointer_cast<SurfacePicture>(picture);
        engine::Image* image = _image.get();
        if (!surface || !image || !image->node()) return;
        engine::Node* node = image->node();
        auto* remote = node->GetComponent<RemotePicture>();
        if (!remote) remote = node->AddComponent<RemotePicture>();
        remote->SetPicture(std::move(surface), _fade);
        shown = true;
    }
    bool shown = false;

private:
    engine::Weak<engine::Image> _image;
    float _fade;
};

// Remembers which manager has the decoder, so a replacement manager gets it too.
HttpManager* g_decoderInstalledOn = nullptr;

}  // namespace

void RemotePicture::SetPicture(std::shared_ptr<SurfacePicture> picture, float fadeInSeconds) {
    // Setting the same picture again keeps the texture and only restarts the fade.
    if (picture != _picture) DropTexture();
    _picture = std::move(picture);
    // Without a positive duration, or with the node outside the world, the picture is opaque at
    // once.
    if (fadeInSeconds > 0 && node() && node()->InWorld()) {
        _fade = 0;
        engine::tween::Virtual(0, 1, fadeInSeconds, [this](float v) { _fade = v; }, this)
            .SetEase(engine::Ease::Linear);
    } else {
        _fade = 1;
    }
}

void RemotePicture::DropTexture() {
    if (_texture) SDL_DestroyTexture(_texture);
    _texture = nullptr;
    _textureOwner = nullptr;
}

void RemotePicture::OnDestroy() { DropTexture(); }

void RemotePicture::Draw(engine::Renderer& renderer, const engine::RectF& rect, float degrees,
                         engine::Vec2f pivot, float alpha) {
    if (!_picture || !_picture->surface || rect.w <= 0 || rect.h <= 0) return;
    // A texture belongs to the renderer that made it, so a change of renderer forces a new one
    // from the kept pixels.
    if (_texture && _textureOwner != renderer.Sdl()) DropTexture();
    if (!_texture) {
        // Created here because the renderer is first known while drawing; a failed attempt is
        // repeated at the next draw.
        _texture = SDL_CreateTextureFromSurface(renderer.Sdl(), _picture->surface);
        _textureOwner = renderer.Sdl();
        if (!_texture) return;
    }
    renderer.Draw(_texture, nullptr, rect, color.WithAlpha(alpha * std::clamp(_fade, 0.f, 1.f)), degrees, pivot);
}

void ImageLoader::Load(const std::string& url, engine::Image* image, float fadeInSeconds,
                       std::function<void(const std::string&)> onError) {
    HttpManager* http = HttpManager::Instance;
    if (!http) {
        if (onError) onError("no HTTP client");
        return;
    }
    if (g_decoderInstalledOn != http) {
        // The decoder must be in place before the request below is sent.
        http->SetPictureDecoder(DecodePicture);
        g_decoderInstalledOn = http;
    }
    auto target = std::make_shared<ImageTarget>(image, fadeInSeconds);
    // The callback shares the target to learn whether Show succeeded; an element that is gone by
    // then reports no error.
    http->SendHttpForImage(url, target, [target, onError = std::move(onError)] {
        if (!target->shown && target->Exists() && onError) onError("picture not available");
    });
}

void ImageLoader::RemoveCached(const std::string& url) {
    if (HttpManager::Instance) HttpManager::Instance->RemoveCachedImage(url);
}

}  // namespace Trelvani
