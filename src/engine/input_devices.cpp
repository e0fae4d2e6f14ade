// Keyboard, mouse and touch into keys, axes and button presses.

#include "engine/frontend_api/input_devices.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dh {

namespace {

// Device events change the key records, the pointer map and a running look total, and Apply turns
// these into axis values for the coming frame. A key can be held by the keyboard, by a tap the
// game has yet to see, or by pointers; Refresh merges these into the engine's input, so a source
// must change before Refresh is called. A pointer gets its role when it goes down and keeps it
// until release, unless the on-screen controls are switched off. Button presses are queued on the
// engine instead of run on the spot.
bool Held(const std::map<Key, bool>& keys, Key k) {
    auto it = keys.find(k);
    return it != keys.end() && it->second;
}

bool Has(const std::vector<Key>& keys, Key k) {
    return std::find(keys.begin(), keys.end(), k) != keys.end();
}

float Axis(bool negative, bool positive) {
    return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f);
}

}  // namespace

void InputDevices::SetOnScreenControls(bool on) {
    if (on == onScreen_) return;
    onScreen_ = on;
    if (on) return;
    // Controls that go away let go of what they held.
    for (auto& [id, p] : pointers_)
        if (p.role == Role::Interact || p.role == Role::Stick || p.role == Role::Look) {
            // HoldKey touches pointerKeys_, not the map walked here. The pointer itself stays,
            // with no role, so its later moves and release do nothing.
            if (p.role == Role::Interact) HoldKey(Key::F, false, id);
            p.role = Role::None;
        }
}

void InputDevices::SetMenuMode(bool on) {
    menuMode_ = on;
    if (!on) focus_ = nullptr;
}

void InputDevices::Keyboard(Key key, bool down, bool shift) {
    if (key == Key::None) return;
    const bool was = Held(keyboard_, key);
    // A repeated down for a key already held is not a new press.
    if (down && !was) wentDown_.push_back(key);
    // No frame has seen it go down yet: the game holds it for the coming one.
    if (!down && Has(wentDown_, key)) tapped_.push_back(key);
    keyboard_[key] = down;
    Refresh(key);
    // Menu actions run on the first down only, so holding Return presses once.
    if (!down || was || !menuMode_) return;
    switch (key) {
        case Key::Tab:
            Navigate(shift ? -1 : 1);
            break;
        case Key::DownArrow:
        case Key::RightArrow:
            Navigate(1);
            break;
        case Key::UpArrow:
        case Key::LeftArrow:
            Navigate(-1);
            break;
        case Key::Return:
        case Key::Space:
            // With nothing focused, the panel on top takes the key (a dialogue's OK, a menu's first).
            if (Button* focused = focus_.TryGet())
                PressLater(focused);
            else
                PressLater(DefaultButton(Live()));
            break;
        case Key::Escape:
            // The way back of what is on show (a screen's BACK, a question's NO), where it has one.
            PressLater(CancelButton(Live()));
            break;
        default:
            break;
    }
}

void InputDevices::PressLater(Button* b) {
    if (!b) return;
    // The button may be destroyed before the queue runs, so the reference is resolved again there.
    Ref<Button> target(b);
    engine_.Queue([target] {
        if (Button* t = target.TryGet()) t->Press();
    });
}

const std::vector<Widget>& InputDevices::Live() {
    // Pruning first means callers never follow a component pointer whose object is gone.
    widgets_ = LiveWidgets(std::move(widgets_));
    return widgets_;
}

void InputDevices::Navigate(int step) {
    const std::vector<Button*> order = FocusOrder(Live());
    if (order.empty()) {
        focus_ = nullptr;
        return;
    }
    const auto n = static_cast<int>(order.size());
    auto it = std::find(order.begin(), order.end(), focus_.TryGet());
    // With three buttons and no focus, a step of 1 starts from -1 and lands on 0; a step of -1
    // starts from 3 and lands on 2.
    int at = it == order.end() ? (step > 0 ? -1 : n) : static_cast<int>(it - order.begin());
    // Adding n keeps the remainder from going negative: from 0 back one, -1 becomes 2 of three.
    at = ((at + step) % n + n) % n;
    focus_ = order[static_cast<std::size_t>(at)];
}

void InputDevices::MouseLook(float dx, float dy) {
    look_.x += dx * kMouseDegreesPerPixel;
    // Window y grows downwards while looking up is positive, hence the subtraction.
    look_.y -= dy * kMouseDegreesPerPixel;
}

bool InputDevices::OnInteract(Vec2 p) const {
    return glm::length(p - interactCentre_) <= kInteractRadius;
}

// The order of the tests decides who gets a press: widgets first, then the interact button, the
// stick zone and the look area. A secondary press skips all but the look.
void InputDevices::PointerDown(int64_t id, Vec2 p, bool secondary) {
    Pointer ptr;
    ptr.origin = ptr.last = p;
    const PressTarget hit = PressAt(Live(), p);
    if (!secondary && hit.button) {
        ptr.role = Role::Button;
        ptr.button = hit.button;
        focus_ = nullptr;
    } else if (!secondary && hit.touchKey) {
        ptr.role = Role::TouchKey;
        ptr.key = hit.touchKey->virtualKey();
        HoldKey(ptr.key, true, id);
    } else if (hit.covered && !secondary) {
        ptr.role = Role::None;  // a panel took it
    } else if (onScreen_ && !secondary && OnInteract(p)) {
        ptr.role = Role::Interact;
        HoldKey(Key::F, true, id);
    } else if (onScreen_ && !secondary && InStickZone(p)) {
        ptr.role = Role::Stick;
    } else if (onScreen_ || (secondary && id == kMouse)) {
        ptr.role = Role::Look;
    } else if (id == kMouse) {
        ptr.role = Role::MouseKey;
        ptr.key = Key::Mouse0;
        HoldKey(ptr.key, true, id);
    }
    pointers_[id] = ptr;
}

