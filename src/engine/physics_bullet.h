#pragma once
// The engine's physics on Bullet's collision world (physics_bullet.cpp). No Bullet type here.

#include <memory>
#include <optional>

#include "platform/engine.h"

namespace dh {

// The physics every Engine starts with.
std::unique_ptr<PhysicsSystem> MakeBulletPhysics(Engine& engine);

// Bullet's own closest-hit ray test from `from` to `to` on the world behind `physics` (which
// MakeBulletPhysics made), with the ray algorithm our Raycast picks and none of its filtering:
// the baseline of the ray benchmark. The hit's fraction of the way to `to`, or nothing.
// The capsule sweep of PhysicsSystem::SweepCapsule through Bullet's own convex cast against every
// collider, boxes as triangle meshes: the baseline that the sweep benchmark and tests compare with.
std::optional<RaycastHit> RawBulletSweep(PhysicsSystem& physics, Vec3 a, Vec3 b, float radius, Vec3 direction,
                                         float maxDistance, uint32_t layerMask, const GameObject* ignore);

std::optional<float> RawBulletRayFraction(PhysicsSystem& physics, Vec3 from, Vec3 to);

}  // namespace dh
