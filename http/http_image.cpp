#include "http/http_image.h"

#include <string>

namespace Trelvani {
namespace {

// A weak handle on an image element: "if the image still exists" is a null check.
class ImageElementTarget final : public PictureTarget {
public:
    explicit ImageElementTarget(engine::Weak<engine::Image> image) : image_(std::move(image)) {}
    bool Exists() const override { return static_cast<bool>(image_); }
    void Show(const PicturePtr& picture) override {
        engine::Image* image = image_.get();
        if (!image) return;
        // A cache entry made by another kind of target holds no engine picture: nothing to show.
        if (auto p = EnginePictureOf(picture)) image->SetPicture(std::move(p));
    }

private:
    engine::Weak<engine::Image> image_;
};

}  // namespace

PicturePtr DecodeEnginePicture(std::string_view bytes) {
    auto picture = engine::DecodePicture(std::string(bytes));
    if (!picture) return nullptr;
    return std::make_shared<EnginePicture>(std::move(picture));
}

void HttpClient::SendHttpForImage(const std::string& url, engine::Weak<engine::Image> image,
                                  std::function<void()> callback) {
    LoadPicture(url, std::make_shared<ImageElementTarget>(std::move(image)), std::move(callback),
                DecodeEnginePicture);
}

}  // namespace Trelvani
