#pragma once
// The player's body and eyes: the input layer's movement and look axes as the player rig reads
// them, the main camera, and the first-person movement controller.
//
// Input layer. Keyboard, mouse, the on-screen stick, the look drag and the on-screen keys all end
// up as virtual keys and the four named axes below (engine/frontend_api/input_devices.h feeds them in the
// window; the script driver and tests write them directly). Game code reads only these, so it
// never knows which device it was.

#include <string>
#include <vector>

#include "platform/core.h"
#include "platform/physics.h"
#include "platform/reflect.h"
#include "platform/services.h"

namespace dh {

class Engine;
class Camera;
class CapsuleCollider;

// -1 to 1: right and forward positive.
inline constexpr const char* kAxisHorizontal = "Horizontal";
inline constexpr const char* kAxisVertical = "Vertical";
// Degrees to turn in this frame: right and up positive.
inline constexpr const char* kAxisLookX = "Mouse X";
inline constexpr const char* kAxisLookY = "Mouse Y";

// Where the player wants to walk this frame, x right and y forward, each -1 to 1. An axis that a
// device has set to anything but 0 is taken as it stands; one at rest follows the virtual keys
// (W, A, S, D and the arrows), which an on-screen key, a headless run's `key down W` or a test
// may hold without any device behind them.
Vec2 MoveAxes(const Input& input);
// Degrees to turn this frame: x right, y up.
Vec2 LookAxes(const Input& input);

// The camera the player sees through: the first active and enabled Camera, in scene order, whose
// object carries the tag "MainCamera" (a cut-scene camera of a higher depth may render meanwhile).
// Null when there is none.
Camera* MainCamera(const Engine& engine);

// Walks, turns and looks the player rig from the movement and look axes, in scaled time. Its body
// is the CapsuleCollider on its own object (one with the defaults is added at the first phase when
// the rig has none); it is kept kinematic, so trigger volumes hear it. Every move is a capsule
// sweep through the physics world, so the body never passes into a solid collider: it slides
// along walls, climbs steps up to `stepOffset`, follows the floor down steps of that height, and
// falls under `gravity` where there is no floor. Triggers never block it.
//
// The rig's own transform is the truth: a move from elsewhere (a spawn, a cut scene, an animator)
// is where the next step starts. Yaw turns the rig about the world up axis; pitch turns `head`
// (the camera object) about its own right axis.
//
// Switched off (SetEnabled(false), or its object inactive) it does nothing at all, and its place
// and look stay as they were until it is switched on again. While an enabled Animator on its own
// object plays a clip (the climb out of a window), the clip carries the rig and the controller
// stands aside.
class FirstPersonController : public Component {
    DH_TABLE_FRIEND(FirstPersonController);

public:
    float walkSpeed = 3.0f;      // metres per second at full stick
    float lookSpeed = 1.0f;      // times the look axes' degrees
    float minPitch = -80.0f;     // degrees; negative looks up
    float maxPitch = 80.0f;      // degrees; positive looks down
    float gravity = 9.81f;       // metres per second squared
    float maxFallSpeed = 30.0f;  // metres per second
    float stepOffset = 0.4f;     // metres of step walked up and down
    float slopeLimit = 45.0f;    // degrees: steeper ground is not stood on
    // The object that pitches, normally the one with the main camera; found among the children
    // (the first with a Camera) when left unset.
    Ref<GameObject> head;
    // The input object: while it is assigned and not active in the hierarchy (a cut scene took the
    // controls away), the axes are not read; gravity still acts.
    Ref<GameObject> controls;
    // Locks the cursor to the view while the player is in control and the game runs.
    bool lockCursor = true;

    bool isGrounded() const { return grounded_; }
    // Metres per second downwards.
    float fallSpeed() const { return fallSpeed_; }

    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnValidate(std::vector<std::string>& problems) const override;

private:
    struct Body {
        Vec3 low, high;  // the capsule's segment, relative to the object's position
        float radius;
    };
    bool CarriedByAnimator() const;
    bool HasControls() const;
    void UpdateCursorLock();
    void Look(Vec2 degrees);
    Vec3 WalkVector(Vec2 axes) const;
    void Move(Vec3 horizontal, float seconds);
    Body BodyNow() const;
    // How far the body at `at` can go along `direction` (unit) before it meets a solid collider,
    // up to `distance`; the hit, when there is one, in `hit`.
    float Clearance(const Body& body, Vec3 at, Vec3 direction, float distance,
                    RaycastHit* hit = nullptr) const;
    Vec3 Slide(const Body& body, Vec3 at, Vec3 move) const;
    struct Step {
        Vec3 at{0.0f};
        bool supported = false, grounded = false;
        bool ok = true;  // false: a lift that landed higher than a step
    };
    Step TryStep(const Body& body, Vec3 start, Vec3 horizontal, float lift, float fall) const;

    Ref<CapsuleCollider> capsule_;
    float fallSpeed_ = 0.0f;
    bool grounded_ = false;   // on ground no steeper than slopeLimit
    bool supported_ = false;  // on anything at all (a step's edge too)
};

}  // namespace dh
