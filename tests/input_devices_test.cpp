// Keyboard, mouse and the phone player's on-screen controls, as game code reads them: keys,
// movement and look axes, and button presses that run in the next frame.

#include "engine/frontend_api/input_devices.h"

#include "fixture.h"

namespace dh {
namespace {

// Counts its presses, so a test sees when (and whether) a button's operation ran.
class PressCounter : public Component {
public:
    int32_t presses = 0;
    void Pressed() { ++presses; }
};

DH_SELF_REGISTERED_COMPONENT(PressCounter) {
    c.Field("presses", &PressCounter::presses);
    c.Op("Pressed", &PressCounter::Pressed);
}

class Devices : public ::testing::Test {
protected:
    Devices() : devices(w.engine()) {}

    Button& MakeButton(const std::string& name, UiRect r) {
        GameObject& o = w.Object(name);
        counter = &o.AddComponent<PressCounter>();
        auto& b = o.AddComponent<Button>();
        b.rect = r;
        b.onClick.push_back({Ref<GameObject>(&o), "PressCounter", "Pressed", {}});
        return b;
    }
    void Refresh() { devices.SetWidgets(CollectWidgets(w.engine())); }
    // One frame as the window runs it: the axes, then the engine's frame.
    void Frame() {
        devices.Apply();
        w.Frames(1);
    }
    float Axis(const char* name) { return w->input().GetAxis(name); }

    test::World w;
    InputDevices devices;
    PressCounter* counter = nullptr;
};

TEST_F(Devices, KeyboardMovesOnBothAxes) {
    struct Case {
        std::vector<Key> held;
        float h, v;
    };
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{Key::W}, 0, 1},
        {{Key::S, Key::D}, 1, -1},
        {{Key::A, Key::D}, 0, 0},
        {{Key::LeftArrow, Key::UpArrow}, -1, 1},
        {{Key::W, Key::UpArrow}, 0, 1},  // two keys for one direction are still full speed
    };
    for (const Case& c : cases) {
        for (Key k : c.held) devices.Keyboard(k, true);
        Frame();
        EXPECT_FLOAT_EQ(Axis("Horizontal"), c.h);
        EXPECT_FLOAT_EQ(Axis("Vertical"), c.v);
        for (Key k : c.held) {
            EXPECT_TRUE(w->input().GetKey(k));
            devices.Keyboard(k, false);
        }
        Frame();
    }
}

// A quick tap on a slow frame: down and up arrive before the frame runs. The game still sees
// the key go down (Esc pauses), and up in the frame after; a key held across frames is not held
// longer for it.
TEST_F(Devices, AKeyTappedBetweenTwoFramesGoesDownInTheNextAndUpInTheOneAfter) {
    for (int tap = 0; tap < 2; ++tap) {  // the second right after the first: a second press
        SCOPED_TRACE(tap);
        devices.Keyboard(Key::Escape, true);
        devices.Keyboard(Key::Escape, false);
        Frame();
        EXPECT_TRUE(w->input().GetKeyDown(Key::Escape));
        Frame();
        EXPECT_FALSE(w->input().GetKey(Key::Escape));
        EXPECT_TRUE(w->input().GetKeyUp(Key::Escape));
    }

    devices.Keyboard(Key::W, true);
    Frame();
    devices.Keyboard(Key::W, false);
    Frame();
    EXPECT_FALSE(w->input().GetKey(Key::W));
    EXPECT_FLOAT_EQ(Axis("Vertical"), 0.0f);
}

TEST_F(Devices, ButtonPressRunsItsOperationNextFrameWhenLetGoOverIt) {
    Button& b = MakeButton("btn_play", {500, 300, 280, 80});
    Refresh();
    devices.PointerDown(InputDevices::kMouse, {600, 340});
    EXPECT_EQ(devices.pressedButton(), &b);
    devices.PointerUp(InputDevices::kMouse, {610, 345});
    EXPECT_EQ(counter->presses, 0) << "runs at the start of the next frame, not in the event";
    Frame();
    EXPECT_EQ(counter->presses, 1);

    // Dragged off before letting go: no press.
    devices.PointerDown(InputDevices::kMouse, {600, 340});
    devices.PointerMove(InputDevices::kMouse, {100, 100});
    devices.PointerUp(InputDevices::kMouse, {100, 100});
    Frame();
    EXPECT_EQ(counter->presses, 1);

    // Press handling off (a locked level): the press is taken and nothing runs.
    b.interactable = false;
    devices.PointerDown(7, {600, 340});
    devices.PointerUp(7, {600, 340});
    Frame();
    EXPECT_EQ(counter->presses, 1);
    EXPECT_FALSE(w->input().GetKey(Key::Mouse0)) << "a press on a control is not a click in the game";
}

