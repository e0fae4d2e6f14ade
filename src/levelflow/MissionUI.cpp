// The briefing panel.

#include "levelflow/MissionUI.h"

#include "levelflow/Preferences.h"
#include "platform/engine.h"

namespace dh {

DH_COMPONENT(MissionUI) {
    c.Field("txtMission", &MissionUI::txtMission);
    c.Field("panelMission", &MissionUI::panelMission);
    c.Field("missions", &MissionUI::missions);
    c.Field("keysLegend", &MissionUI::keysLegend);
    c.Op("btnCloseBriefing", &MissionUI::btnCloseBriefing);
    c.Op("btnOpenBriefing", &MissionUI::btnOpenBriefing);
}

namespace {
constexpr const char* kKeysLegendShown = "KeysLegendShown";
}  // namespace

void MissionUI::Start() {
    panelMission->SetActive(true);
    txtMission->text = missions.level(Preferences::Instance->Level());
    if (GameObject* legend = keysLegend.TryGet()) {
        PrefStore& store = engine().prefs();
        const bool first = store.GetInt(kKeysLegendShown, 0) == 0;
        legend->SetActive(first);
        if (first) {
            store.SetInt(kKeysLegendShown, 1);
            store.Commit();
        }
    }
}

void MissionUI::btnCloseBriefing() {
    panelMission->SetActive(false);
    if (GameObject* legend = keysLegend.TryGet()) legend->SetActive(false);
}

void MissionUI::btnOpenBriefing() {
    panelMission->SetActive(true);
    if (GameObject* legend = keysLegend.TryGet()) legend->SetActive(true);
}

}  // namespace dh
