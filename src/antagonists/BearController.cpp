// The villain. Minimal: see the header.

#include "antagonists/BearController.h"

#include "levelflow/GameManager.h"
#include "levelflow/Preferences.h"
#include "platform/engine.h"

namespace dh {

DH_COMPONENT(BearController) {
    c.Field("CagePlayer", &BearController::CagePlayer);
    c.Field("Fridge", &BearController::Fridge);
    c.Field("ScarySound", &BearController::ScarySound);
    c.Field("RevieThePlayerPanel", &BearController::RevieThePlayerPanel);
    c.Field("PlayerController", &BearController::PlayerController);
    c.Field("AttackCamera", &BearController::AttackCamera);
    c.Field("HornSound", &BearController::HornSound);
    c.Field("isRewardPanelOn", &BearController::isRewardPanelOn);
    c.Field("isclownlevel4soundoff", &BearController::isclownlevel4soundoff);
    c.Op("ReviveThePlayer", &BearController::ReviveThePlayer);
    c.Op("EscapeNow", &BearController::EscapeNow);
    c.Op("ReviveThePlayer1", &BearController::ReviveThePlayer1);
    c.Routine("PlayerinCage", &BearController::PlayerinCage);
    c.Routine("GameOve", &BearController::GameOve);
}

namespace {
constexpr double kCageAfter = 3.5;
constexpr double kLostAfterCage = 3.0;
constexpr int32_t kHornLevel = 12;

bool SilencedInCage(int32_t level) {
    return (level >= 1 && level <= 4) || level == 14;
}
}  // namespace

void BearController::Awake() {
    instance = this;
}

void BearController::ReviveThePlayer() {
    engine().prefs().SetInt(prefkeys::kRrevive, 1);
}

void BearController::EscapeNow() {
    engine().time().timeScale = 1.0;
    if (Preferences::Instance->Level() == kHornLevel) HornSound->SetActive(false);
    RevieThePlayerPanel->SetActive(false);
    isRewardPanelOn = true;
    StartRoutine("PlayerinCage");
}

void BearController::ReviveThePlayer1() {
    engine().time().timeScale = 1.0;
    PlayerController->SetActive(true);
    AttackCamera->SetActive(false);
    RevieThePlayerPanel->SetActive(false);
}

Routine BearController::PlayerinCage() {
    co_await Wait(kCageAfter);
    if (SilencedInCage(Preferences::Instance->Level())) isclownlevel4soundoff = true;
    RevieThePlayerPanel->SetActive(false);
    CagePlayer->SetActive(true);
    Fridge->SetActive(false);
    StartRoutine("GameOve");
}

Routine BearController::GameOve() {
    co_await Wait(kLostAfterCage);
    GameManager::instance->GameOver();
    ScarySound->SetActive(false);
    gameObject().SetActive(false);
}

}  // namespace dh
