/*
 * Loads a picture from a URL into an image element, with an optional fade-in. Load shares one
 * ImageTarget between the HTTP client and the completion callback; the target sets the picture and
 * records it in `shown`, which the callback reads to choose between onLoaded and onError. The
 * target holds the element weakly, so a download may outlive it.
 */
#include "scene_services/image_loader.h"

#include <memory>

#include "engine/core/node.h"
#include "engine/core/tween.h"
#include "engine/gfx/picture.h"
#include "engine/gfx/widgets.h"
#include "http/http_image.h"
#include "http/http_manager.h"

namespace Trelvani {
namespace {

// Shows a downloaded picture in an image element, as long as that element exists.
class ImageTarget final : public PictureTarget {
public:
    ImageTarget(engine::Image* image, float fade) : _image(image), _fade(fade) {}
    bool Exists() const override { return static_cast<bool>(_image); }
    void Show(const PicturePtr& picture) override {
        auto decoded = EnginePictureOf(picture);
        engine::Image* image = _image.get();
        // Leaves `shown` false, so a picture that can't be decoded ends in onError while the
        // element exists.
        if (!decoded || !image) return;
        image->SetPicture(decoded);
        // Means the picture is set, not that the fade is over: onLoaded can run while the element
        // is still transparent.
        shown = true;
        if (_fade <= 0 || !image->node() || !image->node()->InWorld()) return;
        engine::Weak<engine::Image> weak(image);
        image->color.a = 0;
        engine::tween::Virtual(
            0, 1, _fade,
            [weak](float v) {
                // Adding 0.5 rounds to the nearest step: v = 0.5 gives 128. The weak reference
                // covers an element destroyed during the fade.
                if (auto* i = weak.get()) i->color.a = std::uint8_t(v * 255.f + 0.5f);
            },
            image)
            .SetEase(engine::Ease::Linear);
    }
    bool shown = false;

private:
    engine::Weak<engine::Image> _image;
    float _fade;
};

}  // namespace

void ImageLoader::Load(const std::string& url, engine::Image* image, float fadeInSeconds,
                       std::function<void(const std::string&)> onError,
                       std::function<void()> onLoaded) {
    HttpManager* http = HttpManager::Instance;
    if (!http) {
        // Reported from inside Load itself, before it returns.
        if (onError) onError("no HTTP client");
        return;
    }
    // Installed on every load: a later client may live at the address of an earlier one.
    http->SetPictureDecoder(DecodeEnginePicture);
    auto target = std::make_shared<ImageTarget>(image, fadeInSeconds);
    http->SendHttpForImage(url, target,
                           [target, onError = std::move(onError), onLoaded = std::move(onLoaded)] {
                               if (target->shown) {
                                   if (onLoaded) onLoaded();
                               } else if (target->Exists() && onError) {
                                   // When the element is gone and no picture was shown, neither
                                   // callback runs.
                                   onError("picture not available");
                               }
                           });
}

void ImageLoader::RemoveCached(const std::string& url) {
    if (HttpManager::Instance) HttpManager::Instance->RemoveCachedImage(url);
}

}  // namespace Trelvani
