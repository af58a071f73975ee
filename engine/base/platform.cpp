/*
 * Resolves the directories the client uses, hands addresses to the system opener, and keeps the
 * quit and focus state. One process-wide State, reached through S(), holds what these share. The
 * mutex is held only to read, copy or change fields: making directories, starting a program and
 * running handlers happen after it is released. An address passes AcceptableUrl, is recorded, and
 * goes to Launch unless headless; if Launch fails, the unopened handler gets it.
 */
#include "engine/base/platform.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/base/log.h"
#include "engine/base/version.h"

extern char** environ;

namespace engine::platform {
namespace {

// The mutex does not cover quit, focus or the two events. quit is atomic, so other threads may
// poll it; focus and the events have no protection here and belong to the main thread.
struct State {
    std::mutex mutex;  // guards the texts and the list below
    // Empty until SetDataDir or the first DataDir call fills it. From then on a change of
    // XDG_DATA_HOME has no effect.
    std::optional<std::string> dataDir;
    std::vector<std::string> opened;
    std::string opener = "xdg-open";
    std::function<void(const std::string&)> unopened;  // SetUnopenedUrlHandler
    bool headless = false;
    std::atomic<bool> quit{false};
    bool focus = true;
    Event<> onQuit;
    Event<bool> onFocus;
};

State& S() {
    static State* s = new State;  // outlives static destructors that may still ask
    return *s;
}

// An empty HOME counts as unset. With no passwd entry either, the result is ".", so the paths
// built on it depend on the working directory.
std::string HomeDir() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return ".";
}

bool IsDir(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SchemeAllowed(std::string_view scheme) {
    static constexpr std::string_view kSchemes[] = {"http",     "https",  "mailto",    "tel",
                                                    "whatsapp", "market", "itms-apps", "instagram"};
    for (auto s : kSchemes)
        if (s == scheme) return true;
    return false;
}

// An absolute address: "<scheme>:<rest>", a known scheme (compared in lower case), a non-empty
// rest, and no whitespace or control characters anywhere.
bool AcceptableUrl(const std::string& url) {
    auto colon = url.find(':');
    // Refuses an empty scheme and an empty rest: "tel:" has its colon at 3 and size 4, so 3 + 1 >=
    // 4 fails it.
    if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size()) return false;
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = url[i];
        // Digits, '+', '-' and '.' count only after the first character, so "itms-apps" gets
        // through this loop and "1http" does not.
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
        // Only this copy is lowered, for the comparison; the address itself is passed on as
        // written.
        scheme.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
    // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative
    // and be refused as control characters.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) return false;
    return SchemeAllowed(scheme);
}

// The full path of program: itself when it holds a '/', else the first executable on PATH.
std::optional<std::string> FindProgram(const std::string& program) {
    if (program.find('/') != std::string::npos) {
        if (access(program.c_str(), X_OK) == 0) return program;
        return std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    // An empty entry means the current directory: "/a::/b" tries "/a", "." and "/b" in turn. For
    // the last entry sep is npos, so substr takes the whole rest and the loop ends after that
    // candidate.
    while (true) {
        auto sep = dirs.find(':');
        std::string_view dir = dirs.substr(0, sep);
        std::string candidate(dir.empty() ? std::string_view(".") : dir);
        candidate.append("/").append(program);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (sep == std::string_view::npos) return std::nullopt;
        dirs.remove_prefix(sep + 1);
    }
}

// Starts program with the argument vector {program, url} as a grandchild: the intermediate
// child exits at once and is reaped here, the opener itself is adopted by init, so no zombie
// stays and nothing waits for the browser. Between fork and exec only async-signal-safe calls
// run (the io thread may hold locks). The opener gets /dev/null as stdin and stdout: stdin and
// stdout of this process carry automation commands and answers.
bool Launch(const std::string& program, const std::string& url) {
    // The search allocates and reads the environment, so it must come before the fork, as must the
    // argument strings below.
    auto path = FindProgram(program);
    if (!path) {
        log::Warning("OpenURL: opener not found: {}", program);
        return false;
    }
    // The close-on-exec flag drops this descriptor at execve, while the copies dup2 makes on 0 and
    // 1 do not inherit the flag and stay open.
    int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    std::string arg0 = program;
    std::string arg1 = url;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    pid_t child = fork();
    if (child < 0) {
        if (devnull >= 0) close(devnull);
        log::Warning("OpenURL: fork failed: {}", std::strerror(errno));
        return false;
    }
    if (child == 0) {
        pid_t grandchild = fork();
        // The exit code tells the parent whether the second fork worked. _exit skips exit handlers
        // and stdio flushing, which would otherwise repeat the parent's buffered output.
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        // A session of its own keeps terminal signals such as Ctrl+C, meant for the game, away
        // from the opener.
        setsid();
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
        }
        execve(path->c_str(), argv, environ);
        _exit(127);
    }
    if (devnull >= 0) close(devnull);
    int status = 0;
    // A signal can interrupt the wait; without the retry the child would stay unreaped.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // This is the status of the intermediate child, so true means that the opener's process was
    // forked, not that the opener succeeded.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        log::Warning("OpenURL: could not start {}", program);
        return false;
    }
    return true;
}

}  // namespace

