// The tween system: records, the values they write, and the per-frame pass.
#include "engine/core/tween_system.h"

#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/core/time.h"

namespace engine {

// Hands out tween records from a slot table, renders them at their elapsed time once per pass, and
// returns killed ones through a free list. Pass advances the top-level records and calls Render,
// which captures the start value on first use, eases, and writes to the node or setter; a sequence
// goes through SeqRender instead. Kill only marks a record, and Sweep releases it once no pass is
// running, so references held by a pass keep naming the same tween. Each release changes the
// generation, which makes old handles read as dead. TweensDue reads the same records to tell how
// long they stay quiet.
TweenSystem::TweenRec& TweenSystem::Alloc(Prop prop) {
    TweenRec* r;
    if (!freeList.empty()) {
        r = slots[freeList.back()].get();
        freeList.pop_back();
    } else {
        slots.push_back(std::make_unique<TweenRec>());
        r = slots.back().get();
        r->index = static_cast<std::uint32_t>(slots.size() - 1);
        // The free list holds at most one entry per slot, so room set aside here keeps push_back
        // in Release from allocating.
        if (freeList.capacity() < slots.size()) freeList.reserve(slots.capacity());
    }
    // Index and generation outlive the reset below: a generation back at 1 would let handles from
    // an earlier use match again.
    std::uint32_t idx = r->index, gen = r->generation;
    std::vector<SeqItem> keep = std::move(r->items);
    keep.clear();
    *r = TweenRec{};
    r->items = std::move(keep);
    r->index = idx;
    r->generation = gen;
    r->inUse = true;
    r->prop = prop;
    // Pass adds no time in this frame, so a new tween's first render is at elapsed 0.
    r->createdFrame = Time::frameCount();
    if (prop == Prop::Sequence) r->ease = Ease::Linear;
    return *r;
}

TweenSystem::TweenRec& TweenSystem::NewNodeTween(Prop p, Node* node, int channels, const float* to,
                                                 float duration) {
    TweenRec& r = Alloc(p);
    r.node = node;
    // Without a node, life stays empty and Alive counts the tween as alive.
    if (node) r.life = node->LifeToken();
    r.channels = channels;
    for (int i = 0; i < channels; ++i) r.given[i] = to[i];
    r.duration = std::max(0.0f, duration);
    return r;
}

void TweenSystem::Fire(const std::function<void()>& cb, const char* what) {
    if (cb) Guarded(what, cb);
}

// Maps t to a loop index and a position p within that loop. With no delay, duration 2 and 3 loops,
// t = 3 gives idx 1 and p 0.5.
void TweenSystem::Render(TweenRec& r, double t) {
    if (r.killed) return;
    if (r.prop == Prop::Sequence) {
        if (t < r.delay && r.prevLocal < 0) return;
        SeqRender(r, std::max(0.0, t - r.delay));
        return;
    }
    // The start value is read when the delay is over, not at creation. Once captured, a time
    // inside the delay renders as the start.
    if (t < r.delay && !r.captured) return;
    const double e = std::max(0.0, t - r.delay);
    if (!r.captured) Capture(r);
    const double d = r.duration;
    const int L = r.loops;
    int idx;
    double p;
    if (d <= 0) {
        // Avoids dividing by zero: an empty tween jumps to the end of its last loop, or of loop 0
        // when endless.
        idx = L > 0 ? L - 1 : 0;
        p = 1;
    } else if (L > 0 && e >= d * L - kEps) {
        // The exact end belongs to the last loop; the floor below would give idx = L and p = 0, a
        // jump back to the start.
        idx = L - 1;
        p = 1;
    } else {
        // kEps pushes a time that rounding left just short of a boundary into the next loop; p
        // then comes out slightly negative and is clamped.
        idx = static_cast<int>(std::floor((e + kEps) / d));
        p = (e - idx * d) / d;
        if (p > 1) p = 1;
        if (p < 0) p = 0;
    }
    r.completedLoops = (L > 0 && idx == L - 1 && p >= 1) ? L : idx;
    float k;
    switch (r.loopType) {
        case LoopType::Yoyo:
            k = (idx % 2 == 1) ? EaseEvaluate(r.ease, static_cast<float>(1 - p))
                               : EaseEvaluate(r.ease, static_cast<float>(p));
            break;
        case LoopType::Incremental:
            // From 0 to 10, linear, halfway through loop 2: k is 2.5 and the value 25.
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

void TweenSystem::Kill(TweenRec& r, bool complete) {
    if (!r.inUse || r.killed) return;
    if (complete && Alive(r)) {
        // An endless tween has an infinite full length, so it completes at the end of its first
        // loop.
        double end = r.loops < 0 ? r.delay + LoopLength(r) : FullLength(r);
        Render(r, end);
        if (!r.killed && !r.completeFired) {
            r.completeFired = true;
            Fire(r.onComplete, "tween OnComplete");
        }
        // A callback may have killed the record itself; that nested call has already done the
        // rest.
        if (r.killed) return;
    }
    // Set before the children and onKill, so a Kill from inside the callback returns at once.
    r.killed = true;
    needSweep = true;
    if (r.prop == Prop::Sequence)
        for (auto& it : r.items)
            if (it.child != kNone) Kill(*slots[it.child], false);
    if (r.onKill) {
        // Run from a local, since Release clears r.onKill and could otherwise destroy the function
        // while it runs.
        auto cb = std::move(r.onKill);
        r.onKill = nullptr;
        Fire(cb, "tween OnKill");
    }
}

void TweenSystem::Release(TweenRec& r) {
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
    // Get treats generation 0 as no handle, so a wrapped counter skips it.
    if (r.generation == 0) r.generation = 1;
    freeList.push_back(r.index);
}

void TweenSystem::Sweep() {
    if (!needSweep || passDepth > 0) return;
    // Cleared before the loop, so a kill made while callbacks are being destroyed asks for another
    // sweep.
    needSweep = false;
    for (auto& sp : slots)
        if (sp->inUse && sp->killed) Release(*sp);
}

void TweenSystem::Pass(double dt, double udt) {
    ++passDepth;
    const long long frame = Time::frameCount();
    // Slots added by callbacks wait for the next pass. Growth of the table leaves r valid, because
    // slots holds pointers.
    const std::size_t n = slots.size();
    for (std::size_t i = 0; i < n; ++i) {
        TweenRec& r = *slots[i];
        if (!r.inUse || r.killed || r.parent != kNone) continue;
        if (!Alive(r)) {
            Kill(r, false);
            continue;
        }
        if (r.paused) continue;
        if (r.createdFrame != frame) r.elapsed += r.ignoreTimeScale ? udt : dt;  // double seconds
        const double total = FullLength(r);
        Render(r, std::min(r.elapsed, total));
        if (r.killed) continue;
        // Never true for an endless tween, whose total is infinite.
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

void TweenSystem::Clear() {
    // Holds back sweeps during the walk. If Clear is called within a pass, the release waits for
    // that pass to end.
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

TweenSystem* MakeTweenSystem() { return new TweenSystem(); }
void DestroyTweenSystem(TweenSystem* ts) { delete ts; }
void TweenPass(TweenSystem& ts, double dt, double udt) { ts.Pass(dt, udt); }
void ClearTweens(TweenSystem& ts) { ts.Clear(); }
namespace {

using Rec = TweenSystem::TweenRec;

// A tween of a node's property that changes nothing drawn now: the node is not active in the
// tree, and nothing of the tween is called in every frame.
bool NodeTweenUnseen(const Rec& r) {
    using P = TweenSystem::Prop;
    return r.prop != P::None && r.prop != P::Generic && r.prop != P::Sequence && r.node &&
           TweenSystem::Alive(r) && !r.onUpdate && !r.node->ActiveInHierarchy();
}

// Seconds, on the tween's own clock, during which a playing tween changes nothing drawn and
// calls nothing (0: it may in the next frame). A sequence counts as such when it runs straight
// (linear, restarting) and its tweens are all unseen: until its next callback, the end of one of
// its tweens or of its loop.
double QuietFor(const TweenSystem& ts, const Rec& r) {
    if (r.prop != TweenSystem::Prop::Sequence) {
        if (!NodeTweenUnseen(r)) return 0;
        return std::max(0.0, TweenSystem::FullLength(r) - r.elapsed);  // endless: never
    }
    if (r.onUpdate || !TweenSystem::Alive(r) || r.ease != Ease::Linear ||
        r.loopType != LoopType::Restart || r.seqLength <= 0)
        return 0;
    for (const TweenSystem::SeqItem& it : r.items) {
        if (it.child == TweenSystem::kNone) continue;
        if (it.child >= ts.slots.size()) return 0;
        const Rec& c = *ts.slots[it.child];
        if (!c.inUse || c.prop == TweenSystem::Prop::Sequence || !NodeTweenUnseen(c)) return 0;
    }
    if (r.elapsed < r.delay) return r.delay - r.elapsed;
    const double e = r.elapsed - r.delay;
    if (r.loops > 0 && e >= r.seqLength * r.loops - TweenSystem::kEps) return 0;  // it ends
    const double local = std::fmod(e, r.seqLength);
    double next = r.seqLength - local;
    // With a loop of 5 s, the playhead at 1.5 and an item from 1 to 3, the next boundary is 1.5 s
    // away. Boundaries within kEps of the playhead count as passed.
    for (const TweenSystem::SeqItem& it : r.items)
        for (double b : {it.start, it.start + it.length})
            if (b > local + TweenSystem::kEps) next = std::min(next, b - local);
    return next;
}

}  // namespace

// Returns true if a tween may act in the next frame, leaving the outputs untouched. Otherwise each
// output gets the shortest quiet time on its clock, infinity if nothing there is waiting. A tween
// whose node died counts as due, so the next pass can kill it.
bool TweensDue(const TweenSystem& ts, double* gameSeconds, double* realSeconds) {
    double game = TweenSystem::kInf, real = TweenSystem::kInf;
    for (const auto& sp : ts.slots) {
        const Rec& r = *sp;
        if (!r.inUse || r.killed || r.parent != TweenSystem::kNone || r.paused) continue;
        const double quiet = QuietFor(ts, r);
        if (quiet <= 0) return true;
        double& until = r.ignoreTimeScale ? real : game;
        until = std::min(until, quiet);
    }
    if (gameSeconds) *gameSeconds = game;
    if (realSeconds) *realSeconds = real;
    return false;
}

}  // namespace engine
