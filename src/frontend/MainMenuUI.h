#pragma once
// The main menu: counts the visit, shows the coin score, leads to the level selection, opens the
// two store pages and quits from its exit panel.

#include <cstdint>

#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class MainMenuUI : public Component {
    DH_TABLE_FRIEND(MainMenuUI);

public:
    AudioClip BtnClickClip;

private:
    Ref<AudioSource> srcBtnClick;

public:
    Ref<Text> scores;
    int32_t myscore = 0;
    // Shown when WATCH A VIDEO finds no video to show (optional).
    Ref<GameObject> noVideoNote;

    // Second phase: the menu is entered. The progress record has loaded by now (it lives for the
    // run and starts earlier), so the visit counter read here is the stored one.
    void Start() override;
    // Shows the stored coin score, so a change made elsewhere shows within a frame.
    void Update() override;

    void btn_Play();
    void btn_rate_Now();
    void btn_More_Fun();
    // WATCH A VIDEO: a rewarded video whose reward pays GameData.RewardedVideoCoins into the
    // balance and the coin total; with none to show, the note says so.
    void RewardedVideo();
    void Exit_Button();
    void PlaySound();

    // The names under which content/config/store.json gives the two store addresses.
    static constexpr const char* kRatePage = "rate";
    static constexpr const char* kMoreGamesPage = "moreGames";

private:
    void CountVisit();
    void ShowScore();
};

}  // namespace dh
