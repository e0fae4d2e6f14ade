#pragma once
// Colliders on scene objects and what the physics reports about them. The queries themselves live
// on PhysicsSystem (engine.h), reached through `engine().physics()`.
//
// A collider belongs to its object's world transform (position and rotation; there is no scale),
// offset by its `center` in the object's own axes. Its layer is the object's layer. A collider is
// in the physics world while its object is active in the hierarchy, the collider is enabled and
// neither is being destroyed; leaving the world (for any of these reasons) ends its trigger
// contacts without any notice.
//
// Trigger notices come from the fixed physics steps (scaled time: none while time is frozen). A
// trigger and a collider of another object make a contact while they overlap and at least one of
// the two is kinematic; two triggers that meet both hear. OnTriggerEnter comes in the first step
// of a contact, OnTriggerStay in each later one, OnTriggerExit in the first step without it, each
// to every component of the trigger's object (enabled or not, but never a destroyed one) with the
// other collider as argument, in scene order of the trigger, then of the other. Layers play no
// part in contacts. A collider that comes back into the world enters anew.

#include <cstdint>
#include <limits>
#include <string>

#include "platform/core.h"

namespace dh {

inline constexpr int kLayerCount = 32;
// Objects on this layer are left out of every ray cast that keeps the default mask.
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
inline constexpr uint32_t kDefaultRaycastLayers = kAllLayers & ~(1u << kIgnoreRaycastLayer);
inline constexpr float kInfiniteDistance = std::numeric_limits<float>::infinity();

// The mask bit of `layer`; 0 for a layer outside 0..31, which no mask selects.
constexpr uint32_t LayerBit(int layer) {
    return layer >= 0 && layer < kLayerCount ? 1u << static_cast<unsigned>(layer) : 0u;
}

// A collider's shape in its object's space, as the physics reads it.
struct ColliderShape {
    enum class Kind : uint8_t { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 center{0.0f};
    Vec3 size{1.0f};      // box: full edge lengths, metres
    float radius = 0.5f;  // sphere, capsule: metres
    float height = 2.0f;  // capsule: end to end, caps included, metres
    int direction = 1;    // capsule: its axis, 0 = x, 1 = y, 2 = z of the object
    bool operator==(const ColliderShape&) const = default;
};

// The common part of every collider. The physics picks up field changes when the collider enters
// the world, before the next query after that, and at every physics step.
class Collider : public Component {
public:
    // Volumes that report contacts instead of blocking; rays hit them only while
    // PhysicsSystem::queriesHitTriggers is on.
    bool isTrigger = false;
    // Moved by code or by PhysicsSystem::MovePosition/MoveRotation; static otherwise. Trigger
    // contacts need at least one kinematic side, so that the still level geometry never fills
    // the trigger lists.
    bool isKinematic = false;
    // Part of the walkable floor for the navigation mesh.
    bool walkable = false;
    Vec3 center{0.0f};  // offset in the object's own axes, metres

    virtual ColliderShape shape() const = 0;
    // Joins and leaves the physics world with the component's enabled state.
    void OnEnable() override;
    void OnDisable() override;

protected:
    Collider() = default;
    ~Collider() override;
};

// A box: `size` is the full edge length along each of the object's axes.
class BoxCollider : public Collider {
public:
    Vec3 size{1.0f};
    ColliderShape shape() const override;
    void OnValidate(std::vector<std::string>& problems) const override;
};

class SphereCollider : public Collider {
public:
    float radius = 0.5f;
    ColliderShape shape() const override;
    void OnValidate(std::vector<std::string>& problems) const override;
};

// A capsule along one of the object's axes; `height` runs end to end, caps included, and a height
// below twice the radius gives a sphere.
class CapsuleCollider : public Collider {
public:
    float radius = 0.5f;
    float height = 2.0f;
    int32_t direction = 1;  // 0 = x, 1 = y, 2 = z
    ColliderShape shape() const override;
    void OnValidate(std::vector<std::string>& problems) const override;
};

// The nearest hit of a ray cast or sweep. The pointers stay valid at least until the end of the
// frame (destruction takes effect there).
struct RaycastHit {
    Collider* collider = nullptr;
    GameObject* object = nullptr;        // the collider's object
    std::string tag;                     // that object's tag
    Transform* bodyTransform = nullptr;  // the transform of the body the collider belongs to
    Vec3 point{0.0f};                    // world space
    Vec3 normal{0.0f};                   // unit length, facing the ray
    float distance = 0.0f;               // from the origin along the direction, metres
};

}  // namespace dh
