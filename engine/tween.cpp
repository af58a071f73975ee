// Tweens and sequences on the engine scheduler.
#include "engine/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core_internal.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/time.h"

namespace engine {

namespace {

// Slack in seconds for rounding in summed frame times: a 1 s tween at 0.9999995 s counts as
// finished.
constexpr double kEps = 1e-6;
constexpr std::uint32_t kNone = 0xffffffffu;
constexpr double kInf = std::numeric_limits<double>::infinity();

// Selects what a record drives: a node field, a getter and setter pair (Generic), child items
// (Sequence) or nothing but time (None).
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

// One entry on a sequence's timeline, with times in seconds from the start of a loop. The child is
// a slot index, not a handle.
struct SeqItem {
    double start = 0;
    double length = 0;
    std::uint32_t child = kNone;  // kNone: a callback
    std::function<void()> cb;
};

// State of one tween or sequence, kept in a reusable slot. Killing only sets a flag; the slot is
// emptied later by Sweep, and the generation then changes so that old handles stop matching.
struct TweenRec {
    std::uint32_t index = 0;
    std::uint32_t generation = 1;
    bool inUse = false;
    bool killed = false;

    Prop prop = Prop::None;
    Node* node = nullptr;
    // Null for a tween without an owner, which then counts as alive until it is killed.
    std::shared_ptr<detail::LifeToken> life;
    float from[3] = {0, 0, 0};
    float to[3] = {0, 0, 0};
    // The requested target. Capture combines it with the current value to fill from and to, so
    // those two mean nothing before captured is set.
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
    // Keeps OnComplete from firing twice for one run; a sequence that plays backwards over the
    // tween clears it again.
    bool completeFired = false;
    double delay = 0;
    double duration = 0;
    // Advanced by Pass for top-level tweens, delay included. A nested tween gets its time from the
    // sequence as an argument to Render instead.
    double elapsed = 0;
    long long createdFrame = 0;
    int completedLoops = 0;
    // Slot of the owning sequence. Pass skips records that have one, since the sequence renders
    // them.
    std::uint32_t parent = kNone;

    std::function<float()> getter;
    std::function<void(float)> setter;
    std::function<void()> onComplete, onUpdate, onKill;

    std::vector<SeqItem> items;
    double seqLength = 0;
    // Start of the item placed last, where Join and JoinCallback put theirs.
    double lastStart = 0;
    // Position reached by the last render within the loop; -1 means not started, which lets
    // callbacks at time 0 count as newly passed.
    double prevLocal = -1;
    int prevLoop = 0;
};

}  // namespace

// Owns the tween records and advances them. Pass adds the frame time to each top-level record and
// calls Render, which writes a value or, for a sequence, goes through SeqRender and SeqGoto to
// render the children. User callbacks run in the middle of this and may create or kill tweens, so
// records are flagged first and released by Sweep once no pass is running.
class TweenSystem {
public:
    // Held by pointer so that a record keeps its address when a callback creates a tween and the
    // vector grows.
    std::vector<std::unique_ptr<TweenRec>> slots;
    std::vector<std::uint32_t> freeList;
    // Above 0 while records are in use further up the call stack; Sweep does nothing until it is
    // back to 0.
    int passDepth = 0;
    bool needSweep = false;

    TweenSystem() {
        slots.reserve(256);
        freeList.reserve(256);
    }

    // Resolves a handle. Generation 0 marks an empty handle, and a mismatch means the slot has
    // been released since. A killed record is still found until the sweep; GetLive filters those
    // out.
    TweenRec* Get(const Tween& h) {
        if (h.generation == 0 || h.index >= slots.size()) return nullptr;
        TweenRec* r = slots[h.index].get();
        if (!r->inUse || r->generation != h.generation) return nullptr;
        return r;
    }
    TweenRec* GetLive(const Tween& h) {
        TweenRec* r = Get(h);
        return (r && !r->killed) ? r : nullptr;
    }

