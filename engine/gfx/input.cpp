/*
 * Routes pointer, touch, wheel and key events to handlers on scene nodes and to the focused input
 * field. HandleEvent turns SDL positions into canvas units and passes them to PointerDown,
 * PointerMove, PointerUp and Scroll, which injected input calls too. Each finds a target by
 * raycast, then climbs the parents to the nearest suitable handler. One static State carries a
 * press from down to up: the pressed node, the dragged node and whether a click may still follow.
 */
#include "engine/gfx/input.h"

#include <cmath>

#include "engine/base/guard.h"
#include "engine/base/log.h"
#include "engine/base/platform.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/gfx/ui_pass.h"
#include "engine/gfx/widgets.h"

namespace engine {
namespace {

constexpr float kDragThreshold = 10.0f;  // canvas units before a press becomes a drag

struct State {
    std::unordered_set<SDL_Keycode> keysDown;  // went down in this frame
    Event<> backKey;
    // A raw pointer, so whoever takes the focus must clear it before it is destroyed, as
    // InputField::OnDestroy does.
    PointerHandler* focus = nullptr;
    bool pointerDown = false;  // went down in this frame
    bool held = false;
    bool dragging = false;
    // Set by a press that found a handler, cleared as soon as a drag begins.
    bool clickEligible = false;
    Vec2f start, last;
    // Weak, since a handler may destroy the node in the middle of a press; Deliver then gets null
    // and does nothing.
    Weak<Node> pressNode;
    Weak<Node> dragNode;
};

State& S() {
    static State s;
    return s;
}

// Calls f(handler) for each enabled pointer handler on the node, in component order, until f
// returns true; true when one did. Components added meanwhile wait for the next event; a
// handler that destroys the node ends the walk.
template <typename F>
bool ForEachHandler(Node* node, F&& f) {
    if (!node) return false;
    const Weak<Node> alive(node);
    const std::size_t count = node->Components().size();
    // `alive` is tested before the size is read again: a handler may have destroyed the node or
    // removed components during the last call.
    for (std::size_t i = 0; i < count && alive && i < node->Components().size(); ++i) {
        Component* c = node->Components()[i].get();
        if (!PassRuns(c)) continue;
        if (auto* h = dynamic_cast<PointerHandler*>(c))
            if (f(h)) return true;
    }
    return false;
}

// Calls f on every handler of the node; a failing handler is logged, the others still run.
template <typename F>
void Deliver(Node* node, F f) {
    ForEachHandler(node, [&](PointerHandler* h) {
        Guarded("Pointer handler", [&] { f(h); });
        // Returning false keeps the walk going, so the node's other handlers get the event too.
        return false;
    });
}

bool IsTarget(Node* node) {
    for (const auto& c : node->Components()) {
        if (!PassRuns(c.get())) continue;
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->raycastTarget) return true;
        if (dynamic_cast<PointerHandler*>(c.get())) return true;
    }
    return false;
}

bool HasMask(Node* node) {
    for (const auto& c : node->Components())
        if (PassRuns(c.get()) && dynamic_cast<RectMask*>(c.get())) return true;
    return false;
}

// Walks parents before children and siblings in order, and each hit overwrites `best`. So a child
// wins over its parent and a later sibling over an earlier one. Without a mask, a child outside
// its parent's rect can still be hit.
void Raycast(Node* node, Vec2 p, Node*& best) {
    if (!PassVisits(node)) return;
    const Rect r = node->WorldRect();
    if (IsTarget(node) && r.Contains(p)) best = node;
    if (HasMask(node) && !r.Contains(p)) return;  // clipped children cannot be hit here
    for (const auto& child : node->Children()) Raycast(child.get(), p, best);
}

// Climbs from the node itself to the root and returns the first node with a handler that satisfies
// `pred`; null when there is none or when `node` is null.
template <typename Pred>
Node* FirstUp(Node* node, Pred pred) {
    for (Node* n = node; n; n = n->Parent())
        if (ForEachHandler(n, pred)) return n;
    return nullptr;
}

PointerEvent MakeEvent(Vec2f canvas, Node* target) {
    PointerEvent e;
    e.canvasPosition = canvas;
    if (Renderer* r = Renderer::Current())
        e.position = r->CanvasToScreen(canvas.x, canvas.y);
    else
        e.position = canvas;
    e.target = target;
    return e;
}

Vec2f ToCanvas(float x, float y) {
    if (Renderer* r = Renderer::Current()) return r->ScreenToCanvas(x, y);
    return {x, y};
}

// SDL gives finger positions as fractions of the window: 0.5 across a window 800 wide is x = 400
// before the change to canvas units. With no window, the fractions scale the canvas size directly.
Vec2f FingerToCanvas(float nx, float ny) {
    Renderer* r = Renderer::Current();
    if (r && r->Window()) {
        int w = 1, h = 1;
        SDL_GetWindowSize(r->Window(), &w, &h);
        return r->ScreenToCanvas(nx * w, ny * h);
    }
    return {nx * kCanvasWidth, ny * kCanvasHeight};
}

InputField* FocusedField() { return dynamic_cast<InputField*>(S().focus); }

}  // namespace

