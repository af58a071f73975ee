#pragma once
// Avatar pictures: the upload check (a JPEG that decodes, of bounded size and dimensions) and
// the default picture for players who have not uploaded one.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace narvo::server {

inline constexpr size_t kMaxAvatarBytes = 1024 * 1024;
inline constexpr int kMaxAvatarSide = 4096;
// What is stored and served: every accepted picture re-encoded to at most this many pixels a
// side, at this JPEG quality.
inline constexpr int kStoredAvatarSide = 512;
inline constexpr int kStoredAvatarQuality = 80;

inline constexpr std::string_view kAvatarChanged = "Avatar berhasil diganti";
inline constexpr std::string_view kAvatarMissing = "Gambar tidak ditemukan";
inline constexpr std::string_view kAvatarTooLarge = "Ukuran gambar maksimal 1 MB";
inline constexpr std::string_view kAvatarNotJpeg = "Gambar harus berformat JPEG";

enum class AvatarCheck { Ok, TooLarge, NotJpeg };

// Once per process, before the first check (sets up the decoder).
void InitAvatarCodec();

// Reads the frame size from the JPEG markers, then decodes the whole picture.
AvatarCheck CheckAvatar(std::span<const uint8_t> bytes);

// Checks like CheckAvatar, decoding once, and on Ok sets `out` to the picture scaled down to fit
// kStoredAvatarSide (never up) and encoded again: nothing of the upload but its pixels is kept.
AvatarCheck ReencodeAvatar(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);

// Width and height from the start-of-frame marker; false when there is none.
bool JpegDimensions(std::span<const uint8_t> bytes, int& width, int& height);

// A 128x128 JPEG: a plain head-and-shoulders silhouette.
std::vector<uint8_t> MakeDefaultAvatar();

}  // namespace narvo::server
