// The GameData asset's field table.

#include "monetization/GameData.h"

#include "platform/assets.h"

namespace dh {

DH_PLAIN(GameData) {
    c.Field("RemoveAds", &GameData::RemoveAds);
    c.Field("RewardedVideoCoins", &GameData::RewardedVideoCoins);
}

DH_ASSET(GameData);

}  // namespace dh
