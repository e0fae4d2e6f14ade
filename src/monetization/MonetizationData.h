#pragma once
// The data asset that steers the ads: test mode, the priority slots of the full-screen waterfalls
// and the per-screen switches of each format. Read-only at run time; content/config holds it.
//
// Every int is 0 and every bool false unless the asset sets it. PB1 to PB6 and PBB1 to PBB6 are
// in the asset and steer nothing (banners always come from the best tier that has loaded), and so
// do the switches no placement reads (LevelBtnInt, InfoB, ..., OtherSceneBB).

#include <cstdint>

#include "platform/reflect.h"

namespace dh {

struct MonetizationData {
    static constexpr const char* kPlainName = "MonetizationData";

    bool isTesting = false;

    // Priority Interstitial: source numbers tried in slot order (0 second network, 1 to 6 tiers)
    int32_t PI1 = 0, PI2 = 0, PI3 = 0, PI4 = 0, PI5 = 0, PI6 = 0, PI7 = 0;
    // Priority Banner
    int32_t PB1 = 0, PB2 = 0, PB3 = 0, PB4 = 0, PB5 = 0, PB6 = 0;
    // Priority Rewarded
    int32_t PR1 = 0, PR2 = 0, PR3 = 0, PR4 = 0, PR5 = 0, PR6 = 0, PR7 = 0;
    // Priority BigBanner
    int32_t PBB1 = 0, PBB2 = 0, PBB3 = 0, PBB4 = 0, PBB5 = 0, PBB6 = 0;

    // Interstitial Checks
    bool PlayBtnInt = false, LevelBtnInt = false, CompleteInt = false, FailInt = false, PauseBtnInt = false,
         HomeBtnInt = false, ExitBtnInt = false;

    // Banner Checks
    bool FirstSceneB = false, MainMenuB = false, SettingB = false, InfoB = false, ExitB = false,
         StoreB = false, LoadingB = false, LevelSelectionB = false, ModeSelectionB = false,
         CharacterSelectionB = false, GarageSelectionB = false, GamePlayB = false, PauseB = false,
         CompleteB = false, FailB = false, WatchVideoB = false, OtherSceneB = false;

    // Rewarded Check
    bool RewardedVideo = false;
    // AppOpen Check
    bool AppOpen = false;

    // BigBannerChecks
    bool FirstSceneBB = false, SettingBB = false, InfoBB = false, ExitBB = false, StoreBB = false,
         LoadingBB = false, LevelSelectionBB = false, ModeSelectionBB = false, CharacterSelectionBB = false,
         GarageSelectionBB = false, PauseBB = false, CompleteBB = false, FailBB = false, WatchVideoBB = false,
         OtherSceneBB = false;
};

}  // namespace dh
