#pragma once
// The briefing panel: shows the current level's mission text. It does not touch the time scale.
// The first level start of a player's game also shows the keys legend in it (once: the store
// keeps "KeysLegendShown"); the help button shows it again with the mission.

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
    // The keys legend inside the panel (optional).
    Ref<GameObject> keysLegend;

    // Second phase: shows the panel, then its text; a level without a text keeps the panel up
    // without it.
    void Start() override;

    void btnCloseBriefing();
    void btnOpenBriefing();
};

}  // namespace dh
