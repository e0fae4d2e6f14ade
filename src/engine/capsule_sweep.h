#pragma once
// A capsule swept against a box, worked out exactly: the physics' sweeps against box colliders
// (capsule_sweep.cpp). Plain geometry, no library types.

#include <optional>

#include "platform/math.h"

namespace dh {

// A sweep whose direction is within this cosine of a surface's plane slides along it.
inline constexpr float kAlongSurface = 1e-3f;

struct CapsuleBoxHit {
    float distance = 0.0f;  // metres along the move
    Vec3 normal{0.0f};      // unit, from the box towards the capsule
    Vec3 point{0.0f};       // on the box's surface
};

// The capsule (segment `p0`-`p1` swollen by `radius`) moved along `dir` (unit length) for up to
// `maxDistance` metres, against the box centred on the origin with half extents `half`; all in
// the box's frame. The first touch, if the surface met faces the move (see kAlongSurface).
// A capsule that already touches or presses into the box is held at distance 0 when the move
// leads into it, and not when it leads away; a capsule wholly inside the box meets none of its
// faces and passes through, as a ray that starts inside does.
std::optional<CapsuleBoxHit> SweepCapsuleBox(const Vec3& half, const Vec3& p0, const Vec3& p1, float radius,
                                             const Vec3& dir, float maxDistance);

// How far the segment `p0`-`p1` comes to the box centred on the origin with half extents `half`
// (0 when it passes through or lies inside), in the box's frame.
float SegmentBoxDistance(const Vec3& half, const Vec3& p0, const Vec3& p1);

// How far apart the segments `p0`-`p1` and `q0`-`q1` come (either may be a point).
float SegmentsDistance(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1);

}  // namespace dh
