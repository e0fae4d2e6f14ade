#pragma once
// Moves a physical object from waypoint to waypoint at a constant speed, for ever: from waypoint
// 0 to the last one, then down the list to waypoint 0 again. The object carries a kinematic
// collider; it is moved as a physics-driven move, so its triggers and contacts follow it.

#include <cstdint>

#include "platform/core.h"
#include "platform/reflect.h"

// In a namespace of its own: in dh, MoveTowards already names the vector helper of platform/math.h,
// which would hide the class.
namespace dh::antagonists {

class MoveTowards : public Component {
    DH_TABLE_FRIEND(MoveTowards);

public:
    // The waypoints, in order. With none the object stands still.
    Array<Ref<GameObject>> Spawns;
    // Metres per second of scaled time; 0 never moves.
    float speed = 0.0f;

private:
    // Index into Spawns of the waypoint being approached.
    int32_t current = 0;

public:
    // Every frame: one step towards the current waypoint, or on to the next once it is reached.
    void Update() override;
};

}  // namespace dh::antagonists
