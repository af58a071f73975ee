#pragma once
// Platform services: version name, data directory, opening addresses with the system, quit and
// application focus. Main thread, except where noted.
#include <functional>
#include <string>
#include <vector>

#include "engine/base/event.h"

namespace engine::platform {

// The project version from CMake ("1.0.0").
std::string VersionName();

// The directory the client writes into. Until SetDataDir is called it is DefaultDataDir().
// The directory is created (mode 0700, parents too) when it is set or first asked for.
std::string DataDir();
// Returns false, with a log line, when the directory cannot be created; it is used anyway, so
// the stores fall back on their own error paths.
bool SetDataDir(const std::string& dir);
// $XDG_DATA_HOME/narvo when XDG_DATA_HOME is an absolute path, else $HOME/.local/share/narvo.
std::string DefaultDataDir();
// The installed game's read-only files (assets, default configuration): "share/narvo" beside
// the directory that holds the running executable (bin/ or games/ of the install prefix), when
// it has an assets/ folder; empty when the executable does not run from an installed tree (a
// build directory).
std::string InstalledShareDir();
// Where a player's own configuration lives: $XDG_CONFIG_HOME/narvo when XDG_CONFIG_HOME is an
// absolute path, else $HOME/.config/narvo. Nothing is created.
std::string UserConfigDir();
// Where the game keeps what it can make again (rasterized sprites): $XDG_CACHE_HOME/narvo when
// XDG_CACHE_HOME is an absolute path, else $HOME/.cache/narvo. Nothing is created.
std::string UserCacheDir();
// Creates dir and missing parents with mode 0700. True when dir is a directory afterwards.
bool MakeDirs(const std::string& dir);
// Takes group and other permissions off an existing directory of ours (one log line when it
// had them), so the data directory is 0700 however it was made.
void TightenDir(const std::string& dir);

// Hands an address to the system opener ("xdg-open", an argument vector, no shell) without
// waiting for it, and records it in OpenedUrls(). Headless, it records only. Only absolute
// addresses of the schemes http, https, mailto, tel, whatsapp, market, itms-apps and instagram,
// without spaces or control characters, are handed over; anything else is refused with a log
// line, not recorded, and the call returns false.
bool OpenURL(const std::string& url);
std::vector<std::string> OpenedUrls();
void ClearOpenedUrls();
void SetHeadless(bool headless);
bool Headless();
// The program OpenURL runs (default "xdg-open", looked up on PATH); tests point it elsewhere.
void SetUrlOpener(const std::string& program);
// Called by OpenURL, on its caller's thread, with an acceptable address that no program could be
// started for (no opener on this machine, or it failed to start); none by default. The desktop
// system shows the address to the player through it, as a phone says it has no app for a link.
void SetUnopenedUrlHandler(std::function<void(const std::string&)> handler);

// Quit: sets the flag the frame loop reads and raises OnQuit (once per request).
void Quit();
bool QuitRequested();  // any thread
void ResetQuit();
Event<>& OnQuit();

// Application focus: the window layer (or automation) reports focus gained (true) and lost
// (false); OnApplicationFocus carries it to the game.
Event<bool>& OnApplicationFocus();
void RaiseFocus(bool hasFocus);
bool HasFocus();

}  // namespace engine::platform
