// The level selection.

#include "frontend/LevelSelection.h"

#include <algorithm>
#include <string>

#include "levelflow/Preferences.h"
#include "monetization/MainGameManager.h"
#include "platform/engine.h"

namespace dh {

DH_COMPONENT(LevelSelection) {
    c.Field("BtnClickClip", &LevelSelection::BtnClickClip);
    c.Field("srcBtnClick", &LevelSelection::srcBtnClick);
    c.Field("levels", &LevelSelection::levels);
    c.Field("scores", &LevelSelection::scores);
    c.Field("myscore", &LevelSelection::myscore);
    c.Field("startmission", &LevelSelection::startmission);
    c.Field("MissionsSelection", &LevelSelection::MissionsSelection);
    c.Field("j", &LevelSelection::j);
    c.Field("mylevelselect", &LevelSelection::mylevelselect);
    c.Op("btnSelectLevel", &LevelSelection::btnSelectLevel);
    c.Op("playbutton", &LevelSelection::playbutton);
    c.Op("btn_back", &LevelSelection::btn_back);
    c.Op("PlaySound", &LevelSelection::PlaySound);
    c.Routine("LoadLoading", &LevelSelection::LoadLoading);
    c.Routine("Backtomenu", &LevelSelection::Backtomenu);
}

void LevelSelection::Start() {
    srcBtnClick = &gameObject().AddComponent<AudioSource>();
    engine().time().timeScale = 1.0;
    engine().input().cursorLocked = false;
    ShowLocks();
    MainGameManager::instance->LevelSelectionStart();
}

void LevelSelection::Update() {
    ShowScore();
}

void LevelSelection::ShowLocks() {
    // Level 1 is open whatever the store says: a damaged unlock of 0 or below must not lock the
    // player out of every level. Compared without subtracting, so no stored value can overflow.
    const int32_t open = std::max<int32_t>(Preferences::Instance->LevelUnlock(), 1);
    for (int i = 0; i < levels.size(); ++i) {
        Button& button = *levels.at(i);
        if (i >= open) {
            // Locked: stays visible with its lock as the scene placed it.
            button.interactable = false;
            continue;
        }
        button.interactable = true;
        if (GameObject* lock = button.gameObject().FindChild("lock")) lock->SetActive(false);
    }
}

void LevelSelection::ShowScore() {
    myscore = engine().prefs().GetInt(prefkeys::kScore, 0);
    scores->text = std::to_string(myscore);
}

void LevelSelection::btnSelectLevel(int32_t levelNum) {
    PlaySound();
    // A number without a mission ends the press here, before anything is shown or stored.
    GameObject& mission = *MissionsSelection.level(levelNum);
    startmission->SetActive(true);
    j = levelNum - 1;
    mylevelselect = levelNum;
    for (const Ref<GameObject>& m : MissionsSelection) m->SetActive(false);
    mission.SetActive(true);
    // The chosen level stands out among the others.
    for (int i = 0; i < levels.size(); ++i)
        if (Button* b = levels.at(i).TryGet()) b->selected = i == levelNum - 1;
    Preferences::Instance->SetLevel(levelNum);
}

void LevelSelection::playbutton() {
    PlaySound();
    StartRoutine("LoadLoading");
}

void LevelSelection::btn_back() {
    PlaySound();
    StartRoutine("Backtomenu");
}

void LevelSelection::PlaySound() {
    srcBtnClick->clip = BtnClickClip;
    srcBtnClick->Play();
}

Routine LevelSelection::LoadLoading() {
    co_await Wait(0.0);
    engine().LoadScene("LoadingScene");
    MainGameManager::instance->PlayBtnAd();
}

Routine LevelSelection::Backtomenu() {
    co_await Wait(1.0);
    engine().LoadScene("MainMenu");
}

}  // namespace dh
