/*
 * Draws three JPEG pictures in memory and serves them over HTTP, with the day number choosing
 * which one is named to a client. Configure fills tipPictures unless the option turns tips off;
 * Tips, TipPicture and StarTipUrl then just read that vector, and an empty one means that no tips
 * are served. Tips turns the clock into an index and an address, and TipPicture turns the tail of
 * such an address back into an index. A picture's position in the vector is therefore part of its
 * public address.
 */
#include "server/tips.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>

#include "server/feature.h"
#include "server/url.h"

namespace narvo::server {
namespace {

struct Rgb {
    uint8_t r, g, b;
};

// Draws one picture from a shape test: `inside(x, y)` gives the colour index of a pixel
// (0: background), then encodes it.
template <class Shape>
std::vector<uint8_t> DrawPicture(const std::vector<Rgb>& colours, Shape&& shape) {
    constexpr int kSide = kTipPictureSide;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return {};
    for (int y = 0; y < kSide; ++y) {
        // Rows are `pitch` bytes apart, which SDL may pad beyond the 1536 bytes that 512 RGB
        // pixels take.
        auto* row = static_cast<uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < kSide; ++x) {
            // The origin moves to the centre: both coordinates run from -256 to 255, and negative
            // y is the upper half.
            size_t index = shape(float(x) - kSide / 2.f, float(y) - kSide / 2.f);
            // An index past the palette falls back to colour 0, so `colours` must hold at least
            // one entry.
            const Rgb& c = colours[index < colours.size() ? index : 0];
            row[x * 3] = c.r;
            row[x * 3 + 1] = c.g;
            row[x * 3 + 2] = c.b;
        }
    }
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(512 * 1024);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The 0 keeps `rw` open after saving, because SDL_RWtell still has to read the number of bytes
    // written from it.
    if (rw && IMG_SaveJPG_RW(s, rw, 0, 85) == 0) {
        auto written = SDL_RWtell(rw);
        if (written > 0) out.assign(buffer.begin(), buffer.begin() + written);
    }
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
}

bool InCircle(float x, float y, float cx, float cy, float r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

// A five-pointed star of outer radius `r` around the origin, one point up: the ten corners
// alternate between r and 0.4 r, and a pixel is inside by the even-odd rule.
bool InStar(float x, float y, float r) {
    const float kPi = 3.14159265f;
    float px[10], py[10];
    for (int i = 0; i < 10; ++i) {
        const float radius = i % 2 == 0 ? r : 0.4f * r;
        // Corner 0 lies at -90 degrees, which is up because y grows downwards; each next corner is
        // 36 degrees further. With r = 200 the odd corners lie at radius 80.
        const float angle = -kPi / 2 + float(i) * kPi / 5;
        px[i] = radius * std::cos(angle);
        py[i] = radius * std::sin(angle);
    }
    bool inside = false;
    // j trails i and starts at 9, so the edge that closes the outline is tested too.
    for (int i = 0, j = 9; i < 10; j = i++) {
        // Just the edges that straddle y count, which also keeps the divisor from being zero. For
        // r = 200 the centre (0, 0) has one edge to its right, at about x = 109, so it toggles
        // once and is inside.
        if ((py[i] > y) != (py[j] > y) &&
            x < (px[j] - px[i]) * (y - py[i]) / (py[j] - py[i]) + px[i])
            inside = !inside;
    }
    return inside;
}

}  // namespace

// StarTipUrl refers to the star by index 2, so a new picture belongs at the end of the list.
std::vector<std::vector<uint8_t>> MakeTipPictures() {
    const Rgb night{0x1E, 0x22, 0x4A}, gold{0xF2, 0xC1, 0x3A}, cream{0xF2, 0xE6, 0xD0},
        red{0xC8, 0x3A, 0x3A}, blue{0x3A, 0x6E, 0xA5}, green{0x4C, 0xA8, 0x5A};
    std::vector<std::vector<uint8_t>> pictures;
    // Spin: three reels in a frame, the spin button below and an energy bar on top.
    pictures.push_back(
        DrawPicture({night, gold, cream, red, green}, [](float x, float y) -> size_t {
            // The bar is 400 wide and green up to x = 80, so it looks 70 percent full.
            if (y > -220 && y < -190 && x > -200 && x < 200) return x < 80 ? 4 : 2;
            if (InCircle(x, y, 0, 170, 60)) return 3;
            if (y > -140 && y < 80 && x > -210 && x < 210) {
                for (float cx : {-140.f, 0.f, 140.f})
                    if (x > cx - 60 && x < cx + 60 && y > -120 && y < 60) return 2;
                return 1;
            }
            return 0;
        }));
    // Shield: a shield that keeps the raids away.
    pictures.push_back(DrawPicture({night, blue, cream, gold}, [](float x, float y) -> size_t {
        // The half width is 170 above the centre and shrinks to a point at y = 200: at y = 100 it
        // is 85, and the field inside the 24 wide rim reaches 61.
        float half = y < 0 ? 170 : 170 * (1 - y / 200);
        if (y > -200 && y < 200 && std::fabs(x) < half) {
            if (std::fabs(x) < half - 24 && y > -176 && y < 176 - 24) {
                if (std::fabs(x) < 20 || (y > -80 && y < -40)) return 3;
                return 1;
            }
            return 2;
        }
        return 0;
    }));
    // Stars: the big star that grows with every spin.
    pictures.push_back(DrawPicture({night, gold, cream}, [](float x, float y) -> size_t {
        if (InStar(x, y, 200)) return 1;
        if (InCircle(x, y, -170, -170, 16) || InCircle(x, y, 180, -150, 12) ||
            InCircle(x, y, 160, 190, 14))
            return 2;
        return 0;
    }));
    return pictures;
}

size_t TipOfDay(int64_t unixSeconds, size_t count) {
    if (count == 0) return 0;
    // Second 172800 is day 2 and shows picture 2 of 3; second 259200 is day 3 and starts again at
    // picture 0.
    int64_t day = unixSeconds / 86400;
    // A negative day would turn into a huge number in the cast to size_t.
    if (day < 0) day = 0;
    return static_cast<size_t>(day) % count;
}

int TipIndex(std::string_view tail, size_t count) {
    constexpr std::string_view kSuffix = ".jpg";
    // The limit of 8 leaves one to four digits before the suffix, so `value` stays at or below
    // 9999 and cannot overflow.
    if (tail.size() <= kSuffix.size() || tail.size() > 8 ||
        tail.substr(tail.size() - kSuffix.size()) != kSuffix)
        return -1;
    std::string_view digits = tail.substr(0, tail.size() - kSuffix.size());
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return static_cast<size_t>(value) < count ? value : -1;
}

namespace {
// The tip pictures served at "/tips/<n>.jpg"; none: "/public/tips" names no picture. Drawn at
// start, before serving.
std::vector<std::vector<uint8_t>> tipPictures;

// No credentials: the tip of the day is public.
RestResponse Tips(const RestCall& call) {
    if (tipPictures.empty()) return JsonResponse(200, {{"imageUrl", ""}});
    // The day comes from the game rules' clock, the one that daily rewards and videos also use.
    const int64_t now =
        call.storage.Call(call.playerId, [](StorageContext& ctx) { return ctx.GameRules().Now(); });
    const size_t index = TipOfDay(now, tipPictures.size());
    return JsonResponse(200, {{"imageUrl", TipsBase(call.request.host, "127.0.0.1") +
                                               std::to_string(index) + ".jpg"}});
}

RestResponse TipPicture(const RestCall& call) {
    const int index = TipIndex(call.tail, tipPictures.size());
    // The sign is tested first, since -1 cast to size_t would index far outside the vector. A
    // picture that failed to encode keeps its index and answers 404.
    if (index < 0 || tipPictures[size_t(index)].empty()) return RefusalResponse(404, "not found");
    return JpegResponse(tipPictures[size_t(index)]);
}

void Configure(const FeatureStart& start) {
    if (start.options.features.Read<TipsSettings>().serve) tipPictures = MakeTipPictures();
}

constexpr EndpointDecl kEndpoints[] = {
    {"/public/tips", Access::Public, Tips},
    {"/tips/", Access::PublicGet, TipPicture},
};

constexpr OptionDecl kOptions[] = {
    {"no-tips", "", "no tip of the day (the tips answer has an empty address)",
     [](Options& o, const std::string&) -> std::optional<std::string> {
         o.features.Get<TipsSettings>().serve = false;
         return std::nullopt;
     }},
};
}  // namespace

std::string StarTipUrl(std::string_view host) {
    return tipPictures.size() > 2 ? TipsBase(host, "127.0.0.1") + "2.jpg" : std::string();
}

NARVO_DEFINE_FEATURE(tips) = {
    .name = "tips", .endpoints = kEndpoints, .options = kOptions, .configure = Configure};

}  // namespace narvo::server
