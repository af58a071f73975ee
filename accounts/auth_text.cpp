#include "accounts/auth_text.h"

#include "engine/base/utf8.h"

namespace Trelvani {

std::size_t Utf16Length(std::string_view s) { return engine::utf8::Utf16Length(s); }

}  // namespace Trelvani
