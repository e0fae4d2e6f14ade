// NPC sight.

#include "antagonists/NPCVision.h"

#include <algorithm>
#include <cmath>

#include "antagonists/BearController.h"
#include "platform/engine.h"

namespace dh {

// Runs a repeating sight test that turns an angle and a ray into a flag, a last known position and
// an attack order for the villain. Start must find the player and the animator before it launches
// VisibilityCheck, since CheckOnce and Seen use them without a test. Each pass ends in Seen, in
// NotSeen or, when the ray hits nothing, in no change.
DH_COMPONENT(NPCVision) {
    c.Field("visibilityCheckInterval", &NPCVision::visibilityCheckInterval);
    c.Field("FOV", &NPCVision::FOV);
    c.Field("detectionRange", &NPCVision::detectionRange);
    c.Field("player", &NPCVision::player);
    c.Field("isPlayerVisible", &NPCVision::isPlayerVisible);
    c.Field("lastPlayerPosition", &NPCVision::lastPlayerPosition);
    c.Field("anim", &NPCVision::anim);
}

namespace {
constexpr float kDegreesPerRadian = 57.29578f;
const Vec4 kSeenColor{0.0f, 1.0f, 0.0f, 1.0f};
const Vec4 kNotSeenColor{1.0f, 0.0f, 0.0f, 1.0f};

// The angle in degrees between two directions; 0 when either is (nearly) zero.
float AngleDegrees(const Vec3& a, const Vec3& b) {
    const float denominator = std::sqrt(glm::dot(a, a) * glm::dot(b, b));
    if (denominator < 1e-15f) return 0.0f;
    // Rounding can push the quotient just past 1 for parallel vectors; unclamped, acos would give
    // NaN, the cone test would fail and a player straight ahead would go unseen.
    return std::acos(std::clamp(glm::dot(a, b) / denominator, -1.0f, 1.0f)) * kDegreesPerRadian;
}
}  // namespace

void NPCVision::Start() {
    player = engine().FindWithTag("Player");
    anim = gameObject().GetComponentInParent<Animator>();
    StartRoutine("VisibilityCheck", VisibilityCheck(visibilityCheckInterval));
}

// Switching off the component alone leaves the loop running, because the object is still active in
// the hierarchy.
void NPCVision::OnDisable() {
    if (!gameObject().activeInHierarchy()) StopAllRoutines();
}

Routine NPCVision::VisibilityCheck(float interval) {
    for (;;) {
        CheckOnce();
        co_await Wait(interval);
    }
}

void NPCVision::CheckOnce() {
    const Vec3 target = player->transform().position();
    const Vec3 from = transform().position();
    const Vec3 d = target - from;
    // The default FOV of 100 accepts angles below 50 degrees off forward; a player at the very
    // same position gives angle 0 and passes.
    if (AngleDegrees(d, transform().forward()) < FOV * 0.5f) {
        const auto hit = engine().physics()->Raycast(from, d, detectionRange);
        // Nothing within reach: too far to tell, so the last outcome stands.
        if (!hit) return;
        if (hit->tag == "Player") {
            Seen(target);
            return;
        }
    }
    NotSeen(target);
}

void NPCVision::Seen(const Vec3& target) {
    engine().log().Write("PlayerDetected");
    anim->SetBool("run", false);
    anim->SetBool("walk", false);
    // Without a villain in the scene the sighting still counts here.
    if (BearController* villain = BearController::instance.TryGet()) villain->enemyState = BearStt::ATTACK;
    engine().debug().DrawLine(transform().position(), target, kSeenColor);
    isPlayerVisible = true;
    lastPlayerPosition = target;
}

void NPCVision::NotSeen(const Vec3& target) {
    isPlayerVisible = false;
    engine().debug().DrawLine(transform().position(), target, kNotSeenColor);
}

}  // namespace dh
