// The collider components: they hand themselves to the engine's physics as they become active
// and enabled, and take themselves out again.

#include "platform/engine.h"

namespace dh {

DH_COMPONENT(BoxCollider) {
    c.Field("center", &Collider::center);
    c.Field("size", &BoxCollider::size);
    c.Field("isTrigger", &Collider::isTrigger);
    c.Field("isKinematic", &Collider::isKinematic);
    c.Field("walkable", &Collider::walkable);
}

DH_COMPONENT(SphereCollider) {
    c.Field("center", &Collider::center);
    c.Field("radius", &SphereCollider::radius);
    c.Field("isTrigger", &Collider::isTrigger);
    c.Field("isKinematic", &Collider::isKinematic);
    c.Field("walkable", &Collider::walkable);
}

DH_COMPONENT(CapsuleCollider) {
    c.Field("center", &Collider::center);
    c.Field("radius", &CapsuleCollider::radius);
    c.Field("height", &CapsuleCollider::height);
    c.Field("direction", &CapsuleCollider::direction);
    c.Field("isTrigger", &Collider::isTrigger);
    c.Field("isKinematic", &Collider::isKinematic);
    c.Field("walkable", &Collider::walkable);
}

void Collider::OnEnable() {
    if (PhysicsSystem* physics = engine().physics()) physics->AddCollider(*this);
}

void Collider::OnDisable() {
    if (PhysicsSystem* physics = engine().physics()) physics->RemoveCollider(*this);
}

// Teardown runs no hooks, so a collider still in the world leaves it here. Scratch instances,
// made only to check field values, belong to no object and no engine (serial 0).
Collider::~Collider() {
    if (serial() == 0) return;
    if (PhysicsSystem* physics = engine().physics()) physics->RemoveCollider(*this);
}

ColliderShape BoxCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = center;
    s.size = size;
    return s;
}

ColliderShape SphereCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = center;
    s.radius = radius;
    return s;
}

ColliderShape CapsuleCollider::shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = center;
    s.radius = radius;
    s.height = height;
    s.direction = direction;
    return s;
}

void BoxCollider::OnValidate(std::vector<std::string>& problems) const {
    if (size.x < 0.0f || size.y < 0.0f || size.z < 0.0f) problems.emplace_back("size must not be negative");
}

void SphereCollider::OnValidate(std::vector<std::string>& problems) const {
    if (radius < 0.0f) problems.emplace_back("radius must not be negative");
}

void CapsuleCollider::OnValidate(std::vector<std::string>& problems) const {
    if (radius < 0.0f) problems.emplace_back("radius must not be negative");
    if (height < 0.0f) problems.emplace_back("height must not be negative");
    if (direction < 0 || direction > 2) problems.emplace_back("direction must be 0 (x), 1 (y) or 2 (z)");
}

}  // namespace dh
