#pragma once
// Tweens of node properties on the engine scheduler (game time), advanced once per frame
// in the tween pass (after the routines, before LateUpdate).
//
//   engine::tween::AnchorPosY(node, 40, 0.3f).SetEase(engine::Ease::OutBack).SetLoops(-1,
//   LoopType::Yoyo); auto seq = engine::tween::NewSequence();
//   seq.Append(engine::tween::Scale(n, 1.2f, 0.1f)).Append(engine::tween::Scale(n, 1, 0.1f))
//      .AppendInterval(0.5f).AppendCallback([] { ... });
//
// Timing: a tween created during frame F is set to its start in the tween pass of frame F
// (elapsed 0: the start value is captured then, unless From() captured it already) and advances
// by deltaTime in every later tween pass; so a 0.5 s tween created in frame F reaches its end
// value in frame F+30 on the fixed step and completes then (OnComplete runs in that pass).
// Value at elapsed e (after the delay), duration d, progress p = (e mod d) / d:
//   Restart      from + (to - from) * ease(p)
//   Yoyo         odd loops run backwards: from + (to - from) * ease(1 - p)
//   Incremental  from + (to - from) * (loop + ease(p))
// After the last loop the value is `to` (Restart, Incremental: from + (to-from)*loops) or, for
// Yoyo with an even loop count, `from`. Loops -1 = endless. SetSnapping rounds to whole units.
// SetRelative makes the end value start + given value (captured at start).
// A property tween dies with its node (no OnComplete); a generic tween or a sequence with an
// owner dies with the owner. Configure a tween before adding it to a sequence; a tween in a
// sequence is driven by the sequence only. A handle to a dead tween is harmless: every call on
// it does nothing and IsActive() is false.
#include <cstdint>
#include <functional>

#include "engine/core/ease.h"
#include "engine/core/geometry.h"
#include "engine/core/weak.h"

namespace engine {

class Node;

enum class LoopType : std::uint8_t { Restart, Yoyo, Incremental };

// A handle to a tween (copyable; all copies refer to the same tween).
class Tween {
public:
    Tween() = default;

    // Ease curve (default Ease::OutQuad).
    Tween& SetEase(Ease ease);
    // Number of loops (1 = play once, -1 = endless) and how they repeat.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // End value = start value + given value.
    Tween& SetRelative(bool relative = true);
    // Values rounded to whole units.
    Tween& SetSnapping(bool snapping = true);
    // Seconds to wait before the tween starts (counted inside a sequence too).
    Tween& SetDelay(float seconds);
    // Plays from the given value to the current one (the value is applied at once).
    Tween& From();
    // Advances on unscaled time (ignores Time::timeScale()).
    Tween& SetIgnoreTimeScale(bool ignore = true);
    // Called once when the tween completes (its last loop ends), or on Kill(true).
    Tween& OnComplete(std::function<void()> cb);
    // Called after each value update.
    Tween& OnUpdate(std::function<void()> cb);
    // Called when the tween dies for any reason (completed, killed, target gone).
    Tween& OnKill(std::function<void()> cb);

    // Stops the tween; with complete, it first jumps to its end value and calls OnComplete.
    void Kill(bool complete = false);
    // Pauses / resumes a top-level tween.
    Tween& Pause();
    Tween& Play();
    // Alive (not completed, not killed, target alive).
    bool IsActive() const;
    // Active and not paused.
    bool IsPlaying() const;
    // Duration of one loop (without delay), or with all loops and the delay (-1 if endless).
    float Duration(bool includeLoops = false) const;
    // Seconds played so far (delay included).
    float Elapsed() const;
    // Completed loops so far.
    int CompletedLoops() const;

    explicit operator bool() const { return IsActive(); }
    bool operator==(const Tween&) const = default;

    std::uint32_t index = 0;
    std::uint32_t generation = 0;
};

// A tween made of other tweens and callbacks on a timeline.
class Sequence : public Tween {
public:
    Sequence() = default;
    explicit Sequence(Tween t) : Tween(t) {}

    // Adds a tween at the end of the timeline.
    Sequence& Append(Tween t);
    // Adds a tween at the start time of the last appended/joined/inserted item.
    Sequence& Join(Tween t);
    // Adds a tween at time `atSeconds`.
    Sequence& Insert(float atSeconds, Tween t);
    // Adds a tween at time 0, moving everything else later by its duration.
    Sequence& Prepend(Tween t);
    // Adds empty time at the end.
    Sequence& AppendInterval(float seconds);
    // Adds empty time at the start.
    Sequence& PrependInterval(float seconds);
    // Adds a callback at the end / at time `atSeconds` (called when the playhead passes it
    // forward).
    Sequence& AppendCallback(std::function<void()> cb);
    Sequence& InsertCallback(float atSeconds, std::function<void()> cb);
    Sequence& JoinCallback(std::function<void()> cb);

    // The chained setters of Tween, returning the Sequence.
    Sequence& SetEase(Ease e) {
        Tween::SetEase(e);
        return *this;
    }
    Sequence& SetLoops(int loops, LoopType type = LoopType::Restart) {
        Tween::SetLoops(loops, type);
        return *this;
    }
    Sequence& SetDelay(float s) {
        Tween::SetDelay(s);
        return *this;
    }
    Sequence& OnComplete(std::function<void()> cb) {
        Tween::OnComplete(std::move(cb));
        return *this;
    }
    Sequence& OnKill(std::function<void()> cb) {
        Tween::OnKill(std::move(cb));
        return *this;
    }
    Sequence& SetIgnoreTimeScale(bool i = true) {
        Tween::SetIgnoreTimeScale(i);
        return *this;
    }
};

namespace tween {

// Property tweens on a node (to an absolute end value; SetRelative for "by").
Tween AnchorPosX(Node* node, float to, float duration);
Tween AnchorPosY(Node* node, float to, float duration);
Tween AnchorPos(Node* node, Vec2 to, float duration);
// Uniform scale sets x, y and z.
Tween Scale(Node* node, float uniform, float duration);
Tween Scale(Node* node, Vec3 to, float duration);
Tween ScaleX(Node* node, float to, float duration);
Tween ScaleY(Node* node, float to, float duration);
// localRotationZ in degrees (no shortest-path wrapping).
Tween RotateZ(Node* node, float degrees, float duration);
Tween Alpha(Node* node, float to, float duration);
Tween SizeDelta(Node* node, Vec2 to, float duration);

// A generic float tween. With an owner (Node or Component) it dies with the owner.
Tween Float(std::function<float()> getter, std::function<void(float)> setter, float to,
            float duration, const Object* owner = nullptr);
// Tweens a value from `from` to `to`, calling onValue with it (DOVirtual.Float).
Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue,
              const Object* owner = nullptr);
// Calls cb after `seconds` (DOVirtual.DelayedCall).
Tween DelayedCall(float seconds, std::function<void()> cb, const Object* owner = nullptr);

// A new, empty sequence (plays from the frame in which it is created).
Sequence NewSequence(const Object* owner = nullptr);

// Kills every tween whose target is this node (DOKill); returns how many.
int Kill(Node* target, bool complete = false);
// Kills every tween.
int KillAll(bool complete = false);
// Number of live top-level tweens (tweens inside sequences not counted).
int ActiveCount();

}  // namespace tween
}  // namespace engine
