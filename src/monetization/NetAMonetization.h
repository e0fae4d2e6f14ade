#pragma once
// The contract on the first ad network: one adapter per price tier (interstitial, rewarded,
// banner and big banner from that tier's four units) and one for app-open ads. A plain object;
// the mediation manager owns all seven for the run.
//
// Every network notice arrives on a network thread and is moved to the main thread through the
// network layer's main-thread queue before any handler below runs, so the handlers (and the manager
// calls they make) never race with the game. The closed and reward notices get there at the next
// frame, as they must; the others keep their order and land at the same frame boundary.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "monetization/AdsManager.h"
#include "platform/ads.h"
#include "platform/reflect.h"

namespace dh {

class NetAMonetization : public AdsManager {
    DH_PLAIN_FRIEND(NetAMonetization);

public:
    static constexpr const char* kPlainName = "NetAMonetization";

    // Bound to no network: what a field table makes; every operation then does nothing.
    NetAMonetization();
    // The app-open adapter.
    NetAMonetization(AdServices& ads, std::string AppOpenId);
    // A price-tier adapter; `Number` is its tier number (0 to 5).
    NetAMonetization(AdServices& ads, std::string IntId, std::string RewId, std::string BanId,
                     std::string BigBanId, int32_t BanW, int32_t BanH, int32_t BigBanW, int32_t BigBanH,
                     int32_t Number);
    ~NetAMonetization() override;

    void LoadInterstitial() override;
    // True when an interstitial is ready; when not, starts a fresh load first.
    bool IsInterstitialLoaded() override;
    void ShowInterstitial() override;
    void LoadRewarded() override;
    bool IsRewardedLoaded() override;
    void ShowRewarded() override;
    void AssignBannerPosition(int32_t PositionIndex) override;
    void LoadBanner() override;
    void ShowBanner() override;
    void HideBanner() override;
    void AssignBigBannerPosition(int32_t PositionIndex) override;
    void LoadBigBanner() override;
    void ShowBigBanner() override;
    void HideBigBanner() override;
    void AssignAppOpenOrientation(ScreenOrientation Orientation) override;
    void LoadAppOpen() override;
    // Shows the held app-open ad if it is under 4 hours old and not already on screen.
    void ShowAppOpen() override;

    // Notice handlers (main thread).
    void HandleOnIntAdLoaded();
    void HandleOnIntAdFailedToLoad();
    void HandleOnIntAdClosed();
    void HandleRewardedAdLoaded();
    void HandleRewardedAdFailedToLoad();
    void HandleRewardedAdClosed();
    void HandleUserEarnedReward();
    void HandleOnBannerAdLoaded();
    void HandleOnBannerAdFailedToLoad();
    void HandleOnBigBannerAdLoaded();
    void HandleOnBigBannerAdFailedToLoad();
    void HandleAdDidDismissFullScreenContent();
    void HandleAdFailedToPresentFullScreenContent();
    void HandleAdDidPresentFullScreenContent();

private:
    using Relay = MainThreadRelay<NetAMonetization>;
    // A network listener that runs `handler` on the main thread.
    std::function<void()> ToMain(const char* name, void (NetAMonetization::*handler)()) const;
    // Another full-screen ad is on show: the network shows nothing over it.
    bool ScreenCovered() const;
    void AppOpenLoadCompleted(std::shared_ptr<NetAAppOpenAd> ad, std::optional<AdError> error);
    bool IsAppOpenAvailable() const;
    struct Notice {
        const char* name;
        void (NetAMonetization::*handler)();
    };
    // A banner view loading, hidden, its notices going to `loaded` and `failed`.
    std::shared_ptr<NetABannerView> CreateView(const std::string& unit, int32_t w, int32_t h, AdPosition at,
                                               Notice loaded, Notice failed) const;

    std::shared_ptr<Relay> relay_;
    AdServices* ads_ = nullptr;

public:
    // The adapter's state, in declaration order (the field table names them the same way).
    std::string InterstitialAdID;
    std::string RewardedAdID;
    std::string BannerAdId;
    std::string BigBannerAdId;
    std::string AppOpenAdId;
    std::shared_ptr<NetAInterstitialAd> interstitialAd;
    bool InterstitialLoaded = false;
    std::shared_ptr<NetARewardedAd> rewardedAd;
    bool RewardedLoaded = false;
    std::shared_ptr<NetABannerView> bannerAd;
    std::shared_ptr<NetABannerView> bigbannerAd;
    std::shared_ptr<NetAAppOpenAd> appopenAd;
    bool AppOpenShowingAd = false;
    double AppOpenLoadTime = 0.0;  // seconds since 1970 UTC
    int32_t BannerWidth = 0, BannerHeight = 0;
    int32_t BannerPositionIndex = 0;
    int32_t MyNumber = 0;
    int32_t BigBannerWidth = 0, BigBannerHeight = 0;
    int32_t BigBannerPositionIndex = 0;
    AdPosition BannerAdPositions = AdPosition::Bottom;
    AdPosition BigBannerAdPositions = AdPosition::Bottom;
    ScreenOrientation AppOpenOrientation = ScreenOrientation::Unknown;
};

}  // namespace dh

DH_ENUM_NAMES(dh::AdPosition, "Top", "Bottom", "TopLeft", "TopRight", "BottomLeft", "BottomRight", "Center");
DH_ENUM_NAMES(dh::ScreenOrientation, "Unknown", "Portrait", "PortraitUpsideDown", "LandscapeLeft",
              "LandscapeRight", "AutoRotation");
