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

// The buttons a keyboard can move between: interactable, not covered at their centre, in
// reading order (top to bottom, then left to right).
std::vector<Button*> FocusOrder(const std::vector<Widget>& widgets);

}  // namespace dh
