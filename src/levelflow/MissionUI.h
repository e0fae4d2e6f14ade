#pragma once
// The briefing panel: shows the current level's mission text. It does not touch the time scale.
// The first level start of a player's game also shows the keys legend in it (once: the store
// keeps "KeysLegendShown"); the help button shows it again with the mission. Without the legend
// the panel closes up around the mission and its close button.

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

private:
    // The panel sized to what it shows: without the legend, shorter by the legend's space.
    void FitToLegend();
    float legendSpace_ = -1.0f;  // not measured yet
    float shifted_ = 0.0f;       // how far what lies below the legend has moved up
};

}  // namespace dh