// Clears only what went down in the frame. The held state, the drag and the focus stay, so a press
// can last over many frames.
void Input::NewFrame() {
    State& s = S();
    if (!s.keysDown.empty()) s.keysDown.clear();
    s.pointerDown = false;
}

// `best` is shared by all roots, so a hit in a later root replaces one from an earlier root.
Node* Input::RaycastTarget(Vec2f p) {
    Node* best = nullptr;
    SceneManager::ForEachRoot([&](Node* root) { Raycast(root, Vec2{p.x, p.y}, best); });
    return best;
}

Node* Input::HandlerNode(Node* target) {
    return FirstUp(target, [](PointerHandler*) { return true; });
}

void Input::PointerDown(Vec2f p) {
    State& s = S();
    // There is one press at a time: a second one, such as another finger, first ends the running
    // press where the pointer last was, which can still give a click.
    if (s.held) PointerUp(s.last);
    Node* target = RaycastTarget(p);
    Node* handler = HandlerNode(target);
    s.held = true;
    s.pointerDown = true;
    s.dragging = false;
    s.clickEligible = handler != nullptr;
    s.start = s.last = p;
    s.pressNode = Weak<Node>(handler);
    s.dragNode = Weak<Node>();
    // A press anywhere but on the focused field ends its editing.
    if (InputField* f = FocusedField()) {
        // Editing ends before the press is delivered, so onEndEdit listeners run ahead of
        // OnPointerDown.
        if (!handler || handler->GetComponent<InputField>() != f) f->DeactivateInputField();
    }
    PointerEvent e = MakeEvent(p, target);
    Deliver(handler, [&](PointerHandler* h) { h->OnPointerDown(e); });
}

void Input::PointerMove(Vec2f p) {
    State& s = S();
    if (!s.held) {
        s.last = p;
        return;
    }
    // Must be taken before `last` is overwritten, or it would be zero.
    Vec2f delta{p.x - s.last.x, p.y - s.last.y};
    s.last = p;
    // Straight-line distance from the press point, not the path's length: a move of (6, 8) gives
    // exactly 10 and starts a drag.
    if (!s.dragging && std::hypot(p.x - s.start.x, p.y - s.start.y) >= kDragThreshold) {
        // Looks under the press point, not the current one, so the drag belongs to what was
        // pressed even when the pointer has already left it.
        Node* target = RaycastTarget(s.start);
        Node* drag = FirstUp(target, [](PointerHandler* h) { return h->WantsDrag(); });
        if (drag) {
            s.dragging = true;
            s.dragNode = Weak<Node>(drag);
            Node* press = s.pressNode.Get();
            if (press && press != drag) {  // the pressed control lets go; no click follows
                PointerEvent up = MakeEvent(p, target);
                Deliver(press, [&](PointerHandler* h) { h->OnPointerUp(up); });
                // Keeps PointerUp from sending this node a second OnPointerUp. When the pressed
                // node is also the dragged one, it stays set and the node gets its OnPointerUp at
                // the release.
                s.pressNode = Weak<Node>();
            }
            // Reached only when some handler takes the drag; otherwise a press that wanders past
            // the threshold can still end as a click.
            s.clickEligible = false;
            PointerEvent e = MakeEvent(p, target);
            Deliver(drag, [&](PointerHandler* h) {
                if (h->WantsDrag()) h->OnBeginDrag(e);
            });
        }
    }
    // The move that starts a drag also gets here, so OnBeginDrag is followed at once by OnDrag.
    // Its delta covers that last move only, not the whole way from the press point.
    if (s.dragging) {
        PointerEvent e = MakeEvent(p, nullptr);
        e.delta = delta;
        Deliver(s.dragNode.Get(), [&](PointerHandler* h) {
            if (h->WantsDrag()) h->OnDrag(e);
        });
    }
}

void Input::PointerUp(Vec2f p) {
    State& s = S();
    if (!s.held) return;
    // A release somewhere new counts as a move first, so it can still start a drag or send the
    // last OnDrag.
    if (p.x != s.last.x || p.y != s.last.y) PointerMove(p);
    // Cleared before the calls below, so PointerHeld already answers false inside OnPointerUp,
    // OnPointerClick and OnEndDrag, which run in that order.
    s.held = false;
    Node* target = RaycastTarget(p);
    PointerEvent e = MakeEvent(p, target);
    Node* press = s.pressNode.Get();
    Deliver(press, [&](PointerHandler* h) { h->OnPointerUp(e); });
    // The nearest handler under the release must be the pressed node. Press and release may hit
    // different children of it and still click.
    if (s.clickEligible && press && HandlerNode(target) == press)
        Deliver(press, [&](PointerHandler* h) { h->OnPointerClick(e); });
    if (s.dragging)
        Deliver(s.dragNode.Get(), [&](PointerHandler* h) {
            if (h->WantsDrag()) h->OnEndDrag(e);
        });
    s.dragging = false;
    s.clickEligible = false;
    s.pressNode = Weak<Node>();
    s.dragNode = Weak<Node>();
}

