// The briefing panel.

#include "levelflow/MissionUI.h"

#include "levelflow/Preferences.h"
#include "platform/engine.h"

namespace dh {

// Puts up the briefing with the mission text picked by the stored level number, level 3 taking the
// third entry; opening and closing later just switch the panel and leave the text as Start set it.
DH_COMPONENT(MissionUI) {
    c.Field("txtMission", &MissionUI::txtMission);
    c.Field("panelMission", &MissionUI::panelMission);
    c.Field("missions", &MissionUI::missions);
    c.Op("btnCloseBriefing", &MissionUI::btnCloseBriefing);
    c.Op("btnOpenBriefing", &MissionUI::btnOpenBriefing);
}

void MissionUI::Start() {
    panelMission->SetActive(true);
    txtMission->text = missions.level(Preferences::Instance->Level());
}

void MissionUI::btnCloseBriefing() {
    panelMission->SetActive(false);
}

void MissionUI::btnOpenBriefing() {
    panelMission->SetActive(true);
}

}  // namespace dh
