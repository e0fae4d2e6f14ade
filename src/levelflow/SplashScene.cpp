// The splash screen.

#include "levelflow/SplashScene.h"

#include "monetization/MainGameManager.h"
#include "platform/engine.h"

namespace dh {

// Start sets off two independent timers: one asks MainGameManager for the first screen's ads, the
// other loads the menu. Neither waits for the other, so the ad request has seven seconds before
// the scene changes.
DH_COMPONENT(SplashScene) {
    c.Op("ShowNecessary", &SplashScene::ShowNecessary);
    c.Routine("lateStart", &SplashScene::lateStart);
}

namespace {
constexpr double kAdsAfter = 3.0;
constexpr double kMenuAfter = 10.0;
}  // namespace

void SplashScene::Start() {
    StartRoutine("lateStart");
    Invoke("ShowNecessary", kAdsAfter);
}

void SplashScene::ShowNecessary() {
    MainGameManager::instance->FirstLoadingStart();
}

Routine SplashScene::lateStart() {
    co_await Wait(kMenuAfter);
    engine().LoadScene("MainMenu");
}

}  // namespace dh
