/*
 * Tells two failures apart from what OtherKey returns: a null pointer means no such key and falls
 * back silently, an empty optional means a wrong type and is logged first.
 */
#include "shell/config_text.h"

#include "engine/base/log.h"
#include "shell/main_config.h"

namespace Trelvani {

std::string ConfigText::Read(const MainConfig* config) const {
    const std::optional<std::string>* value = config ? config->OtherKey(key) : nullptr;
    if (!value) return std::string(fallback);
    if (!*value) {
        engine::log::Warning("configuration key \"{}\" is not a text: ignored", key);
        return std::string(fallback);
    }
    return **value;
}

}  // namespace Trelvani
