// Sequences: tweens and callbacks on a timeline, played by the tween system.
#include <algorithm>
#include <cmath>

#include "engine/base/log.h"
#include "engine/core/tween_system.h"

namespace engine {

// ---- Timeline ----------------------------------------------------------------------------------

void TweenSystem::SeqRender(TweenRec& s, double e) {
    const double D = s.seqLength;
    const int L = s.loops;
    // A timeline without length has no loops to divide by. Its items all sit at time 0, so they
    // are played once, when prevLocal is still negative.
    if (D <= 0) {
        if (s.prevLocal < 0) {
            // Starting from -1 and not 0 matters: a callback fires only if its start lies after
            // the old playhead.
            SeqGoto(s, -1, 0);
            s.prevLocal = 0;
        }
        s.completedLoops = L > 0 ? L : 0;
        return;
    }
    int idx;
    double within;
    // The very end belongs to the last loop. With D = 2, L = 3 and e = 6, this gives idx 2 and
    // within 2, where the division below would give loop 3 at time 0.
    if (L > 0 && e >= D * L - kEps) {
        idx = L - 1;
        within = D;
    } else {
        // kEps lets a time that rounding left just short of a boundary count as the next loop. The
        // remainder is then slightly negative, which the clamp turns into 0.
        idx = static_cast<int>(std::floor((e + kEps) / D));
        within = std::clamp(e - idx * D, 0.0, D);
    }
    s.completedLoops = (L > 0 && idx == L - 1 && within >= D) ? L : idx;
    const bool yoyo = s.loopType == LoopType::Yoyo;
    // Odd yoyo loops mirror the playhead: with D = 2 and e = 2.5, idx is 1, within is 0.5 and
    // local is 1.5.
    double local = (yoyo && idx % 2 == 1) ? D - within : within;
    // The ease bends the playhead of the whole timeline, on top of the eases of the nested tweens.
    if (s.ease != Ease::Linear) local = D * EaseEvaluate(s.ease, static_cast<float>(local / D));
    // The old loop is played to its end before the new one starts, so that items near the boundary
    // are not skipped. With D = 2 and a step from 1.9 to 2.1, Restart moves 1.9 to 2, back to 0,
    // then on to 0.1; Yoyo moves 1.9 to 2, then back to 1.9.
    if (idx != s.prevLoop) {
        const double endPrev = (yoyo && s.prevLoop % 2 == 1) ? 0 : D;
        SeqGoto(s, s.prevLocal, endPrev);
        if (s.killed) return;
        if (!yoyo) {
            SeqGoto(s, D, 0);
            // Back to "not played yet", so that callbacks at time 0 fire again in the new loop.
            s.prevLocal = -1;
        } else {
            s.prevLocal = endPrev;
        }
        s.prevLoop = idx;
    }
    SeqGoto(s, s.prevLocal, local);
    s.prevLocal = local;
}

// Gives null for callbacks and dead tweens. A tween whose target has gone is killed here, when the
// playhead next looks at it.
TweenSystem::TweenRec* TweenSystem::LiveChild(const SeqItem& it) {
    if (it.child == kNone) return nullptr;
    TweenRec& c = *slots[it.child];
    if (!c.inUse || c.killed) return nullptr;
    if (!Alive(c)) {
        Kill(c, false);
        return nullptr;
    }
    return &c;
}

void TweenSystem::SeqGoto(TweenRec& s, double a, double b) {
    // User callbacks can kill this sequence, and its slot may then be used for another tween. The
    // generation tells the two apart, so the loops stop before touching items that are no longer
    // theirs.
    const std::uint32_t gen = s.generation;
    auto stillThere = [&] { return s.inUse && s.generation == gen && !s.killed; };
    if (b >= a) {
        for (std::size_t k = 0; k < s.items.size(); ++k) {
            SeqItem& it = s.items[k];
            if (it.child == kNone) {
                // The range excludes a and includes b: a callback at 1.0 fires on the step from
                // 0.5 to 1.0 and not again on the step that starts at 1.0.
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
            if (b + kEps < cs || a > ce) continue;
            // The clamp makes a long step land exactly on the child's end: a child from 1 to 1.5
            // gets 0.5 when the playhead jumps from 0.9 to 1.6.
            Render(c, std::clamp(b - cs, 0.0, it.length));
            if (!stillThere()) return;
            if (b >= ce - kEps && !c.completeFired) {
                // Set before the callback runs, so that it cannot fire twice; moving back before
                // the child's end clears it.
                c.completeFired = true;
                Fire(c.onComplete, "tween OnComplete");
                if (!stillThere()) return;
            }
        }
    } else {
        // Backwards, the items run in reverse, so where two tweens drive the same property the
        // earlier one writes last. Callbacks are passed over, as LiveChild gives null for them.
        for (std::size_t k = s.items.size(); k-- > 0;) {
            SeqItem& it = s.items[k];
            TweenRec* child = LiveChild(it);
            if (child == nullptr) continue;
            TweenRec& c = *child;
            const double cs = it.start, ce = it.start + it.length;
            if (a < cs || b > ce) continue;
            // A child that never started has no start value to go back to, so it is left alone.
            bool started = c.prop == Prop::Sequence ? c.prevLocal >= 0 : c.captured;
            if (started) Render(c, std::clamp(b - cs, 0.0, it.length));
            if (b < ce) c.completeFired = false;
            if (!stillThere()) return;
        }
    }
}

void TweenSystem::AddItem(TweenRec& s, double start, double length, std::uint32_t child,
                          std::function<void()> cb) {
    SeqItem it;
    it.start = start;
    it.length = length;
    it.child = child;
    it.cb = std::move(cb);
    // upper_bound puts the item after those with the same start, which keeps them in the order
    // they were added. SeqGoto relies on this sorting.
    auto pos = std::upper_bound(s.items.begin(), s.items.end(), start,
                                [](double v, const SeqItem& x) { return v < x.start; });
    s.items.insert(pos, std::move(it));
    // An item may end inside the timeline: at length 2, a 1 s item at 0.5 changes nothing, while
    // one at 1.5 extends it to 2.5.
    s.seqLength = std::max(s.seqLength, start + length);
}

// On success the tween already has its parent set, so the caller must go on to add it as an item.
TweenSystem::TweenRec* TweenSystem::Adoptable(TweenRec& s, const Tween& t) {
    TweenRec* c = GetLive(t);
    if (!c) return nullptr;
    if (c == &s || c->parent != kNone) {
        log::Warning("tween refused by sequence (itself or already nested)");
        return nullptr;
    }
    // An endless child would make the timeline infinitely long.
    if (c->loops < 0) {
        log::Warning("endless loops inside a sequence play once");
        c->loops = 1;
    }
    c->parent = s.index;
    return c;
}

// ---- Sequence handle ---------------------------------------------------------------------------

namespace {
using Prop = TweenSystem::Prop;
using TweenRec = TweenSystem::TweenRec;
constexpr std::uint32_t kNone = TweenSystem::kNone;
}  // namespace

Sequence& Sequence::Append(Tween t) {
    NARVO_TWEEN_REC(s);
    // The type check is needed because a Sequence handle can be constructed from any Tween.
    if (!s || s->prop != Prop::Sequence) return *this;
    if (TweenRec* c = ts_->Adoptable(*s, t)) {
        double start = s->seqLength;
        s->lastStart = start;
        ts_->AddItem(*s, start, TweenSystem::FullLength(*c), c->index, nullptr);
    }
    return *this;
}
Sequence& Sequence::Join(Tween t) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    // lastStart stays as it is, so several joined tweens all start together.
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
        // Shifting all items equally keeps them sorted. Items at 0 and 1 in a timeline of 2 s move
        // to 0.5 and 1.5 when a 0.5 s tween is prepended, and the length becomes 2.5.
        for (auto& it : s->items) it.start += len;
        s->seqLength += len;
        s->lastStart = 0;
        ts_->AddItem(*s, 0, len, c->index, nullptr);
    }
    return *this;
}
Sequence& Sequence::AppendInterval(float seconds) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    // A following Join starts with the pause, not after it: at length 1, AppendInterval(0.5f) puts
    // a Join at 1 and an Append at 1.5.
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
    // The item has no length, so the next Append starts at the same time as this callback.
    ts_->AddItem(*s, s->seqLength, 0, kNone, std::move(cb));
    return *this;
}
Sequence& Sequence::InsertCallback(float at, std::function<void()> cb) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    // A time beyond the current end extends the timeline up to the callback.
    ts_->AddItem(*s, std::max(0.0f, at), 0, kNone, std::move(cb));
    return *this;
}
Sequence& Sequence::JoinCallback(std::function<void()> cb) {
    NARVO_TWEEN_REC(s);
    if (!s || s->prop != Prop::Sequence) return *this;
    ts_->AddItem(*s, s->lastStart, 0, kNone, std::move(cb));
    return *this;
}

}  // namespace engine
