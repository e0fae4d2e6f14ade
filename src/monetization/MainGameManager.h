#pragma once
// The placement hooks: screens and panels call them at fixed moments, and each reads its switches
// from the MonetizationData asset and asks the mediation manager to show or hide the banner and the
// big banner and to show an interstitial, in that order. The hooks test nothing themselves: RemoveAds,
// network start-up and ready states are the manager's business, and an ad that cannot be shown
// simply does not appear. Nothing waits for an ad or learns whether one was shown.
//
// Also the rewarded videos: a screen asks for one for a use (the revive offer, the main menu's
// coins), and the reward hook, which the adapters call when a video pays out, grants that use.

#include <functional>
#include <string>

#include "monetization/GameData.h"
#include "monetization/MonetizationData.h"
#include "platform/assets.h"
#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class MainGameManager : public Component {
public:
    // The one live copy, published at the first phase; later copies stay inert.
    static inline Ref<MainGameManager> instance{"MainGameManager.instance"};

    Asset<MonetizationData> MData;
    Asset<GameData> Gdata;

    // First phase: the first copy takes the slot and survives scene loads.
    void Awake() override;
    void OnDestroy() override;

    // Splash screen, 3 seconds after it starts.
    void FirstLoadingStart();
    // Main menu start-up; the exit and settings panels when they close.
    void MainMenuStart();
    void SettingPanelAds();
    // The exit panel's big banner follows the settings panel's switch.
    void ExitPanelAds();
    void ModeSelectionStart();
    void LevelSelectionStart();
    void GarageSelectionStart();
    void LoadingStart();
    // Level start-up; the pause panel when it closes.
    void GamPlayStart();
    void CompletePanelAds();
    void FailPanelAds();
    void PausePanelAds();
    // Right after the change to the loading scene has been asked for.
    void PlayBtnAd();
    // Right after the return to the main menu has been asked for.
    void HomeBtnAd();
    // Shows a rewarded video through the mediation manager for a screen that grants something
    // for it (the revive offer revives, the main menu's video pays coins). False when none is
    // ready: nothing shows and `grant` is dropped. `what` names the grant in the log.
    bool ShowRewardedFor(std::string what, std::function<void()> grant);
    // The reward hook: runs the grant of the video on show, once. A reward with no request
    // behind it grants nothing.
    void OnWatchVideoReward();

private:
    std::string pendingWhat;
    std::function<void()> pendingGrant;

public:
};

}  // namespace dh
