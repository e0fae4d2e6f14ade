#pragma once
// Detour's own queries on a built NavMesh, with none of this engine's wrapping (no sphere check,
// no partial-path handling, no conversion to a NavPath): the baseline that bench/nav_bench.cpp
// measures SamplePosition and CalculatePath against, and the figures it reports. No Detour type
// here.

#include "platform/navigation.h"

namespace dh {

// findNearestPoly in a cube of half size `maxDistance` around `point`.
bool RawDetourNearest(const NavMesh& mesh, const Vec3& point, float maxDistance, Vec3* out);
// findNearestPoly at both ends (the same search box as CalculatePath), findPath, then
// findStraightPath into `corners` (x, y, z each). The number of corners, 0 when none.
// Square metres of walkable surface (the area of every polygon seen from above).
float WalkableArea(const NavMesh& mesh);
int RawDetourPath(const NavMesh& mesh, const Vec3& from, const Vec3& to, float* corners, int maxCorners);

}  // namespace dh
