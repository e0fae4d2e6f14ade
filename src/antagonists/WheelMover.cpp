// Wheel spinner.

#include "antagonists/WheelMover.h"

namespace dh {

// Rotates the object by direction * turnSpeed about each axis switched on; with the defaults and
// only X set, 60 frames add up to 600 degrees.
DH_COMPONENT(WheelMover) {
    c.Field("turnSpeed", &WheelMover::turnSpeed);
    c.Field("X", &WheelMover::X);
    c.Field("Y", &WheelMover::Y);
    c.Field("Z", &WheelMover::Z);
    c.Field("direction", &WheelMover::direction);
}

void WheelMover::Update() {
    const float angle = direction * turnSpeed;
    if (X) transform().Rotate({angle, 0.0f, 0.0f});
    if (Y) transform().Rotate({0.0f, angle, 0.0f});
    if (Z) transform().Rotate({0.0f, 0.0f, angle});
}

}  // namespace dh
