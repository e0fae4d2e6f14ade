#pragma once
// Spins an object about its own axes by a fixed angle every frame (a van's wheels). The angle is
// per frame: it does not depend on the frame time or the time scale.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class WheelMover : public Component {
public:
    // Degrees per frame.
    float turnSpeed = 10.0f;
    // The object's own axes it turns about, in this order within a frame.
    bool X = false;
    bool Y = false;
    bool Z = false;
    // A factor on the angle: 1 or -1 for the turning sense.
    float direction = 1.0f;

    // Every frame: about x, then about the (new) y, then about the (new) z.
    void Update() override;
};

}  // namespace dh
