// The mode selection panel's ad placements.

#include "monetization/ModeSelectionUIHandler.h"

#include "monetization/MainGameManager.h"

namespace dh {

DH_COMPONENT(ModeSelectionUIHandler) {}

void ModeSelectionUIHandler::OnEnable() {
    MainGameManager::instance->ModeSelectionStart();
}

}  // namespace dh
