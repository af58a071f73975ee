#pragma once
// The gallery picker of the desktop game: an in-game panel that lists the PNG and JPEG pictures
// of the player's pictures folder as thumbnails. Choosing one returns its path, closing returns
// none. Reading the folder needs the player's consent, asked in a small panel (allow / deny): a
// grant is stored in the key-value store, a refusal answers only the request it was asked for,
// so the next avatar change asks again.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/weak.h"

namespace engine {
class Node;
}

namespace Trelvani {

class GalleryPicker : public engine::Component {
    NARVO_COMPONENT(GalleryPicker)
public:
    enum class Permission { Denied = 0, Granted = 1, ShouldAsk = 2 };
    using PermissionCallback = std::function<void(Permission)>;
    using MediaPickCallback = std::function<void(std::optional<std::string> path)>;

    // The key-value store key holding the decision (an int of Permission; absent: not decided).
    static constexpr const char* kPermissionKey = "gallery.readPermission";
    // Most pictures listed at once (the first by name).
    static constexpr int kMaxPictures = 24;

    // Scene-set.
    engine::Weak<engine::Node> _consentPanel;
    engine::Weak<engine::Node> _pickerPanel;
    engine::Weak<engine::Node> _grid;  // where the thumbnails go

    static GalleryPicker* Instance();

    // The stored decision; ShouldAsk on a new install.
    static Permission CheckPermission();
    // Asks the player (the consent panel); `done` receives the decision. A request while one is
    // open replaces its callback.
    void RequestPermission(PermissionCallback done);
    // Lists the pictures and shows the panel; `done` receives the chosen path, or none when the
    // panel is closed. Returns the permission state (the panel opens only when granted; otherwise
    // `done` receives none at once).
    Permission GetImageFromGallery(MediaPickCallback done, const std::string& title,
                                   const std::string& mime);

    // The consent panel's and the picker panel's controls.
    void AllowPermission();
    void DenyPermission();
    void ChoosePicture(int index);
    void ClosePicker();

    // The folder listed: the --pictures flag, else `xdg-user-dir PICTURES` (unless that names
    // the home folder itself, its answer when no pictures folder is set), else ~/Pictures.
    static std::string PicturesDir();
    // The PNG and JPEG files of `dir` (by extension, any case), sorted by name, at most
    // kMaxPictures. A missing or unreadable folder lists nothing.
    static std::vector<std::string> ListPictures(const std::string& dir);

    void Awake() override;
    void OnDestroy() override;

    const std::vector<std::string>& Listed() const { return _listed; }

private:
    void Decide(Permission decision);
    void Finish(std::optional<std::string> path);

    PermissionCallback _permissionDone;
    MediaPickCallback _pickDone;
    std::vector<std::string> _listed;
};

}  // namespace Trelvani
