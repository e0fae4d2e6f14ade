// The garage selection panel's ad placements.

#include "monetization/GarageSelectionUIHandler.h"

#include "monetization/MainGameManager.h"

namespace dh {

DH_COMPONENT(GarageSelectionUIHandler) {}

void GarageSelectionUIHandler::OnEnable() {
    MainGameManager::instance->GarageSelectionStart();
}

}  // namespace dh
