#pragma once
// Link buttons: each, when created, adds one click listener to the button of its own node; a
// click hands the address to the operating system's opener. No check, no confirmation.
#include <string>

#include "engine/core/component.h"

namespace Trelvani {

class MainConfig;

// The official account page: the configuration's instagramUrl.
class InstagramBtn : public engine::Component {
    NARVO_COMPONENT(InstagramBtn)
public:
    // Scene-set; read at each click.
    const MainConfig* _mainConfig = nullptr;
    void Awake() override;
};

// The chat with the game's contact: the configuration's whatsAppUrl.
class WABtn : public engine::Component {
    NARVO_COMPONENT(WABtn)
public:
    const MainConfig* _mainConfig = nullptr;
    void Awake() override;
};

// Any other address the scene sets.
class OpenUrlBtn : public engine::Component {
    NARVO_COMPONENT(OpenUrlBtn)
public:
    std::string _url;
    void Awake() override;
};

}  // namespace Trelvani
