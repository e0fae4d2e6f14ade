#pragma once
// Keyboard, mouse and touch, turned into what game code reads: virtual keys, the movement axes
// "Horizontal" and "Vertical" (-1 to 1, right and forward positive) and the look axes "Mouse X"
// and "Mouse Y" (degrees to turn this frame, right and up positive). Presses on the canvas's
// buttons run their bound operations at the start of the next frame, as a touch would.
//
// The on-screen controls a phone player has (shown when `SetOnScreenControls(true)`):
//   the movement stick: a press in the lower left part of the canvas sets the stick's centre
//   there; dragging up to `kStickRadius` away gives full movement;
//   the look area: a drag anywhere else that is not on a widget turns the view;
//   the interact button: a round button at the lower right that holds F while pressed.
// Device code calls these between frames; Apply writes the axes just before the frame runs.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/frontend_api/ui_layout.h"
#include "platform/engine.h"

namespace dh {

class InputDevices {
public:
    static constexpr int64_t kMouse = -1;
    static constexpr float kStickRadius = 90.0f;           // reference pixels
    static constexpr float kStickDeadZone = 0.12f;         // share of the radius
    static constexpr float kTouchDegreesPerPixel = 0.25f;  // look drag, per reference pixel
    static constexpr float kMouseDegreesPerPixel = 0.12f;  // mouse look, per window pixel
    static constexpr float kInteractRadius = 62.0f;
    static constexpr Vec2 kInteractCentre{1150.0f, 590.0f};  // where it stands without ads
    static constexpr Vec2 kStickHome{170.0f, 560.0f};  // where the idle stick is drawn

    explicit InputDevices(Engine& engine) : engine_(engine) {}

    // The widgets on show (the last drawn frame's), for routing presses. Those destroyed since
    // are passed over.
    void SetWidgets(std::vector<Widget> widgets) { widgets_ = std::move(widgets); }
    const std::vector<Widget>& widgets() const { return widgets_; }
    void SetOnScreenControls(bool on);
    // Where the round interact button stands now (the window moves it clear of the banners).
    void SetInteractCentre(Vec2 centre) { interactCentre_ = centre; }
    Vec2 interactCentre() const { return interactCentre_; }
    // Where the idle stick is drawn (moved clear of the banners like the interact button).
    void SetStickHome(Vec2 home) { stickHome_ = home; }
    bool onScreenControls() const { return onScreen_; }
    // Menus: arrow keys, Tab, Return and Space move between and press buttons.
    void SetMenuMode(bool on);

    // A key that goes down and up again before a frame has run (a quick tap on a slow frame) is
    // let go only after the coming frame, so the game sees it go down.
    void Keyboard(Key key, bool down, bool shift = false);
    // Mouse motion while the cursor is locked, in window pixels (y down).
    void MouseLook(float dx, float dy);
    // A press at `p` on the reference canvas; `secondary` for the right mouse button.
    void PointerDown(int64_t id, Vec2 p, bool secondary = false);
    void PointerMove(int64_t id, Vec2 p);
    void PointerUp(int64_t id, Vec2 p);
    // The window went to the background: every key up, every press and drag dropped.
    void ReleaseAll();
    // Writes the axes for the coming frame and clears this frame's look.
    void Apply();

    // For drawing.
    const Button* pressedButton() const;
    const Button* focusedButton() const { return focus_.TryGet(); }
    bool stickActive() const;
    Vec2 stickCentre() const;
    Vec2 stickKnob() const;
    bool interactHeld() const;

private:
    enum class Role { None, Button, TouchKey, Interact, Stick, Look, MouseKey };
    struct Pointer {
        Role role = Role::None;
        Ref<Button> button;
        Key key = Key::None;
        Vec2 origin{0.0f}, last{0.0f};
    };
    void HoldKey(Key key, bool held, int64_t who);
    void Refresh(Key key);
    void Navigate(int step);
    // Presses `b` (if any) in the next frame, as a touch would.
    void PressLater(Button* b);
    const std::vector<Widget>& Live();
    bool InStickZone(Vec2 p) const {
        return p.x < CanvasFit::kWidth * 0.45f && p.y > CanvasFit::kHeight * 0.35f;
    }
    bool OnInteract(Vec2 p) const;

    Engine& engine_;
    std::vector<Widget> widgets_;
    bool onScreen_ = false, menuMode_ = false;
    std::map<int64_t, Pointer> pointers_;
    std::map<Key, bool> keyboard_;                     // held on the keyboard
    std::vector<Key> wentDown_;                        // since the last Apply
    std::vector<Key> tapped_;                          // down and up since the last Apply: held for the game
    std::vector<Key> tappedBefore_;                    // tapped before the last Apply: held for its frame
    std::map<Key, std::vector<int64_t>> pointerKeys_;  // held by pointers
    Vec2 look_{0.0f};
    Vec2 interactCentre_ = kInteractCentre;
    Vec2 stickHome_ = kStickHome;
    Ref<Button> focus_;
};

}  // namespace dh
