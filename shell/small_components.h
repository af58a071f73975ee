#pragma once
// Small shared components: a button that loads a scene, one that quits, one that opens an
// address with the system, and a text that shows the application version.
#include <string>

#include "engine/core/component.h"

namespace Trelvani {

// Registers its click handler on the Button of its own node when created.
class LoadSceneButton : public engine::Component {
    NARVO_COMPONENT(LoadSceneButton)
public:
    std::string _sceneName;  // scene-set
    void Awake() override;
};

class QuitGameButton : public engine::Component {
    NARVO_COMPONENT(QuitGameButton)
public:
    void Awake() override;
};

// Opens `_url` with the system (the forced-update panel's way to the store page).
class OpenUrlButton : public engine::Component {
    NARVO_COMPONENT(OpenUrlButton)
public:
    std::string _url;  // scene-set
    void Awake() override;
    void OpenUrl();
};

// Sets the Text of its own node to "v" and the version name when it starts.
class ApplicationVersionText : public engine::Component {
    NARVO_COMPONENT(ApplicationVersionText)
public:
    void Start() override;
};

}  // namespace Trelvani
