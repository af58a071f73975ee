#pragma once
// The process-wide assets every scene's components point at: the deployment configuration, the
// credential holder and the sound settings. They live for the whole run.
#include "shell/main_config.h"
#include "shell/setting_so.h"
#include "shell/user_credential_so.h"

namespace Trelvani {

struct GameAssets {
    MainConfig mainConfig;
    UserCredentialSO userCredential;
    SettingSO setting;
};

GameAssets& Assets();

}  // namespace Trelvani
