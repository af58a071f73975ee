#pragma once
// The player's profile and push token: "fetch-profile", "submit-profile" and "update-fcm".
#include <cstddef>
#include <string_view>

namespace narvo::server {

inline constexpr std::string_view kNicknameTooLong = "nickname maksimal 30 karakter";
inline constexpr std::string_view kProfileSaved = "Profil tersimpan.";
inline constexpr std::string_view kNicknameInvalid = "nickname tidak boleh berisi karakter kontrol";
inline constexpr std::string_view kPhoneInvalid =
    "nomor telepon hanya boleh angka, maksimal 15 digit";
inline constexpr size_t kMaxFcmTokenBytes = 4096;

}  // namespace narvo::server