std::string VersionName() { return NARVO_VERSION_NAME; }

std::string InstalledShareDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overloads turn a failure into an empty result instead of an exception. For
    // "/usr/bin/game" the two parent steps give "/usr", hence "/usr/share/narvo".
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return "";
    fs::path share = exe.parent_path().parent_path() / "share" / "narvo";
    if (!fs::is_directory(share / "assets", ec)) return "";
    return share.lexically_normal().string();
}

std::string UserConfigDir() {
    // An empty value also fails this test, since its first character is the terminator.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/narvo";
    return HomeDir() + "/.config/narvo";
}

std::string UserCacheDir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/narvo";
    return HomeDir() + "/.cache/narvo";
}

std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/narvo";
    return HomeDir() + "/.local/share/narvo";
}

// Creates each prefix in turn: "/a/b" makes "/a" at pos 2 and "/a/b" at pos 4. Starting at 1 skips
// the root slash.
bool MakeDirs(const std::string& dir) {
    if (dir.empty()) return false;
    for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        // EEXIST also covers a plain file of that name; the final IsDir catches it. Directories
        // already there keep their mode.
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return IsDir(dir);
}

void TightenDir(const std::string& dir) {
    struct stat st {};
    // A directory of another user is left alone without a log line.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return;
    if ((st.st_mode & 077) == 0) return;
    // The mask only removes bits: 0755 becomes 0700, and owner permissions that are missing are
    // not added.
    if (chmod(dir.c_str(), st.st_mode & 0700) == 0)
        log::Warning("data directory was open to others, now 0700: {}", dir);
    else
        log::Warning("data directory open to others, not tightened: {} ({})", dir,
                     std::strerror(errno));
}

std::string DataDir() {
    std::string dir;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        if (s.dataDir) return *s.dataDir;
        dir = DefaultDataDir();
        // Stored before the directory is made, so later calls return at once and creation is tried
        // here only once.
        s.dataDir = dir;
    }
    if (!MakeDirs(dir)) log::Error("data directory not created: {}", dir);
    TightenDir(dir);
    return dir;
}

bool SetDataDir(const std::string& dir) {
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        s.dataDir = dir;
    }
    if (!MakeDirs(dir)) {
        log::Error("data directory not created: {}", dir);
        return false;
    }
    TightenDir(dir);
    return true;
}

bool OpenURL(const std::string& url) {
    if (!AcceptableUrl(url)) {
        log::Warning("OpenURL refused: {}", url);
        return false;
    }
    // Copied out so that Launch, which waits for a child process, runs without the lock.
    std::string opener;
    bool headless;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        s.opened.push_back(url);
        opener = s.opener;
        headless = s.headless;
    }
    log::Info("OpenURL {}", url);
    if (headless) return true;
    if (Launch(opener, url)) return true;
    // The handler is copied and called unlocked, so it may itself call functions that take this
    // mutex, which is not recursive.
    std::function<void(const std::string&)> handler;
    {
        auto& s = S();
        std::lock_guard lock(s.mutex);
        handler = s.unopened;
    }
    if (handler) handler(url);
    return false;
}

void SetUnopenedUrlHandler(std::function<void(const std::string&)> handler) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.unopened = std::move(handler);
}

std::vector<std::string> OpenedUrls() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.opened;
}

void ClearOpenedUrls() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.opened.clear();
}

void SetHeadless(bool headless) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.headless = headless;
}

bool Headless() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.headless;
}

void SetUrlOpener(const std::string& program) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.opener = program;
}

void Quit() {
    // exchange returns the old value, so when several calls race only one goes on to raise the
    // event. The flag is set before the handlers run: a nested Quit returns here.
    if (S().quit.exchange(true)) return;
    log::Info("Quit");
    S().onQuit.Invoke();
}

bool QuitRequested() { return S().quit.load(); }
// Clears the flag only; handlers stay subscribed, and the next Quit raises the event again.
void ResetQuit() { S().quit.store(false); }
Event<>& OnQuit() { return S().onQuit; }

Event<bool>& OnApplicationFocus() { return S().onFocus; }

void RaiseFocus(bool hasFocus) {
    // Stored first, so a handler that asks HasFocus sees the new state. Repeated reports of the
    // same state are passed on too.
    S().focus = hasFocus;
    S().onFocus.Invoke(hasFocus);
}

bool HasFocus() { return S().focus; }

}  // namespace engine::platform
