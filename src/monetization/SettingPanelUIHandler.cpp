// The settings panel's ad placements.

#include "monetization/SettingPanelUIHandler.h"

#include "monetization/MainGameManager.h"

namespace dh {

DH_COMPONENT(SettingPanelUIHandler) {}

void SettingPanelUIHandler::OnEnable() {
    MainGameManager::instance->SettingPanelAds();
}

void SettingPanelUIHandler::OnDisable() {
    MainGameManager::instance->MainMenuStart();
}

}  // namespace dh
