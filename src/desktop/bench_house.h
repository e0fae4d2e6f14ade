#pragma once
// A fixture house for measuring the renderer: six furnished rooms and a yard, well over 2,000
// shapes and two dozen lights, in fog, seen by a player camera with a torch. Built in code so it
// needs no content; registered as the scene "BenchHouse" where no scene of that name exists.

#include "platform/engine.h"

namespace dh {

inline constexpr const char* kBenchHouse = "BenchHouse";

void BuildBenchHouse(Engine& engine, StagedScene& out);
// The path the bench camera walks: where the player stands and looks after `t` (0 to 1) of it.
void BenchHouseViewpoint(float t, Vec3& position, Vec3& eulerDegrees);

}  // namespace dh
