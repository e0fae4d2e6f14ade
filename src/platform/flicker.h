#pragma once
// A light that flickers: a fire's glow, a failing bulb. The light's intensity wavers around the
// value it had when the object was switched on, as a fixed function of scaled game time (layered
// waves and a hashed jitter, never the game's random generator), so every run flickers alike.

#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class Flicker : public Component {
public:
    // How far the intensity dips, as a share of its steady value (0 steady, 1 down to dark).
    float amount = 0.35f;
    // How quickly it wavers, in flickers per second.
    float speed = 8.0f;

    // The share of the steady intensity at `t` seconds (between 1 - amount and 1).
    float Level(double t) const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    float steady_ = -1.0f;
    double time_ = 0.0;
};

}  // namespace dh
