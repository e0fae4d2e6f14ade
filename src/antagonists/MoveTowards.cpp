// Waypoint mover.

#include "antagonists/MoveTowards.h"

#include <glm/glm.hpp>

#include "platform/engine.h"

namespace dh::antagonists {

DH_COMPONENT(MoveTowards) {
    c.Field("Spawns", &MoveTowards::Spawns);
    c.Field("speed", &MoveTowards::speed);
    c.Field("current", &MoveTowards::current);
}

namespace {
// Below this squared distance the object stands on its waypoint.
constexpr float kReachedSquared = 9.99999944e-11f;
}  // namespace

void MoveTowards::Update() {
    // No waypoints: nothing to walk to (a read of Spawns[0] would be outside the list).
    if (Spawns.empty()) return;
    const Vec3 t = Spawns.at(current)->transform().position();
    const Vec3 p = transform().position();
    const Vec3 d = t - p;
    if (glm::dot(d, d) < kReachedSquared) {
        const int32_t n = Spawns.size();
        current = (current - 1 + n) % n;
        return;
    }
    const Vec3 next = dh::MoveTowards(p, t, speed * static_cast<float>(engine().time().deltaTime));
    // No step (speed 0, or time frozen): asking the body to stay where it is could only undo a
    // move that something else made since the last physics step.
    if (next == p) return;
    engine().physics()->MovePosition(transform(), next);
}

}  // namespace dh::antagonists
