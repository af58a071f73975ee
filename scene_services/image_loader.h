#pragma once
// The image loader: shows the picture at an address in an image element, fading it in. Pictures
// come through the REST client's picture download and its cache, so an address is fetched once
// per run unless its cache entry is removed.
#include <functional>
#include <string>

namespace engine {
class Image;
}

namespace Trelvani {

class ImageLoader {
public:
    ImageLoader() = delete;

    // Loads `url` into `image`, fading the image in from transparent over `fadeInSeconds`.
    // `onError` receives a short reason when no picture could be shown (no REST client, the
    // address answered no picture, the bytes are not a picture). A destroyed image is skipped
    // without an error. `onLoaded` runs once the picture is shown.
    static void Load(const std::string& url, engine::Image* image, float fadeInSeconds,
                     std::function<void(const std::string&)> onError = {},
                     std::function<void()> onLoaded = {});
    // Removes one address from the cache, so the next load downloads it again.
    static void RemoveCached(const std::string& url);
};

}  // namespace Trelvani
