#pragma once
#include <string>
#include <string_view>

namespace Trelvani::Networking {

// Percent-encodes every byte except the unreserved characters (letters, digits, '-', '_', '.',
// '~'), so a value cannot change the query it is placed in.
std::string PercentEncode(std::string_view value);

// <wsUrl>?temp=temp&username=<username>&token=<token>, both values percent-encoded.
std::string BuildConnectionUrl(std::string_view wsUrl, std::string_view username, std::string_view token);

}  // namespace Trelvani::Networking
