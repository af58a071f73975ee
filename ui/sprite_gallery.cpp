/*
 * Resolves a name to a sprite name by a linear scan in which the first matching entry wins, with
 * the default item as the fallback.
 */
#include "ui/sprite_gallery.h"

namespace Trelvani {
namespace {

std::string ToLowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

}  // namespace

const std::string& SpriteGallery::FindImage(std::optional<std::string_view> name,
                                            bool exactName) const {
    if (!name) return _defaultItem.sprite;
    const std::string lowered = ToLowerAscii(*name);
    for (const SpriteItem& item : _spriteItems) {
        // An empty name is found in every entry, so an inexact lookup then gives the first entry's
        // sprite.
        const bool match =
            exactName ? item.name == lowered : item.name.find(lowered) != std::string::npos;
        if (match) return item.sprite;
    }
    return _defaultItem.sprite;
}

}  // namespace Trelvani
