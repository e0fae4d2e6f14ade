#pragma once
// The contract on the second ad network: interstitials and rewarded videos, one placement each; the
// banner, big-banner and app-open slots do nothing. A plain object; the manager owns it for the run
// and treats it as source 0 of both waterfalls. It is also the listener the network reports to:
// each notice is moved to the main thread first, then handled below.

#include <memory>
#include <string>

#include "monetization/AdsManager.h"
#include "platform/ads.h"
#include "platform/reflect.h"

namespace dh {

class NetBMonetization : public AdsManager {
public:
    static constexpr const char* kPlainName = "NetBMonetization";

    // Bound to no network: what a field table makes; every operation then does nothing.
    NetBMonetization();
    // Stores the placements, then asks the network to initialise (test mode when `isTesting`).
    NetBMonetization(AdServices& ads, const std::string& NetBId, std::string IntID, std::string RewID,
                     bool isTesting);
    ~NetBMonetization() override;

    void LoadInterstitial() override;
    bool IsInterstitialLoaded() override;  // the ready flag, nothing more
    void ShowInterstitial() override;
    void LoadRewarded() override;
    bool IsRewardedLoaded() override;
    void ShowRewarded() override;
    void AssignBannerPosition(int32_t) override {}
    void LoadBanner() override {}
    void ShowBanner() override {}
    void HideBanner() override {}
    void AssignBigBannerPosition(int32_t) override {}
    void LoadBigBanner() override {}
    void ShowBigBanner() override {}
    void HideBigBanner() override {}
    void AssignAppOpenOrientation(ScreenOrientation) override {}
    void LoadAppOpen() override {}
    void ShowAppOpen() override {}

    // Notices from the network (main thread).
    void OnNetBInitializationComplete();
    void OnNetBInitializationFailed(int error, const std::string& message);
    void OnNetBAdLoaded(const std::string& placementId);
    void OnNetBFailedToLoad(const std::string& placementId, int error, const std::string& message);
    void OnNetBShowFailure(const std::string& placementId, int error, const std::string& message);
    void OnNetBShowStart(const std::string& placementId);
    void OnNetBShowClick(const std::string& placementId);
    void OnNetBShowComplete(const std::string& placementId, NetBCompletionState state);

    std::string InterstitialPlacementId;
    std::string RewardedPlacementId;
    bool isInterstitialReady = false;
    bool isRewardedReady = false;

private:
    void LoadAgain(const std::string& placementId);

    using Relay = MainThreadRelay<NetBMonetization>;
    class Listener;
    std::shared_ptr<Relay> relay_;
    std::shared_ptr<Listener> listener_;
    AdServices* ads_ = nullptr;
};

}  // namespace dh
