/*
 * Accepts avatar uploads and serves the stored pictures. An upload goes from the multipart body
 * through a header check, a full decode, scaling and a new JPEG encoding before a storage job
 * saves it. A request for a picture looks up the account, then its avatar, and falls back to a
 * drawn default. That default is built once and kept; Configure forces this at start, which also
 * sets up the codec ahead of the uploads.
 */
#include "server/avatar.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "server/feature.h"
#include "server/multipart.h"
#include "server/url.h"

namespace narvo::server {

void InitAvatarCodec() { IMG_Init(IMG_INIT_JPG); }

// Walks the marker segments from the start-of-image bytes FF D8 to the first frame header,
// decoding no pixels. On false, width and height keep their former values.
bool JpegDimensions(std::span<const uint8_t> b, int& width, int& height) {
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return false;
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return false;
        uint8_t marker = b[i + 1];
        if (marker == 0xFF) {  // fill byte
            ++i;
            continue;
        }
        // These markers stand alone, with no length field after them, so only their two bytes are
        // skipped.
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return false;  // end or scan before any frame header
        // The big-endian length counts its own two bytes but not the marker. FF E0 00 10 gives 16,
        // so the next marker is at i + 18.
        size_t len = (static_cast<size_t>(b[i + 2]) << 8) | b[i + 3];
        if (len < 2 || i + 2 + len > b.size()) return false;
        // C4, C8 and CC lie within the frame range but do not open a frame.
        bool isFrame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            // Seven bytes cover the length, one precision byte, height and width, so the reads up
            // to i + 8 stay inside the segment. Height comes first: 02 00 means 512.
            if (len < 7) return false;
            height = (b[i + 5] << 8) | b[i + 6];
            width = (b[i + 7] << 8) | b[i + 8];
            return true;
        }
        i += 2 + len;
    }
    return false;
}

namespace {
struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The size and frame header are checked before anything is decoded, so a small file that
// claims a huge picture costs nothing.
AvatarCheck Decode(std::span<const uint8_t> bytes, SurfacePtr& out) {
    // This limit also keeps the size within the int that SDL takes below.
    if (bytes.size() > kMaxAvatarBytes) return AvatarCheck::TooLarge;
    int w = 0, h = 0;
    if (!JpegDimensions(bytes, w, h)) return AvatarCheck::NotJpeg;
    // A picture over the side limit is reported as NotJpeg; TooLarge refers to the byte count
    // alone.
    if (w <= 0 || h <= 0 || w > kMaxAvatarSide || h > kMaxAvatarSide) return AvatarCheck::NotJpeg;
    // SDL reads the caller's bytes in place, so they must outlive the decode. The loader leaves
    // the stream open, hence the close on success and failure alike.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return AvatarCheck::NotJpeg;
    SurfacePtr surface(IMG_LoadJPG_RW(rw));
    SDL_RWclose(rw);
    // The limits were tested on the header's numbers, so the decoded surface must have exactly
    // that size.
    if (!surface || surface->w != w || surface->h != h) return AvatarCheck::NotJpeg;
    out = std::move(surface);
    return AvatarCheck::Ok;
}

// Returns an empty vector on failure. The memory stream cannot grow, so the buffer has to hold the
// whole file: 512 x 512 gives 786432 + 65536 = 851968 bytes.
std::vector<uint8_t> EncodeJpeg(SDL_Surface* surface, int quality) {
    // A baseline JPEG of at most 512 x 512 pixels stays far below this.
    std::vector<uint8_t> buffer(size_t(surface->w) * size_t(surface->h) * 3 + 64 * 1024);
    std::vector<uint8_t> out;
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (!rw) return out;
    // The 0 keeps the stream open after saving, because its position afterwards is the number of
    // bytes written.
    if (IMG_SaveJPG_RW(surface, rw, 0, quality) == 0) {
        auto written = SDL_RWtell(rw);
        if (written > 0) out.assign(buffer.begin(), buffer.begin() + written);
    }
    SDL_RWclose(rw);
    return out;
}
}  // namespace

AvatarCheck CheckAvatar(std::span<const uint8_t> bytes) {
    SurfacePtr surface;
    return Decode(bytes, surface);
}

AvatarCheck ReencodeAvatar(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
    out.clear();
    SurfacePtr decoded;
    if (auto check = Decode(bytes, decoded); check != AvatarCheck::Ok) return check;
    // The linear stretch needs 32-bit surfaces of one format on both sides. The decoded surface is
    // released right after, since at 4096 x 4096 the converted copy alone takes 64 MiB.
    SurfacePtr rgb(SDL_ConvertSurfaceFormat(decoded.get(), SDL_PIXELFORMAT_XRGB8888, 0));
    decoded.reset();
    if (!rgb) return AvatarCheck::NotJpeg;
    const int longest = std::max(rgb->w, rgb->h);
    // The longer side becomes 512 and the other follows: 4096 x 1024 scales by 0.125 to 512 x 128.
    // A 4096 x 1 strip would round to height 0, so each side is kept at 1 or more.
    if (longest > kStoredAvatarSide) {
        const double scale = double(kStoredAvatarSide) / longest;
        const int w = std::max(1, int(std::lround(rgb->w * scale)));
        const int h = std::max(1, int(std::lround(rgb->h * scale)));
        SurfacePtr scaled(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_XRGB8888));
        if (!scaled || SDL_SoftStretchLinear(rgb.get(), nullptr, scaled.get(), nullptr) != 0)
            return AvatarCheck::NotJpeg;
        rgb = std::move(scaled);
    }
    out = EncodeJpeg(rgb.get(), kStoredAvatarQuality);
    return out.empty() ? AvatarCheck::NotJpeg : AvatarCheck::Ok;
}

