#pragma once
// Picture downloads into the engine's image elements: HttpClient::SendHttpForImage with an
// engine::Weak<engine::Image> (declared in http_client.h) decodes with engine::DecodePicture and
// shows the result with Image::SetPicture. The cache of HttpClient keeps the decoded picture for
// the address, so a second load of it is served synchronously and shares the picture (and its
// texture).
#include <memory>
#include <string_view>

#include "engine/core/weak.h"
#include "engine/gfx/picture.h"
#include "engine/gfx/widgets.h"
#include "http/http_client.h"

namespace Trelvani {

// What the cache holds for an image element.
class EnginePicture final : public DecodedPicture {
public:
    explicit EnginePicture(std::shared_ptr<engine::Picture> p) : picture(std::move(p)) {}
    std::shared_ptr<engine::Picture> picture;
};

// engine::DecodePicture wrapped for the cache; null when the bytes are not a picture.
PicturePtr DecodeEnginePicture(std::string_view bytes);

// The picture an image element shows, when it came through the cache (else null).
inline std::shared_ptr<engine::Picture> EnginePictureOf(const PicturePtr& cached) {
    auto* p = dynamic_cast<const EnginePicture*>(cached.get());
    return p ? p->picture : nullptr;
}

}  // namespace Trelvani
