// The level-fail panel's ad placements.

#include "monetization/LevelFailUIHandler.h"

#include "monetization/MainGameManager.h"

namespace dh {

DH_COMPONENT(LevelFailUIHandler) {}

void LevelFailUIHandler::OnEnable() {
    MainGameManager::instance->FailPanelAds();
}

}  // namespace dh
