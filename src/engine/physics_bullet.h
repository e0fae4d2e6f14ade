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
std::optional<float> RawBulletRayFraction(PhysicsSystem& physics, Vec3 from, Vec3 to);

}  // namespace dh
