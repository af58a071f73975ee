#include "engine/gfx/ui_pass.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/core/scene.h"
#include "engine/gfx/widgets.h"

namespace engine {

// The class of a component as the passes need it, found with dynamic_cast once per component
// (every pass looks at every component of the drawn tree in every frame).
struct PassAccess {
    enum : std::uint8_t { kKnown = 1, kGraphic = 2, kMask = 4, kVertical = 8, kGrid = 16 };
    static std::uint8_t Kind(const Component* c) {
        if (!c->passKind_) {
            std::uint8_t k = kKnown;
            if (dynamic_cast<const Graphic*>(c)) k |= kGraphic;
            if (dynamic_cast<const RectMask*>(c)) k |= kMask;
            if (dynamic_cast<const VerticalLayout*>(c)) k |= kVertical;
            if (dynamic_cast<const GridLayout*>(c)) k |= kGrid;
            c->passKind_ = k;
        }
        return c->passKind_;
    }
    static Graphic* AsGraphic(Component* c) {
        return (Kind(c) & kGraphic) ? static_cast<Graphic*>(c) : nullptr;
    }
    static bool IsMask(const Component* c) { return Kind(c) & kMask; }
};

namespace {

// Where a graphic of the node is drawn: its unrotated, scaled rect in canvas units, the rotation
// (clockwise degrees) and the rotation centre relative to the rect's top left.
struct DrawXform {
    RectF rect;
    float degrees;
    Vec2f pivot;
};

DrawXform DrawTransform(const Node* n) {
    Vec2 size = n->RectSize();
    Vec2 scale = n->LossyScale();
    float w = size.x * std::fabs(scale.x), h = size.y * std::fabs(scale.y);
    Vec2 p = n->WorldPivot();
    Vec2f pivot{n->pivot.x * w, (1 - n->pivot.y) * h};
    DrawXform x;
    x.rect = RectF{p.x - pivot.x, p.y - pivot.y, w, h};
    x.degrees = -n->WorldRotationZ();  // counter-clockwise in the tree, clockwise on screen
    x.pivot = pivot;
    return x;
}

// The axis-aligned canvas area of a drawn rect after its rotation, widened by the pixel the
// drawing pass may round to.
RectF PaintedArea(const DrawXform& x) {
    const RectF r =
        std::fabs(x.degrees) > 0.01f ? RotatedBounds(x.rect, x.degrees, x.pivot) : x.rect;
    return RectF{r.x - 2, r.y - 2, r.w + 4, r.h + 4};
}

bool Overlap(const RectF& a, const RectF& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// How far a rotation may turn a graphic's corners, in pixels, before it counts as a change to
// draw: a slowly turning decoration is drawn when its pixels move, not in every frame.
constexpr float kRotationPixels = 1.0f;

// How far from the pivot a rotated graphic paints: its reach from its rect's centre
// (Graphic::Reach) and the centre's distance from the pivot.
float RadiusAroundPivot(const DrawXform& x, float reach) {
    const float dx = x.pivot.x - 0.5f * x.rect.w, dy = x.pivot.y - 0.5f * x.rect.h;
    return reach + std::sqrt(dx * dx + dy * dy);
}

// The rotation as the fingerprint sees it: steps of kRotationPixels at the farthest pixel the
// graphic paints (none below the angle the drawing pass treats as unrotated).
std::int64_t RotationStep(const DrawXform& x, float radius) {
    if (std::fabs(x.degrees) <= 0.01f) return 0;
    const double stepDegrees = 57.29577951308232 * kRotationPixels / std::max(1.0f, radius);
    return std::llround(double(x.degrees) / stepDegrees) * 2 + 1;
}

// The rotation a graphic is drawn at: the middle of its RotationStep, so that every frame of
// one step (a whole drawing and the parts drawn later) draws the same pixels, and a turned
// image made for the step is drawn again as it is.
float SnappedDegrees(const DrawXform& x, float radius) {
    if (std::fabs(x.degrees) <= 0.01f) return x.degrees;
    const double stepDegrees = 57.29577951308232 * kRotationPixels / std::max(1.0f, radius);
    return float(double(std::llround(double(x.degrees) / stepDegrees)) * stepDegrees);
}

}  // namespace

void ApplyLayouts(Node* node) {
    if (!PassVisits(node)) return;
    for (const auto& child : node->Children()) ApplyLayouts(child.get());
    for (const auto& c : node->Components()) {
        if (!PassRuns(c.get())) continue;
        const std::uint8_t kind = PassAccess::Kind(c.get());
        if (kind & PassAccess::kVertical) static_cast<VerticalLayout*>(c.get())->Apply();
        if (kind & PassAccess::kGrid) static_cast<GridLayout*>(c.get())->Apply();
    }
}

void ApplyLayouts() {
    SceneManager::ForEachRoot([](Node* root) { ApplyLayouts(root); });
}

namespace {
// The walk's place in the drawn items (DrawSignature's order): the index of the next one, the
// first one drawn (what a later opaque graphic covers all of in this part of the canvas, or what
// the renderer copies back, is not drawn), and where `g_pause` runs before the walk goes on.
constexpr std::size_t kNoItem = std::size_t(-1);
std::size_t g_item = 0;
std::size_t g_drawFrom = 0;
std::size_t g_pauseAt = kNoItem;
std::function<void()>* g_pause = nullptr;

// Counts the next item and answers its index, pausing there when asked to.
std::size_t NextItem() {
    const std::size_t index = g_item++;
    if (index == g_pauseAt && g_pause) {
        g_pauseAt = kNoItem;
        (*g_pause)();
    }
    return index;
}
}  // namespace

void DrawNode(Renderer& renderer, Node* node, float parentAlpha) {
    if (!PassVisits(node)) return;
    float alpha = parentAlpha * node->alpha;
    if (alpha <= 0.001f) return;
    bool clip = false;
    for (const auto& c : node->Components()) {
        if (!PassRuns(c.get())) continue;
        if (auto* g = PassAccess::AsGraphic(c.get())) {
            if (NextItem() < g_drawFrom) continue;
            DrawXform x = DrawTransform(node);
            // What paints only inside its rect and lies wholly outside the clip (a partial
            // frame draws a small part of the canvas) is not handed to the renderer at all.
            if (g->DrawsInsideRect() && !Overlap(PaintedArea(x), renderer.CurrentClip())) continue;
            const float degrees = std::fabs(x.degrees) > 0.01f
                                      ? SnappedDegrees(x, RadiusAroundPivot(x, g->Reach(x.rect)))
                                      : x.degrees;
            g->Draw(renderer, x.rect, degrees, x.pivot, alpha);
        } else if (PassAccess::IsMask(c.get())) {
            clip = true;
        }
    }
    if (clip) NextItem();  // the clip's own item
    if (clip) renderer.PushClip(ToRectF(node->WorldRect()));
    for (const auto& child : node->Children()) DrawNode(renderer, child.get(), alpha);
    if (clip) renderer.PopClip();
}

void DrawRoots(Renderer& renderer) {
    g_item = g_drawFrom = 0;
    g_pauseAt = kNoItem;
    SceneManager::ForEachRoot([&](Node* root) { DrawNode(renderer, root, 1.0f); });
}

void DrawRootsIn(Renderer& renderer, const std::vector<DrawnItem>& items, const RectF& area,
                 const std::vector<std::uint8_t>* changed) {
    // The last graphic that paints all of the area opaquely: nothing before it shows there.
    std::size_t from = 0;
    for (std::size_t i = items.size(); i-- > 0;) {
        const DrawnItem& it = items[i];
        if (!it.graphic) continue;
        const RectF c = it.graphic->OpaqueArea(it.rect, it.alpha).Intersect(it.clip);
        if (!c.Empty() && c.x <= area.x && c.y <= area.y && c.x + c.w >= area.x + area.w &&
            c.y + c.h >= area.y + area.h) {
            from = i;
            break;
        }
    }
    // The graphics from there up to the first changed one that paints here: when there are a
    // few, what they paint here is kept, under a fingerprint of them and of the area.
    std::size_t until = from, under = 0;
    DrawHash key;
    key.Add(area);
    if (changed && changed->size() == items.size()) {
        const auto paintsHere = [&](const DrawnItem& it) {
            return !it.bounded || Overlap(it.area, area);
        };
        until = items.size();
        for (std::size_t i = from; i < items.size(); ++i) {
            if (!paintsHere(items[i])) continue;
            if ((*changed)[i]) {
                until = i;
                break;
            }
            key.Add(items[i].hash);
            ++under;
        }
    }
    constexpr std::size_t kKeptFrom = 2;  // one graphic is drawn as fast as it is copied back
    const bool keep = under >= kKeptFrom;
    if (keep && renderer.RestoreArea(area, key.Value())) {
        if (until == items.size()) return;  // nothing here changed: the copy is the part
        from = until;
    }
    std::function<void()> pause = [&] { renderer.KeepArea(area, key.Value()); };
    g_item = 0;
    g_drawFrom = from;
    g_pauseAt = keep && from < until ? until : kNoItem;
    g_pause = &pause;
    SceneManager::ForEachRoot([&](Node* root) { DrawNode(renderer, root, 1.0f); });
    if (g_pauseAt != kNoItem && g_pauseAt >= g_item) pause();  // the walk ended before it
    g_item = g_drawFrom = 0;
    g_pauseAt = kNoItem;
    g_pause = nullptr;
}

void DrawTree(Renderer& renderer) {
    ApplyLayouts();
    DrawRoots(renderer);
}

namespace {

// PaintedArea of a rotated graphic, narrowed to the square around its turned centre that holds
// everything it paints (`reach` from the centre, widened by what sampling may spread).
RectF RotatedArea(const DrawXform& x, float reach) {
    const RectF box = PaintedArea(x);
    const float rad = x.degrees * 0.017453292519943295f;
    const float c = std::cos(rad), s = std::sin(rad);
    const float dx = 0.5f * x.rect.w - x.pivot.x, dy = 0.5f * x.rect.h - x.pivot.y;
    const float cx = x.rect.x + x.pivot.x + dx * c - dy * s;
    const float cy = x.rect.y + x.pivot.y + dx * s + dy * c;
    const float r = reach + 2;
    return box.Intersect(RectF{cx - r, cy - r, 2 * r, 2 * r});
}

// The same walk as DrawNode, feeding the hash (and the list of drawn items) instead of the
// renderer. `clip` is the clip the node draws in.
void HashNode(DrawHash& frame, std::vector<DrawnItem>* items, Node* node, float parentAlpha,
              const RectF& clip) {
    if (!PassVisits(node)) return;
    float alpha = parentAlpha * node->alpha;
    if (alpha <= 0.001f) return;
    bool masks = false;
    bool placed = false;
    DrawXform x{};
    for (const auto& c : node->Components()) {
        if (!PassRuns(c.get())) continue;
        if (auto* g = PassAccess::AsGraphic(c.get())) {
            if (!placed) {
                x = DrawTransform(node);
                placed = true;
            }
            const bool rotated = std::fabs(x.degrees) > 0.01f;
            const float reach = rotated ? g->Reach(x.rect) : 0.0f;
            DrawHash h;
            h.Add(x.rect);
            h.Add(RotationStep(x, RadiusAroundPivot(x, reach)));
            h.Add(x.pivot);
            h.Add(alpha);
            h.Add(clip);
            g->HashDrawState(h);
            frame.Add(h.Value());
            if (items) {
                DrawnItem item;
                item.hash = h.Value();
                item.source = g;
                RectF painted;
                item.bounded = g->PaintedArea(x.rect, &painted);
                if (!item.bounded || painted == x.rect) {
                    item.area = rotated ? RotatedArea(x, reach) : PaintedArea(x);
                } else {  // the graphic's own area, turned with the rect around the same pivot
                    DrawXform own = x;
                    own.rect = painted;
                    own.pivot =
                        Vec2f{x.pivot.x + x.rect.x - painted.x, x.pivot.y + x.rect.y - painted.y};
                    item.area = painted.Empty() ? RectF{} : PaintedArea(own);
                }
                item.area = item.area.Intersect(clip);
                if (std::fabs(x.degrees) < 0.01f) {
                    item.graphic = g;
                    item.rect = x.rect;
                    item.alpha = alpha;
                    item.clip = clip;
                }
                items->push_back(item);
            }
        } else if (PassAccess::IsMask(c.get())) {
            masks = true;
        }
    }
    RectF inner = clip;
    if (masks) {
        inner = clip.Intersect(ToRectF(node->WorldRect()));
        DrawHash h;
        h.Add(std::uint8_t{1});
        h.Add(inner);
        frame.Add(h.Value());
        if (items) {
            DrawnItem item;
            item.hash = h.Value();
            item.source = node;
            item.area = inner;
            items->push_back(item);
        }
    }
    for (const auto& child : node->Children()) HashNode(frame, items, child.get(), alpha, inner);
    if (masks) frame.Add(std::uint8_t{2});
}

}  // namespace

std::uint64_t DrawSignature(std::vector<DrawnItem>* items) {
    if (items) items->clear();
    DrawHash h;
    const RectF canvas{0, 0, float(kCanvasWidth), float(kCanvasHeight)};
    SceneManager::ForEachRoot([&](Node* root) {
        h.Add(std::uint8_t{3});
        HashNode(h, items, root, 1.0f, canvas);
    });
    return h.Value();
}

std::uint64_t DrawSignature() { return DrawSignature(nullptr); }

void ChangedAreas(const std::vector<DrawnItem>& before, const std::vector<DrawnItem>& after,
                  std::vector<RectF>* out, std::vector<std::uint8_t>* changed) {
    // Each part costs a walk over the drawn tree: past this many, the whole canvas is drawn.
    constexpr std::size_t kMaxAreas = 48;
    const RectF canvas{0, 0, float(kCanvasWidth), float(kCanvasHeight)};
    std::vector<RectF>& areas = *out;
    areas.clear();
    auto all = [&] {
        areas.clear();
        areas.push_back(canvas);
    };
    // The two frames' items paired: the same sources at the start and at the end; what lies
    // between came (after) or went (before).
    const std::size_t nb = before.size(), na = after.size();
    std::size_t head = 0;
    while (head < nb && head < na && before[head].source == after[head].source) ++head;
    std::size_t tail = 0;
    while (tail < nb - head && tail < na - head &&
           before[nb - 1 - tail].source == after[na - 1 - tail].source)
        ++tail;
    // A changed area, and the first item of `after` that is drawn over it (what that one and
    // the items after it cover opaquely need not be drawn again).
    struct Change {
        std::size_t coversFrom;
        const DrawnItem* item;
    };
    std::vector<Change> changes;
    if (changed) changed->assign(na, 0);
    auto changedPair = [&](std::size_t ib, std::size_t ia) {
        if (before[ib].hash == after[ia].hash) return;
        changes.push_back(Change{ia + 1, &before[ib]});
        changes.push_back(Change{ia + 1, &after[ia]});
        if (changed) (*changed)[ia] = 1;
    };
    for (std::size_t i = 0; i < head; ++i) changedPair(i, i);
    for (std::size_t i = head; i < nb - tail; ++i) changes.push_back(Change{head, &before[i]});
    for (std::size_t i = head; i < na - tail; ++i) {
        changes.push_back(Change{i + 1, &after[i]});
        if (changed) (*changed)[i] = 1;
    }
    for (std::size_t t = 0; t < tail; ++t) changedPair(nb - tail + t, na - tail + t);
    if (changes.empty()) return;
    std::size_t first = na;
    for (const Change& c : changes) {
        if (!c.item->bounded) return all();
        first = std::min(first, c.coversFrom);
    }
    const auto overlap = Overlap;
    auto addArea = [&](const RectF& in) {
        RectF r = in.Intersect(canvas);
        if (r.Empty()) return;
        float x0 = std::floor(r.x), y0 = std::floor(r.y);
        float x1 = std::ceil(r.x + r.w), y1 = std::ceil(r.y + r.h);
        // Areas that overlap become their union, until none overlaps another.
        for (bool merged = true; merged;) {
            merged = false;
            for (std::size_t i = 0; i < areas.size(); ++i) {
                const RectF& a = areas[i];
                if (!overlap(a, RectF{x0, y0, x1 - x0, y1 - y0})) continue;
                x0 = std::min(x0, a.x);
                y0 = std::min(y0, a.y);
                x1 = std::max(x1, a.x + a.w);
                y1 = std::max(y1, a.y + a.h);
                areas.erase(areas.begin() + std::ptrdiff_t(i));
                merged = true;
                break;
            }
        }
        areas.push_back(RectF{x0, y0, x1 - x0, y1 - y0});
    };
    // The opaque covers of the graphics drawn after the first change, asked for once.
    struct Cover {
        std::size_t index;
        RectF rect;
    };
    std::vector<Cover> covers;
    for (std::size_t j = first; j < na; ++j) {
        const DrawnItem& it = after[j];
        if (!it.graphic) continue;
        RectF c = it.graphic->OpaqueArea(it.rect, it.alpha).Intersect(it.clip).Intersect(canvas);
        // Inward to whole pixels: only pixels wholly inside are covered.
        const float x0 = std::ceil(c.x), y0 = std::ceil(c.y);
        const float x1 = std::floor(c.x + c.w), y1 = std::floor(c.y + c.h);
        if (c.Empty() || x1 <= x0 || y1 <= y0) continue;
        covers.push_back(Cover{j, RectF{x0, y0, x1 - x0, y1 - y0}});
    }
    // The parts of a changed area (whole pixels) that no later cover hides. A cover that holds
    // the area hides it all; one that spans it across cuts off the rows (or columns) it holds;
    // one that spans it across the middle splits it in two.
    std::vector<RectF> pieces, next;
    auto addUncovered = [&](std::size_t coversFrom, const RectF& in) {
        RectF r = in.Intersect(canvas);
        if (r.Empty()) return;
        const float x0 = std::floor(r.x), y0 = std::floor(r.y);
        pieces.assign(1, RectF{x0, y0, std::ceil(r.x + r.w) - x0, std::ceil(r.y + r.h) - y0});
        for (const Cover& cover : covers) {
            if (cover.index < coversFrom) continue;
            const RectF& c = cover.rect;
            next.clear();
            for (const RectF& p : pieces) {
                if (!overlap(p, c)) {
                    next.push_back(p);
                    continue;
                }
                const bool spansX = c.x <= p.x && c.x + c.w >= p.x + p.w;
                const bool spansY = c.y <= p.y && c.y + c.h >= p.y + p.h;
                if (spansX) {  // keeps the rows above and below the cover
                    if (c.y > p.y) next.push_back(RectF{p.x, p.y, p.w, c.y - p.y});
                    if (c.y + c.h < p.y + p.h)
                        next.push_back(RectF{p.x, c.y + c.h, p.w, p.y + p.h - (c.y + c.h)});
                } else if (spansY) {  // keeps the columns left and right of the cover
                    if (c.x > p.x) next.push_back(RectF{p.x, p.y, c.x - p.x, p.h});
                    if (c.x + c.w < p.x + p.w)
                        next.push_back(RectF{c.x + c.w, p.y, p.x + p.w - (c.x + c.w), p.h});
                } else {
                    next.push_back(p);
                }
            }
            pieces.swap(next);
            if (pieces.empty()) return;
        }
        for (const RectF& p : pieces) addArea(p);
    };
    for (const Change& c : changes) addUncovered(c.coversFrom, c.item->area);
    float total = 0;
    for (const RectF& r : areas) total += r.w * r.h;
    if (areas.size() > kMaxAreas || total > 0.5f * canvas.w * canvas.h) all();
}

}  // namespace engine
