#pragma once
// The tween system behind the Tween and Sequence handles (internal to the engine core): a slot
// table of tween records reused through a free list, advanced once per frame by the tween pass.
// A handle names a slot and its generation, so a handle to a released slot reads as dead.
// tween_system.cpp holds the records' life and the pass, sequence.cpp the sequences' timeline,
// tween.cpp the handles' fluent API and the factories.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/core_internal.h"
#include "engine/core/node.h"
#include "engine/core/tween.h"

namespace engine {

class TweenSystem {
public:
    static constexpr double kEps = 1e-6;
    static constexpr std::uint32_t kNone = 0xffffffffu;
    static constexpr double kInf = std::numeric_limits<double>::infinity();

    // What a tween drives: one node property, a getter/setter pair, a sequence, or nothing (a
    // delayed call).
    enum class Prop : std::uint8_t {
        None,
        AnchorX,
        AnchorY,
        AnchorPos,
        Scale3,
        ScaleX,
        ScaleY,
        RotZ,
        Alpha,
        SizeDelta,
        Generic,
        Sequence
    };

    // An item on a sequence's timeline: a child tween, or a callback (child == kNone).
    struct SeqItem {
        double start = 0;
        double length = 0;
        std::uint32_t child = kNone;
        std::function<void()> cb;
    };

    struct TweenRec {
        std::uint32_t index = 0;
        std::uint32_t generation = 1;
        bool inUse = false;
        bool killed = false;

        Prop prop = Prop::None;
        Node* node = nullptr;
        std::shared_ptr<detail::LifeToken> life;
        float from[3] = {0, 0, 0};
        float to[3] = {0, 0, 0};
        float given[3] = {0, 0, 0};
        int channels = 1;

        Ease ease = Ease::OutQuad;
        int loops = 1;
        LoopType loopType = LoopType::Restart;
        bool relative = false;
        bool snapping = false;
        bool isFrom = false;
        bool ignoreTimeScale = false;
        bool captured = false;
        bool paused = false;
        bool completeFired = false;
        double delay = 0;
        double duration = 0;
        double elapsed = 0;
        long long createdFrame = 0;
        int completedLoops = 0;
        std::uint32_t parent = kNone;

        std::function<float()> getter;
        std::function<void(float)> setter;
        std::function<void()> onComplete, onUpdate, onKill;

        std::vector<SeqItem> items;
        double seqLength = 0;
        double lastStart = 0;
        double prevLocal = -1;
        int prevLoop = 0;
    };

    std::vector<std::unique_ptr<TweenRec>> slots;
    std::vector<std::uint32_t> freeList;
    int passDepth = 0;
    bool needSweep = false;

    TweenSystem() {
        slots.reserve(256);
        freeList.reserve(256);
    }

    // The record a handle names, or null when its slot was released (or never used).
    TweenRec* Get(const Tween& h) {
        if (h.generation == 0 || h.index >= slots.size()) return nullptr;
        TweenRec* r = slots[h.index].get();
        if (!r->inUse || r->generation != h.generation) return nullptr;
        return r;
    }
    // As Get, and not killed.
    TweenRec* GetLive(const Tween& h) {
        TweenRec* r = Get(h);
        return (r && !r->killed) ? r : nullptr;
    }
    static Tween HandleOf(const TweenRec& r) {
        Tween t;
        t.index = r.index;
        t.generation = r.generation;
        return t;
    }
    static bool Alive(const TweenRec& r) { return !r.killed && (!r.life || r.life->alive); }
    static double LoopLength(const TweenRec& r) {
        return r.prop == Prop::Sequence ? r.seqLength : r.duration;
    }
    static double FullLength(const TweenRec& r) {
        if (r.loops < 0) return kInf;
        return r.delay + LoopLength(r) * r.loops;
    }

