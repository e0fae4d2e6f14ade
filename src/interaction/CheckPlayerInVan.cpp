// Vehicle hideout zone.

#include "interaction/CheckPlayerInVan.h"

#include "antagonists/BearController.h"
#include "levelflow/Preferences.h"
#include "platform/engine.h"

namespace dh {

// Switches the villain between harmless and hunting as the player enters, stays in and leaves a
// trigger volume. The three callbacks share one filter, ActsOn, and write straight into the single
// BearController instance, keeping no state of their own.
DH_COMPONENT(CheckPlayerInVan) {}

namespace {
constexpr int32_t kOwnVanLevel = 5;
// The hunt after leaving the van.
constexpr float kHuntRunSpeed = 4.0f;
constexpr float kHuntChaseDistance = 30.0f;
constexpr float kHuntAttackDistance = 2.0f;
}  // namespace

bool CheckPlayerInVan::ActsOn(Collider& other, const char* line) {
    if (!other.gameObject().CompareTag("Player")) return false;
    // Logged before the level test, so level 5 still records the player's passage although nothing
    // else happens there.
    engine().log().Write(line);
    if (Preferences::Instance->Level() == kOwnVanLevel) {
        engine().log().Write("Level5");
        return false;
    }
    return true;
}

void CheckPlayerInVan::Hide() {
    BearController& villain = *BearController::instance;
    villain.chase_Distance = 0.0f;
    villain.current_Chase_Distance = 0.0f;
    villain.attack_Distance = 0.0f;
}

void CheckPlayerInVan::OnTriggerEnter(Collider& other) {
    if (ActsOn(other, "PlayerinCar")) Hide();
}

void CheckPlayerInVan::OnTriggerStay(Collider& other) {
    if (ActsOn(other, "PlayerinCarssss")) Hide();
}

void CheckPlayerInVan::OnTriggerExit(Collider& other) {
    if (!ActsOn(other, "PlayeroutsideCar")) return;
    BearController& villain = *BearController::instance;
    // Fixed values rather than saved ones, because Hide overwrites the distances without keeping
    // them.
    villain.runSpeed = kHuntRunSpeed;
    villain.chase_Distance = kHuntChaseDistance;
    villain.current_Chase_Distance = kHuntChaseDistance;
    villain.attack_Distance = kHuntAttackDistance;
}

}  // namespace dh
