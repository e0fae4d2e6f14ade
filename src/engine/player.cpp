// The input layer's axes, the main camera and the first-person movement controller.
//
// The controller is a collide-and-slide mover on Bullet's collision world (PhysicsSystem's capsule
// sweep), in the three passes a kinematic character controller makes: lift by the step height,
// slide along the walk, then come down by the lift plus the fall (plus the step height while on
// the ground, so that steps down are followed instead of flown off). A small skin stays between
// the body and whatever it touches, so that the next sweep starts clear of it.

#include "platform/player.h"

#include <algorithm>
#include <cmath>

#include "platform/animator.h"
#include "platform/engine.h"
#include "platform/render.h"

namespace dh {

DH_COMPONENT(FirstPersonController) {
    // Before the game's components, so that the scanner casts from where the eyes are now.
    c.Order(-10);
    c.Field("walkSpeed", &FirstPersonController::walkSpeed);
    c.Field("lookSpeed", &FirstPersonController::lookSpeed);
    c.Field("minPitch", &FirstPersonController::minPitch);
    c.Field("maxPitch", &FirstPersonController::maxPitch);
    c.Field("gravity", &FirstPersonController::gravity);
    c.Field("maxFallSpeed", &FirstPersonController::maxFallSpeed);
    c.Field("stepOffset", &FirstPersonController::stepOffset);
    c.Field("slopeLimit", &FirstPersonController::slopeLimit);
    c.Field("head", &FirstPersonController::head);
    c.Field("controls", &FirstPersonController::controls);
    c.Field("lockCursor", &FirstPersonController::lockCursor);
    c.Field("fallSpeed", &FirstPersonController::fallSpeed_);
    c.Field("grounded", &FirstPersonController::grounded_);
}

namespace {

constexpr float kSkin = 0.01f;       // metres kept between the body and what it touches
constexpr float kMinMove = 1e-5f;    // metres: shorter moves are not swept
constexpr int kSlideIterations = 4;  // walls met in one step (a corner takes two)

float KeyAxis(const Input& in, Key negative, Key negativeAlt, Key positive, Key positiveAlt) {
    const bool neg = in.GetKey(negative) || in.GetKey(negativeAlt);
    const bool pos = in.GetKey(positive) || in.GetKey(positiveAlt);
    return (pos ? 1.0f : 0.0f) - (neg ? 1.0f : 0.0f);
}

float Yaw(const Quat& rotation) {
    const Vec3 f = rotation * kForward;
    return std::atan2(f.x, f.z);
}

}  // namespace

// ---- input layer --------------------------------------------------------------------------------

Vec2 MoveAxes(const Input& input) {
    Vec2 m{input.GetAxis(kAxisHorizontal), input.GetAxis(kAxisVertical)};
    if (m.x == 0.0f) m.x = KeyAxis(input, Key::A, Key::LeftArrow, Key::D, Key::RightArrow);
    if (m.y == 0.0f) m.y = KeyAxis(input, Key::S, Key::DownArrow, Key::W, Key::UpArrow);
    return glm::clamp(m, Vec2(-1.0f), Vec2(1.0f));
}

Vec2 LookAxes(const Input& input) {
    return {input.GetAxis(kAxisLookX), input.GetAxis(kAxisLookY)};
}

Camera* MainCamera(const Engine& engine) {
    // Kept while nothing that could change the answer happened: cameras created, destroyed,
    // enabled, moved, switched on or off, objects retagged.
    Engine::KeptComponent& kept = engine.keptMainCamera();
    if (kept.found && kept.changes == engine.worldChanges()) return static_cast<Camera*>(kept.component);
    Camera* found = nullptr;
    for (Component* c : engine.ComponentsOf(ClassOf<Camera>()))
        if (!c->destroyed() && c->isActiveAndEnabled() && c->gameObject().CompareTag("MainCamera")) {
            found = static_cast<Camera*>(c);
            break;
        }
    kept = {true, engine.worldChanges(), found};
    return found;
}

// ---- the controller -----------------------------------------------------------------------------

void FirstPersonController::Awake() {
    CapsuleCollider* body = gameObject().GetComponent<CapsuleCollider>();
    if (!body) {
        body = &gameObject().AddComponent<CapsuleCollider>();
        body->radius = 0.3f;
        body->height = 1.8f;
        body->center = Vec3(0.0f, 0.9f, 0.0f);
    }
    // Moved by code; and trigger volumes only hear bodies of which one side is kinematic.
    body->isKinematic = true;
    capsule_ = body;
    if (!head.WasAssigned())
        for (Camera* cam : gameObject().GetComponentsInChildren<Camera>(true))
            if (&cam->gameObject() != &gameObject()) {
                head = &cam->gameObject();
                break;
            }
}

void FirstPersonController::OnValidate(std::vector<std::string>& problems) const {
    if (!(walkSpeed >= 0.0f)) problems.emplace_back("walkSpeed: must be 0 or more");
    if (!(minPitch <= maxPitch)) problems.emplace_back("minPitch: must not be above maxPitch");
    if (!(stepOffset >= 0.0f)) problems.emplace_back("stepOffset: must be 0 or more");
    if (!(slopeLimit > 0.0f && slopeLimit < 90.0f))
        problems.emplace_back("slopeLimit: must lie between 0 and 90");
    if (!(gravity >= 0.0f)) problems.emplace_back("gravity: must be 0 or more");
}

void FirstPersonController::OnDisable() {
    if (lockCursor) engine().input().cursorLocked = false;
    fallSpeed_ = 0.0f;
}

void FirstPersonController::Update() {
    UpdateCursorLock();
    if (CarriedByAnimator()) {
        fallSpeed_ = 0.0f;
        return;
    }
    const auto seconds = static_cast<float>(engine().time().deltaTime);
    if (!(seconds > 0.0f)) return;  // frozen: neither the body nor the view moves
    Vec3 walk{0.0f};
    if (HasControls()) {
        const Input& in = engine().input();
        Look(LookAxes(in));
        walk = WalkVector(MoveAxes(in)) * seconds;
    }
    Move(walk, seconds);
}

bool FirstPersonController::CarriedByAnimator() const {
    const auto* anim = gameObject().GetComponent<Animator>();
    return anim && anim->enabled() && !anim->currentClip().empty();
}

bool FirstPersonController::HasControls() const {
    if (!controls.WasAssigned()) return true;
    const GameObject* c = controls.TryGet();
    return c && c->activeInHierarchy();
}

void FirstPersonController::UpdateCursorLock() {
    if (!lockCursor) return;
    engine().input().cursorLocked = HasControls() && engine().time().timeScale > 0.0;
}

void FirstPersonController::Look(Vec2 degrees) {
    degrees *= lookSpeed;
    if (degrees.x != 0.0f) {
        const float yaw = Yaw(transform().rotation()) + glm::radians(degrees.x);
        transform().SetRotation(glm::angleAxis(yaw, kUp));
    }
    GameObject* h = head.TryGet();
    if (degrees.y == 0.0f || !h) return;
    const float pitch = EulerDegreesFromQuat(h->transform().localRotation()).x;
    const float next = std::clamp(pitch - degrees.y, minPitch, maxPitch);
    h->transform().SetLocalRotation(QuatFromEulerDegrees({next, 0.0f, 0.0f}));
}

Vec3 FirstPersonController::WalkVector(Vec2 axes) const {
    if (glm::length(axes) > 1.0f) axes = glm::normalize(axes);
    const float yaw = Yaw(transform().rotation());
    const Vec3 forward{std::sin(yaw), 0.0f, std::cos(yaw)};
    const Vec3 right{forward.z, 0.0f, -forward.x};
    return (right * axes.x + forward * axes.y) * walkSpeed;
}

FirstPersonController::Body FirstPersonController::BodyNow() const {
    const CapsuleCollider& c = *capsule_;
    const float r = std::max(c.radius, 0.01f);
    const float half = std::max(c.height * 0.5f - r, 0.0f);
    const Quat q = transform().rotation();
    Vec3 axis{0.0f};
    axis[std::clamp(c.direction, 0, 2)] = half;
    return {q * (c.center - axis), q * (c.center + axis), r};
}

float FirstPersonController::Clearance(const Body& body, Vec3 at, Vec3 direction, float distance,
                                       RaycastHit* hit) const {
    if (distance <= kMinMove) return distance;
    // Swept a skin further than asked: a collider that the full move would just touch is met,
    // and the body stops a skin short of it.
    auto found = engine().physics()->SweepCapsule(at + body.low, at + body.high, body.radius, direction,
                                                  distance + kSkin, kAllLayers, &gameObject());
    if (!found) return distance;
    if (hit) *hit = *found;
    return std::clamp(found->distance - kSkin, 0.0f, distance);
}

Vec3 FirstPersonController::Slide(const Body& body, Vec3 at, Vec3 move) const {
    for (int i = 0; i < kSlideIterations; ++i) {
        const float length = glm::length(move);
        if (length <= kMinMove) break;
        const Vec3 dir = move / length;
        RaycastHit hit;
        hit.distance = -1.0f;
        const float free = Clearance(body, at, dir, length, &hit);
        at += dir * free;
        if (hit.distance < 0.0f) break;  // nothing in the way
        // Go on along the wall with what is left of the step.
        move = dir * (length - free);
        Vec3 n{hit.normal.x, 0.0f, hit.normal.z};
        const float nl = glm::length(n);
        if (nl < 1e-4f) break;
        n /= nl;
        move -= n * std::min(glm::dot(move, n), 0.0f);
    }
    return at;
}

void FirstPersonController::Move(Vec3 horizontal, float seconds) {
    if (!engine().physics()) return;
    const Body body = BodyNow();
    const Vec3 start = transform().position();
    const bool moving = glm::length(horizontal) > kMinMove;
    fallSpeed_ = std::min(fallSpeed_ + gravity * seconds, maxFallSpeed);
    const float fall = fallSpeed_ * seconds;

    // With a lift first, so that a step no higher than stepOffset passes under the body; resting
    // on a step's edge counts as standing, so the next lifts carry the body onto the step. A lift
    // that comes down on something higher than a step is no step: the walk is made again without.
    // A lifted body is also taller: under a low lintel or overhang the lift can stop a walk that
    // would pass at floor height, so a lifted walk that is held up is made again without the lift,
    // and the one that gets further counts.
    Step step;
    step.ok = false;
    if (moving && supported_) {
        step = TryStep(body, start, horizontal, Clearance(body, start, kUp, stepOffset), fall);
        const auto progress = [&](const Step& s) { return glm::length(Vec3{s.at.x - start.x, 0.0f, s.at.z - start.z}); };
        if (step.ok && progress(step) + kMinMove < glm::length(horizontal)) {
            const Step flat = TryStep(body, start, horizontal, 0.0f, fall);
            if (progress(flat) > progress(step) + kMinMove) step = flat;
        }
    }
    if (!step.ok) step = TryStep(body, start, horizontal, 0.0f, fall);

    supported_ = step.supported;
    grounded_ = step.grounded;
    if (supported_) fallSpeed_ = 0.0f;
    if (step.at != start) transform().SetPosition(step.at);
}

// Lift, walk sliding along what stands in the way, then come down by the lift, this frame's fall
// and, when standing, a step's height (so that steps down are followed).
FirstPersonController::Step FirstPersonController::TryStep(const Body& body, Vec3 start, Vec3 horizontal,
                                                           float lift, float fall) const {
    Step step;
    Vec3 at = start + kUp * lift;
    if (glm::length(horizontal) > kMinMove) at = Slide(body, at, horizontal);
    const float reach = lift + fall + (supported_ ? stepOffset : 0.0f);
    RaycastHit ground;
    ground.distance = -1.0f;
    const float down = Clearance(body, at, -kUp, reach, &ground);
    step.supported = ground.distance >= 0.0f;
    if (step.supported) {
        at.y -= down;
        step.grounded = ground.normal.y >= std::cos(glm::radians(slopeLimit));
        step.ok = lift <= 0.0f || ground.point.y <= start.y + stepOffset + kSkin;
    } else {
        at.y -= lift + fall;
    }
    step.at = at;
    return step;
}

}  // namespace dh
