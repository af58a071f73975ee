#pragma once
// Player reports ("/report", with credentials): one player names another and a reason; the
// report is stored for the operator when the target exists and is not the reporter.
#include <cstddef>
#include <string_view>

namespace narvo::server {

inline constexpr std::string_view kReportTargetMissing = "pemain tidak ditemukan";
inline constexpr std::string_view kReportInvalid = "laporan tidak valid";
inline constexpr size_t kMaxReportReasonBytes = 500;

}  // namespace narvo::server
