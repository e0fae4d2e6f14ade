// The exit panel's ad placements.

#include "monetization/ExitPanelUIHandler.h"

#include "monetization/MainGameManager.h"

namespace dh {

DH_COMPONENT(ExitPanelUIHandler) {}

void ExitPanelUIHandler::OnEnable() {
    MainGameManager::instance->ExitPanelAds();
}

void ExitPanelUIHandler::OnDisable() {
    MainGameManager::instance->MainMenuStart();
}

}  // namespace dh
