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
Vec2 Centre(const UiRect& r);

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

// The largest fit of `box` (a layer's widgets, on the canvas) into what the `covered`
// rectangles leave free of the canvas, never larger than it is, and as near its own place as
// that allows: a box that fits beside a banner moves there whole, one that does not shrinks just
// enough. Scale 0 when the ads leave nothing free. It keeps `kAdMargin` canvas pixels from each ad.
inline constexpr float kAdMargin = 12.0f;
UiInset FitClear(const UiRect& box, const std::vector<UiRect>& covered);

// Moves every widget but the full-screen images (backdrops and fades, which keep covering the
// whole canvas) by `inset`.
void ApplyInset(std::vector<Widget>& widgets, const UiInset& inset);
void ApplyInset(Widget* begin, Widget* end, const UiInset& inset);

// Lays the canvas's widgets out clear of the `covered` rectangles (the banners on show), layer by
// layer: the front-most modal panel (a full-screen image with controls, and all drawn after it)
// and what lies behind it. In a layer, widgets near one another form a group (a panel's title
// and buttons, a row, a figure with its icon); each group with a widget under an ad moves whole
// by FitClear, clear of the ads and of the other groups, so a panel keeps its own size beside a
// big banner wherever there is room. Where that would shrink a group more than fitting the whole
// layer as one, the layer is fitted as one. Groups clear of the ads keep their place.
void LayOutClearOf(std::vector<Widget>& widgets, const std::vector<UiRect>& covered);

// `box` moved clear of the `covered` rectangles by FitClear, at its own size, when it lies under
// one of them and fits beside them; else where it was.
UiRect KeptClear(const UiRect& box, const std::vector<UiRect>& covered);

// True when a panel is up: a visible image with a button of its own or of an object below it
// (the pause, end and revive panels, the briefing, a dialogue box, any menu).
bool PanelUp(const std::vector<Widget>& widgets);

// Thins the prompts (touch keys for the interact key) to what the player should see: none while
// a panel is up (the game waits on the panel, the key does nothing there), and never two at
// once: the one the game marks as acting now. A prompt the game marks but not now goes, though
// its object is on (the scanner's ray met nothing: the key acts on nothing); one it never marks
// shows while it is the first on show. A prompt goes with everything below it.
void KeepOnePrompt(std::vector<Widget>& widgets, bool panelUp);

// The buttons a keyboard can move between: interactable, not covered at their centre, in
// reading order (top to bottom, then left to right).
std::vector<Button*> FocusOrder(const std::vector<Widget>& widgets);

// The button Enter presses when none has the focus: the first, in reading order, of the panel
// drawn last (the one on top); null when no panel is up. A HUD button beside the panel is never it.
Button* DefaultButton(const std::vector<Widget>& widgets);

// The button Esc presses in a menu: the `cancel` one drawn last among those the keyboard can reach
// (a panel over the screen hides the screen's own); null when there is none.
Button* CancelButton(const std::vector<Widget>& widgets);

}  // namespace dh
