#pragma once
// Vectors and rotations for game code. Rotations are unit quaternions; angles in degrees where a
// designer writes them (scene files), radians inside.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace dh {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;

inline const Vec3 kForward{0.0f, 0.0f, 1.0f};
inline const Vec3 kUp{0.0f, 1.0f, 0.0f};
inline const Vec3 kRight{1.0f, 0.0f, 0.0f};

// Rotation from Euler angles in degrees, applied Z, then X, then Y (yaw last), the order a level
// designer thinks in: heading, then pitch, then roll.
Quat QuatFromEulerDegrees(const Vec3& degrees);
Vec3 EulerDegreesFromQuat(const Quat& q);
// Rotation whose forward (+Z) points along `forward`, with `up` as close to its up as possible.
// A zero `forward` gives the identity.
Quat LookRotation(const Vec3& forward, const Vec3& up = kUp);
// Spherical interpolation along the shorter arc; t is clamped to [0, 1].
Quat Slerp(const Quat& a, const Quat& b, float t);
// Rotates `from` towards `to` by at most `maxDegrees`.
Quat RotateTowards(const Quat& from, const Quat& to, float maxDegrees);
float AngleDegrees(const Quat& a, const Quat& b);
// Angle between two directions, in degrees, 0 to 180; 0 when either is zero.
float AngleBetween(const Vec3& a, const Vec3& b);
Vec3 MoveTowards(const Vec3& from, const Vec3& to, float maxDistance);
float Distance(const Vec3& a, const Vec3& b);

}  // namespace dh
