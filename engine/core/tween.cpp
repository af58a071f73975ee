// The fluent API of tweens: the handle's setters and queries, and the factories.
#include "engine/core/tween.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/base/log.h"
#include "engine/core/node.h"
#include "engine/core/tween_system.h"

namespace engine {

namespace {
using Prop = TweenSystem::Prop;
using TweenRec = TweenSystem::TweenRec;
constexpr std::uint32_t kNone = TweenSystem::kNone;
}  // namespace

// ---- Tween handle ------------------------------------------------------------------------------

Tween& Tween::SetEase(Ease ease) {
    NARVO_TWEEN_REC(r);
    if (r) r->ease = ease;
    return *this;
}
Tween& Tween::SetLoops(int loops, LoopType type) {
    NARVO_TWEEN_REC(r);
    if (r) {
        // Zero becomes a single play, and any negative count is stored as -1, so -5 also means
        // endless.
        r->loops = loops == 0 ? 1 : (loops < 0 ? -1 : loops);
        r->loopType = type;
    }
    return *this;
}
Tween& Tween::SetRelative(bool relative) {
    NARVO_TWEEN_REC(r);
    // Ignored once the start value has been captured, so call it before From().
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
Tween& Tween::From() {
    NARVO_TWEEN_REC(r);
    // Sequences and delayed calls have no value of their own to swap. The isFrom test keeps a
    // second call from swapping the ends back.
    if (r && r->prop != Prop::Sequence && r->prop != Prop::None && !r->isFrom) {
        // The current value must be captured before the swap, as it becomes the end value. For a
        // node at x = 100, AnchorPosX(n, 40, d).From() gives from = 40 and to = 100.
        ts_->Capture(*r);
        for (int i = 0; i < r->channels; ++i) std::swap(r->from[i], r->to[i]);
        r->isFrom = true;
        float v[3];
        for (int i = 0; i < r->channels; ++i)
            v[i] = r->snapping ? std::round(r->from[i]) : r->from[i];
        // Written now instead of in the tween pass, so the node does not stay at its old value
        // until then. Snapping applies only if it was set before this call.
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
    // passDepth stays raised while the tween is killed and is lowered again before Sweep. Within a
    // frame no sweep is started here.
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
    // The queries work without a running engine too: they then report an inactive tween or zero.
    TweenSystem* ts = CurrentTweens();
    TweenRec* r = ts ? ts->GetLive(*this) : nullptr;
    return r && TweenSystem::Alive(*r);
}
bool Tween::IsPlaying() const {
    TweenSystem* ts = CurrentTweens();
    TweenRec* r = ts ? ts->GetLive(*this) : nullptr;
    if (!r || !TweenSystem::Alive(*r) || r->paused) return false;
    // A nested tween plays only if every sequence around it does, so the question is passed up the
    // parents. Pausing the outermost sequence makes all tweens inside it report false.
    if (r->parent != kNone) {
        Tween p;
        p.index = r->parent;
        // The generation is taken from the parent's slot so that the handle built here matches the
        // record now in it.
        p.generation = ts->slots[r->parent]->generation;
        return p.IsPlaying();
    }
    return true;
}
float Tween::Duration(bool includeLoops) const {
    TweenSystem* ts = CurrentTweens();
    TweenRec* r = ts ? ts->Get(*this) : nullptr;
    if (!r) return 0;
    if (!includeLoops) return static_cast<float>(TweenSystem::LoopLength(*r));
    double f = TweenSystem::FullLength(*r);
    // An endless tween has an infinite full length, which callers see as -1.
    return std::isinf(f) ? -1.0f : static_cast<float>(f);
}
float Tween::Elapsed() const {
    TweenSystem* ts = CurrentTweens();
    TweenRec* r = ts ? ts->Get(*this) : nullptr;
    return r ? static_cast<float>(r->elapsed) : 0;
}
int Tween::CompletedLoops() const {
    TweenSystem* ts = CurrentTweens();
    TweenRec* r = ts ? ts->Get(*this) : nullptr;
    return r ? r->completedLoops : 0;
}

// ---- Factories ---------------------------------------------------------------------------------

namespace tween {

namespace {
// Shared by the node factories below. The to pointer must give as many floats as channels says,
// and it points at the caller's locals or parameters, so it is valid only during this call.
Tween NodeTween(Prop p, Node* node, int channels, const float* to, float duration) {
    TweenSystem& ts = CurrentScheduler().tweens();
    if (!node || !node->Alive()) {
        log::Warning("tween on a missing node ignored");
        // A default handle is returned instead of an error, so chained setters can still follow.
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
    // The three channels get the same value, so uniform and per-axis scaling use the same
    // property.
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

Tween Float(std::function<float()> getter, std::function<void(float)> setter, float to,
            float duration, const Object* owner) {
    TweenSystem& ts = CurrentScheduler().tweens();
    TweenRec& r = ts.Alloc(Prop::Generic);
    r.getter = std::move(getter);
    r.setter = std::move(setter);
    // Only the end value is stored here; the start comes from the getter when the tween is
    // captured. The getter can therefore report a value that changes between creation and start.
    r.given[0] = to;
    r.duration = std::max(0.0f, duration);
    // Without an owner nothing ties the tween to an object's life, so whatever the getter and
    // setter refer to must outlive it.
    if (owner) r.life = owner->LifeToken();
    return TweenSystem::HandleOf(r);
}

Tween Virtual(float from, float to, float duration, std::function<void(float)> onValue,
              const Object* owner) {
    // A getter that returns a constant makes the captured start value equal to from. It holds a
    // copy, as the tween outlives this call.
    return Float([from] { return from; }, std::move(onValue), to, duration, owner);
}

// A tween without a value, whose duration is the waiting time. The callback is stored as
// onComplete, so calling OnComplete on the returned handle replaces it, Kill() drops it and
// Kill(true) runs it at once.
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

Sequence NewSequence(const Object* owner) {
    TweenSystem& ts = CurrentScheduler().tweens();
    TweenRec& r = ts.Alloc(Prop::Sequence);
    // A sequence writes no value itself; its length grows as items are added.
    r.channels = 0;
    if (owner) r.life = owner->LifeToken();
    return Sequence(TweenSystem::HandleOf(r));
}

int Kill(Node* target, bool complete) {
    TweenSystem* ts = CurrentTweens();
    if (!ts || !target) return 0;
    int count = 0;
    ++ts->passDepth;
    // Goes by index and reads the size each time, because callbacks run by a kill may create
    // tweens and so grow slots.
    for (std::size_t i = 0; i < ts->slots.size(); ++i) {
        TweenRec& r = *ts->slots[i];
        // Tweens inside a sequence are left to that sequence and not counted, even if they drive
        // this node.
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
    TweenSystem* ts = CurrentTweens();
    if (!ts) return 0;
    int count = 0;
    ++ts->passDepth;
    for (std::size_t i = 0; i < ts->slots.size(); ++i) {
        TweenRec& r = *ts->slots[i];
        // Only top-level tweens are killed directly, so a sequence with five tweens adds 1 to the
        // count.
        if (r.inUse && !r.killed && r.parent == kNone) {
            ts->Kill(r, complete);
            ++count;
        }
    }
    --ts->passDepth;
    // Outside a frame the dead records are swept right away.
    if (!Engine::Current()->InFrame()) ts->Sweep();
    return count;
}

int ActiveCount() {
    TweenSystem* ts = CurrentTweens();
    if (!ts) return 0;
    int count = 0;
    for (auto& sp : ts->slots)
        if (sp->inUse && !sp->killed && sp->parent == kNone && TweenSystem::Alive(*sp)) ++count;
    return count;
}

}  // namespace tween
}  // namespace engine
