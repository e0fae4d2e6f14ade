// The main menu.

#include "frontend/MainMenuUI.h"

#include <limits>
#include <string>

#include "levelflow/Preferences.h"
#include "monetization/MainGameManager.h"
#include "platform/engine.h"

namespace dh {

// Connects the menu's buttons to methods by name and keeps one label in step with the stored
// score. Start has to run before any click, because it creates the audio source that PlaySound
// uses; it then lifts a leftover pause, counts the visit and tells MainGameManager. After that
// Update copies the score each frame, and the handlers hand over to scene loading, named pages or
// a video request.
DH_COMPONENT(MainMenuUI) {
    c.Field("BtnClickClip", &MainMenuUI::BtnClickClip);
    c.Field("srcBtnClick", &MainMenuUI::srcBtnClick);
    c.Field("scores", &MainMenuUI::scores);
    c.Field("myscore", &MainMenuUI::myscore);
    c.Field("noVideoNote", &MainMenuUI::noVideoNote);
    c.Op("btn_Play", &MainMenuUI::btn_Play);
    c.Op("btn_rate_Now", &MainMenuUI::btn_rate_Now);
    c.Op("btn_More_Fun", &MainMenuUI::btn_More_Fun);
    c.Op("RewardedVideo", &MainMenuUI::RewardedVideo);
    c.Op("Exit_Button", &MainMenuUI::Exit_Button);
    c.Op("PlaySound", &MainMenuUI::PlaySound);
}

void MainMenuUI::Start() {
    srcBtnClick = &gameObject().AddComponent<AudioSource>();
    // A return from a paused or finished level arrives with audio paused and time frozen.
    engine().audio().SetPaused(false);
    engine().time().timeScale = 1.0;
    CountVisit();
    ShowScore();
    MainGameManager::instance->MainMenuStart();
}

void MainMenuUI::Update() {
    ShowScore();
}

void MainMenuUI::CountVisit() {
    Preferences& record = *Preferences::Instance;
    const int32_t before = record.RateUs();
    // A counter at the top of its range stays there instead of wrapping to a negative count.
    const int32_t visits = before == std::numeric_limits<int32_t>::max() ? before : before + 1;
    record.SetRateUs(visits);
    engine().log().Write(std::to_string(visits));
    // The remainder picks out visits 8, 16, 24 and so on. A counter held at 2147483647 leaves
    // remainder 7, so it writes no second line.
    if (visits % 8 == 0) engine().log().Write("in rateus");
}

void MainMenuUI::ShowScore() {
    myscore = engine().prefs().GetInt(prefkeys::kScore, 0);
    scores->text = std::to_string(myscore);
}

void MainMenuUI::btn_Play() {
    PlaySound();
    engine().LoadScene("LevelSelection");
}

void MainMenuUI::btn_rate_Now() {
    PlaySound();
    engine().app().OpenNamedURL(kRatePage);
}

void MainMenuUI::btn_More_Fun() {
    PlaySound();
    engine().app().OpenNamedURL(kMoreGamesPage);
}

void MainMenuUI::RewardedVideo() {
    PlaySound();
    engine().prefs().SetInt(prefkeys::kWatchaddCoin, 1);
    // Captures nothing and looks both singletons up when it runs, so a late reward does not depend
    // on this menu still existing. If either is gone, or Gdata is unset, it pays nothing.
    const auto pay = [] {
        const MainGameManager* m = MainGameManager::instance.TryGet();
        Preferences* record = Preferences::Instance.TryGet();
        if (m && record && m->Gdata.IsSet()) record->AddCoins(m->Gdata->RewardedVideoCoins);
    };
    const bool shown = MainGameManager::instance->ShowRewardedFor("coins", pay);
    // Written on success too, so a note left by an earlier failed try goes away.
    if (GameObject* note = noVideoNote.TryGet()) note->SetActive(!shown);
}

void MainMenuUI::Exit_Button() {
    engine().app().Quit();
}

void MainMenuUI::PlaySound() {
    srcBtnClick->clip = BtnClickClip;
    srcBtnClick->Play();
}

}  // namespace dh