// Returns an empty vector on failure, which Configure turns into an error at start.
std::vector<uint8_t> MakeDefaultAvatar() {
    constexpr int kSide = 128;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return {};
    auto put = [&](int x, int y, uint8_t r, uint8_t g, uint8_t bl) {
        // Rows are pitch bytes apart, which may be more than three bytes per pixel times the
        // width.
        auto* p = static_cast<uint8_t*>(s->pixels) + y * s->pitch + x * 3;
        p[0] = r;
        p[1] = g;
        p[2] = bl;
    };
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // The head is a circle of radius 24 around (64, 50). The body circle of radius 50 is
            // centred on row 128, just below the last row, so only its upper part shows, from row
            // 78 down.
            int dxh = x - 64, dyh = y - 50;
            int dxb = x - 64, dyb = y - 128;
            bool head = dxh * dxh + dyh * dyh <= 24 * 24;
            bool body = dxb * dxb + dyb * dyb <= 50 * 50;
            if (head || body) {
                put(x, y, 0xF2, 0xE6, 0xD0);
            } else {
                put(x, y, 0x3A, 0x6E, 0xA5);
            }
        }
    }
    std::vector<uint8_t> out;
    size_t cap = 64 * 1024;
    std::vector<uint8_t> buffer(cap);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    if (rw && IMG_SaveJPG_RW(s, rw, 0, 85) == 0) {
        auto written = SDL_RWtell(rw);
        if (written > 0) out.assign(buffer.begin(), buffer.begin() + written);
    }
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

namespace {
using nlohmann::json;

// Made once, on first use.
const std::vector<uint8_t>& DefaultAvatar() {
    // C++ runs this initialiser once even if several threads arrive together, and the codec is set
    // up before the first encoding.
    static const std::vector<uint8_t> picture = [] {
        InitAvatarCodec();
        return MakeDefaultAvatar();
    }();
    return picture;
}

RestResponse ChangeAvatar(const RestCall& call) {
    const RestRequest& req = call.request;
    const int64_t playerId = call.playerId;
    const std::string& username = call.username;
    // Each outcome in this handler is status 200; the flag tells them apart, and the address is
    // empty on a refusal.
    auto answer = [&](bool ok, std::string_view message) {
        std::string url = ok ? AvatarBase(req.host, "127.0.0.1") + username : "";
        return JsonResponse(200, {{"success", ok}, {"imageUrl", url}, {"message", message}});
    };
    auto boundary = MultipartBoundary(req.contentType);
    if (!boundary) return answer(false, kAvatarMissing);
    auto part = FindFormPart(req.body, *boundary, "file");
    if (!part || part->body.empty()) return answer(false, kAvatarMissing);
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(part->body.data()),
                                   part->body.size());
    // Only the re-encoded picture is stored and served, never the upload's own bytes.
    std::vector<uint8_t> jpeg;
    switch (ReencodeAvatar(bytes, jpeg)) {
        case AvatarCheck::TooLarge:
            return answer(false, kAvatarTooLarge);
        case AvatarCheck::NotJpeg:
            return answer(false, kAvatarNotJpeg);
        case AvatarCheck::Ok:
            break;
    }
    // Decoding and encoding are finished by now, so the storage job only saves.
    call.storage.Call(call.playerId, [&](StorageContext& ctx) {
        ctx.Store().SaveAvatar(playerId, jpeg, ctx.GameRules().Now());
    });
    spdlog::info("avatar changed: {}", username);
    return answer(true, kAvatarChanged);
}

// GET "/avatars/<username>": the stored picture, the default one, or 404 for nobody.
RestResponse Avatar(const RestCall& call) {
    std::string username = NormalizeUsername(call.tail);
    // Three outcomes share one result: nullopt for an unknown name, an empty vector for an account
    // without a picture, else the stored bytes.
    auto picture = call.storage.Call(
        call.playerId, [&](StorageContext& ctx) -> std::optional<std::vector<uint8_t>> {
            auto creds = ctx.Store().FindCredentials(username);
            if (!creds) return std::nullopt;
            auto avatar = ctx.Store().FindAvatar(creds->id);
            return avatar ? std::move(*avatar) : std::vector<uint8_t>{};
        });
    if (!picture) return RefusalResponse(404, "not found");
    return JpegResponse(picture->empty() ? DefaultAvatar() : *picture);
}

void Configure(const FeatureStart&) {
    if (DefaultAvatar().empty()) throw std::runtime_error("default avatar could not be made");
}

constexpr EndpointDecl kEndpoints[] = {
    {"/avatar/change-avatar", Access::Credentials, ChangeAvatar, RunOn::Pictures},
    {"/avatars/", Access::PublicGet, Avatar},
};
}  // namespace

NARVO_DEFINE_FEATURE(avatar) = {.name = "avatar", .endpoints = kEndpoints, .configure = Configure};

}  // namespace narvo::server
