#pragma once
// The data asset with the RemoveAds switch. While it is true the manager neither loads nor shows
// interstitials, banners, big banners or app-open ads; rewarded videos are not affected. Nothing
// writes it at run time.

#include <cstdint>

#include "platform/reflect.h"

namespace dh {

struct GameData {
    static constexpr const char* kPlainName = "GameData";
    bool RemoveAds = false;
    // Coins a rewarded video watched to its end from the main menu pays into the balance.
    int32_t RewardedVideoCoins = 250;
};

}  // namespace dh
