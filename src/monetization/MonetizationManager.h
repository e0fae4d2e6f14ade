#pragma once
// The mediation manager: the one component that owns every ad adapter. It survives scene loads,
// builds its eight adapters, starts both networks, loads once each network is ready, runs the
// interstitial and rewarded waterfalls over the priority slots, keeps the best loaded banner and
// big banner in view when a screen asks for them, and shows an app-open ad on return to the
// foreground. Screens reach it only through MainGameManager's placement hooks.
//
// Numbering: a tier number (0 ultra high ... 5 simple low) names a first-network adapter in banner
// notices; a source number (0 second network, 1 to 6 the tiers) is what the priority slots hold.
//
// Every operation runs on the main thread: the adapters move the networks' notices there first.
// Nothing here reports back whether an ad was shown, and nothing waits for one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "monetization/GameData.h"
#include "monetization/MonetizationData.h"
#include "monetization/NetAMonetization.h"
#include "monetization/NetBMonetization.h"
#include "platform/ads.h"
#include "platform/assets.h"
#include "platform/core.h"
#include "platform/reflect.h"

namespace dh::OrvankMonetization {

class MonetizationManager : public Component {
    DH_TABLE_FRIEND(MonetizationManager);

public:
    MonetizationManager();
    ~MonetizationManager() override;

    // The one live manager; a later copy destroys its own object at creation.
    static inline Ref<MonetizationManager> instance{"MonetizationManager.instance"};

    Asset<GameData> Gdata;
    Asset<MonetizationData> MData;

    std::string NetBId;
    // Interstitial IDs
    std::string NetBInt;
    std::string NetAUltraHighInt, NetASuperHighInt, NetASimpleHighInt, NetASuperMedInt, NetASimpleMedInt,
        NetASimpleLowInt;
    // Rewarded IDs
    std::string NetBRew;
    std::string NetAUltraHighRew, NetASuperHighRew, NetASimpleHighRew, NetASuperMedRew, NetASimpleMedRew,
        NetASimpleLowRew;
    // Banner IDs
    std::string NetAUltraHighB, NetASuperHighB, NetASimpleHighB, NetASuperMedB, NetASimpleMedB,
        NetASimpleLowB;
    int32_t BW = 320, BH = 50;
    int32_t BPos = 0;                              // banner position code, 0 to 5
    std::vector<int32_t> CurrentBannerPriorities;  // tiers with a loaded banner view, no repeats
    int32_t MinNumberBannerList = 0;               // the chosen tier
    int32_t PrevMinNumberBannerList = 0;
    bool CanShowBanner = false;  // the current screen wants a banner
    // BigBanner IDs
    std::string NetAUltraHighBB, NetASuperHighBB, NetASimpleHighBB, NetASuperMedBB, NetASimpleMedBB,
        NetASimpleLowBB;
    int32_t BBW = 300, BBH = 250;
    int32_t BBPos = 0;  // big-banner position code, 0 to 3
    std::vector<int32_t> CurrentBigBannerPriorities;
    int32_t MinNumberBigBannerList = 0;
    int32_t PrevMinNumberBigBannerList = 0;
    bool CanShowBigBanner = false;

    std::string NetAAppOpen;
    ScreenOrientation AppOpenOrientation = ScreenOrientation::Unknown;

    // The first network's published test units, fixed at construction.
    const std::string ITID, RTID, BTID, BBTID, AppOpenTestID;

    std::unique_ptr<NetAMonetization> UltraHigh, SuperHigh, SimpleHigh, SuperMed, SimpleMed, SimpleLow;
    std::unique_ptr<NetAMonetization> AppOpen;
    std::unique_ptr<NetBMonetization> netB;

    bool NetAAdsInitialized = false;
    bool NetBAdsInitialized = false;

    // First phase: survive scene loads; a later copy destroys its object.
    void Awake() override;
    // Second phase: build the adapters and start both networks.
    void Start() override;
    void OnDestroy() override;

    // ---- full-screen ads ----
    // The interstitial waterfall, when neither RemoveAds nor the placement's switch says no.
    void ShowInterstitial(bool AdCheck);
    // The rewarded waterfall, when rewarded videos are on (RemoveAds does not apply).
    void ShowRewarded();
    // The same, telling whether a video is showing now (false: none was ready to show).
    bool ShowRewardedNow();
    // `type` 1: the six tiers; 0: the second network; `LoadStatus` false: nothing.
    void LoadInterstitialMediation(int32_t type, bool LoadStatus);
    void LoadRewardedVideoMediation(int32_t type, bool LoadStatus);
    void OnNetBAdsInitialized();
    // True when the source showed an ad.
    bool SwitchInterstitial(int32_t Priority);
    bool SwitchRewarded(int32_t Priority);

    // ---- banners (the big banner is the banner's twin) ----
    void BannerPriority(int32_t comingIndex);
    void OnBannerLoadFail(int32_t comingIndex);
    void ShowBanner(bool BannerCheck);
    void HideBanner();
    void ShowBanner(int32_t comingPriorityIndex);
    void JustHideBanner(int32_t comingPriorityIndex);
    void BigBannerPriority(int32_t comingIndex);
    void OnBigBannerLoadFail(int32_t comingIndex);
    void ShowBigBanner(bool BannerCheck);
    void HideBigBanner();
    void ShowBigBanner(int32_t comingPriorityIndex);
    void JustHideBigBanner(int32_t comingPriorityIndex);

    // The adapter of a tier number (0 to 5), or null.
    NetAMonetization* Tier(int32_t tierNumber) const;

private:
    using Relay = MainThreadRelay<MonetizationManager>;

    void OnNetAAdsInitialized();
    void PrioritySettingInterstitial();
    void PrioritySettingRewarded();
    void LoadAppOpen();
    void OnAppStateChanged(AppState state);
    // The banner and big-banner timed sequences: every 20 seconds of game time, for the run.
    Routine LoadBanner(int32_t type, bool LoadStatus);
    Routine LoadBigBanner(int32_t type, bool LoadStatus);
    // The first network's source numbers 1 to 6 are tiers 0 to 5.
    NetAMonetization* Source(int32_t sourceNumber) const { return Tier(sourceNumber - 1); }
    std::unique_ptr<NetAMonetization> MakeTier(AdServices& ads, int32_t tier, const std::string& intId,
                                               const std::string& rewId, const std::string& banId,
                                               const std::string& bigBanId) const;

    std::shared_ptr<Relay> relay_;
};

}  // namespace dh::OrvankMonetization
