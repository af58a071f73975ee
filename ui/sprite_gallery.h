#pragma once
// Sprite galleries: assets that map names to pictures (sprite names). `SpritesGallerySO` holds
// general item and icon pictures, `ChampHeroGallerySO` the champs heroes; both look up the same
// way.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Trelvani {

struct SpriteItem {
    std::string name;    // kept in lower case by whoever fills the gallery, so lookups can match
    std::string sprite;  // sprite name
};

class SpriteGallery {
public:
    // The picture for `name`. An absent name gives the default picture. Otherwise the name is
    // lower-cased and compared with the entries in order: equal to the entry's name when
    // `exactName`, else contained in it (ordinal; the entry's name is not lowered). No match: the
    // default picture.
    const std::string& FindImage(std::optional<std::string_view> name, bool exactName) const;

    SpriteItem _defaultItem;
    std::vector<SpriteItem> _spriteItems;
};

class SpritesGallerySO : public SpriteGallery {};
class ChampHeroGallerySO : public SpriteGallery {};

}  // namespace Trelvani