    // ---- Records (tween_system.cpp) ----------------------------------------------------------
    TweenRec& Alloc(Prop prop);
    TweenRec& NewNodeTween(Prop p, Node* node, int channels, const float* to, float duration);
    // The node fields that property `p` drives, one per channel, into `f`; returns how many
    // (none for generic tweens, which go through their getter and setter, and for sequences).
    // Read and Write run for every tween in every frame: defined here so that they inline.
    static int Fields(Node* n, Prop p, float* f[3]) {
        auto bind = [f](auto&... fields) {
            int count = 0;
            ((f[count++] = &fields), ...);
            return count;
        };
        switch (p) {
            case Prop::AnchorX:
                return bind(n->anchoredPosition.x);
            case Prop::AnchorY:
                return bind(n->anchoredPosition.y);
            case Prop::AnchorPos:
                return bind(n->anchoredPosition.x, n->anchoredPosition.y);
            case Prop::Scale3:
                return bind(n->localScale.x, n->localScale.y, n->localScale.z);
            case Prop::ScaleX:
                return bind(n->localScale.x);
            case Prop::ScaleY:
                return bind(n->localScale.y);
            case Prop::RotZ:
                return bind(n->localRotationZ);
            case Prop::Alpha:
                return bind(n->alpha);
            case Prop::SizeDelta:
                return bind(n->sizeDelta.x, n->sizeDelta.y);
            case Prop::Generic:
            case Prop::None:
            case Prop::Sequence:
                break;
        }
        return 0;
    }
    void Read(TweenRec& r, float* out) {
        if (r.prop == Prop::Generic) {
            out[0] = 0;
            if (r.getter) Guarded("tween getter", [&] { out[0] = r.getter(); });
            return;
        }
        float* fields[3];
        const int count = Fields(r.node, r.prop, fields);
        for (int i = 0; i < count; ++i) out[i] = *fields[i];
    }
    void Write(TweenRec& r, const float* v) {
        if (r.prop == Prop::Generic) {
            if (r.setter) Guarded("tween setter", [&] { r.setter(v[0]); });
            return;
        }
        float* fields[3];
        const int count = Fields(r.node, r.prop, fields);
        for (int i = 0; i < count; ++i) *fields[i] = v[i];
    }
    // Sets the start value (and the end value of a relative tween) from the current one.
    void Capture(TweenRec& r) {
        float cur[3] = {0, 0, 0};
        Read(r, cur);
        for (int i = 0; i < r.channels; ++i) {
            r.from[i] = cur[i];
            r.to[i] = r.relative ? cur[i] + r.given[i] : r.given[i];
        }
        r.captured = true;
    }
    void Fire(const std::function<void()>& cb, const char* what);
    // Applies the tween at time t (delay included), 0 <= t <= FullLength.
    void Render(TweenRec& r, double t);
    void Kill(TweenRec& r, bool complete);
    void Release(TweenRec& r);
    // Releases killed records, outside any pass.
    void Sweep();
    void Pass(double dt, double udt);
    void Clear();

    // ---- Sequences (sequence.cpp) ------------------------------------------------------------
    void SeqRender(TweenRec& s, double e);
    // The tween of a sequence item, or null for a callback item and for a child that is gone
    // (one whose node died is killed here).
    TweenRec* LiveChild(const SeqItem& it);
    // Moves a sequence's playhead from a to b (backwards when b < a), rendering the children it
    // passes and firing the callbacks it passes forward.
    void SeqGoto(TweenRec& s, double a, double b);
    void AddItem(TweenRec& s, double start, double length, std::uint32_t child,
                 std::function<void()> cb);
    // The record of t when the sequence s may take it as a child (it is then s's child).
    TweenRec* Adoptable(TweenRec& s, const Tween& t);
};

// The live engine's tween system, or null without an engine.
inline TweenSystem* CurrentTweens() {
    if (!Engine::Current()) return nullptr;
    return &CurrentScheduler().tweens();
}

}  // namespace engine

// Inside a Tween (or Sequence) member: `r` is the live record of this handle, or null; `ts_` the
// tween system (null without an engine).
#define NARVO_TWEEN_REC(r)              \
    TweenSystem* ts_ = CurrentTweens(); \
    TweenSystem::TweenRec* r = ts_ ? ts_->GetLive(*this) : nullptr
