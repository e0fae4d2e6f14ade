// Flickering lights: waves and a hashed jitter over scaled time.

#include "platform/flicker.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/engine.h"
#include "platform/render.h"

namespace dh {

// Scales the intensity of the Light on the same object by a level that wavers with accumulated
// frame time. The light's own intensity is kept in steady_ when the component is enabled, or by
// the first Update that finds a light, a negative value meaning not yet kept. Update scales the
// kept value, not the current one, so the dimming does not compound, and OnDisable puts it back.
DH_COMPONENT(Flicker) {
    c.Field("amount", &Flicker::amount);
    c.Field("speed", &Flicker::speed);
}

namespace {
// A number in [0, 1) from an integer, the same everywhere.
float Hash01(std::int64_t n) {
    auto x = static_cast<std::uint64_t>(n) * 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    // The shift leaves 24 bits, which a float holds exactly, so the quotient never rounds up to 1.
    return static_cast<float>(x >> 40) / static_cast<float>(1ull << 24);
}
}  // namespace

// The result stays from 1 - amount to 1: an amount of 0.3 never takes the light below 70%.
float Flicker::Level(double t) const {
    const double f = t * static_cast<double>(std::max(speed, 0.0f));
    const auto i = static_cast<std::int64_t>(std::floor(f));
    const float u = static_cast<float>(f - std::floor(f));
    // Jitter eased between hashed steps, over two slow waves.
    const float jitter = Hash01(i) + (Hash01(i + 1) - Hash01(i)) * u * u * (3.0f - 2.0f * u);
    const float waves = 0.5f + 0.25f * static_cast<float>(std::sin(f * 0.91) + std::sin(f * 0.37 + 1.3));
    const float dip = std::clamp(0.6f * jitter + 0.4f * waves, 0.0f, 1.0f);
    return 1.0f - std::clamp(amount, 0.0f, 1.0f) * dip;
}

void Flicker::OnEnable() {
    if (auto* light = gameObject().GetComponent<Light>(); light && steady_ < 0.0f) steady_ = light->intensity;
}

void Flicker::OnDisable() {
    if (auto* light = gameObject().GetComponent<Light>(); light && steady_ >= 0.0f) light->intensity = steady_;
}

void Flicker::Update() {
    auto* light = gameObject().GetComponent<Light>();
    if (!light) return;
    if (steady_ < 0.0f) steady_ = light->intensity;
    time_ += engine().time().deltaTime;
    light->intensity = steady_ * Level(time_);
}

}  // namespace dh
