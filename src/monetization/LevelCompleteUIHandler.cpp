// The level-complete panel's ad placements.

#include "monetization/LevelCompleteUIHandler.h"

#include "monetization/MainGameManager.h"

namespace dh {

DH_COMPONENT(LevelCompleteUIHandler) {}

void LevelCompleteUIHandler::OnEnable() {
    MainGameManager::instance->CompletePanelAds();
}

}  // namespace dh
