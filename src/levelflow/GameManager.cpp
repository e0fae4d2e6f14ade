// The level run controller.

#include "levelflow/GameManager.h"

#include <algorithm>
#include <climits>
#include <string>

#include "antagonists/BearController.h"
#include "levelflow/Dialouges.h"
#include "levelflow/MissionUI.h"
#include "levelflow/Preferences.h"
#include "levelflow/ScoreScript.h"
#include "monetization/MainGameManager.h"
#include "platform/engine.h"

namespace dh {

DH_COMPONENT(GameManager) {
    // The level set-up (-50) reads instance and FootSteps_Level1 in its own second phase.
    c.Order(-100);
    c.Field("pnLevelComplete", &GameManager::pnLevelComplete);
    c.Field("pnGamePlay", &GameManager::pnGamePlay);
    c.Field("pnGameOver", &GameManager::pnGameOver);
    c.Field("pnPause", &GameManager::pnPause);
    c.Field("nextButton", &GameManager::nextButton);
    c.Field("levelManager", &GameManager::levelManager);
    c.Field("BtnClickClip", &GameManager::BtnClickClip);
    c.Field("srcBtnClick", &GameManager::srcBtnClick);
    c.Field("isCompleted", &GameManager::isCompleted);
    c.Field("isOver", &GameManager::isOver);
    c.Field("levelComp", &GameManager::levelComp);
    c.Field("GameComp", &GameManager::GameComp);
    c.Field("txtAward", &GameManager::txtAward);
    c.Field("txtRunStats", &GameManager::txtRunStats);
    c.Field("PlayerObject", &GameManager::PlayerObject);
    c.Field("PlayerController", &GameManager::PlayerController);
    c.Field("GamePlayCanvas", &GameManager::GamePlayCanvas);
    c.Field("CutSceneEnvi", &GameManager::CutSceneEnvi);
    c.Field("Skip", &GameManager::Skip);
    c.Field("Particle", &GameManager::Particle);
    c.Field("FadeIn", &GameManager::FadeIn);
    c.Field("Music", &GameManager::Music);
    c.Field("ecsapenow", &GameManager::ecsapenow);
    c.Field("FootSteps_Level1", &GameManager::FootSteps_Level1);
    c.Field("FootSteps_Level2", &GameManager::FootSteps_Level2);
    c.Field("FootSteps_Level3", &GameManager::FootSteps_Level3);
    c.Field("FootSteps_Level4", &GameManager::FootSteps_Level4);
    c.Field("FootSteps_Level5", &GameManager::FootSteps_Level5);
    c.Field("FootSteps_Level6", &GameManager::FootSteps_Level6);
    c.Field("FootSteps_Level7", &GameManager::FootSteps_Level7);
    c.Field("FootSteps_Level8", &GameManager::FootSteps_Level8);
    c.Field("FootSteps_Level9", &GameManager::FootSteps_Level9);
    c.Field("FootSteps_Level10", &GameManager::FootSteps_Level10);
    c.Op("LevelComplete", &GameManager::LevelComplete);
    c.Op("GameOver", &GameManager::GameOver);
    c.Op("btn_pause", &GameManager::btn_pause);
    c.Op("btn_resume", &GameManager::btn_resume);
    c.Op("btn_Next", &GameManager::btn_Next);
    c.Op("btn_Replay", &GameManager::btn_Replay);
    c.Op("btn_MainMenu", &GameManager::btn_MainMenu);
    c.Op("Skip1", &GameManager::Skip1);
    c.Op("revivePlayer", &GameManager::revivePlayer);
    c.Op("WatchAdToRevive", &GameManager::WatchAdToRevive);
    c.Op("EscapeNow", &GameManager::EscapeNow);
    c.Op("btn_moreFun", &GameManager::btn_moreFun);
    c.Op("offscene", &GameManager::offscene);
    c.Op("FadeInn", &GameManager::FadeInn);
    c.Op("PlaySound", &GameManager::PlaySound);
    c.Routine("playerparticle", &GameManager::playerparticle);
    c.Routine("offCutScene", &GameManager::offCutScene);
    c.Routine("FadeInnn", &GameManager::FadeInnn);
    c.Routine("FadeOut", &GameManager::FadeOut);
    c.Routine("waitlevelComplete", &GameManager::waitlevelComplete);
    c.Routine("waitGameOver", &GameManager::waitGameOver);
    c.Routine("lateMenuGo", &GameManager::lateMenuGo);
}

namespace {
constexpr double kParticleAt = 52.0;
constexpr double kClosingAt = 70.0;
constexpr double kFadeDelay = 0.5;
constexpr double kFadeSeconds = 2.0;
constexpr double kFadeHold = 3.0;
constexpr double kFreezeAfterComplete = 1.0;
constexpr double kMenuDelay = 0.5;
constexpr int32_t kCountdownLevel = 12;
constexpr int32_t kOwnMusicLevel = 5;
}  // namespace

// ---- level start and the frame ------------------------------------------------------------------

void GameManager::Start() {
    instance = this;
    srcBtnClick = &gameObject().AddComponent<AudioSource>();
    // The previous level froze the audio behind its complete panel.
    engine().audio().SetPaused(false);
    // This has to be settled before NumberOfLevels is used: the unlock, the last-level panel and
    // btn_Next all take the level count from this reference.
    if (!levelManager.IsSet()) levelManager = engine().FindComponent<LevelManager>();
    if (Preferences::Instance->Level() == 1) StartOpeningCutScene();
    MainGameManager::instance->GamPlayStart();
}

void GameManager::StartOpeningCutScene() {
    PlayerObject->SetActive(false);
    PlayerController->SetActive(false);
    GamePlayCanvas->SetActive(false);
    CutSceneEnvi->SetActive(true);
    Skip->SetActive(SkipOffered());
    StartRoutine("playerparticle");
    StartRoutine("offCutScene");
}

void GameManager::Update() {
    FollowPauseKeys();
    if (!isCompleted && !isOver) levelSeconds += engine().time().deltaTime;
    if (CutSceneEnvi->activeInHierarchy()) {
        Music->SetActive(false);
        return;
    }
    Music->SetActive(Preferences::Instance->Level() != kOwnMusicLevel);
}

// The level runs with its HUD up and nothing holding the game (a dialogue, the revive offer, the
// end of the level).
bool GameManager::InPlay() const {
    return pnGamePlay->activeInHierarchy() && !pnPause->activeSelf() && !isCompleted && !isOver &&
           engine().time().timeScale > 0.0;
}

// The opening's skip is offered once the opening has been watched to its end.
bool GameManager::SkipOffered() const {
    return engine().prefs().GetInt(prefkeys::kSkip, 0) == 1;
}

bool GameManager::CutScenePlays() const {
    const GameObject* opening = CutSceneEnvi.TryGet();
    return storyCutScene || (opening && opening->activeInHierarchy());
}

void GameManager::StoryCutSceneStarts() {
    storyCutScene = true;
    pnGamePlay->SetActive(false);
}

void GameManager::StoryCutSceneEnds() {
    storyCutScene = false;
    if (!pnPause->activeSelf() && !isCompleted && !isOver) pnGamePlay->SetActive(true);
}

void GameManager::FollowPauseKeys() {
    const Input& in = engine().input();
    const bool key = in.GetKeyDown(Key::Escape) || in.GetKeyDown(Key::P);
    const bool focused = engine().app().focused;
    const bool wentAway = wasFocused && !focused;
    wasFocused = focused;
    if (pnPause->activeSelf()) {
        // Coming back leaves the pause panel up; the player resumes.
        if (key) btn_resume();
        return;
    }
    // A cut scene can be paused too (its HUD, and so the pause button, is hidden while it plays).
    const bool running = !pnPause->activeSelf() && !isCompleted && !isOver && engine().time().timeScale > 0.0;
    if ((key || wentAway) && (InPlay() || (CutScenePlays() && running))) btn_pause();
}

int GameManager::NumberOfLevels() const {
    return levelManager->Levels.size();
}

// ---- outcomes -----------------------------------------------------------------------------------

void GameManager::LevelComplete() {
    if (isCompleted) return;
    isCompleted = true;
    engine().log().Write("Level Complete Fun");
    // Each flag stops repeats of its own outcome, and this check stops the other one: if GameOver
    // came first, both flags end up set but just the game-over sequence has started.
    if (!isOver) StartRoutine("waitlevelComplete");
}

void GameManager::GameOver() {
    if (isOver) return;
    isOver = true;
    engine().log().Write("Game Over Fun");
    if (!isCompleted) StartRoutine("waitGameOver");
}

void GameManager::CompletionSteps() {
    engine().log().Write("Level Complete");
    Preferences& record = *Preferences::Instance;
    const int32_t level = record.Level();
    // Replaying an earlier level, or finishing the last one, leaves the unlock where it is.
    if (level == record.LevelUnlock() && level < NumberOfLevels()) record.SetLevelUnlock(level + 1);
    pnGamePlay->SetActive(false);
    CloseBriefing();
    pnLevelComplete->SetActive(true);
    if (record.Level() >= NumberOfLevels()) {
        nextButton->SetActive(false);
        GameComp->SetActive(true);
        levelComp->SetActive(false);
    }
    // The level's time joins the run's; the award's save below makes both durable.
    PrefStore& store = engine().prefs();
    const int64_t played = int64_t{store.GetInt(kPlaySeconds, 0)} + static_cast<int64_t>(levelSeconds);
    store.SetInt(kPlaySeconds, static_cast<int32_t>(std::min<int64_t>(played, INT32_MAX)));
    ScoreScript::instance->Coinsadd();
    ShowRunFigures();
}

// "+N coins" for this level; after the last one, the whole run: levels, coins, time played.
void GameManager::ShowRunFigures() {
    const ScoreScript& score = *ScoreScript::instance;
    const int64_t played = engine().prefs().GetInt(kPlaySeconds, 0);
    if (Text* award = txtAward.TryGet()) award->text = "+" + std::to_string(score.lastAward) + " coins";
    Text* stats = txtRunStats.TryGet();
    if (!stats) return;
    const int64_t minutes = played / 60, seconds = played % 60;
    stats->text = std::to_string(NumberOfLevels()) + " levels escaped   " + std::to_string(score.score) +
                  " coins   " + std::to_string(minutes) + (seconds < 10 ? ":0" : ":") +
                  std::to_string(seconds) + " played";
}

Routine GameManager::waitlevelComplete() {
    CompletionSteps();
    co_await Wait(kFreezeAfterComplete);
    // The freeze comes after the wait because the wait runs in scaled time and would not elapse at
    // scale 0. The audio pause is lifted by Start when the gameplay scene loads again.
    engine().time().timeScale = 0.0;
    engine().audio().SetPaused(true);
}

Routine GameManager::waitGameOver() {
    // The level keeps running behind the game-over panel: neither time nor audio is frozen.
    pnGameOver->SetActive(true);
    pnGamePlay->SetActive(false);
    CloseBriefing();
    co_return;
}

// ---- controls -----------------------------------------------------------------------------------

// An end panel takes the screen alone: a briefing still open goes.
void GameManager::CloseBriefing() {
    if (MissionUI* briefing = engine().FindComponent<MissionUI>()) briefing->btnCloseBriefing();
}

void GameManager::btn_pause() {
    PlaySound();
    engine().time().timeScale = 0.0;
    pnGamePlay->SetActive(false);
    // The opening's skip is not pressed behind the pause panel; it comes back with the resume.
    if (GameObject* skip = Skip.TryGet()) skip->SetActive(false);
    pnPause->SetActive(true);
}

void GameManager::btn_resume() {
    PlaySound();
    // Whatever froze the game (the pause, a dialogue still on show), resuming runs it again.
    engine().time().timeScale = 1.0;
    // Back into a cut scene, the HUD stays hidden until it ends.
    pnGamePlay->SetActive(!CutScenePlays());
    const GameObject* opening = CutSceneEnvi.TryGet();
    if (GameObject* skip = Skip.TryGet(); skip && opening && opening->activeInHierarchy())
        skip->SetActive(SkipOffered());
    pnPause->SetActive(false);
}

void GameManager::btn_Next() {
    PlaySound();
    // SetLevel also saves, so the choice is stored before the scene changes: with 10 levels, 4
    // becomes 5 and 10 stays 10. LoadingScene then sets the time scale back to 1.
    Preferences& record = *Preferences::Instance;
    // On the last level the same level is loaded again.
    if (record.Level() < NumberOfLevels()) record.SetLevel(record.Level() + 1);
    engine().LoadScene("LoadingScene");
}

void GameManager::btn_Replay() {
    PlaySound();
    engine().LoadScene("LoadingScene");
}

void GameManager::btn_MainMenu() {
    PlaySound();
    // The complete panel may have frozen time; the wait below must elapse.
    engine().time().timeScale = 1.0;
    StartRoutine("lateMenuGo");
}

Routine GameManager::lateMenuGo() {
    co_await Wait(kMenuDelay);
    engine().LoadScene("MainMenu");
    MainGameManager::instance->HomeBtnAd();
}

void GameManager::revivePlayer() {
    BearController::instance->ReviveThePlayer();
}

void GameManager::WatchAdToRevive() {
    PlaySound();
    Ref<GameManager> self(this);
    const auto revive = [self] {
        if (GameManager* gm = self.TryGet()) gm->ReviveByVideo();
    };
    if (MainGameManager::instance->ShowRewardedFor("revive", revive)) return;
    engine().log().Write("No rewarded video to show");
    OfferPlainRevive();
}

void GameManager::OfferPlainRevive() {
    GameObject& panel = *BearController::instance->RevieThePlayerPanel;
    for (const char* name : {"txtNoVideo", "btnPlainRevive"})
        if (GameObject* o = panel.FindChild(name)) o->SetActive(true);
    if (GameObject* offer = panel.FindChild("btnRevive")) offer->SetActive(false);
}

void GameManager::ReviveByVideo() {
    BearController& villain = *BearController::instance;
    villain.ReviveThePlayer1();
    revivePlayer();
}

void GameManager::EscapeNow() {
    if (Preferences::Instance->Level() == kCountdownLevel) ecsapenow = true;
    BearController::instance->EscapeNow();
}

void GameManager::btn_moreFun() {}

void GameManager::PlaySound() {
    srcBtnClick->clip = BtnClickClip;
    srcBtnClick->Play();
}

// ---- level 1's opening cut scene ----------------------------------------------------------------

Routine GameManager::playerparticle() {
    co_await Wait(kParticleAt);
    Particle->SetActive(true);
}

Routine GameManager::offCutScene() {
    co_await Wait(kClosingAt);
    StartRoutine("FadeInnn");
}

void GameManager::offscene() {
    StartRoutine("FadeInnn");
}

Routine GameManager::FadeInnn() {
    co_await Wait(kFadeDelay);
    FadeIn->gameObject().SetActive(true);
    // Starting from alpha 0 gives the cross-fade its full range; an image already opaque would
    // show no fade.
    FadeIn->SetRenderAlpha(0.0f);
    FadeInn();
}

// The cross-fade and FadeOut start together: the image is opaque after 2 s and FadeOut acts at 3
// s, which leaves about 1 s of full cover before the scene behind it is swapped.
void GameManager::FadeInn() {
    FadeIn->CrossFadeAlpha(1.0f, kFadeSeconds);
    StartRoutine("FadeOut");
}

Routine GameManager::FadeOut() {
    co_await Wait(kFadeHold);
    FadeIn->gameObject().SetActive(false);
    ShowGameplay();
    // Written on the watched path alone. Skip1 needs no such write, since StartOpeningCutScene
    // shows the button just when this value is already 1.
    engine().prefs().SetInt(prefkeys::kSkip, 1);
    ShowFirstDialogue();
}

void GameManager::Skip1() {
    PlaySound();
    // The closing steps happen here and only here; the particle keeps its own time.
    StopRoutine("offCutScene");
    // Which routine is pending depends on the moment of the press: offCutScene up to 70 s,
    // FadeInnn for the next half second, then FadeOut. One left running would show the first
    // dialogue and freeze the game a second time.
    StopRoutine("FadeInnn");
    StopRoutine("FadeOut");
    FadeIn->gameObject().SetActive(false);
    ShowGameplay();
    ShowFirstDialogue();
}

// Reverses StartOpeningCutScene for both endings. Once CutSceneEnvi is hidden, Update no longer
// returns early and turns the music back on.
void GameManager::ShowGameplay() {
    PlayerObject->SetActive(true);
    PlayerController->SetActive(true);
    GamePlayCanvas->SetActive(true);
    CutSceneEnvi->SetActive(false);
    Skip->SetActive(false);
}

// Does for level 1 what Dialouges::Start does from level 2 on. That Start must have run first,
// because the box is reached through the instance it publishes.
void GameManager::ShowFirstDialogue() {
    Dialouges& dialogue = *Dialouges::instance;
    dialogue.DialougeBox->SetActive(true);
    dialogue.Dialouge1Text->SetActive(true);
    // The dialogue's close control lets the game run again.
    engine().time().timeScale = 0.0;
}

}  // namespace dh
