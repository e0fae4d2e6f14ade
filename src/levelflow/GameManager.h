#pragma once
// The level run controller: starts a level (with the opening cut scene in level 1), pauses and
// resumes it, ends it as completed or lost exactly once, unlocks the next level, pays the coin
// award, shows the end panels and serves the buttons that leave the level. It also carries the
// ten footstep hints that other components advance.
//
// One GameManager per load of "GamePlay"; a replay or the next level loads the scene again and so
// starts from fresh flags.

#include "levelflow/LevelManager.h"
#include "platform/core.h"
#include "platform/reflect.h"
#include "platform/ui.h"

namespace dh {

class GameManager : public Component {
    DH_TABLE_FRIEND(GameManager);

public:
    Ref<GameObject> pnLevelComplete;
    Ref<GameObject> pnGamePlay;
    Ref<GameObject> pnGameOver;
    Ref<GameObject> pnPause;
    Ref<GameObject> nextButton;
    // Its Levels length is the number of levels; found in the scene when left unset.
    Ref<LevelManager> levelManager;
    AudioClip BtnClickClip;

private:
    Ref<AudioSource> srcBtnClick;
    bool isCompleted = false;
    bool isOver = false;

public:
    // The level has been completed (set once, never cleared).
    bool completed() const { return isCompleted; }
    // Part of the level-complete panel hidden on the last level (not the finish zone class).
    Ref<GameObject> levelComp;
    // The level-complete panel's "+N coins", and on the last level the run's figures (levels,
    // coins, time played); both optional.
    Ref<Text> txtAward;
    Ref<Text> txtRunStats;
    // Part of the level-complete panel shown on the last level.
    Ref<GameObject> GameComp;
    Ref<GameObject> PlayerObject;
    Ref<GameObject> PlayerController;
    Ref<GameObject> GamePlayCanvas;
    Ref<GameObject> CutSceneEnvi;
    Ref<GameObject> Skip;
    Ref<GameObject> Particle;
    Ref<Image> FadeIn;
    Ref<GameObject> Music;

    // The controller of the running gameplay scene, published at the second phase.
    static inline Ref<GameManager> instance{"GameManager.instance"};

    // Set when the revive is refused in level 12; the countdown stops for the rest of the run.
    bool ecsapenow = false;

    // Children in order are the hint stages of that level; other components advance them.
    Ref<GameObject> FootSteps_Level1;
    Ref<GameObject> FootSteps_Level2;
    Ref<GameObject> FootSteps_Level3;
    Ref<GameObject> FootSteps_Level4;
    Ref<GameObject> FootSteps_Level5;
    Ref<GameObject> FootSteps_Level6;
    Ref<GameObject> FootSteps_Level7;
    Ref<GameObject> FootSteps_Level8;
    Ref<GameObject> FootSteps_Level9;
    Ref<GameObject> FootSteps_Level10;

    // Second phase, before the level set-up's: the level start.
    void Start() override;
    // The music rule: off during the opening cut scene, and off in level 5, which has its own.
    void Update() override;

    // The two outcomes; the first call of either wins and every later call is harmless.
    void LevelComplete();
    void GameOver();

    // A story cut scene takes the screen: the HUD goes while it plays and comes back after it
    // (unless the level has ended or the pause panel is up meanwhile).
    void StoryCutSceneStarts();
    void StoryCutSceneEnds();
    // The level-1 opening or a story cut scene is playing.
    bool CutScenePlays() const;

    // Bound to controls.
    void btn_pause();
    void btn_resume();
    void btn_Next();
    void btn_Replay();
    void btn_MainMenu();
    void Skip1();
    // WATCH AD TO REVIVE: a rewarded video, whose reward revives (ReviveByVideo); with none to
    // show, the panel says so and offers the plain revive.
    void WatchAdToRevive();
    // The video's reward: the level's villain and the player back as the plain revive does.
    void ReviveByVideo();
    void revivePlayer();
    void EscapeNow();
    void btn_moreFun();
    void offscene();
    void FadeInn();
    void PlaySound();

    // Timed sequences, in scaled game time.
    Routine playerparticle();
    Routine offCutScene();
    Routine FadeInnn();
    Routine FadeOut();
    Routine waitlevelComplete();
    Routine waitGameOver();
    Routine lateMenuGo();

private:
    int NumberOfLevels() const;
    void StartOpeningCutScene();
    // The end of the opening cut scene, by its own timeline or by the skip button.
    void ShowGameplay();
    // The revive panel's offer when no video can be shown: a note and the plain revive.
    void OfferPlainRevive();
    // Esc or P pause and Esc or P resume; the app going to the background pauses a level in play.
    void FollowPauseKeys();
    bool InPlay() const;
    bool wasFocused = true;
    bool storyCutScene = false;
    bool SkipOffered() const;
    void ShowFirstDialogue();
    void CompletionSteps();
    void ShowRunFigures();
    void CloseBriefing();
    // Seconds of play in this level (scaled time, so pauses and panels do not count); added to
    // "PlaySeconds" when it is completed.
    double levelSeconds = 0.0;
    static constexpr const char* kPlaySeconds = "PlaySeconds";
};

}  // namespace dh