Node* Input::Tap(Vec2f p) {
    // Looked up before the press, since the handlers may change what lies under the point.
    Node* target = RaycastTarget(p);
    Node* handler = HandlerNode(target);
    PointerDown(p);
    PointerUp(p);
    return handler ? handler : target;
}

// Needs no press: the wheel goes to the nearest node, from the target upwards, with a handler that
// wants scrolling, passing over handlers that do not.
void Input::Scroll(Vec2f p, float steps) {
    Node* target = RaycastTarget(p);
    Node* n = FirstUp(target, [](PointerHandler* h) { return h->WantsScroll(); });
    PointerEvent e = MakeEvent(p, target);
    e.scroll = steps;
    Deliver(n, [&](PointerHandler* h) {
        if (h->WantsScroll()) h->OnScroll(e);
    });
}

bool Input::GetPointerDown() { return S().pointerDown; }
bool Input::PointerHeld() { return S().held; }
Vec2f Input::PointerPosition() { return S().last; }

bool Input::GetKeyDown(SDL_Keycode key) { return S().keysDown.count(key) > 0; }
bool Input::GetBackKeyDown() { return GetKeyDown(SDLK_ESCAPE) || GetKeyDown(SDLK_AC_BACK); }
Event<>& Input::OnBackKey() { return S().backKey; }

void Input::SetFocus(PointerHandler* handler) { S().focus = handler; }
PointerHandler* Input::Focus() { return S().focus; }

void Input::InjectKey(SDL_Keycode key) {
    // Zeroed, so `repeat` is 0 and the key counts as newly pressed for keysDown and OnBackKey.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    HandleEvent(e);
    e.type = SDL_KEYUP;
    e.key.state = SDL_RELEASED;
    HandleEvent(e);
}

void Input::HandleEvent(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT:
            platform::Quit();
            break;
        case SDL_WINDOWEVENT:
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) platform::RaiseFocus(true);
            if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) platform::RaiseFocus(false);
            if (ev.window.event == SDL_WINDOWEVENT_CLOSE) platform::Quit();
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL can also report a touch as a mouse event under this id. The finger cases below
            // handle touches, so taking both would press twice.
            if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID)
                PointerDown(ToCanvas(float(ev.button.x), float(ev.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID)
                PointerUp(ToCanvas(float(ev.button.x), float(ev.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (ev.motion.which != SDL_TOUCH_MOUSEID)
                PointerMove(ToCanvas(float(ev.motion.x), float(ev.motion.y)));
            break;
        case SDL_FINGERDOWN:
            PointerDown(FingerToCanvas(ev.tfinger.x, ev.tfinger.y));
            break;
        case SDL_FINGERUP:
            PointerUp(FingerToCanvas(ev.tfinger.x, ev.tfinger.y));
            break;
        case SDL_FINGERMOTION:
            PointerMove(FingerToCanvas(ev.tfinger.x, ev.tfinger.y));
            break;
        case SDL_MOUSEWHEEL: {
            if (ev.wheel.which == SDL_TOUCH_MOUSEID) break;
            float steps = ev.wheel.preciseY;
            // A flipped wheel reports the opposite sign; negating it keeps positive steps pointing
            // away from the user.
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
            Scroll(ToCanvas(float(ev.wheel.mouseX), float(ev.wheel.mouseY)), steps);
            break;
        }
        case SDL_TEXTINPUT:
            if (InputField* f = FocusedField()) {
                // One byte longer than SDL's text and zeroed, so the string is terminated even if
                // the event fills its array.
                char buf[sizeof ev.text.text + 1] = {};
                SDL_memcpy(buf, ev.text.text, sizeof ev.text.text);
                f->Insert(buf);
            }
            break;
        case SDL_KEYDOWN: {
            SDL_Keycode key = ev.key.keysym.sym;
            // Repeats of a held key are not new presses here, yet they still reach Backspace
            // below, so holding that key goes on deleting.
            if (!ev.key.repeat) S().keysDown.insert(key);
            if (InputField* f = FocusedField()) {
                if (key == SDLK_BACKSPACE) f->Backspace();
                if (key == SDLK_RETURN || key == SDLK_KP_ENTER) f->DeactivateInputField();
            }
            if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) {
                // The key is already in keysDown, so GetBackKeyDown answers true inside these
                // handlers.
                if (!ev.key.repeat) Guarded("Back key handler", [] { S().backKey.Invoke(); });
            }
            break;
        }
        default:
            break;
    }
}

// SDL calls the Enter key "Return" and has its own names for the back key, so the short names are
// mapped by hand first.
SDL_Keycode KeyFromName(const std::string& name) {
    if (name == "Escape" || name == "Back") return SDLK_ESCAPE;
    if (name == "Enter") return SDLK_RETURN;
    return SDL_GetKeyFromName(name.c_str());
}

}  // namespace engine