TEST_F(Devices, PressOnAWidgetDestroyedSinceTheLastDrawIsNoPress) {
    Button& b = MakeButton("btn_go", {0, 0, 200, 200});
    Refresh();
    devices.PointerDown(1, {50, 50});
    // The scene goes on under the finger: the button is destroyed before it is let go, and
    // another press lands where it was drawn.
    w->Destroy(b.gameObject());
    w.Frames(1);
    devices.PointerUp(1, {50, 50});
    devices.PointerDown(2, {60, 60});
    devices.PointerUp(2, {60, 60});
    EXPECT_EQ(devices.pressedButton(), nullptr);
    Frame();
    EXPECT_FALSE(w.LoggedContaining("error:"));
    EXPECT_EQ(w->FindPath("btn_go"), nullptr);
}

TEST_F(Devices, TouchKeyAndKeyboardHoldTheSameKeyTogether) {
    GameObject& prompt = w.Object("PickupButton");
    auto& key = prompt.AddComponent<TouchKey>();
    key.key = "F";
    key.rect = {540, 520, 200, 70};
    Refresh();
    devices.PointerDown(3, {600, 550});
    Frame();
    EXPECT_TRUE(w->input().GetKeyDown(Key::F));
    devices.Keyboard(Key::F, true);
    devices.PointerUp(3, {600, 550});
    Frame();
    EXPECT_TRUE(w->input().GetKey(Key::F)) << "the keyboard still holds it";
    devices.Keyboard(Key::F, false);
    Frame();
    EXPECT_FALSE(w->input().GetKey(Key::F));
    EXPECT_TRUE(w->input().GetKeyUp(Key::F));
}

TEST_F(Devices, OnScreenStickLookAreaAndInteractButton) {
    devices.SetOnScreenControls(true);
    Refresh();
    // The stick's centre is where the thumb lands; a full radius to the right and up is full
    // movement, further is no more, and a small wobble is none.
    const Vec2 c{200, 550};
    devices.PointerDown(1, c);
    devices.PointerMove(1, c + Vec2{InputDevices::kStickRadius * 2, 0});
    Frame();
    EXPECT_FLOAT_EQ(Axis("Horizontal"), 1.0f);
    EXPECT_FLOAT_EQ(Axis("Vertical"), 0.0f);
    devices.PointerMove(1, c + Vec2{0, -InputDevices::kStickRadius * 0.5f});
    Frame();
    EXPECT_NEAR(Axis("Vertical"), 0.5f, 1e-5f);
    devices.PointerMove(1, c + Vec2{3, 2});
    Frame();
    EXPECT_FLOAT_EQ(Axis("Horizontal"), 0.0f);
    EXPECT_FLOAT_EQ(Axis("Vertical"), 0.0f);

    // A second finger on the right half looks around, in degrees per canvas pixel, this frame only.
    devices.PointerDown(2, {900, 300});
    devices.PointerMove(2, {940, 290});
    Frame();
    EXPECT_FLOAT_EQ(Axis("Mouse X"), 40 * InputDevices::kTouchDegreesPerPixel);
    EXPECT_FLOAT_EQ(Axis("Mouse Y"), 10 * InputDevices::kTouchDegreesPerPixel);
    Frame();
    EXPECT_FLOAT_EQ(Axis("Mouse X"), 0.0f);

    // A third on the interact button holds F.
    devices.PointerDown(3, InputDevices::kInteractCentre);
    Frame();
    EXPECT_TRUE(w->input().GetKey(Key::F));
    EXPECT_TRUE(devices.interactHeld());

    // Controls taken away (a menu opened) let go of everything they held.
    devices.SetOnScreenControls(false);
    Frame();
    EXPECT_FALSE(w->input().GetKey(Key::F));
    EXPECT_FALSE(devices.stickActive());
    EXPECT_FLOAT_EQ(Axis("Horizontal"), 0.0f);
}

TEST_F(Devices, MouseLookAndFocusLoss) {
    devices.MouseLook(10, -5);
    devices.MouseLook(10, 0);
    Frame();
    EXPECT_FLOAT_EQ(Axis("Mouse X"), 20 * InputDevices::kMouseDegreesPerPixel);
    EXPECT_FLOAT_EQ(Axis("Mouse Y"), 5 * InputDevices::kMouseDegreesPerPixel);
    // Without a cursor lock or the on-screen controls, the left button clicks in the game and
    // the right one drags the view.
    devices.PointerDown(InputDevices::kMouse, {300, 300});
    Frame();
    EXPECT_TRUE(w->input().GetKey(Key::Mouse0));
    devices.Keyboard(Key::W, true);
    devices.MouseLook(50, 0);
    devices.ReleaseAll();
    Frame();
    EXPECT_FALSE(w->input().GetKey(Key::Mouse0));
    EXPECT_FALSE(w->input().GetKey(Key::W));
    EXPECT_FLOAT_EQ(Axis("Vertical"), 0.0f);
    EXPECT_FLOAT_EQ(Axis("Mouse X"), 0.0f);
    devices.PointerDown(InputDevices::kMouse, {300, 300}, true);
    devices.PointerMove(InputDevices::kMouse, {310, 300});
    Frame();
    EXPECT_FLOAT_EQ(Axis("Mouse X"), 10 * InputDevices::kTouchDegreesPerPixel);
    EXPECT_FALSE(w->input().GetKey(Key::Mouse0));
}

