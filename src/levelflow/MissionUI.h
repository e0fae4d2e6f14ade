#pragma once
// The briefing panel: shows the current level's mission text. It does not touch the time scale.

#include <string>

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class MissionUI : public Component {
public:
    Ref<Text> txtMission;
    Ref<GameObject> panelMission;
    // Element L - 1 is the mission of level L.
    Array<std::string> missions;

    // Second phase: shows the panel, then its text; a level without a text keeps the panel up
    // without it.
    void Start() override;

    void btnCloseBriefing();
    void btnOpenBriefing();
};

}  // namespace dh
