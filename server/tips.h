#pragma once
// The tip of the day: a few tip pictures the back end draws itself at start-up and serves at
// "/tips/<n>.jpg", one of them named by "/public/tips" each day (day number since the epoch,
// modulo their count).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace narvo::server {

inline constexpr int kTipPictureSide = 512;

// The tip pictures: a spin with its energy, a shield against raids, a star for play. JPEG
// bytes; an entry is empty when encoding failed.
std::vector<std::vector<uint8_t>> MakeTipPictures();

// The index of the tip shown on the day of `unixSeconds`, for `count` (> 0) pictures.
size_t TipOfDay(int64_t unixSeconds, size_t count);

// The picture index of a "/tips/<n>.jpg" path tail such as "2.jpg"; -1 when it names none.
int TipIndex(std::string_view tail, size_t count);

struct TipsSettings {
    bool serve = true;  // false (--no-tips): no tip of the day
};

// The address of the star picture (the prize event's picture) for a Host header; empty when no
// tips are served.
std::string StarTipUrl(std::string_view hostHeader);

}  // namespace narvo::server
