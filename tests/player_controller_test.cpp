// The first-person controller against walls, steps, floor edges and floors, switched off and on,
// in scaled time; and the input layer's axes it reads.

#include <cmath>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/physics.h"
#include "platform/player.h"
#include "platform/render.h"

namespace dh {
namespace {

// Drives a first-person controller through a small physics world and checks where the body ends
// up, then checks the input axes and the main camera lookup on their own. Room builds the rig and
// its boxes. Hold keeps a key down, steps the world frame by frame and lets a test look at the
// body after each step, which catches a bad frame that the end position would hide. Where a Room
// test turns the view, it sets a look axis and zeroes it again, so that later frames do not go on
// turning.
constexpr float kRadius = 0.3f;

// A rig as the levels carry it (feet at the origin, eyes at 1.6 m) in a room of boxes.
struct Room {
    test::World w;
    GameObject* rig = nullptr;
    GameObject* head = nullptr;
    FirstPersonController* fpc = nullptr;

    explicit Room(bool floor = true) {
        if (floor) Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
        rig = &w.Object("Player");
        rig->SetTag("Player");
        auto& body = rig->AddComponent<CapsuleCollider>();
        body.radius = kRadius;
        body.height = 1.8f;
        // Half of the 1.8 m height: the capsule spans y = 0 to 1.8 above the rig's position, so
        // the tests can compare at().y with a floor's height directly.
        body.center = {0, 0.9f, 0};
        head = &w.Object("Camera", rig);
        head->SetTag("MainCamera");
        head->transform().SetLocalPosition({0, 1.6f, 0});
        head->AddComponent<Camera>();
        fpc = &rig->AddComponent<FirstPersonController>();
    }
    GameObject& Box(const std::string& name, Vec3 center, Vec3 size) {
        GameObject& o = w.Object(name);
        o.transform().SetPosition(center);
        auto& c = o.AddComponent<BoxCollider>();
        c.size = size;
        c.walkable = true;
        return o;
    }
    Vec3 at() const { return rig->transform().position(); }
    void Place(Vec3 p, float yawDegrees = 0.0f) {
        rig->transform().SetPosition(p);
        rig->transform().SetRotation(QuatFromEulerDegrees({0, yawDegrees, 0}));
    }
    // Runs frames with `key` held, checking `each` after every frame.
    template <class F>
    void Hold(Key key, double seconds, F each) {
        w->input().SetKey(key, true);
        // Adding 0.5 before the cast rounds to the nearest frame: 2.0 s gives 120.5 and so 120
        // frames, and a product just under a whole number loses none.
        const int n = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < n; ++i) {
            w.Frames(1);
            each();
        }
        w->input().SetKey(key, false);
        w.Frames(1);
    }
    void Hold(Key key, double seconds) {
        Hold(key, seconds, [] {});
    }
};

TEST(PlayerController, StandsOnTheFloorAndIsStoppedByAWallItSlidesAlong) {
    Room r;
    r.Box("Wall", {0, 1.5f, 3.1f}, {20, 3, 0.2f});  // its face at z = 3
    r.w.Frames(60);
    EXPECT_NEAR(r.at().y, 0.0f, 0.02f);
    EXPECT_TRUE(r.fpc->isGrounded());

    float deepest = 0.0f;
    // Depth is the capsule's front less the wall's face: at z = 2.7 it is 2.7 + 0.3 - 3 = 0.
    // Keeping the largest value catches a body that enters the wall and is pushed out again.
    r.Hold(Key::W, 3.0, [&] { deepest = std::max(deepest, r.at().z + kRadius - 3.0f); });
    EXPECT_LE(deepest, 0.001f) << "the body entered the wall";
    EXPECT_NEAR(r.at().z, 3.0f - kRadius, 0.03f);
    EXPECT_NEAR(r.at().y, 0.0f, 0.02f);

    // Into the wall at 45 degrees: the walk goes on along it.
    r.Place({0, 0, 2.5f}, 45.0f);
    // A 3 m walk at 45 degrees has about 2.1 m along x. The wall is met after 0.2 m, so a body
    // that stopped dead there would stay near x = 0.2, short of the 1.5 below.
    r.Hold(Key::W, 1.0, [&] { deepest = std::max(deepest, r.at().z + kRadius - 3.0f); });
    EXPECT_LE(deepest, 0.001f);
    EXPECT_GT(r.at().x, 1.5f);
}

TEST(PlayerController, ClimbsAStepUpToStepOffsetAndNoHigher) {
    struct Case {
        float height;
        bool climbs;
    };
    // The heights place the step limit somewhere from 0.38 up to 0.6 m.
    for (const Case c : {Case{0.3f, true}, Case{0.38f, true}, Case{0.6f, false}}) {
        SCOPED_TRACE(c.height);
        Room r;
        r.Box("Step", {0, c.height / 2, 11.0f}, {10, c.height, 18});  // from z = 2 on
        r.w.Frames(10);
        r.Hold(Key::W, 2.0);  // 6 m of walking
        if (c.climbs) {
            EXPECT_NEAR(r.at().y, c.height, 0.02f);
            EXPECT_NEAR(r.at().z, 6.0f, 0.15f);
        } else {
            EXPECT_NEAR(r.at().y, 0.0f, 0.02f);
            EXPECT_NEAR(r.at().z, 2.0f - kRadius, 0.03f);
        }
    }
}

// A doorway whose lintel stands lower than the head plus a step's lift still lets the body through
// at floor height; one lower than the body does not.
TEST(PlayerController, WalksUnderALintelLowerThanItsLiftedHead) {
    struct Case {
        float lintel;  // underside above the floor
        bool passes;
    };
    for (const Case c : {Case{2.1f, true}, Case{1.85f, true}, Case{1.7f, false}}) {
        SCOPED_TRACE(c.lintel);
        Room r;
        // The box is 0.5 m high, so its centre sits 0.25 above its underside: for 2.1 it spans 2.1
        // to 2.6. Its near face is at z = 2.85.
        r.Box("Lintel", {0, c.lintel + 0.25f, 3.0f}, {10, 0.5f, 0.3f});
        r.w.Frames(10);
        r.Hold(Key::W, 2.0);  // 6 m of walking
        EXPECT_NEAR(r.at().y, 0.0f, 0.02f);
        // A stopped body need only have its centre short of the face, not a full radius short, as
        // the capsule's top is round: 1.7 m up it reaches about 0.22 m from its axis, not 0.3.
        if (c.passes)
            EXPECT_NEAR(r.at().z, 6.0f, 0.15f);
        else
            EXPECT_LT(r.at().z, 3.0f - 0.15f) << "stopped at the lintel's face";
    }
}

TEST(PlayerController, WalksOffAFloorEdgeFallsUnderGravityAndLandsWithoutPassingThrough) {
    Room r(false);
    r.Box("Landing", {0, -0.5f, 0}, {4, 1, 4});  // its edge at z = 2
    r.Box("Yard", {0, -3.5f, 0}, {40, 1, 40});   // 3 m below
    r.w.Frames(10);
    float lowest = 0.0f;
    bool fell = false;
    r.Hold(Key::W, 1.0, [&] {
        lowest = std::min(lowest, r.at().y);
        fell = fell || r.at().y < -0.05f;
    });
    EXPECT_TRUE(fell);
    EXPECT_GT(r.at().z, 2.0f);
    // Free fall: about g t^2 / 2 after leaving the edge, then a stop on the yard.
    const float before = r.at().y;
    // A quarter of a second of free fall from rest gives about 9.8 * 0.0625 / 2 = 0.31 m, and the
    // body is already falling here, so 0.25 m is a low bar.
    r.w.Frames(15);
    const float dropped = before - r.at().y;
    EXPECT_GT(dropped, 0.25f);
    r.w.Seconds(2.0);
    // The body has had time to land; these frames show that it rests at the yard's height and does
    // not creep down into it.
    for (int i = 0; i < 60; ++i) {
        r.w.Frames(1);
        lowest = std::min(lowest, r.at().y);
    }
    EXPECT_NEAR(r.at().y, -3.0f, 0.02f);
    EXPECT_GE(lowest, -3.02f) << "the body sank into the yard";
    EXPECT_TRUE(r.fpc->isGrounded());
}

TEST(PlayerController, SwitchedOffItKeepsItsPlaceAndLookAndGoesOnWhenSwitchedOn) {
    Room r;
    r.w.Frames(5);
    // The value is in degrees for the frame: 90 turns the body from +z to +x. Yaw goes to the rig
    // and pitch to the head, hence the two rotations kept below.
    r.w->input().SetAxis(kAxisLookX, 90.0f);
    r.w->input().SetAxis(kAxisLookY, -30.0f);  // down
    r.w.Frames(1);
    r.w->input().SetAxis(kAxisLookX, 0.0f);
    r.w->input().SetAxis(kAxisLookY, 0.0f);
    const Quat body = r.rig->transform().rotation();
    const Quat eyes = r.head->transform().localRotation();
    EXPECT_NEAR(r.rig->transform().forward().x, 1.0f, 1e-4f);
    EXPECT_NEAR(EulerDegreesFromQuat(eyes).x, 30.0f, 1e-3f);

    r.fpc->SetEnabled(false);
    // The yaw of 90 repeats the heading the body already has, so the rotation check below fails
    // only if something turns it afterwards.
    r.Place({0, 4.0f, 0}, 90.0f);  // up in the air: no fall while off
    r.w->input().SetAxis(kAxisLookX, 45.0f);
    r.Hold(Key::W, 1.0);
    EXPECT_EQ(r.at(), Vec3(0, 4.0f, 0));
    EXPECT_LT(AngleDegrees(r.rig->transform().rotation(), body), 1e-3f);
    EXPECT_EQ(r.head->transform().localRotation(), eyes);

    // Cleared before switching on, or the 45 left on the axis would turn the body and the walk
    // would not run along +x.
    r.w->input().SetAxis(kAxisLookX, 0.0f);
    r.fpc->SetEnabled(true);
    r.w.Seconds(2.0);
    EXPECT_NEAR(r.at().y, 0.0f, 0.02f);
    EXPECT_EQ(r.head->transform().localRotation(), eyes);
    r.Hold(Key::W, 1.0);
    EXPECT_NEAR(r.at().x, 3.0f, 0.1f);  // walks along its kept heading (+x)
}

TEST(PlayerController, MovesInScaledTimeAndOnlyWhileItHasTheControls) {
    struct Case {
        const char* name;
        double timeScale;
        bool controls;
        float metres;  // walked in one second of frame time
    };
    for (const Case& c : {Case{"full speed", 1.0, true, 3.0f}, Case{"half time", 0.5, true, 1.5f},
                          Case{"frozen", 0.0, true, 0.0f}, Case{"controls taken", 1.0, false, 0.0f}}) {
        SCOPED_TRACE(c.name);
        Room r;
        GameObject& input = r.w.Object("PlayerInput");
        r.fpc->controls = &input;
        r.w.Frames(5);
        const Vec3 start = r.at();
        input.SetActive(c.controls);
        r.w->time().timeScale = c.timeScale;
        // The hold is 60 frames at any time scale; only the game time in each frame shrinks, so
        // 0.5 gives 3 * 0.5 = 1.5 m.
        r.Hold(Key::W, 1.0);
        EXPECT_NEAR(glm::length(r.at() - start), c.metres, 0.06f);
        r.w->input().SetAxis(kAxisLookX, 10.0f);
        r.w.Frames(1);
        r.w->input().SetAxis(kAxisLookX, 0.0f);
        // Turning obeys the same conditions as walking: the cases with 0 m must still face
        // kForward, while half time still turns.
        EXPECT_EQ(r.rig->transform().forward() != kForward, c.metres > 0.0f);
        EXPECT_EQ(r.w->input().cursorLocked, c.controls && c.timeScale > 0.0);
    }
}

TEST(PlayerController, GravityStillActsWithoutTheControlsAndTheCursorIsFreedWhenOff) {
    Room r;
    GameObject& input = r.w.Object("PlayerInput");
    input.SetActive(false);
    r.fpc->controls = &input;
    r.Place({0, 2.0f, 0});
    r.w.Seconds(1.5);
    EXPECT_NEAR(r.at().y, 0.0f, 0.02f);
    input.SetActive(true);
    r.w.Frames(1);
    EXPECT_TRUE(r.w->input().cursorLocked);
    r.fpc->SetEnabled(false);
    // No frame runs between the switch and this check, so SetEnabled itself has to free the
    // cursor.
    EXPECT_FALSE(r.w->input().cursorLocked);
}

TEST(PlayerInputLayer, MovementComesFromTheAxesOrFromTheVirtualKeys) {
    struct Case {
        const char* name;
        Vec2 axes;
        std::vector<Key> keys;
        Vec2 move;
    };
    // Each axis is settled by itself: with 0.5 on the vertical axis S is ignored, while the
    // horizontal one is 0 and lets D give 1. Results stay within -1 to 1, so 3 becomes 1 and -2
    // becomes -1.
    const std::vector<Case> cases = {
        {"nothing", {0, 0}, {}, {0, 0}},
        {"W", {0, 0}, {Key::W}, {0, 1}},
        {"arrows", {0, 0}, {Key::DownArrow, Key::LeftArrow}, {-1, -1}},
        {"A and D cancel", {0, 0}, {Key::A, Key::D}, {0, 0}},
        {"a stick alone", {0.4f, -0.25f}, {}, {0.4f, -0.25f}},
        {"the stick's axis wins over a key on it", {0, 0.5f}, {Key::S, Key::D}, {1, 0.5f}},
        {"clamped", {3, -2}, {}, {1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Input in;
        in.SetAxis(kAxisHorizontal, c.axes.x);
        in.SetAxis(kAxisVertical, c.axes.y);
        for (Key k : c.keys) in.SetKey(k, true);
        in.BeginFrame();
        EXPECT_EQ(MoveAxes(in), c.move);
    }
    Input in;
    in.SetAxis(kAxisLookX, 2.5f);
    in.SetAxis(kAxisLookY, -1.0f);
    // Look values are not clamped as movement is: 2.5 stays 2.5.
    EXPECT_EQ(LookAxes(in), Vec2(2.5f, -1.0f));
}

TEST(PlayerInputLayer, TheMainCameraIsTheActiveOneTaggedMainCamera) {
    test::World w;
    GameObject& cut = w.Object("CutSceneCamera");
    cut.AddComponent<Camera>().depth = 5;
    EXPECT_EQ(MainCamera(w.engine()), nullptr);
    GameObject& eyes = w.Object("Eyes");
    eyes.SetTag("MainCamera");
    auto& cam = eyes.AddComponent<Camera>();
    EXPECT_EQ(MainCamera(w.engine()), &cam);
    cam.SetEnabled(false);
    EXPECT_EQ(MainCamera(w.engine()), nullptr);
    cam.SetEnabled(true);
    EXPECT_EQ(MainCamera(w.engine()), &cam);

    // The answer is kept between lookups, and follows every change that can alter it.
    cut.SetTag("MainCamera");  // earlier in scene order
    EXPECT_EQ(MainCamera(w.engine()), cut.GetComponent<Camera>());
    cut.SetActive(false);
    EXPECT_EQ(MainCamera(w.engine()), &cam);
    eyes.SetTag("Untagged");
    EXPECT_EQ(MainCamera(w.engine()), nullptr);
    eyes.SetTag("MainCamera");
    GameObject& spare = w.Object("Spare");
    spare.SetTag("MainCamera");
    auto& spareCam = spare.AddComponent<Camera>();
    // The eyes object comes before spare in the scene, so the answer can move on only because a
    // destroyed camera stops counting at once, before it goes at the end of the frame.
    w.engine().Destroy(cam);
    EXPECT_EQ(MainCamera(w.engine()), &spareCam);
    w.engine().Destroy(spare);
    w.Frames(1);  // both go at the end of the frame
    EXPECT_EQ(MainCamera(w.engine()), nullptr);
}

}  // namespace
}  // namespace dh
