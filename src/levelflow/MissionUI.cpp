// The briefing panel.

#include "levelflow/MissionUI.h"

#include "levelflow/Preferences.h"
#include "platform/engine.h"
#include "platform/ui.h"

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
        FitToLegend();
        if (first) {
            store.SetInt(kKeysLegendShown, 1);
            store.Commit();
        }
    }
}

void MissionUI::btnCloseBriefing() {
    panelMission->SetActive(false);
    if (GameObject* legend = keysLegend.TryGet()) legend->SetActive(false);
    FitToLegend();
}

void MissionUI::btnOpenBriefing() {
    panelMission->SetActive(true);
    if (GameObject* legend = keysLegend.TryGet()) legend->SetActive(true);
    FitToLegend();
}

namespace {
// Calls `f` with the rectangle of every widget under `o` (itself included), except under `skip`.
template <typename F>
void EachRect(GameObject& o, const GameObject& skip, F&& f) {
    if (&o == &skip) return;
    if (auto* t = o.GetComponent<Text>()) f(t->rect);
    if (auto* b = o.GetComponent<Button>()) f(b->rect);
    if (auto* i = o.GetComponent<Image>(); i && !i->fullScreen) f(i->rect);
    for (const auto& c : o.children()) EachRect(*c, skip, f);
}
}  // namespace

// Without the legend the panel closes up: what lies below the legend moves up into its place and
// the panel's own image shortens by as much. The space is measured once, from the layout as
// designed (with the legend in place).
void MissionUI::FitToLegend() {
    GameObject* legend = keysLegend.TryGet();
    Image* back = panelMission->GetComponent<Image>();
    const Text* legendText = legend ? legend->GetComponent<Text>() : nullptr;
    if (!legendText || !back || back->fullScreen) return;
    const float top = legendText->rect.y;
    if (legendSpace_ < 0.0f) {
        float next = top + legendText->rect.h;
        bool found = false;
        for (const auto& c : panelMission->children())
            EachRect(*c, *legend, [&](const UiRect& r) {
                if (r.y >= top && (!found || r.y < next)) next = r.y, found = true;
            });
        legendSpace_ = next - top;
    }
    const float shift = (legend->activeSelf() ? 0.0f : legendSpace_) - shifted_;
    if (shift == 0.0f) return;
    for (const auto& c : panelMission->children())
        EachRect(*c, *legend, [&](UiRect& r) {
            if (r.y >= top) r.y -= shift;
        });
    back->rect.h -= shift;
    shifted_ += shift;
}

}  // namespace dh
