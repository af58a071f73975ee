#pragma once
// Pointer and keyboard input. SDL mouse and touch events (and the pointer events automation
// injects) are routed to the topmost element under the pointer: the last-drawn active node whose
// rect holds the point and that is a raycast target (an Image or Text with raycastTarget, or a
// node with a pointer handler), inside every clipping rect around it. The event then goes to the
// nearest handler on that node or above it; a target without a handler (a full-screen blocker)
// swallows the event. Escape is the device's back key.
//
// The per-frame queries (GetKeyDown, GetBackKeyDown, GetPointerDown) answer for the frame's input:
// what went down since the previous frame's input ended, whether it came from SDL (polled at the
// start of the frame), from InjectKey / Tap / PointerDown, or from automation (between frames).
// A press that is released again before the frame's Update (an automated tap or key, a very quick
// touch) is still seen by that frame's Update, LateUpdate, routines and delays, and not by the next
// frame. The handlers (pointer handlers, OnBackKey) run when the event arrives.
#include <SDL.h>

#include <string>
#include <unordered_set>

#include "engine/base/event.h"
#include "engine/gfx/renderer.h"

namespace engine {

class Node;

struct PointerEvent {
    Vec2f position;          // screen (window) coordinates
    Vec2f canvasPosition;    // canvas units, y down
    Vec2f delta;             // canvas units since the last move (drags)
    float scroll = 0;        // wheel steps, positive away from the user
    Node* target = nullptr;  // the raycast target under the pointer (may be a blocker)
};

// Implemented by components that take pointer events. Only the methods a handler needs are
// overridden. A handler that answers false from AcceptsPointer (a disabled one) still takes the
// event from what lies under it, as a finger would.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(PointerEvent&) {}
    virtual void OnPointerUp(PointerEvent&) {}
    virtual void OnPointerClick(PointerEvent&) {}
    // Drags go to the nearest handler that wants them (a scroll view), not to the pressed one.
    virtual bool WantsDrag() const { return false; }
    virtual void OnBeginDrag(PointerEvent&) {}
    virtual void OnDrag(PointerEvent&) {}
    virtual void OnEndDrag(PointerEvent&) {}
    virtual bool WantsScroll() const { return false; }
    virtual void OnScroll(PointerEvent&) {}
};

class Input {
public:
    // Ends the frame's input: the frame's owner calls it once the frame's Update, routine, tween
    // and LateUpdate passes have run (the rendering layer does at the start of its Render hook;
    // a test that steps frames without it calls it after each frame). What goes down from then
    // on is the next frame's input.
    static void NewFrame();
    // Routes one SDL event. Window events (focus, close) are handled too.
    static void HandleEvent(const SDL_Event& event);

    // A full tap at a canvas point, through the same routing as SDL events. Returns the node
    // that took it (the handler, or a blocker), or null when nothing is there.
    static Node* Tap(Vec2f canvasPoint);
    static void PointerDown(Vec2f canvasPoint);
    static void PointerMove(Vec2f canvasPoint);
    static void PointerUp(Vec2f canvasPoint);
    static void Scroll(Vec2f canvasPoint, float steps);

    // The topmost raycast target at a canvas point, and the node that handles it.
    static Node* RaycastTarget(Vec2f canvasPoint);
    static Node* HandlerNode(Node* target);

    // Keyboard, for the frame: the key went down in this frame. Escape (and the Android back key)
    // also raises OnBackKey when it goes down.
    static bool GetKeyDown(SDL_Keycode key);
    // The back key went down in this frame (for code that does not name SDL key codes).
    static bool GetBackKeyDown();
    static Event<>& OnBackKey();
    // A key press and release, through the same routing as SDL events.
    static void InjectKey(SDL_Keycode key);

    // The primary pointer went down in this frame (also when it went up again in the same frame).
    static bool GetPointerDown();
    // The primary pointer is down now.
    static bool PointerHeld();
    static Vec2f PointerPosition();  // canvas units

    // The element that receives text input (an input field), or null.
    static void SetFocus(PointerHandler* handler);
    static PointerHandler* Focus();
};

// Keys by automation name ("Escape", "Return", "Backspace", "Tab", a letter, ...); SDLK_UNKNOWN
// for names SDL does not know.
SDL_Keycode KeyFromName(const std::string& name);

}  // namespace engine
