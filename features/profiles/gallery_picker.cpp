/*
 * Lets the player pick a picture from a folder, behind a stored consent. A caller checks the
 * permission, requests it if needed, then asks for an image; each request parks a callback that
 * the panel's buttons later answer through Decide or Finish. The list made when the picker opens
 * is also the one a chosen index refers to. One instance at a time is reachable through a
 * file-level pointer set in Awake.
 */
#include "features/profiles/gallery_picker.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/base/kv_store.h"
#include "engine/base/log.h"
#include "engine/core/launch_options.h"
#include "engine/core/node.h"
#include "features/profiles/avatar_picture.h"
#include "features/profiles/profiles_feature.h"

namespace Trelvani {
namespace {

GalleryPicker* g_instance = nullptr;

std::string Lower(std::string s) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // non-ASCII bytes, hence the cast to unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The answer of `xdg-user-dir PICTURES`, or empty.
std::string XdgPicturesDir() {
    // Errors of the command are discarded, so a system without it yields an empty answer and
    // PicturesDir falls back.
    FILE* pipe = popen("xdg-user-dir PICTURES 2>/dev/null", "r");
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

GalleryPicker* GalleryPicker::Instance() { return g_instance; }

void GalleryPicker::Awake() {
    g_instance = this;
    // A refusal is for the one request it answered; an earlier build kept it for good, which
    // locked the avatar change with no way back. Such a stored refusal is dropped here.
    auto& store = engine::KeyValueStore::Default();
    if (store.HasKey(kPermissionKey) &&
        store.GetInt(kPermissionKey, 0) == static_cast<int>(Permission::Denied)) {
        store.DeleteKey(kPermissionKey);
        store.Save();
    }
}

void GalleryPicker::OnDestroy() {
    // Another picker may have taken the pointer in its own Awake; only the current holder clears
    // it.
    if (g_instance == this) g_instance = nullptr;
}

GalleryPicker::Permission GalleryPicker::CheckPermission() {
    auto& store = engine::KeyValueStore::Default();
    if (!store.HasKey(kPermissionKey)) return Permission::ShouldAsk;
    const int stored = store.GetInt(kPermissionKey, static_cast<int>(Permission::ShouldAsk));
    if (stored == static_cast<int>(Permission::Granted)) return Permission::Granted;
    if (stored == static_cast<int>(Permission::Denied)) return Permission::Denied;
    // A stored number outside the known decisions counts as undecided, so the player is asked
    // again.
    return Permission::ShouldAsk;
}

void GalleryPicker::RequestPermission(PermissionCallback done) {
    // The callback is stored before the panel shows, since Decide takes it from this field.
    _permissionDone = std::move(done);
    if (auto* panel = _consentPanel.get()) {
        panel->SetActive(true);
    } else {
        // With no panel to ask in, the request is answered at once with ShouldAsk, and nothing is
        // stored.
        Decide(Permission::ShouldAsk);
    }
}

void GalleryPicker::AllowPermission() { Decide(Permission::Granted); }
void GalleryPicker::DenyPermission() { Decide(Permission::Denied); }

void GalleryPicker::Decide(Permission decision) {
    // Only a grant is kept: after a refusal the next avatar change asks again, as a phone asks
    // again until the player grants it.
    if (decision == Permission::Granted) {
        auto& store = engine::KeyValueStore::Default();
        store.SetInt(kPermissionKey, static_cast<int>(decision));
        store.Save();
    }
    if (auto* panel = _consentPanel.get()) panel->SetActive(false);
    // The callback is moved out and the field cleared before the call, so a callback that starts a
    // new request does not have its own callback wiped, and a second press finds nothing to
    // answer.
    auto done = std::move(_permissionDone);
    _permissionDone = nullptr;
    if (done) done(decision);
}

GalleryPicker::Permission GalleryPicker::GetImageFromGallery(MediaPickCallback done,
                                                             const std::string& title,
                                                             const std::string& mime) {
    (void)title;
    (void)mime;  // the folder holds pictures only
    const Permission permission = CheckPermission();
    if (permission != Permission::Granted) {
        // This refuses without opening the consent panel; asking the player is left to the caller,
        // who sees the reason in the returned state.
        if (done) done(std::nullopt);
        return permission;
    }
    _pickDone = std::move(done);
    // The folder is read anew on each opening, so pictures added since the last time appear.
    _listed = ListPictures(PicturesDir());
    if (auto* grid = _grid.get()) profiles_layout::FillPictureGrid(grid, this, _listed);
    if (auto* panel = _pickerPanel.get()) panel->SetActive(true);
    return permission;
}

void GalleryPicker::ChoosePicture(int index) {
    // An index outside the list is ignored, and the picker stays open with its callback still
    // waiting.
    if (index < 0 || index >= static_cast<int>(_listed.size())) return;
    Finish(_listed[static_cast<size_t>(index)]);
}

void GalleryPicker::ClosePicker() { Finish(std::nullopt); }

void GalleryPicker::Finish(std::optional<std::string> path) {
    if (auto* panel = _pickerPanel.get()) panel->SetActive(false);
    // Same order as in Decide: the panel is hidden and the field emptied first, so the callback
    // may open the picker again.
    auto done = std::move(_pickDone);
    _pickDone = nullptr;
    if (done) done(std::move(path));
}

std::string GalleryPicker::PicturesDir() {
    const std::string& flag = engine::CurrentLaunchOptions().picturesDir;
    if (!flag.empty()) return flag;
    const char* homeEnv = std::getenv("HOME");
    // Trailing slashes are cut from both paths so that they compare equal: with a home of
    // "/home/u" and an answer of "/home/u/", the result is "/home/u/Pictures". The size test keeps
    // a bare "/" intact.
    std::string home = homeEnv ? homeEnv : "";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    std::string xdg = XdgPicturesDir();
    while (xdg.size() > 1 && xdg.back() == '/') xdg.pop_back();
    if (!xdg.empty() && xdg != home) return xdg;
    return home + "/Pictures";
}

std::vector<std::string> GalleryPicker::ListPictures(const std::string& dir) {
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    if (ec) return found;
    for (const auto& entry : it) {
        std::error_code fileEc;
        // Links to regular files pass this test too, while folders and entries that cannot be
        // examined are skipped.
        if (!entry.is_regular_file(fileEc)) continue;
        // "A.JPG" gives ".jpg" and is listed; a file named just ".png" has no extension and is
        // not.
        const std::string ext = Lower(entry.path().extension().string());
        if (ext == ".png" || ext == ".jpg" || ext == ".jpeg")
            found.push_back(entry.path().string());
    }
    // Directory order is unspecified, so sorting must come before the cut: of 30 pictures, the
    // first 24 by path remain.
    std::sort(found.begin(), found.end());
    if (found.size() > static_cast<size_t>(kMaxPictures)) found.resize(kMaxPictures);
    return found;
}

}  // namespace Trelvani
