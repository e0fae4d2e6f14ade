// The level run controller: outcomes, unlocks, level 1's opening cut scene, the music rule, the
// buttons that leave or pause the level, and the revive panel's two controls.

#include <algorithm>
#include <string>
#include <vector>

#include "levelflow_world.h"

namespace dh {
namespace {

using test::LevelWorld;

// Runs frames until `seconds` of frame time have passed since `start` (a frozen game still runs
// its frames).
void RunUntil(LevelWorld& lw, double start, double seconds) {
    while (lw.w->time().unscaledTime < start + seconds) lw.w.Frames(1);
}

// Level start, with the opening dialogue (levels 2 and up) already closed.
double Begin(LevelWorld& lw) {
    lw.w.Frames(1);
    if (lw.g.box->activeSelf()) lw.Call(*lw.g.dialogue, "offDialouge");
    // Unscaled time keeps counting while the game is frozen, so the moment returned here can be
    // used with RunUntil across a pause.
    return lw.w->time().unscaledTime;
}

// This counts clicks since the world was built, including the one from closing the opening
// dialogue. Callers either allow for that one or compare with an earlier count.
int Clicks(LevelWorld& lw) {
    const auto& ev = lw.w->audio().events();
    return static_cast<int>(
        std::count_if(ev.begin(), ev.end(), [](const AudioEvent& e) { return e.play && e.clip == "click"; }));
}

enum class Outcome { Complete, Over };

TEST(LevelflowRun, TheFirstOutcomeWinsAndEveryLaterCallOnlySetsItsFlag) {
    struct Case {
        const char* name;
        std::vector<Outcome> calls;
    };
    const std::vector<Case> cases = {
        {"complete twice", {Outcome::Complete, Outcome::Complete}},
        {"over after complete", {Outcome::Complete, Outcome::Over}},
        {"complete after over", {Outcome::Over, Outcome::Complete}},
        {"over twice", {Outcome::Over, Outcome::Over}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Level 3 is also the highest unlocked level, so a completion that counts must raise the
        // unlock to 4 and a loss must leave it at 3.
        LevelWorld lw(3, {{"levelUnlock", 3}});
        Begin(lw);
        EXPECT_EQ(lw.g.gm->levelManager.get(), lw.g.lm);  // found in the scene when left unset
        for (Outcome o : c.calls)
            lw.Call(*GameManager::instance, o == Outcome::Complete ? "LevelComplete" : "GameOver");
        const bool completedFirst = c.calls.front() == Outcome::Complete;
        // Two rules are checked side by side. The flags and the "Fun" messages depend on whether
        // an outcome was called at all, while the panels, the unlock and the coins depend on which
        // outcome came first.
        const auto has = [&](Outcome o) {
            return std::find(c.calls.begin(), c.calls.end(), o) != c.calls.end();
        };

        EXPECT_EQ(lw.flag("isCompleted"), has(Outcome::Complete));
        EXPECT_EQ(lw.flag("isOver"), has(Outcome::Over));
        EXPECT_EQ(lw.w.CountLogged("Level Complete Fun"), has(Outcome::Complete) ? 1 : 0);
        EXPECT_EQ(lw.w.CountLogged("Game Over Fun"), has(Outcome::Over) ? 1 : 0);
        // The count has to match whole messages. With complete after over, "Level Complete Fun" is
        // logged once and "Level Complete" not at all, which a search for part of a message could
        // not tell apart. Completing twice must still log each of them once.
        EXPECT_EQ(lw.w.CountLogged("Level Complete"), completedFirst ? 1 : 0);
        EXPECT_EQ(lw.g.pnLevelComplete->activeSelf(), completedFirst);
        EXPECT_EQ(lw.g.pnGameOver->activeSelf(), !completedFirst);
        EXPECT_FALSE(lw.g.pnGamePlay->activeSelf());
        EXPECT_EQ(lw.keeper.record->LevelUnlock(), completedFirst ? 4 : 3);
        // A second completion must not pay again: two awards would give at least 200, above the
        // upper bound of 199.
        const int32_t coins = lw.pref("score");
        if (completedFirst) {
            EXPECT_GE(coins, 100);
            EXPECT_LE(coins, 199);
        } else {
            EXPECT_EQ(coins, 0);
        }

        // Completion freezes time and audio 1 s later; a lost level keeps running.
        lw.w.Seconds(0.9);
        EXPECT_EQ(lw.timeScale(), 1.0);
        lw.w.Seconds(0.2);
        EXPECT_EQ(lw.timeScale(), completedFirst ? 0.0 : 1.0);
        EXPECT_EQ(lw.w->audio().paused(), completedFirst);
        EXPECT_FALSE(lw.w.LoggedContaining("error:"));
    }
}

TEST(LevelflowRun, CompletionUnlocksOnlyTheNextLevelOfTheFrontierAndMarksTheLastLevel) {
    struct Case {
        int32_t level, unlock, levels;
        int32_t unlockAfter;
    };
    const std::vector<Case> cases = {
        {3, 3, 15, 4},     // the frontier level opens the next one
        {2, 5, 15, 5},     // replaying an earlier level
        {15, 15, 15, 15},  // the last level
        {2, 2, 2, 2},      // the last level of a shorter game
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + " unlock " + std::to_string(c.unlock));
        LevelWorld lw(c.level, {{"levelUnlock", c.unlock}}, c.levels);
        Begin(lw);
        // The log is cleared after the level start, so the commits counted below come from the
        // completion alone.
        lw.store->writes.clear();
        lw.store->commits = 0;
        lw.Call(*lw.g.gm, "LevelComplete");

        EXPECT_EQ(lw.keeper.record->LevelUnlock(), c.unlockAfter);
        EXPECT_EQ(lw.pref("levelUnlock"), c.unlockAfter);
        // The unlock is saved before the coin award saves the record again.
        const bool unlocked = c.unlockAfter != c.unlock;
        // Opening a new level costs one commit and the coin award another. Replaying level 2 with
        // 5 unlocked, or finishing the last level, leaves just the award's commit.
        EXPECT_EQ(lw.store->commits, unlocked ? 2 : 1);
        // The last level is judged by the game's level count and not by a fixed number, so level 2
        // of 2 must show the game-complete part and hide the next button, just as level 15 of 15
        // does.
        const bool last = c.level >= c.levels;
        EXPECT_TRUE(lw.g.pnLevelComplete->activeSelf());
        EXPECT_EQ(lw.g.nextButton->activeSelf(), !last);
        EXPECT_EQ(lw.g.gameCompPart->activeSelf(), last);
        EXPECT_EQ(lw.g.levelCompPart->activeSelf(), !last);
        EXPECT_GE(lw.pref("score"), 100);  // coins are paid on the last level too
    }
}

TEST(LevelflowRun, LevelOnesOpeningCutSceneRunsItsTimelineAndOffersTheSkipNextTime) {
    LevelWorld lw(1);
    lw.w.Frames(1);
    const double t0 = lw.w->time().unscaledTime;
    const test::Gameplay& g = lw.g;
    EXPECT_FALSE(g.player->activeSelf());
    EXPECT_FALSE(g.playerInput->activeSelf());
    EXPECT_FALSE(g.canvas->activeSelf());
    EXPECT_TRUE(g.cutScene->activeSelf());
    EXPECT_FALSE(g.skip->activeSelf());  // "Skip" absent: the first run cannot be skipped
    EXPECT_FALSE(g.music->activeSelf());
    EXPECT_FALSE(g.box->activeSelf());
    EXPECT_EQ(lw.timeScale(), 1.0);

    // Each step of the timeline is checked about 0.1 s before and after it is due: the particle at
    // 52 s, the fade at 70.5 s and the end of the cut scene at 73.5 s, all counted from the first
    // frame.
    RunUntil(lw, t0, 51.9);
    EXPECT_FALSE(g.particle->activeSelf());
    RunUntil(lw, t0, 52.1);
    EXPECT_TRUE(g.particle->activeSelf());

    RunUntil(lw, t0, 70.4);
    EXPECT_FALSE(g.fade->gameObject().activeSelf());
    RunUntil(lw, t0, 70.6);
    EXPECT_TRUE(g.fade->gameObject().activeSelf());
    // The fade has just begun here and must be nearly clear. Two seconds later it is fully opaque,
    // before the cut scene is taken away behind it.
    EXPECT_LT(g.fade->renderAlpha(), 0.1f);
    RunUntil(lw, t0, 72.6);
    EXPECT_FLOAT_EQ(g.fade->renderAlpha(), 1.0f);

    RunUntil(lw, t0, 73.4);
    EXPECT_TRUE(g.cutScene->activeSelf());
    // The skip is recorded when the cut scene ends, so a player who leaves before that is not
    // offered it next time.
    EXPECT_FALSE(lw.store->HasKey("Skip"));
    RunUntil(lw, t0, 73.6);
    EXPECT_FALSE(g.fade->gameObject().activeSelf());
    EXPECT_TRUE(g.player->activeSelf());
    EXPECT_TRUE(g.playerInput->activeSelf());
    EXPECT_TRUE(g.canvas->activeSelf());
    EXPECT_FALSE(g.cutScene->activeSelf());
    EXPECT_FALSE(g.skip->activeSelf());
    EXPECT_EQ(lw.pref("Skip"), 1);
    EXPECT_TRUE(g.box->activeSelf());
    EXPECT_TRUE(g.text1->activeSelf());
    // The end of the cut scene opens level 1's first dialogue, which freezes time just as the
    // opening dialogue does in later levels.
    EXPECT_EQ(lw.timeScale(), 0.0);
    // The music follows the cut scene's state from frame to frame, so it needs one more frame
    // after the cut scene goes. It comes on even though time is frozen.
    lw.w.Frames(1);
    EXPECT_TRUE(g.music->activeSelf());
    EXPECT_FALSE(lw.w.LoggedContaining("error:"));

    LevelWorld again(1, {{"Skip", 1}});
    again.w.Frames(1);
    EXPECT_TRUE(again.g.skip->activeSelf());
}

TEST(LevelflowRun, SkipClosesTheCutSceneOnceWhateverStepOfTheClosingIsPending) {
    // Before the closing, while it waits to fade in, and while the fade is on screen.
    for (const double at : {10.0, 70.7, 72.0}) {
        SCOPED_TRACE("skip at " + std::to_string(at));
        LevelWorld lw(1, {{"Skip", 1}});
        lw.w.Frames(1);
        const double t0 = lw.w->time().unscaledTime;
        ASSERT_TRUE(lw.g.skip->activeSelf());
        RunUntil(lw, t0, at);
        // The writes so far are dropped, so the search at the end sees what was written from the
        // skip onwards.
        lw.store->writes.clear();
        lw.Call(*lw.g.gm, "Skip1");

        const test::Gameplay& g = lw.g;
        EXPECT_FALSE(g.fade->gameObject().activeSelf());
        EXPECT_TRUE(g.player->activeSelf());
        EXPECT_TRUE(g.playerInput->activeSelf());
        EXPECT_TRUE(g.canvas->activeSelf());
        EXPECT_FALSE(g.cutScene->activeSelf());
        EXPECT_FALSE(g.skip->activeSelf());
        EXPECT_TRUE(g.box->activeSelf());
        EXPECT_TRUE(g.text1->activeSelf());
        EXPECT_EQ(lw.timeScale(), 0.0);

        // No frame runs between the skip and this close, so the frozen time does not shift the
        // moments measured from t0.
        lw.Call(*lw.g.dialogue, "offDialouge");
        // At 10 s the particle is still to come, and skipping must not bring it forward. In the
        // other two cases 52 s has already passed.
        if (at < 52.0) {
            RunUntil(lw, t0, 51.9);
            EXPECT_FALSE(g.particle->activeSelf());
        }
        // The untouched closing would have finished at 73.5 s, so by 80 s any step of it left
        // pending would have shown the fade or reopened the box.
        RunUntil(lw, t0, 80.0);
        EXPECT_TRUE(g.particle->activeSelf());
        EXPECT_FALSE(g.fade->gameObject().activeSelf());
        EXPECT_FALSE(g.box->activeSelf());  // no second dialogue from the abandoned closing
        EXPECT_EQ(lw.timeScale(), 1.0);
        EXPECT_TRUE(std::find(lw.store->writes.begin(), lw.store->writes.end(), "Skip") ==
                    lw.store->writes.end());
    }
}

// The cut scene silences the music only while it is really on screen. In the last row its own flag
// is on but its parent is hidden, and the music must play.
TEST(LevelflowRun, MusicIsOffDuringTheCutSceneAndInLevelFive) {
    struct Case {
        const char* name;
        int32_t level;
        bool cutSceneActive;
        bool cutSceneParentActive;
        bool music;
    };
    const std::vector<Case> cases = {
        {"ordinary level", 3, false, true, true},
        {"level 5 has its own music", 5, false, true, false},
        {"cut scene on screen", 3, true, true, false},
        {"cut scene switched on under a hidden parent", 3, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelWorld lw(c.level);
        GameObject& holder = lw.w.Object("Holder");
        lw.g.cutScene->SetParent(&holder);
        holder.SetActive(c.cutSceneParentActive);
        // The music starts in the opposite state to the expected one, so the check passes only if
        // the controller has switched it.
        lw.g.music->SetActive(!c.music);
        Begin(lw);
        // The state is set after the level start, and the frame that follows lets the controller
        // react to it.
        lw.g.cutScene->SetActive(c.cutSceneActive);
        lw.w.Frames(1);
        EXPECT_EQ(lw.g.music->activeSelf(), c.music);
    }
}

TEST(LevelflowRun, MainMenuFromTheFrozenCompletePanelRunsTimeAgainAndLoadsAfterHalfASecond) {
    LevelWorld lw(3);
    test::RegisterMarkerScene(lw.engine(), "MainMenu");
    Begin(lw);
    lw.Call(*lw.g.gm, "LevelComplete");
    // The freeze comes one second after completion, so 1.1 s is enough to reach the frozen panel
    // that this test starts from.
    lw.w.Seconds(1.1);
    ASSERT_EQ(lw.timeScale(), 0.0);

    const int clicks = Clicks(lw);
    lw.Call(*lw.g.gm, "btn_MainMenu");
    EXPECT_EQ(lw.timeScale(), 1.0);
    EXPECT_EQ(Clicks(lw), clicks + 1);
    // The scene is checked 0.4 s and 0.6 s after the press, either side of the half second. The
    // old level must still be active at the first check.
    lw.w.Seconds(0.4);
    EXPECT_NE(lw.w->activeScene(), "MainMenu");
    lw.w.Seconds(0.2);
    EXPECT_EQ(lw.w->activeScene(), "MainMenu");
    EXPECT_FALSE(lw.w.LoggedContaining("error:"));
}

TEST(LevelflowRun, PauseAndResumeOverAnOpenDialogueLeaveTimeRunning) {
    LevelWorld lw(3);
    lw.w.Frames(1);
    ASSERT_TRUE(lw.g.box->activeSelf());
    ASSERT_EQ(lw.timeScale(), 0.0);

    lw.Call(*lw.g.gm, "btn_pause");
    EXPECT_EQ(lw.timeScale(), 0.0);
    EXPECT_FALSE(lw.g.pnGamePlay->activeSelf());
    EXPECT_TRUE(lw.g.pnPause->activeSelf());

    // Resume sets the time scale to 1 and does not bring back the 0 that the dialogue had set
    // before the pause. The box itself stays open.
    lw.Call(*lw.g.gm, "btn_resume");
    EXPECT_EQ(lw.timeScale(), 1.0);
    EXPECT_TRUE(lw.g.pnGamePlay->activeSelf());
    EXPECT_FALSE(lw.g.pnPause->activeSelf());
    EXPECT_TRUE(lw.g.box->activeSelf());
    // The dialogue was not closed in this test, so the two clicks are those of pause and resume.
    EXPECT_EQ(Clicks(lw), 2);
}

TEST(LevelflowRun, NextAndReplayGoThroughTheLoadingScene) {
    struct Case {
        const char* op;
        int32_t level, levels, levelAfter;
    };
    const std::vector<Case> cases = {
        {"btn_Next", 3, 15, 4},
        {"btn_Next", 15, 15, 15},  // the last level loads itself again
        {"btn_Replay", 3, 15, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " at level " + std::to_string(c.level));
        LevelWorld lw(c.level, {}, c.levels);
        test::RegisterMarkerScene(lw.engine(), "LoadingScene");
        Begin(lw);
        lw.Call(*lw.g.gm, c.op);
        // The new level must be in the record and in the stored preferences before the loading
        // scene takes over, which happens on the next frame.
        EXPECT_EQ(lw.keeper.record->Level(), c.levelAfter);
        EXPECT_EQ(lw.pref("level"), c.levelAfter);
        EXPECT_EQ(Clicks(lw), 2);  // the dialogue's close control, then the button
        lw.w.Frames(1);
        EXPECT_EQ(lw.w->activeScene(), "LoadingScene");
    }
}

TEST(LevelflowRun, ReviveOnlyRecordsThePressAndTheVillainBringsThePlayerBack) {
    LevelWorld lw(4);
    Begin(lw);
    // The state after a catch is set up by hand: input off, the panel open and time frozen. This
    // way the test does not depend on the villain reaching the player.
    lw.g.playerInput->SetActive(false);
    lw.g.revivePanel->SetActive(true);
    lw.w->time().timeScale = 0.0;

    // The button's own effect is the stored press. The panel stays open and time stays frozen
    // until the villain's method below undoes both and gives the input back.
    lw.Call(*lw.g.gm, "revivePlayer");
    EXPECT_EQ(lw.pref("Rrevive"), 1);
    EXPECT_EQ(lw.timeScale(), 0.0);
    EXPECT_TRUE(lw.g.revivePanel->activeSelf());
    EXPECT_FALSE(lw.flag("isOver"));

    lw.Call(*lw.g.bear, "ReviveThePlayer1");
    EXPECT_EQ(lw.timeScale(), 1.0);
    EXPECT_TRUE(lw.g.playerInput->activeSelf());
    EXPECT_FALSE(lw.g.revivePanel->activeSelf());
    // Ten seconds is longer than the 6.5 s after which a refused revive loses the level, so a loss
    // still pending would show up here.
    lw.w.Seconds(10.0);
    EXPECT_FALSE(lw.flag("isOver"));
}

TEST(LevelflowRun, RefusingTheReviveCagesThePlayerAndLosesTheLevelSixAndAHalfSecondsLater) {
    for (const int32_t level : {12, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        LevelWorld lw(level);
        const double t0 = Begin(lw);
        lw.g.revivePanel->SetActive(true);
        lw.w->time().timeScale = 0.0;

        lw.Call(*lw.g.gm, "EscapeNow");
        // Level 12 sets the escape flag and leaves the horn sound off, while level 3 does the
        // reverse. The cage and the loss that follow are the same for both.
        EXPECT_EQ(lw.flag("ecsapenow"), level == 12);
        EXPECT_EQ(lw.timeScale(), 1.0);
        EXPECT_FALSE(lw.g.revivePanel->activeSelf());
        EXPECT_EQ(lw.g.bear->HornSound->activeSelf(), level != 12);

        // This is the refusal's offset from t0, so the waits below count from the refusal: the
        // cage is due 3.5 s after it and the game-over panel 6.5 s after it.
        const double refused = lw.w->time().unscaledTime - t0;
        RunUntil(lw, t0, refused + 3.4);
        EXPECT_FALSE(lw.g.cage->activeSelf());
        RunUntil(lw, t0, refused + 3.6);
        EXPECT_TRUE(lw.g.cage->activeSelf());
        EXPECT_FALSE(lw.g.fridge->activeSelf());
        RunUntil(lw, t0, refused + 6.4);
        EXPECT_FALSE(lw.g.pnGameOver->activeSelf());
        RunUntil(lw, t0, refused + 6.6);
        EXPECT_TRUE(lw.g.pnGameOver->activeSelf());
        EXPECT_TRUE(lw.flag("isOver"));
        EXPECT_EQ(lw.w.CountLogged("Game Over Fun"), 1);
        EXPECT_FALSE(lw.g.bear->gameObject().activeSelf());
    }
}

}  // namespace
}  // namespace dh