    TweenRec& Alloc(Prop prop) {
        TweenRec* r;
        if (!freeList.empty()) {
            r = slots[freeList.back()].get();
            freeList.pop_back();
        } else {
            slots.push_back(std::make_unique<TweenRec>());
            r = slots.back().get();
            r->index = static_cast<std::uint32_t>(slots.size() - 1);
            // Room for every slot is reserved here, so the push in Release doesn't have to
            // allocate.
            if (freeList.capacity() < slots.size()) freeList.reserve(slots.capacity());
        }
        // Index and generation must survive the reset below, and the item vector is carried over
        // to reuse its memory.
        std::uint32_t idx = r->index, gen = r->generation;
        std::vector<SeqItem> keep = std::move(r->items);
        keep.clear();
        *r = TweenRec{};
        r->items = std::move(keep);
        r->index = idx;
        r->generation = gen;
        r->inUse = true;
        r->prop = prop;
        r->createdFrame = Time::frameCount();
        if (prop == Prop::Sequence) r->ease = Ease::Linear;
        return *r;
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
    // The delay counts once, not per loop: 0.5 s delay, 2 s duration and 3 loops make 6.5 s.
    // Endless tweens have infinite length.
    static double FullLength(const TweenRec& r) {
        if (r.loops < 0) return kInf;
        return r.delay + LoopLength(r) * r.loops;
    }

    // The node fields that property `p` drives, one per channel, into `f`; returns how many
    // (none for generic tweens, which go through their getter and setter, and for sequences).
    static int Fields(Node* n, Prop p, float* f[3]) {
        // The comma fold runs left to right, so channel 0 is the first field named, matching the
        // order of the given values.
        auto bind = [f](auto&... fields) {
            int count = 0;
            ((f[count++] = &fields), ...);
            return count;
        };
        switch (p) {
            case Prop::AnchorX: return bind(n->anchoredPosition.x);
            case Prop::AnchorY: return bind(n->anchoredPosition.y);
            case Prop::AnchorPos: return bind(n->anchoredPosition.x, n->anchoredPosition.y);
            case Prop::Scale3: return bind(n->localScale.x, n->localScale.y, n->localScale.z);
            case Prop::ScaleX: return bind(n->localScale.x);
            case Prop::ScaleY: return bind(n->localScale.y);
            case Prop::RotZ: return bind(n->localRotationZ);
            case Prop::Alpha: return bind(n->alpha);
            case Prop::SizeDelta: return bind(n->sizeDelta.x, n->sizeDelta.y);
            case Prop::Generic:
            case Prop::None:
            case Prop::Sequence:
                break;
        }
        return 0;
    }

    void Read(TweenRec& r, float* out) {
        if (r.prop == Prop::Generic) {
            // Without a getter the tween starts from 0.
            out[0] = 0;
            if (r.getter)
                Guarded([] { return std::string("tween getter"); }, [&] { out[0] = r.getter(); });
            return;
        }
        float* fields[3];
        const int count = Fields(r.node, r.prop, fields);
        for (int i = 0; i < count; ++i) out[i] = *fields[i];
    }

    void Write(TweenRec& r, const float* v) {
        if (r.prop == Prop::Generic) {
            if (r.setter)
                Guarded([] { return std::string("tween setter"); }, [&] { r.setter(v[0]); });
            return;
        }
        float* fields[3];
        const int count = Fields(r.node, r.prop, fields);
        for (int i = 0; i < count; ++i) *fields[i] = v[i];
    }

    // Fixes the start and end values from what the target holds now. With the target at 100 and a
    // given 50, a relative tween ends at 150, an absolute one at 50.
    void Capture(TweenRec& r) {
        float cur[3] = {0, 0, 0};
        Read(r, cur);
        for (int i = 0; i < r.channels; ++i) {
            r.from[i] = cur[i];
            r.to[i] = r.relative ? cur[i] + r.given[i] : r.given[i];
        }
        r.captured = true;
    }

    void Fire(const std::function<void()>& cb, const char* what) {
        if (cb) Guarded([what] { return std::string(what); }, cb);
    }

    // Applies the tween at time t (delay included), 0 <= t <= FullLength.
    void Render(TweenRec& r, double t) {
        if (r.killed) return;
        if (r.prop == Prop::Sequence) {
            // An unstarted sequence waits out its delay; one that has started is still rendered at
            // 0, so a parent playing backwards can rewind it.
            if (t < r.delay && r.prevLocal < 0) return;
            SeqRender(r, std::max(0.0, t - r.delay));
            return;
        }
        // The start value is read only after the delay, so changes made to the target meanwhile
        // are respected. A tween already captured, by From or an earlier render, holds its start
        // value here instead.
        if (t < r.delay && !r.captured) return;
        const double e = std::max(0.0, t - r.delay);
        if (!r.captured) Capture(r);
        const double d = r.duration;
        const int L = r.loops;
        int idx;
        double p;
        // A zero duration can't be divided by, so the tween jumps to the end of its last loop.
        if (d <= 0) {
            idx = L > 0 ? L - 1 : 0;
            // Pins the end to the last loop. With d = 1, L = 3 and e = 3 the division below would
            // give loop 3 at p = 0, the start value instead of the end.
            p = 1;
        } else if (L > 0 && e >= d * L - kEps) {
            idx = L - 1;
            p = 1;
        } else {
            // The slack moves a time just short of a boundary into the next loop: d = 0.5 and e =
            // 0.9999995 give loop 2 and p = -0.000001, which the clamp turns into 0.
            idx = static_cast<int>(std::floor((e + kEps) / d));
            p = (e - idx * d) / d;
            if (p > 1) p = 1;
            if (p < 0) p = 0;
        }
        r.completedLoops = (L > 0 && idx == L - 1 && p >= 1) ? L : idx;
        float k;
        switch (r.loopType) {
            // Odd loops run the same curve backwards, so a quarter of the way into loop 1 is
            // evaluated at 0.75.
            case LoopType::Yoyo:
                k = (idx % 2 == 1) ? EaseEvaluate(r.ease, static_cast<float>(1 - p))
                                   : EaseEvaluate(r.ease, static_cast<float>(p));
                break;
            // Each loop continues where the last one ended: from 0 to 10, loop 2 at an eased 0.5
            // gives k = 2.5 and the value 25.
            case LoopType::Incremental:
                k = static_cast<float>(idx) + EaseEvaluate(r.ease, static_cast<float>(p));
                break;
            case LoopType::Restart:
            default:
                k = EaseEvaluate(r.ease, static_cast<float>(p));
                break;
        }
        float v[3];
        for (int i = 0; i < r.channels; ++i) {
            v[i] = r.from[i] + (r.to[i] - r.from[i]) * k;
            if (r.snapping) v[i] = std::round(v[i]);
        }
        if (r.prop != Prop::None) Write(r, v);
        Fire(r.onUpdate, "tween OnUpdate");
    }

    // Converts time after the delay into a loop number and a position within the loop, then moves
    // the children there from the previous position. It works by movement, not by position alone,
    // because callbacks fire when they are passed.
    void SeqRender(TweenRec& s, double e) {
        const double D = s.seqLength;
        const int L = s.loops;
        if (D <= 0) {
            // A sequence of zero length still plays its items once, by moving from -1 to 0.
            if (s.prevLocal < 0) {
                SeqGoto(s, -1, 0);
                s.prevLocal = 0;
            }
            s.completedLoops = L > 0 ? L : 0;
            return;
        }
        int idx;
        double within;
        if (L > 0 && e >= D * L - kEps) {
            idx = L - 1;
            within = D;
        } else {
            idx = static_cast<int>(std::floor((e + kEps) / D));
            within = std::clamp(e - idx * D, 0.0, D);
        }
        s.completedLoops = (L > 0 && idx == L - 1 && within >= D) ? L : idx;
        const bool yoyo = s.loopType == LoopType::Yoyo;
        double local = (yoyo && idx % 2 == 1) ? D - within : within;
        if (s.ease != Ease::Linear) local = D * EaseEvaluate(s.ease, static_cast<float>(local / D));
        // On a loop change the old loop is finished first, so that items near its end aren't
        // missed. With D = 2, going from 1.9 to 2.1 s in Restart mode moves 1.9 to 2, rewinds 2 to
        // 0, then plays -1 to 0.1.
        if (idx != s.prevLoop) {
            const double endPrev = (yoyo && s.prevLoop % 2 == 1) ? 0 : D;
            SeqGoto(s, s.prevLocal, endPrev);
            if (s.killed) return;
            if (!yoyo) {
                SeqGoto(s, D, 0);
                s.prevLocal = -1;
            } else {
                // In yoyo mode the turning point is the next start, so nothing is rewound.
                s.prevLocal = endPrev;
            }
            s.prevLoop = idx;
        }
        SeqGoto(s, s.prevLocal, local);
        s.prevLocal = local;
    }

    // The tween of a sequence item, or null for a callback item and for a child that is gone
    // (one whose node died is killed here).
    TweenRec* LiveChild(const SeqItem& it) {
        if (it.child == kNone) return nullptr;
        TweenRec& c = *slots[it.child];
        if (!c.inUse || c.killed) return nullptr;
        if (!Alive(c)) {
            Kill(c, false);
            return nullptr;
        }
        return &c;
    }

    // Moves the sequence from a to b. Forwards, items run in start order; backwards, in reverse
    // order, so that where several children drive one field the earliest has the last word.
    // Callback items are skipped backwards, because LiveChild returns null for them.
    void SeqGoto(TweenRec& s, double a, double b) {
        const std::uint32_t gen = s.generation;
        // Checked after each user callback, which may have killed this sequence.
        auto stillThere = [&] { return s.inUse && s.generation == gen && !s.killed; };
        if (b >= a) {
            for (std::size_t k = 0; k < s.items.size(); ++k) {
                SeqItem& it = s.items[k];
                if (it.child == kNone) {
                    // The start of the range is excluded and the end included: a callback at 1
                    // fires on the move from 0 to 1 and not again on the move from 1 to 1.5.
                    if (it.start > a + kEps && it.start <= b + kEps) {
                        Fire(it.cb, "sequence callback");
                        if (!stillThere()) return;
                    }
                    continue;
                }
                TweenRec* child = LiveChild(it);
                if (child == nullptr) continue;
                TweenRec& c = *child;
                const double cs = it.start, ce = it.start + it.length;
                // Skips children not reached yet or already over before this move.
                if (b + kEps < cs || a > ce) continue;
                // The clamp leaves a passed child at its end value even on a large step: a child
                // from 1 to 3, with b = 5, is rendered at 2, its full length.
                Render(c, std::clamp(b - cs, 0.0, it.length));
                if (!stillThere()) return;
                if (b >= ce - kEps && !c.completeFired) {
                    c.completeFired = true;
                    Fire(c.onComplete, "tween OnComplete");
                    if (!stillThere()) return;
                }
            }
        } else {
            for (std::size_t k = s.items.size(); k-- > 0;) {
                SeqItem& it = s.items[k];
                TweenRec* child = LiveChild(it);
                if (child == nullptr) continue;
                TweenRec& c = *child;
                const double cs = it.start, ce = it.start + it.length;
                if (a < cs || b > ce) continue;
                // Rendering a child that never ran would capture its start value too early, so
                // only started ones are rewound.
                bool started = c.prop == Prop::Sequence ? c.prevLocal >= 0 : c.captured;
                if (started) Render(c, std::clamp(b - cs, 0.0, it.length));
                // Lets OnComplete fire again when the sequence next plays forwards over the end.
                if (b < ce) c.completeFired = false;
                if (!stillThere()) return;
            }
        }
    }

    // Stops a tween and, for a sequence, its children, which are killed without completing. With
    // complete set, it is first rendered at its end and OnComplete fires if it hasn't yet.
    void Kill(TweenRec& r, bool complete) {
        if (!r.inUse || r.killed) return;
        if (complete && Alive(r)) {
            // An endless tween has no end, so completing it goes to the end of its first loop.
            double end = r.loops < 0 ? r.delay + LoopLength(r) : FullLength(r);
            Render(r, end);
            if (!r.killed && !r.completeFired) {
                r.completeFired = true;
                Fire(r.onComplete, "tween OnComplete");
            }
            // OnUpdate or OnComplete may have killed the tween already, and its OnKill must not
            // run twice.
            if (r.killed) return;
        }
        // Set before any further callback, so that a nested Kill on the same record returns at
        // once.
        r.killed = true;
        needSweep = true;
        if (r.prop == Prop::Sequence)
            for (auto& it : r.items)
                if (it.child != kNone) Kill(*slots[it.child], false);
        if (r.onKill) {
            // Moved to a local so the function stays alive while it runs, whatever happens to the
            // record.
            auto cb = std::move(r.onKill);
            r.onKill = nullptr;
            Fire(cb, "tween OnKill");
        }
    }

    // Empties the slot and lets go of captured callbacks right away. The new generation
    // invalidates existing handles; 0 is skipped when the counter wraps, since it marks an empty
    // handle.
    void Release(TweenRec& r) {
        r.inUse = false;
        r.killed = false;
        r.node = nullptr;
        r.life.reset();
        r.getter = nullptr;
        r.setter = nullptr;
        r.onComplete = nullptr;
        r.onUpdate = nullptr;
        r.onKill = nullptr;
        r.items.clear();
        ++r.generation;
        if (r.generation == 0) r.generation = 1;
        freeList.push_back(r.index);
    }

    // Releases killed records, but not while a pass or kill further up the stack may still hold
    // references to them.
    void Sweep() {
        if (!needSweep || passDepth > 0) return;
        needSweep = false;
        for (auto& sp : slots)
            if (sp->inUse && sp->killed) Release(*sp);
    }

    void Pass(double dt, double udt) {
        ++passDepth;
        const long long frame = Time::frameCount();
        // The count is fixed up front, so slots added by callbacks wait for the next pass.
        const std::size_t n = slots.size();
        for (std::size_t i = 0; i < n; ++i) {
            TweenRec& r = *slots[i];
            if (!r.inUse || r.killed || r.parent != kNone) continue;
            if (!Alive(r)) {
                Kill(r, false);
                continue;
            }
            if (r.paused) continue;
            // A tween gets no time in the frame that created it, so it begins at 0 rather than
            // partway in.
            if (r.createdFrame != frame)
                r.elapsed += r.ignoreTimeScale ? udt : dt;  // double seconds
            // For an endless tween the total is infinite: min picks the elapsed time and the check
            // for the end is never true.
            const double total = FullLength(r);
            Render(r, std::min(r.elapsed, total));
            if (r.killed) continue;
            // A finished tween fires OnComplete and is then killed, so its handle stops being
            // active and OnKill follows.
            if (r.elapsed >= total - kEps) {
                if (!r.completeFired) {
                    r.completeFired = true;
                    Fire(r.onComplete, "tween OnComplete");
                }
                Kill(r, false);
            }
        }
        --passDepth;
        Sweep();
    }

    void Clear() {
        // Holds back any sweep started by a callback until the loop over the slots is done.
        ++passDepth;
        for (auto& sp : slots)
            if (sp->inUse && !sp->killed) {
                sp->onKill = nullptr;
                Kill(*sp, false);
            }
        --passDepth;
        needSweep = true;
        Sweep();
    }

    // Stores the target only; the start value is read by Capture when the tween begins. A negative
    // duration becomes 0.
    TweenRec& NewNodeTween(Prop p, Node* node, int channels, const float* to, float duration) {
        TweenRec& r = Alloc(p);
        r.node = node;
        if (node) r.life = node->LifeToken();
        r.channels = channels;
        for (int i = 0; i < channels; ++i) r.given[i] = to[i];
        r.duration = std::max(0.0f, duration);
        return r;
    }

    void AddItem(TweenRec& s, double start, double length, std::uint32_t child,
                 std::function<void()> cb) {
        SeqItem it;
        it.start = start;
        it.length = length;
        it.child = child;
        it.cb = std::move(cb);
        // upper_bound places an item after those with the same start, so items added for the same
        // moment run in the order they were added.
        auto pos = std::upper_bound(s.items.begin(), s.items.end(), start,
                                    [](double v, const SeqItem& x) { return v < x.start; });
        s.items.insert(pos, std::move(it));
        // The length only grows: a 2 s item inserted at 1 leaves a 5 s sequence at 5 s, inserted
        // at 4 it makes 6 s.
        s.seqLength = std::max(s.seqLength, start + length);
    }

    // Takes a tween into the sequence by setting its parent, which stops Pass from driving it.
    // Returns null for a dead handle, the sequence itself or a tween that already has a parent.
    TweenRec* Adoptable(TweenRec& s, const Tween& t) {
        TweenRec* c = GetLive(t);
        if (!c) return nullptr;
        if (c == &s || c->parent != kNone) {
            log::Warning("tween refused by sequence (itself or already nested)");
            return nullptr;
        }
        // An infinite child would make the sequence's length infinite too.
        if (c->loops < 0) {
            log::Warning("endless loops inside a sequence play once");
            c->loops = 1;
        }
        c->parent = s.index;
        return c;
    }
};

TweenSystem* MakeTweenSystem() { return new TweenSystem(); }
void DestroyTweenSystem(TweenSystem* ts) { delete ts; }
void TweenPass(TweenSystem& ts, double dt, double udt) { ts.Pass(dt, udt); }
void ClearTweens(TweenSystem& ts) { ts.Clear(); }

namespace {
// Null without an engine, in which case methods on a handle do nothing. The factories use
// CurrentScheduler directly and so need a running engine.
TweenSystem* System() {
    if (!Engine::Current()) return nullptr;
    return &CurrentScheduler().tweens();
}
}  // namespace

// ---- Tween handle ------------------------------------------------------------------------------

#define NARVO_TWEEN_REC(r)       \
    TweenSystem* ts_ = System(); \
    TweenRec* r = ts_ ? ts_->GetLive(*this) : nullptr

// Like the other setters, does nothing on a dead handle and returns itself for chaining.
Tween& Tween::SetEase(Ease ease) {
    NARVO_TWEEN_REC(r);
    if (r) r->ease = ease;
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    NARVO_TWEEN_REC(r);
    if (r) {
        // 0 becomes one loop, and negative counts become -1, meaning endless.
        r->loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
        r->loopType = type;
    }
    return *this;
}
Tween& Tween::SetRelative(bool relative) {
    NARVO_TWEEN_REC(r);
    // Capture has already used the flag to compute the end value, so it can't change afterwards;
    // call this before From.
    if (r && !r->captured) r->relative = relative;
    return *this;
}
Tween& Tween::SetSnapping(bool snapping) {
    NARVO_TWEEN_REC(r);
    if (r) r->snapping = snapping;
    return *this;
}
Tween& Tween::SetDelay(float seconds) {
    NARVO_TWEEN_REC(r);
    if (r) r->delay = std::max(0.0f, seconds);
    return *this;
}
// Swaps the ends, so the tween runs from the given value to the current one. With x at 100, a
// tween to 0 sets x to 0 at once, even before a delay, and then moves back to 100. The isFrom flag
// keeps a second call from swapping again.
Tween& Tween::From() {
    NARVO_TWEEN_REC(r);
    if (r && r->prop != Prop::Sequence && r->prop != Prop::None && !r->isFrom) {
        ts_->Capture(*r);
        for (int i = 0; i < r->channels; ++i) std::swap(r->from[i], r->to[i]);
        r->isFrom = true;
        float v[3];
        for (int i = 0; i < r->channels; ++i)
            v[i] = r->snapping ? std::round(r->from[i]) : r->from[i];
        ts_->Write(*r, v);
    }
    return *this;
}
Tween& Tween::SetIgnoreTimeScale(bool ignore) {
    NARVO_TWEEN_REC(r);
    if (r) r->ignoreTimeScale = ignore;
    return *this;
}
Tween& Tween::OnComplete(std::function<void()> cb) {
    NARVO_TWEEN_REC(r);
    if (r) r->onComplete = std::move(cb);
    return *this;
}
Tween& Tween::OnUpdate(std::function<void()> cb) {
    NARVO_TWEEN_REC(r);
    if (r) r->onUpdate = std::move(cb);
    return *this;
}
Tween& Tween::OnKill(std::function<void()> cb) {
    NARVO_TWEEN_REC(r);
    if (r) r->onKill = std::move(cb);
    return *this;
}
void Tween::Kill(bool complete) {
    NARVO_TWEEN_REC(r);
    if (!r) return;
    // Callbacks fired by the kill may kill other tweens; the raised depth keeps the records until
    // it is done. Inside a frame the release is left to the sweep at the end of Pass.
    ++ts_->passDepth;
    ts_->Kill(*r, complete);
    --ts_->passDepth;
    if (Engine::Current() && !Engine::Current()->InFrame()) ts_->Sweep();
}
Tween& Tween::Pause() {
    NARVO_TWEEN_REC(r);
    if (r) r->paused = true;
    return *this;
}
Tween& Tween::Play() {
    NARVO_TWEEN_REC(r);
    if (r) r->paused = false;
    return *this;
}
bool Tween::IsActive() const {
    TweenSystem* ts = System();
    TweenRec* r = ts ? ts->GetLive(*this) : nullptr;
    // Also false when the owner has died but Pass hasn't killed the tween yet.
    return r && TweenSystem::Alive(*r);
}
bool Tween::IsPlaying() const {
    TweenSystem* ts = System();
    TweenRec* r = ts ? ts->GetLive(*this) : nullptr;
    if (!r || !TweenSystem::Alive(*r) || r->paused) return false;
    // A nested tween plays only if its sequence does, so the question goes up through the parents.
    if (r->parent != kNone) {
        Tween p;
        p.index = r->parent;
        p.generation = ts->slots[r->parent]->generation;
        return p.IsPlaying();
    }
    return true;
}
// One loop without the delay, or the full length with delay and loops; -1 stands for endless. Get
// is used here, so a killed tween still answers until it is swept.
float Tween::Duration(bool includeLoops) const {
    TweenSystem* ts = System();
    TweenRec* r = ts ? ts->Get(*this) : nullptr;
    if (!r) return 0;
    if (!includeLoops) return static_cast<float>(TweenSystem::LoopLength(*r));
    double f = TweenSystem::FullLength(*r);
    return std::isinf(f) ? -1.0f : static_cast<float>(f);
}
float Tween::Elapsed() const {
    TweenSystem* ts = System();
    TweenRec* r = ts ? ts->Get(*this) : nullptr;
    return r ? static_cast<float>(r->elapsed) : 0;
}
int Tween::CompletedLoops() const {
    TweenSystem* ts = System();
    TweenRec* r = ts ? ts->Get(*this) : nullptr;
    return r ? r->completedLoops : 0;
}

// ---- Sequence ----------------------------------------------------------------------------------

Sequence& Sequence::Append(Tween t) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    if (TweenRec* c = ts_->Adoptable(*s, t)) {
        // Placed at the current end: a 1 s tween added to a 2 s sequence starts at 2 and makes it
        // 3 s. The length is read now, so delay and loops must be set before adding.
        double start = s->seqLength;
        s->lastStart = start;
        ts_->AddItem(*s, start, TweenSystem::FullLength(*c), c->index, nullptr);
    }
    return *this;
}
// Runs alongside the item placed last: after appending 1 s and 2 s tweens, a joined one starts at
// 1.
Sequence& Sequence::Join(Tween t) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    if (TweenRec* c = ts_->Adoptable(*s, t))
        ts_->AddItem(*s, s->lastStart, TweenSystem::FullLength(*c), c->index, nullptr);
    return *this;
}
Sequence& Sequence::Insert(float at, Tween t) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    if (TweenRec* c = ts_->Adoptable(*s, t)) {
        s->lastStart = std::max(0.0f, at);
        ts_->AddItem(*s, s->lastStart, TweenSystem::FullLength(*c), c->index, nullptr);
    }
    return *this;
}
Sequence& Sequence::Prepend(Tween t) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    if (TweenRec* c = ts_->Adoptable(*s, t)) {
        double len = TweenSystem::FullLength(*c);
        // Existing items move back by the new length to make room; a shift by the same amount
        // keeps them sorted.
        for (auto& it : s->items) it.start += len;
        s->seqLength += len;
        // A Join that follows runs next to the prepended tween.
        s->lastStart = 0;
        ts_->AddItem(*s, 0, len, c->index, nullptr);
    }
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    // A gap has no item, only length; a Join after it starts where the gap begins.
    s->lastStart = s->seqLength;
    s->seqLength += std::max(0.0f, seconds);
    return *this;
}
Sequence& Sequence::PrependInterval(float seconds) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    double len = std::max(0.0f, seconds);
    for (auto& it : s->items) it.start += len;
    s->seqLength += len;
    return *this;
}
Sequence& Sequence::AppendCallback(std::function<void()> cb) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    s->lastStart = s->seqLength;
    // An item of zero length at the current end, fired when playback reaches that point.
    ts_->AddItem(*s, s->seqLength, 0, kNone, std::move(cb));
    return *this;
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> cb) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    // A time beyond the end extends the sequence up to it.
    ts_->AddItem(*s, std::max(0.0f, at), 0, kNone, std::move(cb));
    return *this;
}
Sequence& Sequence::JoinCallback(std::function<void()> cb) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    ts_->AddItem(*s, s->lastStart, 0, kNone, std::move(cb));
    return *this;
}

