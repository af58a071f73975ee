#pragma once
// The automation channel (--automation): one JSON command per line on stdin, one JSON answer
// per line on stdout. The frame loop calls BeforeFrame at the start of every frame and
// AfterFrame at its end. Under a fixed step the game advances only when a command asks for
// frames (step, wait, tap, type, key, focus): AfterFrame then waits for commands, so answers
// see the state after the last frame ran ("frame" is the number of frames run, "time" the game
// time of the last one). On the real clock commands are read without blocking and frames run on.
#include <cstdio>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

// Bounds of the commands' numbers; a number outside them is answered with an error. A step runs
// at most an hour of frames, a wait at most an hour; both stop when the input ends.
inline constexpr long long kAutomationMaxFrames = 60LL * 3600;
inline constexpr double kAutomationMaxWaitSeconds = 3600;
inline constexpr long long kAutomationMaxIndex = 1LL << 53;  // "since" of logs and sounds
inline constexpr double kAutomationMaxCoordinate = 1e6;      // "x" and "y" of a tap, canvas units

class Automation {
public:
    struct Host {
        std::function<std::string()> sceneName;
        std::function<long long()> frameCount;
        std::function<double()> time;  // game time since start, seconds
        // Draws the current tree into the canvas (a screenshot is always of a fresh frame).
        std::function<void()> redraw;
        // What the drawing did so far ("draws": frames drawn, "partial": of them the ones that
        // drew only changed parts, "presents", "idleWaits": frames after which the loop slept).
        std::function<nlohmann::json()> drawStats;
    };

    // Reads commands from fd `in`, writes answers to `out`.
    Automation(Host host, bool fixedStep, int in = 0, std::FILE* out = stdout);
    ~Automation();
    Automation(const Automation&) = delete;
    Automation& operator=(const Automation&) = delete;

    static Automation* Current();

    void BeforeFrame();
    void AfterFrame();

    // True while a command waits for frames or lines wait to be run (the loop stays awake).
    bool Busy() const { return pending_.has_value() || !lines_.empty(); }
    // Waits up to `ms` for input on the command channel; true when some arrived (false at once
    // once the channel is closed).
    bool WaitForInput(int ms) { return ReadInput(ms); }
    bool InputClosed() const { return eof_; }

    // One command line in, its answer out (the answer is null while the command waits for
    // frames; it is written when they have run). Exposed for tests.
    std::optional<nlohmann::json> Handle(const std::string& line);

private:
    struct Pending {
        nlohmann::json answer;
        std::string command;
        int framesLeft = 0;
        long long framesRun = 0;
        double until = -1;        // real-clock wait: game time to reach
        bool stepAnswer = false;  // add frame and time when done
    };
    bool ReadInput(int timeoutMs);
    bool InputEnded();
    void RunCommands(bool wait);
    void Answer(const nlohmann::json& j);
    nlohmann::json Run(const nlohmann::json& cmd);
    void Finish();

    Host host_;
    bool fixedStep_;
    int in_;
    std::FILE* out_;
    std::string buffer_;
    bool discarding_ = false;  // inside an over-long line
    bool eof_ = false;
    std::deque<std::string> lines_;
    std::optional<Pending> pending_;
};

// The answer for a failed command.
nlohmann::json AutomationError(const std::string& message);
// A tap coordinate: a number within kAutomationMaxCoordinate of 0, else false.
bool AutomationCoordinate(const nlohmann::json& v, float& out);

}  // namespace engine
