// The level selection panel's ad placements.

#include "monetization/LevelSelectionUIHandler.h"

#include "monetization/MainGameManager.h"

namespace dh {

DH_COMPONENT(LevelSelectionUIHandler) {}

void LevelSelectionUIHandler::OnEnable() {
    MainGameManager::instance->LevelSelectionStart();
}

}  // namespace dh