#undef NARVO_TWEEN_REC

// ---- Factories ---------------------------------------------------------------------------------

namespace tween {

namespace {
// Shared by the node factories. A missing or dead node gives a warning and a default handle rather
// than a tween.
Tween NodeTween(Prop p, Node* node, int channels, const float* to, float duration) {
    TweenSystem& ts = CurrentScheduler().tweens();
    if (!node || !node->Alive()) {
        log::Warning("tween on a missing node ignored");
        return {};
    }
    return TweenSystem::HandleOf(ts.NewNodeTween(p, node, channels, to, duration));
}
}  // namespace

Tween AnchorPosX(Node* n, float to, float d) { return NodeTween(Prop::AnchorX, n, 1, &to, d); }
Tween AnchorPosY(Node* n, float to, float d) { return NodeTween(Prop::AnchorY, n, 1, &to, d); }
Tween AnchorPos(Node* n, Vec2 to, float d) {
    float v[2] = {to.x, to.y};
    return NodeTween(Prop::AnchorPos, n, 2, v, d);
}
Tween Scale(Node* n, float u, float d) {
    float v[3] = {u, u, u};
    return NodeTween(Prop::Scale3, n, 3, v, d);
}
Tween Scale(Node* n, Vec3 to, float d) {
    float v[3] = {to.x, to.y, to.z};
    return NodeTween(Prop::Scale3, n, 3, v, d);
}
Tween ScaleX(Node* n, float to, float d) { return NodeTween(Prop::ScaleX, n, 1, &to, d); }
Tween ScaleY(Node* n, float to, float d) { return NodeTween(Prop::ScaleY, n, 1, &to, d); }
Tween RotateZ(Node* n, float deg, float d) { return NodeTween(Prop::RotZ, n, 1, &deg, d); }
Tween Alpha(Node* n, float to, float d) { return NodeTween(Prop::Alpha, n, 1, &to, d); }
Tween SizeDelta(Node* n, Vec2 to, float d) {
    float v[2] = {to.x, to.y};
    return NodeTween(Prop::SizeDelta, n, 2, v, d);
}

// Tweens a value through functions. The getter is called when the tween starts, not here. With an
// owner, the tween is killed once the owner dies; without one, whatever the functions capture must
// outlive the tween.
Tween Float(std::function<float()> getter, std::function<void(float)> setter, float to,
            float duration, const Object* owner) {
    TweenSystem& ts = CurrentScheduler().tweens();
    TweenRec& r = ts.Alloc(Prop::Generic);
    r.getter = std::move(getter);
    r.setter = std::move(setter);
    r.given[0] = to;
    r.duration = std::max(0.0f, duration);
    if (owner) r.life = owner->LifeToken();
    return TweenSystem::HandleOf(r);
}

// The constant getter makes the start value fixed.
Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue,
              const Object* owner) {
    return Float([from] { return from; }, std::move(onValue), to, duration, owner);
}