TEST_F(Devices, MenuKeysMoveBetweenButtonsAndPressTheFocusedOne) {
    Button& first = MakeButton("Play", {490, 280, 300, 80});
    PressCounter* playCounter = counter;
    MakeButton("Quit", {490, 390, 300, 80});
    PressCounter* quitCounter = counter;
    Refresh();
    devices.Keyboard(Key::Return, true);  // no focus yet: nothing to press
    devices.Keyboard(Key::Return, false);
    Frame();
    EXPECT_EQ(playCounter->presses + quitCounter->presses, 0);

    devices.SetMenuMode(true);
    devices.Keyboard(Key::DownArrow, true);
    devices.Keyboard(Key::DownArrow, false);
    EXPECT_EQ(devices.focusedButton(), &first);
    devices.Keyboard(Key::Tab, true);
    devices.Keyboard(Key::Tab, false);
    devices.Keyboard(Key::Return, true);
    devices.Keyboard(Key::Return, false);
    Frame();
    EXPECT_EQ(quitCounter->presses, 1);
    devices.Keyboard(Key::Tab, true, true);  // Shift+Tab goes back, and round the ends
    devices.Keyboard(Key::Tab, false);
    devices.Keyboard(Key::Tab, true, true);
    devices.Keyboard(Key::Tab, false);
    devices.Keyboard(Key::Space, true);
    devices.Keyboard(Key::Space, false);
    Frame();
    EXPECT_EQ(quitCounter->presses, 2);
    EXPECT_EQ(playCounter->presses, 0);
    // Leaving the menu drops the focus.
    devices.SetMenuMode(false);
    EXPECT_EQ(devices.focusedButton(), nullptr);
}

// With nothing focused Enter (or Space) answers the panel on top, as a dialogue's OK would be
// clicked: never a HUD button beside it, one panel a press, nothing once no panel is up.
TEST_F(Devices, EnterWithoutFocusPressesTheFirstButtonOfThePanelOnTop) {
    MakeButton("Pause", {20, 20, 60, 60});
    PressCounter* pause = counter;
    const auto panel = [&](const std::string& name, UiRect r, PressCounter*& pressed) -> GameObject& {
        GameObject& p = w.Object(name);
        p.AddComponent<Image>().rect = r;
        Button& b = MakeButton(name + "Ok", {r.x + 20, r.y + r.h - 90, 200, 70});
        b.gameObject().SetParent(&p);
        pressed = counter;
        return p;
    };
    PressCounter* briefing = nullptr;
    PressCounter* dialogue = nullptr;
    GameObject& briefingPanel = panel("Briefing", {300, 80, 680, 300}, briefing);
    GameObject& dialoguePanel = panel("Dialogue", {300, 420, 680, 200}, dialogue);
    devices.SetMenuMode(true);
    const auto enter = [&](Key k) {
        Refresh();
        devices.Keyboard(k, true);
        devices.Keyboard(k, false);
        Frame();
    };
    enter(Key::Return);
    EXPECT_EQ(dialogue->presses, 1);  // drawn last, so on top
    EXPECT_EQ(briefing->presses, 0);
    dialoguePanel.SetActive(false);
    enter(Key::Space);
    EXPECT_EQ(briefing->presses, 1);
    briefingPanel.SetActive(false);
    enter(Key::Return);
    EXPECT_EQ(pause->presses, 0);
    EXPECT_EQ(dialogue->presses + briefing->presses, 2);
}

// Esc in a menu is the way back: the screen's cancel button, or the one of the panel over it (which
// hides the screen's own); never another button, and nothing in play.
TEST_F(Devices, EscapeInAMenuPressesTheCancelButtonOnShow) {
    MakeButton("Play", {490, 250, 300, 76});
    PressCounter* play = counter;
    MakeButton("Exit", {790, 580, 240, 64}).cancel = true;
    PressCounter* exit = counter;
    GameObject& panel = w.Object("ExitPanel");
    panel.AddComponent<Image>().fullScreen = true;
    MakeButton("Yes", {420, 400, 200, 70}).gameObject().SetParent(&panel);
    PressCounter* yes = counter;
    Button& no = MakeButton("No", {660, 400, 200, 70});
    no.cancel = true;
    no.gameObject().SetParent(&panel);
    PressCounter* noPresses = counter;
    panel.SetActive(false);
    const auto escape = [&] {
        Refresh();
        devices.Keyboard(Key::Escape, true);
        devices.Keyboard(Key::Escape, false);
        Frame();
    };
    escape();  // in play: the game reads Esc itself
    EXPECT_EQ(exit->presses, 0);
    devices.SetMenuMode(true);
    escape();
    EXPECT_EQ(exit->presses, 1);
    panel.SetActive(true);
    escape();
    EXPECT_EQ(noPresses->presses, 1);
    EXPECT_EQ(exit->presses, 1);
    EXPECT_EQ(play->presses + yes->presses, 0);
}

}  // namespace
}  // namespace dh
