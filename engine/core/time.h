#pragma once
// Frame time, set by the frame loop (engine::Engine) at the start of each frame.
//
// Frame numbering: frameCount() is 0 before the first frame and N during the N-th frame.
// time() is the game time at the START of the current frame: 0 during frame 1, and on the fixed
// step exactly (N - 1) / 60 during frame N. deltaTime() is the duration of the current frame
// (1/60 on the fixed step; on the real clock the measured time, at most kMaxDeltaTime).
namespace engine {

class Time {
public:
    static constexpr double kFixedStep = 1.0 / 60.0;  // seconds per frame on the fixed step
    static constexpr double kMaxDeltaTime = 0.25;     // real-clock frames are clamped to this

    // Game seconds of the current frame (timeScale applied).
    static float deltaTime();
    // Seconds of the current frame without timeScale.
    static float unscaledDeltaTime();
    // Game time at the start of the current frame, in seconds since the engine started.
    static double time();
    // Like time() but not affected by timeScale.
    static double unscaledTime();
    // time() minus the game time at which the last scene load took effect (0 in the first frame
    // of a freshly loaded scene).
    static double timeSinceLevelLoad();
    // Game time at which the last scene load took effect (see SceneManager).
    static double levelLoadTime();
    // Number of the current frame (0 before the first frame).
    static long long frameCount();
    // True when the engine runs on the fixed step.
    static bool fixedStep();
    // Multiplier of game time (default 1). Routines, delays and tweens run on game time.
    static float timeScale();
    static void SetTimeScale(float scale);

    // Written by the frame loop only.
    struct State {
        double deltaTime = 0;
        double unscaledDeltaTime = 0;
        double time = 0;
        double unscaledTime = 0;
        double levelLoadTime = 0;
        long long frameCount = 0;
        bool fixedStep = true;
        float timeScale = 1.0f;
    };
    static State& MutableState();
};

}  // namespace engine
