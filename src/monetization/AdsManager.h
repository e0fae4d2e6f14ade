#pragma once
// The contract every ad network adapter keeps, in slot order. Only the mediation manager calls it.

#include <cstdint>

#include "platform/ads.h"

namespace dh {

class AdsManager {
public:
    virtual ~AdsManager();

    // 1 to 3: interstitial
    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialLoaded() = 0;
    virtual void ShowInterstitial() = 0;
    // 4 to 6: rewarded video
    virtual void LoadRewarded() = 0;
    virtual bool IsRewardedLoaded() = 0;
    virtual void ShowRewarded() = 0;
    // 7 to 10: banner; `PositionIndex` is a banner position code (0 to 5)
    virtual void AssignBannerPosition(int32_t PositionIndex) = 0;
    virtual void LoadBanner() = 0;
    virtual void ShowBanner() = 0;
    virtual void HideBanner() = 0;
    // 11 to 14: big banner; `PositionIndex` is a big-banner position code (0 to 3)
    virtual void AssignBigBannerPosition(int32_t PositionIndex) = 0;
    virtual void LoadBigBanner() = 0;
    virtual void ShowBigBanner() = 0;
    virtual void HideBigBanner() = 0;
    // 15 to 17: app-open ad
    virtual void AssignAppOpenOrientation(ScreenOrientation Orientation) = 0;
    virtual void LoadAppOpen() = 0;
    virtual void ShowAppOpen() = 0;

protected:
    AdsManager() = default;
    AdsManager(const AdsManager&) = delete;
    AdsManager& operator=(const AdsManager&) = delete;
};

}  // namespace dh
