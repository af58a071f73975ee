#pragma once
// The social platform: its SDK is started once per run and told of the app's activation, so
// that the platform can count installs and starts. It shows nothing. A phone build puts the
// vendor's SDK behind SocialPlatformSdk; the desktop build uses LocalSocialPlatformSdk.
#include <functional>
#include <memory>

namespace Trelvani {

class SocialPlatformSdk {
public:
    virtual ~SocialPlatformSdk() = default;
    virtual bool IsInitialized() const = 0;
    // onInitComplete once the platform is ready; onGameCovered(true) while the platform's own
    // screens cover the game (the game may pause), onGameCovered(false) when they are gone.
    virtual void Init(std::function<void()> onInitComplete,
                      std::function<void(bool)> onGameCovered) = 0;
    virtual void ActivateApp() = 0;
};

// Initializes at once (the completion callback runs inside Init) and counts activations.
class LocalSocialPlatformSdk : public SocialPlatformSdk {
public:
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInitComplete,
              std::function<void(bool)> onGameCovered) override;
    void ActivateApp() override { ++activations_; }

    int InitCount() const { return initCount_; }
    int Activations() const { return activations_; }

private:
    bool initialized_ = false;
    int initCount_ = 0;
    int activations_ = 0;
};

// A plain object, built once by the start-up scene. The first one registers itself as Instance
// and starts the SDK; a later one changes nothing. Instance is never cleared while the
// registered object lives.
class SocialPlatformManager {
public:
    static SocialPlatformManager* Instance;

    explicit SocialPlatformManager(SocialPlatformSdk* sdk);
    ~SocialPlatformManager();
    SocialPlatformManager(const SocialPlatformManager&) = delete;
    SocialPlatformManager& operator=(const SocialPlatformManager&) = delete;

    void ActivateApp();
    void OnHideGame(bool isGameShown);

private:
    SocialPlatformSdk* _sdk;
};

// Builds the process's manager with the local SDK on the first call; later calls do nothing.
void StartSocialPlatform();

}  // namespace Trelvani