// A timer built as a tween that writes nothing: the wait is its duration and the call its
// OnComplete. Setting OnComplete on the handle therefore replaces the call, and killing with
// complete set makes it at once.
Tween DelayedCall(float seconds, std::function<void()> cb, const Object* owner) {
    TweenSystem& ts = CurrentScheduler().tweens();
    TweenRec& r = ts.Alloc(Prop::None);
    r.channels = 0;
    r.duration = std::max(0.0f, seconds);
    r.ease = Ease::Linear;
    r.onComplete = std::move(cb);
    if (owner) r.life = owner->LifeToken();
    return TweenSystem::HandleOf(r);
}

// Fill the sequence before the next Pass: an empty one has length 0 and would finish there.
Sequence NewSequence(const Object* owner) {
    TweenSystem& ts = CurrentScheduler().tweens();
    TweenRec& r = ts.Alloc(Prop::Sequence);
    r.channels = 0;
    if (owner) r.life = owner->LifeToken();
    return Sequence(TweenSystem::HandleOf(r));
}

// Kills the top-level tweens that drive this node and returns how many. Tweens nested in a
// sequence are left alone, as is the sequence.
int Kill(Node* target, bool complete) {
    TweenSystem* ts = System();
    if (!ts || !target) return 0;
    int count = 0;
    ++ts->passDepth;
    // The size is read anew each time, since callbacks may add slots.
    for (std::size_t i = 0; i < ts->slots.size(); ++i) {
        TweenRec& r = *ts->slots[i];
        if (r.inUse && !r.killed && r.parent == kNone && r.node == target) {
            ts->Kill(r, complete);
            ++count;
        }
    }
    --ts->passDepth;
    if (!Engine::Current()->InFrame()) ts->Sweep();
    return count;
}

int KillAll(bool complete) {
    TweenSystem* ts = System();
    if (!ts) return 0;
    int count = 0;
    ++ts->passDepth;
    for (std::size_t i = 0; i < ts->slots.size(); ++i) {
        TweenRec& r = *ts->slots[i];
        // Nested tweens aren't counted; they go with their sequence.
        if (r.inUse && !r.killed && r.parent == kNone) {
            ts->Kill(r, complete);
            ++count;
        }
    }
    --ts->passDepth;
    if (!Engine::Current()->InFrame()) ts->Sweep();
    return count;
}

// A sequence counts as one, whatever it holds, and tweens with a dead owner are left out.
int ActiveCount() {
    TweenSystem* ts = System();
    if (!ts) return 0;
    int count = 0;
    for (auto& sp : ts->slots)
        if (sp->inUse && !sp->killed && sp->parent == kNone && TweenSystem::Alive(*sp)) ++count;
    return count;
}

}  // namespace tween
}  // namespace engine