void InputDevices::PointerMove(int64_t id, Vec2 p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    Pointer& ptr = it->second;
    if (ptr.role == Role::Look) {
        look_.x += (p.x - ptr.last.x) * kTouchDegreesPerPixel;
        look_.y -= (p.y - ptr.last.y) * kTouchDegreesPerPixel;
    }
    // Kept for every role: the look needs the step since the last move, the stick its whole offset
    // from the origin.
    ptr.last = p;
}

void InputDevices::PointerUp(int64_t id, Vec2 p) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) return;
    // Counts the last stretch of a look drag before the pointer goes.
    PointerMove(id, p);
    // Copied because the erase below destroys the entry.
    Pointer ptr = it->second;
    pointers_.erase(it);
    switch (ptr.role) {
        case Role::Button:
            // A press counts when it is let go over the button it began on.
            if (Button* b = ptr.button.TryGet(); b && PressAt(Live(), p).button == b) {
                Ref<Button> target(b);
                engine_.Queue([target] {
                    if (Button* t = target.TryGet()) t->Press();
                });
            }
            break;
        case Role::TouchKey:
        case Role::MouseKey:
            HoldKey(ptr.key, false, id);
            break;
        case Role::Interact:
            HoldKey(Key::F, false, id);
            break;
        default:
            break;
    }
}

void InputDevices::ReleaseAll() {
    for (auto& [key, held] : keyboard_) held = false;
    wentDown_.clear();
    tapped_.clear();
    tappedBefore_.clear();
    // A release that arrives later for a dropped pointer finds no entry and presses nothing.
    pointers_.clear();
    pointerKeys_.clear();
    for (std::size_t k = 1; k < static_cast<std::size_t>(Key::Count); ++k)
        engine_.input().SetKey(static_cast<Key>(k), false);
    look_ = Vec2{0.0f};
}

void InputDevices::HoldKey(Key key, bool held, int64_t who) {
    if (key == Key::None) return;
    auto& holders = pointerKeys_[key];
    // Removing first keeps an id from being listed twice. With two fingers on F, lifting one
    // leaves the other's id, and the key stays down.
    std::erase(holders, who);
    if (held) holders.push_back(who);
    Refresh(key);
}

void InputDevices::Refresh(Key key) {
    auto it = pointerKeys_.find(key);
    const bool byPointer = it != pointerKeys_.end() && !it->second.empty();
    engine_.input().SetKey(key, Held(keyboard_, key) || Has(tapped_, key) || Has(tappedBefore_, key) || byPointer);
}

// Tap W between frames: the first Apply moves it from tapped_ to tappedBefore_, so it stays down
// for that frame; the second takes it out and Refresh lets it go.
void InputDevices::Apply() {
    // The taps the last frame saw go down go up for the coming one (unless held or tapped again).
    const std::vector<Key> seen = std::exchange(tappedBefore_, std::move(tapped_));
    tapped_.clear();
    wentDown_.clear();
    // Must follow the changes to both tap lists, which Refresh reads.
    for (Key key : seen) Refresh(key);
    const auto k = [&](Key key) { return Held(keyboard_, key); };
    Vec2 move{Axis(k(Key::A) || k(Key::LeftArrow), k(Key::D) || k(Key::RightArrow)),
              Axis(k(Key::S) || k(Key::DownArrow), k(Key::W) || k(Key::UpArrow))};
    if (stickActive()) {
        // At most 1 long, since the knob is held within the radius: a knob 45 pixels above the
        // centre gives half speed forward.
        Vec2 s = (stickKnob() - stickCentre()) / kStickRadius;
        s.y = -s.y;  // the canvas's y grows downwards; forward is up the screen
        // Offsets under 10.8 reference pixels count as no movement.
        if (glm::length(s) < kStickDeadZone) s = Vec2{0.0f};
        move += s;
    }
    Input& in = engine_.input();
    // Keys and stick add up, so D with the stick fully right gives 2 and is cut to 1.
    in.SetAxis("Horizontal", std::clamp(move.x, -1.0f, 1.0f));
    in.SetAxis("Vertical", std::clamp(move.y, -1.0f, 1.0f));
    in.SetAxis("Mouse X", look_.x);
    in.SetAxis("Mouse Y", look_.y);
    // Look motion counts for one frame only; without this the view would keep turning.
    look_ = Vec2{0.0f};
}

const Button* InputDevices::pressedButton() const {
    for (const auto& [id, p] : pointers_)
        if (p.role == Role::Button) return p.button.TryGet();
    return nullptr;
}

bool InputDevices::stickActive() const {
    return std::any_of(pointers_.begin(), pointers_.end(),
                       [](const auto& e) { return e.second.role == Role::Stick; });
}

Vec2 InputDevices::stickCentre() const {
    for (const auto& [id, p] : pointers_)
        if (p.role == Role::Stick) return p.origin;
    return stickHome_;
}

Vec2 InputDevices::stickKnob() const {
    for (const auto& [id, p] : pointers_)
        if (p.role == Role::Stick) {
            Vec2 d = p.last - p.origin;
            const float len = glm::length(d);
            // A drag of 180 pixels is scaled by 0.5, leaving the knob on the rim in the same
            // direction.
            if (len > kStickRadius) d *= kStickRadius / len;
            return p.origin + d;
        }
    return stickHome_;
}

bool InputDevices::interactHeld() const {
    return std::any_of(pointers_.begin(), pointers_.end(),
                       [](const auto& e) { return e.second.role == Role::Interact; });
}

}  // namespace dh
