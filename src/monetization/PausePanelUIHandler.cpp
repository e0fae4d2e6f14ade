// The pause panel's ad placements.

#include "monetization/PausePanelUIHandler.h"

#include "monetization/MainGameManager.h"

namespace dh {

DH_COMPONENT(PausePanelUIHandler) {}

void PausePanelUIHandler::OnEnable() {
    MainGameManager::instance->PausePanelAds();
}

void PausePanelUIHandler::OnDisable() {
    MainGameManager::instance->GamPlayStart();
}

}  // namespace dh
