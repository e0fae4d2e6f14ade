// Placement hooks.

#include "monetization/MainGameManager.h"

#include <string>
#include <utility>

#include "monetization/MonetizationManager.h"
#include "platform/engine.h"

namespace dh {

// Turns moments of the menus and the level into requests to the mediation manager, and holds the
// grant of a rewarded video until it pays out. Each placement hook looks the manager up, returns
// if there is none, and passes on switches from MData. Rewarded videos run in two halves:
// ShowRewardedFor stores the caller's grant once a video is accepted, and OnWatchVideoReward later
// takes it out and runs it. Callers that go through the slot set in Awake share that one pending
// grant.
DH_COMPONENT(MainGameManager) {
    // A persistent object: it must hold the slot before any screen's second phase.
    c.Order(-900);
    c.Field("MData", &MainGameManager::MData);
    c.Field("Gdata", &MainGameManager::Gdata);
    c.Op("FirstLoadingStart", &MainGameManager::FirstLoadingStart);
    c.Op("MainMenuStart", &MainGameManager::MainMenuStart);
    c.Op("SettingPanelAds", &MainGameManager::SettingPanelAds);
    c.Op("ExitPanelAds", &MainGameManager::ExitPanelAds);
    c.Op("ModeSelectionStart", &MainGameManager::ModeSelectionStart);
    c.Op("LevelSelectionStart", &MainGameManager::LevelSelectionStart);
    c.Op("GarageSelectionStart", &MainGameManager::GarageSelectionStart);
    c.Op("LoadingStart", &MainGameManager::LoadingStart);
    c.Op("GamPlayStart", &MainGameManager::GamPlayStart);
    c.Op("CompletePanelAds", &MainGameManager::CompletePanelAds);
    c.Op("FailPanelAds", &MainGameManager::FailPanelAds);
    c.Op("PausePanelAds", &MainGameManager::PausePanelAds);
    c.Op("PlayBtnAd", &MainGameManager::PlayBtnAd);
    c.Op("HomeBtnAd", &MainGameManager::HomeBtnAd);
    c.Op("OnWatchVideoReward", &MainGameManager::OnWatchVideoReward);
}

namespace {
using OrvankMonetization::MonetizationManager;
// A world without the ad objects (a tool, a test of the menus) runs without ads: the hooks then
// place nothing, and the screens that call them carry on.
MonetizationManager* Manager() {
    return MonetizationManager::instance.TryGet();
}
}  // namespace

void MainGameManager::Awake() {
    // A later copy is left where it is: every caller goes through the slot, so it is never heard.
    if (instance.IsSet()) return;
    instance = this;
    engine().DontDestroyOnLoad(gameObject());
}

void MainGameManager::OnDestroy() {
    // Only the copy that holds the slot clears it; without the test, the end of a spare copy would
    // cut callers off from the live one.
    if (instance.TryGet() == this) instance = nullptr;
}

void MainGameManager::FirstLoadingStart() {
    MonetizationManager* m = Manager();
    if (!m) return;
    m->ShowBanner(MData->FirstSceneB);
    m->ShowBigBanner(MData->FirstSceneBB);
}

void MainGameManager::MainMenuStart() {
    MonetizationManager* m = Manager();
    if (!m) return;
    // A false switch is not a skipped call: once the network is up, the manager then hides the
    // banner and remembers that it is not wanted.
    m->ShowBanner(MData->MainMenuB);
    m->HideBigBanner();
}

void MainGameManager::SettingPanelAds() {
    MonetizationManager* m = Manager();
    if (!m) return;
    m->ShowBanner(MData->SettingB);
    m->ShowBigBanner(MData->SettingBB);
}

void MainGameManager::ExitPanelAds() {
    MonetizationManager* m = Manager();
    if (!m) return;
    // The banner goes without asking a switch; the switches here govern only the big banner and
    // the interstitial. When the panel closes, MainMenuStart brings the banner back if MainMenuB
    // is on.
    m->HideBanner();
    m->ShowBigBanner(MData->SettingBB);
    m->ShowInterstitial(MData->ExitBtnInt);
}

void MainGameManager::ModeSelectionStart() {
    MonetizationManager* m = Manager();
    if (!m) return;
    m->ShowBanner(MData->ModeSelectionB);
    m->HideBigBanner();
}

void MainGameManager::LevelSelectionStart() {
    MonetizationManager* m = Manager();
    if (!m) return;
    m->ShowBanner(MData->LevelSelectionB);
    m->HideBigBanner();
}

void MainGameManager::GarageSelectionStart() {
    MonetizationManager* m = Manager();
    if (!m) return;
    m->ShowBanner(MData->GarageSelectionB);
    m->HideBigBanner();
}

void MainGameManager::LoadingStart() {
    MonetizationManager* m = Manager();
    if (!m) return;
    m->HideBanner();
    m->ShowBigBanner(MData->LoadingBB);
}

void MainGameManager::GamPlayStart() {
    MonetizationManager* m = Manager();
    if (!m) return;
    m->ShowBanner(MData->GamePlayB);
    m->HideBigBanner();
}

void MainGameManager::CompletePanelAds() {
    MonetizationManager* m = Manager();
    if (!m) return;
    m->HideBanner();
    m->ShowBigBanner(MData->CompleteBB);
    m->ShowInterstitial(MData->CompleteInt);
}

void MainGameManager::FailPanelAds() {
    MonetizationManager* m = Manager();
    if (!m) return;
    m->HideBanner();
    m->ShowBigBanner(MData->FailBB);
    m->ShowInterstitial(MData->FailInt);
}

void MainGameManager::PausePanelAds() {
    MonetizationManager* m = Manager();
    if (!m) return;
    m->HideBanner();
    m->ShowBigBanner(MData->PauseBB);
    m->ShowInterstitial(MData->PauseBtnInt);
}

void MainGameManager::PlayBtnAd() {
    // Leaves both banners as the last hook set them.
    if (MonetizationManager* m = Manager()) m->ShowInterstitial(MData->PlayBtnInt);
}

void MainGameManager::HomeBtnAd() {
    if (MonetizationManager* m = Manager()) m->ShowInterstitial(MData->HomeBtnInt);
}

bool MainGameManager::ShowRewardedFor(std::string what, std::function<void()> grant) {
    MonetizationManager* m = Manager();
    // A refusal leaves before anything is stored, so a grant still waiting from an earlier video
    // is kept.
    if (!m || !m->ShowRewardedNow()) return false;
    // The grant is stored only after the show call has returned, so the reward has to arrive later
    // than that. A newer accepted request replaces one that has not paid out.
    pendingWhat = std::move(what);
    pendingGrant = std::move(grant);
    return true;
}

void MainGameManager::OnWatchVideoReward() {
    // Emptied before it runs: a second reward for the same video finds nothing, and a grant that
    // asks for another video does not have its new request wiped.
    std::function<void()> grant = std::exchange(pendingGrant, nullptr);
    if (!grant) return;
    engine().log().Write("Reward: " + pendingWhat);
    grant();
}

}  // namespace dh
