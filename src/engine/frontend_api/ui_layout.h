#pragma once
// The widgets on show, in the order a canvas draws them, and what a press at a point lands on.
// Shared by every front end (the desktop window, a phone build) so they agree on both.

#include <vector>

#include "platform/engine.h"
#include "platform/render.h"
#include "platform/touch.h"
#include "platform/ui.h"

namespace dh {

struct Widget {
    enum class Kind { Image, Button, TouchKey, Text };
    Kind kind;
    Component* component;        // the Image, Button, TouchKey or Text
    UiRect rect;                 // on the reference canvas; a full-screen image covers all of it
    std::shared_ptr<Life> life;  // the component's: a list kept past a frame can tell it is gone
    float scale = 1.0f;          // how much its layout shrank it (texts and edges follow)

    bool alive() const { return life && life->target; }

    template <class T>
    T& as() const {
        return static_cast<T&>(*component);
    }
};

// Images this faint neither show nor stop a press (a fade that has faded out).
inline constexpr float kInvisibleAlpha = 0.02f;

bool Contains(const UiRect& r, Vec2 point);

// Every enabled widget of the active objects, back to front: objects in scene order (a parent
// before its children), and on one object its Image, then its Button, TouchKey and Text.
std::vector<Widget> CollectWidgets(const Engine& engine);
// The same for a scene not yet in the world (a staged one, for checking its layout): one root
// and everything below it, appended to `out`, an object counting as active when its own flag
// and those of its ancestors up to `root` are on.
void CollectStagedWidgets(const GameObject& root, std::vector<Widget>& out);

// The widgets of `widgets` whose components still exist (a scene switch or a destroy since the
// list was made removes the others).
std::vector<Widget> LiveWidgets(std::vector<Widget> widgets);

// What a press lands on: the front-most visible Image, Button or TouchKey under the point; a
// press on an image goes to the Button or TouchKey of that object or of its nearest ancestor,
// as a press on a button's icon does. An image with no control behind it covers what lies under
// it (a panel over the game). Texts never take a press.
struct PressTarget {
    Button* button = nullptr;
    TouchKey* touchKey = nullptr;
    bool covered = false;  // a widget took the press, though no control
    bool any() const { return button || touchKey || covered; }
};
PressTarget PressAt(const std::vector<Widget>& widgets, Vec2 point);

// A uniform fit of the canvas's layout into a part of it: a rect goes to offset + rect * scale.
struct UiInset {
    float scale = 1.0f;
    Vec2 offset{0.0f};
    UiRect Apply(const UiRect& r) const {
        return {offset.x + r.x * scale, offset.y + r.y * scale, r.w * scale, r.h * scale};
    }
    bool identity() const { return scale == 1.0f && offset.x == 0.0f && offset.y == 0.0f; }
};

// The largest fit of the whole canvas into what the `covered` rectangles (the banners on show)
// leave free of it, centred there: no part of the fitted canvas lies under any of them. The
// identity when none of them reaches the canvas.
UiInset InsetAround(const std::vector<UiRect>& covered);

// Moves every widget but the full-screen images (backdrops and fades, which keep covering the
// whole canvas) by `inset`, so menus and panels lay out in the free area.
void ApplyInset(std::vector<Widget>& widgets, const UiInset& inset);

// True when a panel is up: a visible image with a button of its own or of an object below it
// (the pause, end and revive panels, the briefing, a dialogue box, any menu).
bool PanelUp(const std::vector<Widget>& widgets);

// The buttons a keyboard can move between: interactable, not covered at their centre, in
// reading order (top to bottom, then left to right).
std::vector<Button*> FocusOrder(const std::vector<Widget>& widgets);

}  // namespace dh
